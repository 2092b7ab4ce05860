/*
 * Declares the per-device joystick settings, with one constant QML property, one accessor and one
 * pointer member for each setting. A device name goes in through the constructor and decides the
 * section; the facts read through the accessors then belong to that device alone. Settings that
 * concern the choice between devices are kept in JoystickManagerSettings instead.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The settings of one joystick device, each device in its own section
// "JoystickSettingsV2/<device name>". Made and owned by the device's joystick.
// The name is stored in its safe form (groupKeyForName), so a "/" in a device name never nests groups.
class JoystickSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *calibrated READ calibrated CONSTANT)
    Q_PROPERTY(Fact *circleCorrection READ circleCorrection CONSTANT)
    Q_PROPERTY(Fact *useDeadband READ useDeadband CONSTANT)
    Q_PROPERTY(Fact *negativeThrust READ negativeThrust CONSTANT)
    Q_PROPERTY(Fact *throttleSmoothing READ throttleSmoothing CONSTANT)
    Q_PROPERTY(Fact *axisFrequencyHz READ axisFrequencyHz CONSTANT)
    Q_PROPERTY(Fact *buttonFrequencyHz READ buttonFrequencyHz CONSTANT)
    Q_PROPERTY(Fact *throttleModeCenterZero READ throttleModeCenterZero CONSTANT)
    Q_PROPERTY(Fact *transmitterMode READ transmitterMode CONSTANT)
    Q_PROPERTY(Fact *exponentialPct READ exponentialPct CONSTANT)
    Q_PROPERTY(Fact *enableManualControlPitchExtension READ enableManualControlPitchExtension CONSTANT)
    Q_PROPERTY(Fact *enableManualControlRollExtension READ enableManualControlRollExtension CONSTANT)
    Q_PROPERTY(Fact *additionalAxesFunction READ additionalAxesFunction CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis1 READ enableAdditionalAxis1 CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis2 READ enableAdditionalAxis2 CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis3 READ enableAdditionalAxis3 CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis4 READ enableAdditionalAxis4 CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis5 READ enableAdditionalAxis5 CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis6 READ enableAdditionalAxis6 CONSTANT)

public:
    // Expects the raw device name, because the constructor encodes it. A name that was already
    // encoded would be encoded twice: "A%2FB" would become "A%252FB" and lead to a different
    // section. Two objects made with the same name address the same section but hold separate fact
    // pointers.
    JoystickSettings(const QString &joystickName, QObject *parent = nullptr);
    ~JoystickSettings() override;

    // The device name as one settings group key: "%", "/" and backslash percent-encoded; any other name
    // is unchanged, so existing sections keep being found.
    static QString groupKeyForName(const QString &joystickName);

    // The name of each accessor is also its key in the settings file. Renaming a key leaves the
    // stored value behind under the old name unless it is moved.
    Fact *calibrated();
    Fact *circleCorrection();
    Fact *useDeadband();
    Fact *negativeThrust();
    Fact *throttleSmoothing();
    Fact *axisFrequencyHz();
    Fact *buttonFrequencyHz();
    Fact *throttleModeCenterZero();
    Fact *transmitterMode();
    Fact *exponentialPct();
    Fact *enableManualControlPitchExtension();
    Fact *enableManualControlRollExtension();
    Fact *additionalAxesFunction();
    // The six axis switches are separate settings, not an array. A further axis needs its own
    // property, accessor, pointer member and key string.
    Fact *enableAdditionalAxis1();
    Fact *enableAdditionalAxis2();
    Fact *enableAdditionalAxis3();
    Fact *enableAdditionalAxis4();
    Fact *enableAdditionalAxis5();
    Fact *enableAdditionalAxis6();

private:
    // Each pointer serves exactly one accessor. Two accessors sharing a pointer would be handed
    // the same fact under two different key names.
    SettingsFact *_calibratedFact = nullptr;
    SettingsFact *_circleCorrectionFact = nullptr;
    SettingsFact *_useDeadbandFact = nullptr;
    SettingsFact *_negativeThrustFact = nullptr;
    SettingsFact *_throttleSmoothingFact = nullptr;
    SettingsFact *_axisFrequencyHzFact = nullptr;
    SettingsFact *_buttonFrequencyHzFact = nullptr;
    SettingsFact *_throttleModeCenterZeroFact = nullptr;
    SettingsFact *_transmitterModeFact = nullptr;
    SettingsFact *_exponentialPctFact = nullptr;
    SettingsFact *_enableManualControlPitchExtensionFact = nullptr;
    SettingsFact *_enableManualControlRollExtensionFact = nullptr;
    SettingsFact *_additionalAxesFunctionFact = nullptr;
    SettingsFact *_enableAdditionalAxis1Fact = nullptr;
    SettingsFact *_enableAdditionalAxis2Fact = nullptr;
    SettingsFact *_enableAdditionalAxis3Fact = nullptr;
    SettingsFact *_enableAdditionalAxis4Fact = nullptr;
    SettingsFact *_enableAdditionalAxis5Fact = nullptr;
    SettingsFact *_enableAdditionalAxis6Fact = nullptr;
};
