/*
 * Declares the object that the flight-mode page talks to from QML. Properties marked CONSTANT are
 * settled in the constructor, while the rest announce changes through their notify signals. Two
 * routes lead to the vehicle's simple-mode parameters: the simpleMode property replaces both masks
 * at once, and the invokable setters change one bit. The list properties mirror the masks for
 * display, and writing them does not touch the parameters.
 */
#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class Fact;

// The flight-mode page's controller: the firmware's mode parameters, the switch position the
// transmitter selects, the channel options that are on, and Copter's simple and super-simple bits.
class APMFlightModesComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString modeParamPrefix READ modeParamPrefix CONSTANT)
    Q_PROPERTY(QString modeChannelParam MEMBER _modeChannelParam CONSTANT)
    Q_PROPERTY(int activeFlightMode READ activeFlightMode NOTIFY activeFlightModeChanged)
    Q_PROPERTY(int channelCount MEMBER _channelCount CONSTANT)
    Q_PROPERTY(QVariantList channelOptionEnabled READ channelOptionEnabled NOTIFY channelOptionEnabledChanged)
    Q_PROPERTY(bool simpleModesSupported READ simpleModesSupported CONSTANT)
    Q_PROPERTY(QStringList simpleModeNames MEMBER _simpleModeNames CONSTANT)
    Q_PROPERTY(int simpleMode READ simpleMode WRITE setSimpleModeValue NOTIFY simpleModeChanged)
    Q_PROPERTY(QVariantList simpleModeEnabled READ simpleModeEnabled WRITE setSimpleModeEnabled NOTIFY simpleModeEnabledChanged)
    Q_PROPERTY(QVariantList superSimpleModeEnabled READ superSimpleModeEnabled WRITE setSuperSimpleModeEnabled NOTIFY
                   superSimpleModeEnabledChanged)

public:
    // The numbers double as indexes into simpleModeNames, which holds Off, Simple, Super-Simple
    // and Custom in this order. Reordering one means reordering the other.
    enum SimpleModeValues {
        SimpleModeStandard = 0,
        SimpleModeSimple,
        SimpleModeSuperSimple,
        SimpleModeCustom,
    };
    Q_ENUM(SimpleModeValues)

    explicit APMFlightModesComponentController(QObject *parent = nullptr);

    QString modeParamPrefix() const { return _modeParamPrefix; }
    bool simpleModesSupported() const { return _simpleModesSupported; }
    int activeFlightMode() const { return _activeFlightMode; }
    QVariantList channelOptionEnabled() const { return _channelOptionEnabled; }
    int simpleMode() const { return _simpleMode; }
    void setSimpleModeValue(int mode);
    QVariantList simpleModeEnabled() const { return _simpleModeEnabled; }
    void setSimpleModeEnabled(const QVariantList &enabled);
    QVariantList superSimpleModeEnabled() const { return _superSimpleModeEnabled; }
    void setSuperSimpleModeEnabled(const QVariantList &enabled);

    // The index counts from 0, so switch position 1 is index 0. An index outside 0 to 5 is
    // ignored, as is a call when the simple modes are not supported.
    Q_INVOKABLE void setSimpleMode(int fltModeIndex, bool enabled);
    Q_INVOKABLE void setSuperSimpleMode(int fltModeIndex, bool enabled);

signals:
    void activeFlightModeChanged(int activeFlightMode);
    void channelOptionEnabledChanged();
    void simpleModeChanged(int simpleMode);
    void simpleModeEnabledChanged();
    void superSimpleModeEnabledChanged();

public slots:
    // Expects one PWM value per channel, with channel 1 at index 0.
    void channelValuesChanged(const QList<int> &pwmValues);
    void _updateSimpleParamsFromSimpleMode();
    void _setupSimpleModeEnabled();

private:
    static void _setBit(Fact *fact, int index, bool enabled);

    // Exposed to QML as constants, so both names must be final when the constructor ends; a later
    // change would not reach the bindings.
    QString _modeParamPrefix;
    QString _modeChannelParam;
    // Switch position from 1 to 6, or 0 when there is no reading.
    int _activeFlightMode = 0;
    int _channelCount = 18;
    // Stays empty unless all six mode parameters and a vehicle were present at construction.
    QVariantList _channelOptionEnabled;
    bool _simpleModesSupported = false;
    QStringList _simpleModeNames;
    int _simpleMode = SimpleModeStandard;
    QVariantList _simpleModeEnabled;
    QVariantList _superSimpleModeEnabled;
    // These become null by themselves if the parameter objects are destroyed, which is why users
    // of them check first.
    QPointer<Fact> _simpleFact;
    QPointer<Fact> _superSimpleFact;
};
