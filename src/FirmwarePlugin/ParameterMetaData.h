#pragma once

#include "FactSystem/FactMetaData.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVersionNumber>

#include <any>
#include <functional>
#include <memory>
#include <utility>

class QJsonObject;

// Base of the firmware-specific readers of parameter metadata files: loads one
// JSON file once and hands out one FactMetaData per parameter name, created on
// first request and then kept.
class ParameterMetaData : public QObject
{
    Q_OBJECT

public:
    // One row of an enumeration or bitmask as a metadata file writes it: the
    // value (or bit number) text and its description.
    struct ValueDescPair
    {
        QString value;
        QString description;
    };

    // Takes a FactMetaData member that sets a typed value (raw default, min, max...).
    using RawValueSetter = void (FactMetaData::*)(const QVariant &);

    explicit ParameterMetaData(QObject *parent = nullptr);
    ~ParameterMetaData() override;

    // Loads the file; a reader loads at most one file in its life, and a failed
    // load leaves it free to try another.
    void loadParameterFactMetaDataFile(const QString &path);
    // The same, with the file read and parsed on a worker thread: a large file does not hold the
    // user interface. `ready` runs on this object's thread once the file is in or has failed
    // (before this returns when it is in already), unless `context` is gone by then. A lookup
    // made meanwhile waits for the worker; the file is never read twice.
    void loadParameterFactMetaDataFileInBackground(const QString &path, QObject *context, std::function<void()> ready);
    // Never null on the owning thread.
    FactMetaData *getMetaDataForFact(const QString &name, FactMetaData::ValueType_t type);
    bool loaded() const { return _loaded; }

    static QVersionNumber versionFromJsonData(const QByteArray &data, bool *ok = nullptr);
    static QVersionNumber versionFromFileName(const QString &fileName);
    static QVersionNumber versionFromMetaDataFile(const QString &path);
    static bool setRawConvertedValue(FactMetaData *metaData, const QString &rawValueString, RawValueSetter setter);
    static void setEnumFromPairs(FactMetaData *metaData, const QList<ValueDescPair> &pairs);
    static void setBitmaskFromPairs(FactMetaData *metaData, const QList<ValueDescPair> &pairs);

protected:
    // What a worker makes of the parsed file before this object takes it in (_takePrepared): a
    // parser's tables where they can be built without this object, the JSON itself otherwise.
    // It runs on a worker thread and must touch nothing of this object.
    using Preparer = std::function<std::any(const QJsonObject &json)>;
    virtual Preparer _preparer() const;
    // Takes in, on this object's thread, what the preparer made; by default parseParameterJson.
    virtual void _takePrepared(std::any prepared);
    virtual void parseParameterJson(const QJsonObject &json) = 0;
    // The metadata of a parameter the parsed file describes, or null.
    virtual FactMetaData *_createKnownMetaData(const QString &name, FactMetaData::ValueType_t type);
    // The metadata of a parameter the file does not describe.
    virtual FactMetaData *_createDefaultMetaData(const QString &name, FactMetaData::ValueType_t type);
    // Last touches on any metadata before it is kept.
    virtual void _adjustMetaData(const QString &name, FactMetaData *metaData);

    QHash<QString, FactMetaData *> _metaDataByName;

private:
    struct FileRead;
    struct BackgroundRead;

    // Reads, parses and prepares a file with the named parser's preparer; safe on any thread.
    static FileRead _readFile(const QString &path, const Preparer &prepare, const char *parser);
    void _take(const QString &path, FileRead read);
    // The worker's read, waited for when it is not in yet.
    void _takeBackgroundRead();
    void _runWhenLoaded();

    bool _loaded = false;
    // The worker reading the file, while it runs.
    std::unique_ptr<BackgroundRead> _backgroundRead;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> _whenLoaded;
};
