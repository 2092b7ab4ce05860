/*
 * Relays the vehicle's list of RC channel values to QML as an optional count signal followed by
 * one signal per channel. The constructor subscribes to the vehicle, and a change of the clamp
 * choice subscribes again, so one of two vehicle signals at a time drives the relay. The QML
 * registration of both monitor controllers happens here too.
 */
#include "RCChannelMonitorController.h"
#include "ServoOutputMonitorController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(RCChannelMonitorControllerLog, "QMLControls.RCChannelMonitorController")

RCChannelMonitorController::RCChannelMonitorController(QObject *parent)
    : FactPanelController(parent)
{
    _connectChannels();
}

void RCChannelMonitorController::setClampValues(bool clamp)
{
    if (clamp != _clampValues) {
        _clampValues = clamp;
        // Only the wiring changes here; values of the newly chosen kind arrive with the vehicle's
        // next signal.
        _connectChannels();
        emit clampValuesChanged();
    }
}

// Drops both possible connections before making one. Without that, switching the clamp choice
// would leave both signals attached and report each channel twice. On the first call there is
// nothing to drop, which disconnect answers with false.
void RCChannelMonitorController::_connectChannels()
{
    QObject *vehicle = vehicleObject();
    if (!vehicle) {
        return;
    }
    // The vehicle is known here only as a QObject: its signals are wired by signature.
    (void)disconnect(vehicle, SIGNAL(rcChannelsClampedChanged(QList<int>)), this,
                     SLOT(channelValuesChanged(QList<int>)));
    (void)disconnect(vehicle, SIGNAL(rcChannelsRawChanged(QList<int>)), this, SLOT(channelValuesChanged(QList<int>)));
    if (_clampValues) {
        (void)connect(vehicle, SIGNAL(rcChannelsClampedChanged(QList<int>)), this,
                      SLOT(channelValuesChanged(QList<int>)));
    } else {
        (void)connect(vehicle, SIGNAL(rcChannelsRawChanged(QList<int>)), this, SLOT(channelValuesChanged(QList<int>)));
    }
}

void RCChannelMonitorController::channelValuesChanged(QList<int> pwmValues)
{
    // The count goes out first, so a view can create its rows before their values arrive: going
    // from 0 to 8 entries emits a count of 8, then channels 0 to 7.
    if (pwmValues.size() != _chanCount) {
        _chanCount = int(pwmValues.size());
        emit channelCountChanged(_chanCount);
    }
    for (int channel = 0; channel < pwmValues.size(); ++channel) {
        emit channelValueChanged(channel, pwmValues[channel]);
    }
}

static void obkRegisterMonitorControllerQmlTypes()
{
    qmlRegisterType<RCChannelMonitorController>("OBK", 1, 0, "RCChannelMonitorController");
    qmlRegisterType<ServoOutputMonitorController>("OBK", 1, 0, "ServoOutputMonitorController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMonitorControllerQmlTypes)
