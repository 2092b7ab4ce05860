/*
 * Shows live radio channel values and works out which of the six flight mode slots the mode switch
 * selects. Each update from the vehicle enters channelValuesChanged, which publishes the values,
 * reads the switch channel and its calibration from parameters, and lets modeSlot turn the pulse
 * width into a slot. Slot 0 stands for no active mode.
 */
#include "PX4SimpleFlightModesController.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include "FactSystem/Fact.h"
#include "Vehicle/Vehicle.h"

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(PX4SimpleFlightModesControllerLog, "AutoPilotPlugins.PX4SimpleFlightModesController")

PX4SimpleFlightModesController::PX4SimpleFlightModesController(QObject *parent)
    : FactPanelController(parent)
{
    QStringList names;
    for (int slot = 1; slot <= 6; ++slot) {
        names << QStringLiteral("COM_FLTMODE%1").arg(slot);
    }
    names << QStringLiteral("RC_MAP_FLTMODE");
    bool all = true;
    for (const QString &name : names) {
        if (!parameterExists(-1, name)) {
            getMissingParameters({name});
            all = false;
        }
    }
    // With any parameter missing the signal stays unconnected, so the page gets no channel
    // updates.
    if (all && vehicle()) {
        (void)connect(vehicle(), &Vehicle::rcChannelsClampedChanged, this, &PX4SimpleFlightModesController::channelValuesChanged);
    }
}

void PX4SimpleFlightModesController::setChannelCount(int count)
{
    if (count != _channelCount) {
        _channelCount = count;
        emit channelCountChanged();
    }
}

void PX4SimpleFlightModesController::setRcChannelValues(const QVariantList &values)
{
    if (values != _rcChannelValues) {
        _rcChannelValues = values;
        emit rcChannelValuesChanged();
    }
}

// Scales the pulse to -1..1 around trim, each side by its own span, applies the reversal sign and
// cuts the range into six slots. With min 1000, trim 1500, max 2000 and rev 1, a pulse of 1200
// gives x = -0.6 and v of about 1.53, so slot 2; 1500 gives v of about 3.25, so slot 4.
int PX4SimpleFlightModesController::modeSlot(int pwm, int rev, int min, int max, int trim)
{
    float x = 0.0f;
    // A zero span (a calibration that never moved the switch) counts as the end it is on.
    if (pwm > trim) {
        x = max == trim ? 1.0f : float(pwm - trim) / float(max - trim);
    } else if (pwm < trim) {
        x = trim == min ? -1.0f : float(pwm - trim) / float(trim - min);
    }
    x = std::clamp(x, -1.0f, 1.0f);
    float v = ((float(rev) * x + 1.05f) * 6.0f + 0.16666667f) / 2.1f + 0.16666667f;
    // Clamped before the conversion: out of range it would be undefined.
    v = std::clamp(v, 0.0f, 6.0f);
    // Full deflection reaches v = 6, which would be a seventh slot without the limit of 5.
    return std::min(int(v), 5) + 1;
}

void PX4SimpleFlightModesController::channelValuesChanged(const QList<int> &pwmValues)
{
    QVariantList values;
    for (int value : pwmValues) {
        values << value;
    }
    _rcChannelValues = values;
    emit rcChannelValuesChanged();
    setChannelCount(int(pwmValues.size()));

    if (!parameterExists(-1, QStringLiteral("RC_MAP_FLTMODE"))) {
        qCCritical(PX4SimpleFlightModesControllerLog) << "RC_MAP_FLTMODE Fact is NULL in" << Q_FUNC_INFO;
        return;
    }
    const int channel = getParameterFact(-1, QStringLiteral("RC_MAP_FLTMODE"), false)->rawValue().toInt();
    // No channel is mapped to the mode switch, so there is no calibration to look up.
    if (channel == 0) {
        _activeFlightMode = 0;
        emit activeFlightModeChanged(0);
        return;
    }
    int settings[4] = {};
    // The order matches the arguments of modeSlot after the pulse; channel 5 reads RC5_REV first.
    const char *formats[4] = {"RC%1_REV", "RC%1_MIN", "RC%1_MAX", "RC%1_TRIM"};
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(formats[i]).arg(channel);
        if (!parameterExists(-1, name)) {
            qCCritical(PX4SimpleFlightModesControllerLog) << name << "Fact is NULL in" << Q_FUNC_INFO;
            return;
        }
        settings[i] = getParameterFact(-1, name, false)->rawValue().toInt();
    }
    // Channels count from 1 and the list from 0: with 8 values, channel 8 reads index 7 and
    // channel 9 stops here.
    if (channel < 1 || channel - 1 >= pwmValues.size()) {
        return;
    }
    _activeFlightMode = 0;
    const int pwm = pwmValues.at(channel - 1);
    // A value of -1 is not treated as a pulse and leaves slot 0.
    if (pwm != -1) {
        _activeFlightMode = modeSlot(pwm, settings[0], settings[1], settings[2], settings[3]);
    }
    emit activeFlightModeChanged(_activeFlightMode);
}

static void obkRegisterPX4SimpleFlightModesControllerQmlType()
{
    qmlRegisterType<PX4SimpleFlightModesController>("OBK", 1, 0, "PX4SimpleFlightModesController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterPX4SimpleFlightModesControllerQmlType)
