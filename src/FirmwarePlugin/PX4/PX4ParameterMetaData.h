#pragma once

#include "FirmwarePlugin/ParameterMetaData.h"

// Reads PX4's parameter metadata ("version", "parameters": FactMetaData objects).
class PX4ParameterMetaData : public ParameterMetaData
{
    Q_OBJECT

public:
    explicit PX4ParameterMetaData(QObject *parent = nullptr);
    ~PX4ParameterMetaData() override;

protected:
    void parseParameterJson(const QJsonObject &json) override;
    void _adjustMetaData(const QString &name, FactMetaData *metaData) override;
};
