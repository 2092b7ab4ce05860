#pragma once

#include "LogSeriesSet.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <atomic>
#include <functional>
#include <memory>

// Everything one parse of a flight log yields, whatever its format. Times are seconds from the
// autopilot's boot, -1 meaning none.
struct LogParseResult
{
    bool ok = false;
    QString errorMessage;
    // Set on a parse that completed but passed over damage: the operator is told that what is
    // shown is not the whole log.
    QString warningMessage;
    QStringList availableFields;
    QStringList plottableFields;
    QVariantList parameters;
    QVariantList events;
    QVariantList messages;
    QVariantList modeSegments;
    QVariantList dropouts;
    LogSeriesSet series;
    double minTimestamp = -1.0;
    double maxTimestamp = -1.0;
    int sampleCount = 0;
    QString detectedVehicleType;
    int firmwareType = 0; // 0 none, 1 PX4, 2 ArduPilot
    int firmwareMajor = -1;
    int firmwareMinor = -1;
    QDateTime startTime;
};

using LogParseProgress = std::function<void(float)>;
using LogParseCancel = std::shared_ptr<std::atomic<bool>>;
