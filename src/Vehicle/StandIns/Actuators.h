#pragma once

#include <QtCore/QJsonDocument>
#include <QtCore/QObject>
#include <QtCore/QString>

// Thin stand-in for the actuator set-up, until it is built: keeps the metadata it was given and
// the load error the set-up page would show.
class Actuators : public QObject
{
    Q_OBJECT

public:
    explicit Actuators(QObject *parent = nullptr);

    // A null document means the file could not be read.
    void load(const QString &fileName, const QJsonDocument &document);

    QString metadataFile() const { return _metadataFile; }
    QJsonDocument metadata() const { return _metadata; }
    QString loadError() const { return _loadError; }

private:
    QString _metadataFile;
    QJsonDocument _metadata;
    QString _loadError;
};
