#pragma once

#include "CompInfo.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_DECLARE_LOGGING_CATEGORY(CompInfoActuatorsLog)

class Actuators;

// Actuator metadata of a component, handed to the actuator set-up.
class CompInfoActuators : public CompInfo
{
    Q_OBJECT

public:
    CompInfoActuators(quint8 compId, Vehicle *vehicle, QObject *parent = nullptr);

    void setJson(const QString &metadataJsonFileName) override;

    Actuators *actuators() const { return _actuators; }

private:
    Actuators *_actuators = nullptr;
};
