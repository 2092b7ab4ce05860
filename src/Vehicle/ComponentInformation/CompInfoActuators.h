#pragma once

#include "CompInfo.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_DECLARE_LOGGING_CATEGORY(CompInfoActuatorsLog)

// Actuator metadata of a component, handed over to the vehicle, which owns the actuator set-up.
class CompInfoActuators : public CompInfo
{
    Q_OBJECT

public:
    CompInfoActuators(quint8 compId, Vehicle *vehicle, QObject *parent = nullptr);

    void setJson(const QString &metadataJsonFileName) override;
};
