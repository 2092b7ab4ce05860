#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/VehicleTypes.h"

#include "MAVLinkLib.h"

#include <QtCore/QObject>

class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(StandardModesLog)

// The flight modes an autopilot describes itself with AVAILABLE_MODES: read one index at a time
// through the vehicle's request coordinator, given their standard names, made unique and handed
// to the firmware plug-in once the list is complete. A changed AVAILABLE_MODES_MONITOR sequence
// reads the list again.
class StandardModes : public QObject
{
    Q_OBJECT

public:
    explicit StandardModes(Vehicle *vehicle, QObject *parent = nullptr);

    // (Re)reads the whole list; a call during a read restarts it once the pending answer is in.
    void request();
    // Every AVAILABLE_MODES_MONITOR of the vehicle outside its connect sequence.
    void availableModesMonitorReceived(uint8_t seq);
    // The answer to one request.
    void gotMessage(MAV_RESULT result, const mavlink_message_t &message);

    // The modes read so far, in index order.
    const FlightModeList &modes() const { return _modes; }

signals:
    void modesUpdated();
    void requestCompleted();

private:
    void _requestModeIndex(int index);
    static void _requestMessageResultHandler(void *resultHandlerData, MAV_RESULT result,
                                             VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                             const mavlink_message_t &message);
    static void _makeNamesUnique(FlightModeList &modes);

    Vehicle *_vehicle = nullptr;
    bool _requestActive = false;
    bool _wantReset = false;
    int _lastSeq = -1;
    FlightModeList _modes;
};
