#pragma once

#include "FirmwarePlugin/ParameterMetaData.h"

#include <QtCore/QJsonObject>

// Reads PX4's parameter metadata ("version", "parameters"); builds each FactMetaData lazily.
class PX4ParameterMetaData : public ParameterMetaData
{
    Q_OBJECT

public:
    explicit PX4ParameterMetaData(QObject *parent = nullptr);
    ~PX4ParameterMetaData() override;

protected:
    // The entries by name are picked out on the worker that reads the file: taking in the whole
    // file at once held the user interface at the start of every PX4 load.
    Preparer _preparer() const override;
    void _takePrepared(std::any prepared) override;
    void parseParameterJson(const QJsonObject &json) override;
    FactMetaData *_createKnownMetaData(const QString &name, FactMetaData::ValueType_t type) override;
    void _adjustMetaData(const QString &name, FactMetaData *metaData) override;

private:
    using RawEntries = QHash<QString, QJsonObject>;

    // The file's parameter objects by name (the last of a repeated name); safe on any thread.
    static RawEntries _rawEntriesFromJson(const QJsonObject &json);

    RawEntries _rawEntries;
};
