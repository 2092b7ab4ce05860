#pragma once

#include "FirmwarePlugin/ParameterMetaData.h"

#include <QtCore/QJsonObject>

// One parameter as ArduPilot's metadata file describes it, kept raw until the
// parameter is first asked for.
struct APMRawParameterEntry
{
    QString name;
    QString group;
    QJsonObject object;
};

// Reads ArduPilot's parameter metadata: groups keyed by name prefix holding
// parameter objects; builds each FactMetaData lazily.
class APMParameterMetaData : public ParameterMetaData
{
    Q_OBJECT

public:
    explicit APMParameterMetaData(QObject *parent = nullptr);
    ~APMParameterMetaData() override;

    // The text before the first "_" without its trailing digits: "SERVO10_FUNCTION" gives "SERVO".
    static QString _groupFromParameterName(const QString &name);
    // The members of a "Values" or "Bitmask" object in ascending numeric order of their keys.
    static QList<ValueDescPair> _sortedNumericPairs(const QJsonObject &object, const QString &name);

    int rawEntryCount() const { return _rawEntries.size(); }

protected:
    // The raw entries are built on the worker that reads the file.
    Preparer _preparer() const override;
    void _takePrepared(std::any prepared) override;
    void parseParameterJson(const QJsonObject &json) override;
    FactMetaData *_createKnownMetaData(const QString &name, FactMetaData::ValueType_t type) override;
    FactMetaData *_createDefaultMetaData(const QString &name, FactMetaData::ValueType_t type) override;
    void _adjustMetaData(const QString &name, FactMetaData *metaData) override;

private:
    using RawEntries = QHash<QString, APMRawParameterEntry>;

    // The file's parameters by name; safe on any thread.
    static RawEntries _rawEntriesFromJson(const QJsonObject &json);

    RawEntries _rawEntries;
};
