#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QJsonDocument;
class QLoggingCategory;
class Vehicle;

// Where one metadata type of a component lies, as the vehicle announced it. The manager copies
// the whole block from the general file's entries.
struct CompInfoUris
{
    bool fileCrcValid = false;
    bool fileCrcFallbackValid = false;
    quint32 fileCrc = 0;
    quint32 fileCrcFallback = 0;
    QString uri;
    QString uriFallback;
    QString translationUri;
    QString translationUriFallback;
};

// Holds one metadata type of one component: its addresses and what to do with the file once
// it is obtained.
class CompInfo : public QObject, public CompInfoUris
{
    Q_OBJECT

public:
    CompInfo(int type, quint8 compId, Vehicle *vehicle, QObject *parent = nullptr);

    // Called once per request with the local file obtained, possibly empty.
    virtual void setJson(const QString &metadataJsonFileName) = 0;

    CompInfoUris &uris() { return *this; }

    const int type;
    Vehicle *const vehicle;
    const quint8 compId;

protected:
    // Reads, parses and checks the file against the schema (a schema failure only warns). False
    // when the file could not be read or parsed. A reader that checks "version" itself lifts the
    // schema's bounds on it, so that both judge a file's version alike.
    bool _readJson(const QString &fileName, const QString &schemaResource, QJsonDocument &document,
                   const QLoggingCategory &category, bool versionCheckedByReader = false) const;
};
