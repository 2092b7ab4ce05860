/*
 * Declares the settings group for an RTK base station, with one constant Fact property per option.
 * QML gets the group from C++ and cannot create it, while the getters serve both sides. The
 * private pointers start null and are filled when the getters run.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

// Only pointers to these types appear below, so their headers are left to the source file and to
// moc.
class Fact;
class SettingsFact;

// The RTK base station attached to the ground station: receiver family, survey-in
// limits and a fixed base position.
class RTKSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *baseReceiverManufacturers READ baseReceiverManufacturers CONSTANT)
    Q_PROPERTY(Fact *surveyInAccuracyLimit READ surveyInAccuracyLimit CONSTANT)
    Q_PROPERTY(Fact *surveyInMinObservationDuration READ surveyInMinObservationDuration CONSTANT)
    Q_PROPERTY(Fact *useFixedBasePosition READ useFixedBasePosition CONSTANT)
    Q_PROPERTY(Fact *fixedBasePositionLatitude READ fixedBasePositionLatitude CONSTANT)
    Q_PROPERTY(Fact *fixedBasePositionLongitude READ fixedBasePositionLongitude CONSTANT)
    Q_PROPERTY(Fact *fixedBasePositionAltitude READ fixedBasePositionAltitude CONSTANT)
    Q_PROPERTY(Fact *fixedBasePositionAccuracy READ fixedBasePositionAccuracy CONSTANT)

public:
    explicit RTKSettings(QObject *parent = nullptr);
    ~RTKSettings() override;

    Fact *baseReceiverManufacturers();
    Fact *surveyInAccuracyLimit();
    Fact *surveyInMinObservationDuration();
    // This is a fact like the others: it does not hide or clear the position and survey-in facts,
    // so a reader has to check it to know which of them apply.
    Fact *useFixedBasePosition();
    Fact *fixedBasePositionLatitude();
    Fact *fixedBasePositionLongitude();
    Fact *fixedBasePositionAltitude();
    Fact *fixedBasePositionAccuracy();

private:
    SettingsFact *_baseReceiverManufacturersFact = nullptr;
    SettingsFact *_surveyInAccuracyLimitFact = nullptr;
    SettingsFact *_surveyInMinObservationDurationFact = nullptr;
    SettingsFact *_useFixedBasePositionFact = nullptr;
    SettingsFact *_fixedBasePositionLatitudeFact = nullptr;
    SettingsFact *_fixedBasePositionLongitudeFact = nullptr;
    SettingsFact *_fixedBasePositionAltitudeFact = nullptr;
    SettingsFact *_fixedBasePositionAccuracyFact = nullptr;
};
