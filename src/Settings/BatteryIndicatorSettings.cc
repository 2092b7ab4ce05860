#include "BatteryIndicatorSettings.h"

#include "FactSystem/SettingsFact.h"

#include <algorithm>

BatteryIndicatorSettings::BatteryIndicatorSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("BatteryIndicator"), QStringLiteral("BatteryIndicator"), parent)
{
}

BatteryIndicatorSettings::~BatteryIndicatorSettings() = default;

Fact *BatteryIndicatorSettings::valueDisplay()
{
    return _settingsFact(_valueDisplayFact, QStringLiteral("valueDisplay"));
}

Fact *BatteryIndicatorSettings::threshold1()
{
    if (!_threshold1Fact) {
        _settingsFact(_threshold1Fact, QStringLiteral("threshold1"));
        // Every change, from any editor or from code, goes through the rules.
        connect(_threshold1Fact, &Fact::rawValueChanged, this,
                [this](const QVariant &value) { setThreshold1(value.toInt()); });
    }
    return _threshold1Fact;
}

Fact *BatteryIndicatorSettings::threshold2()
{
    if (!_threshold2Fact) {
        _settingsFact(_threshold2Fact, QStringLiteral("threshold2"));
        connect(_threshold2Fact, &Fact::rawValueChanged, this,
                [this](const QVariant &value) { setThreshold2(value.toInt()); });
    }
    return _threshold2Fact;
}

Fact *BatteryIndicatorSettings::consolidateMultipleBatteries()
{
    return _settingsFact(_consolidateMultipleBatteriesFact, QStringLiteral("consolidateMultipleBatteries"));
}

// Each write that changes a threshold calls its setter again through the fact's
// change signal; the rounds end when a write leaves the value as it is. The
// partner is read clamped to its own band: a hand-edited file holding, say, 150
// for threshold2 would otherwise make the two clamps undo each other forever.

void BatteryIndicatorSettings::setThreshold1(int value)
{
    if (value < 16) {
        threshold1()->setRawValue(17);
    } else if (value > 99) {
        threshold1()->setRawValue(99);
    } else {
        const int threshold2Value = std::clamp(threshold2()->rawValue().toInt(), 16, 98);
        threshold1()->setRawValue(value > threshold2Value ? value : threshold2Value + 1);
    }
}

void BatteryIndicatorSettings::setThreshold2(int value)
{
    if (value <= 15) {
        threshold2()->setRawValue(16);
    } else {
        const int threshold1Value = std::clamp(threshold1()->rawValue().toInt(), 17, 99);
        threshold2()->setRawValue(value < threshold1Value ? value : threshold1Value - 1);
    }
}
