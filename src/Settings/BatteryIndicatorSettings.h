#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The toolbar's battery indicator: which values it shows and the two charge
// thresholds that split the "OK" state into green, yellow-green and yellow. The
// thresholds are kept ordered and inside 16 <= threshold2 < threshold1 <= 99
// whoever changes them.
class BatteryIndicatorSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *valueDisplay READ valueDisplay CONSTANT)
    Q_PROPERTY(Fact *threshold1 READ threshold1 CONSTANT)
    Q_PROPERTY(Fact *threshold2 READ threshold2 CONSTANT)
    Q_PROPERTY(Fact *consolidateMultipleBatteries READ consolidateMultipleBatteries CONSTANT)

public:
    explicit BatteryIndicatorSettings(QObject *parent = nullptr);
    ~BatteryIndicatorSettings() override;

    Fact *valueDisplay();
    Fact *threshold1();
    Fact *threshold2();
    Fact *consolidateMultipleBatteries();

    Q_INVOKABLE void setThreshold1(int value);
    Q_INVOKABLE void setThreshold2(int value);

private:
    SettingsFact *_valueDisplayFact = nullptr;
    SettingsFact *_threshold1Fact = nullptr;
    SettingsFact *_threshold2Fact = nullptr;
    SettingsFact *_consolidateMultipleBatteriesFact = nullptr;
};
