/*
 * Gives each joystick device its own section of the settings file and hands out the facts stored
 * there. The constructor turns the device name into a single group key and fixes the section for
 * the object's lifetime. From then on each accessor passes its pointer member and its key name to
 * the base class, which supplies the fact.
 */
#include "JoystickSettings.h"

#include "FactSystem/SettingsFact.h"

// groupKeyForName is static, so it can run here before the base object exists. The key may contain
// text such as "%25", which arg() would take for a place marker in a further call; keep this to
// one arg() call.
JoystickSettings::JoystickSettings(const QString &joystickName, QObject *parent)
    : SettingsGroup(QStringLiteral("Joystick"), QStringLiteral("JoystickSettingsV2/%1").arg(groupKeyForName(joystickName)), parent)
{
}

JoystickSettings::~JoystickSettings() = default;

// Encodes in one pass, so a "%" that the encoding adds is not encoded again. "Pad 50%/A" becomes
// "Pad 50%25%2FA". An empty name gives an empty key.
QString JoystickSettings::groupKeyForName(const QString &joystickName)
{
    QString key;
    // Exact when nothing is encoded; each encoded character adds two more, and the string then
    // grows by itself.
    key.reserve(joystickName.size());
    for (const QChar c : joystickName) {
        // The escape character itself must be encoded too, or the names "A/B" and "A%2FB" would
        // both give "A%2FB" and share one section.
        if (c == u'%') {
            key += QStringLiteral("%25");
        } else if (c == u'/') {
            key += QStringLiteral("%2F");
        } else if (c == u'\\') {
            // QSettings turns a backslash in a key into "/" on Windows, which would nest groups
            // just as a slash does.
            key += QStringLiteral("%5C");
        } else {
            key += c;
        }
    }
    return key;
}

Fact *JoystickSettings::calibrated()
{
    return _settingsFact(_calibratedFact, QStringLiteral("calibrated"));
}

Fact *JoystickSettings::circleCorrection()
{
    return _settingsFact(_circleCorrectionFact, QStringLiteral("circleCorrection"));
}

Fact *JoystickSettings::useDeadband()
{
    return _settingsFact(_useDeadbandFact, QStringLiteral("useDeadband"));
}

Fact *JoystickSettings::negativeThrust()
{
    return _settingsFact(_negativeThrustFact, QStringLiteral("negativeThrust"));
}

Fact *JoystickSettings::throttleSmoothing()
{
    return _settingsFact(_throttleSmoothingFact, QStringLiteral("throttleSmoothing"));
}

Fact *JoystickSettings::axisFrequencyHz()
{
    return _settingsFact(_axisFrequencyHzFact, QStringLiteral("axisFrequencyHz"));
}

Fact *JoystickSettings::buttonFrequencyHz()
{
    return _settingsFact(_buttonFrequencyHzFact, QStringLiteral("buttonFrequencyHz"));
}

Fact *JoystickSettings::throttleModeCenterZero()
{
    return _settingsFact(_throttleModeCenterZeroFact, QStringLiteral("throttleModeCenterZero"));
}

Fact *JoystickSettings::transmitterMode()
{
    return _settingsFact(_transmitterModeFact, QStringLiteral("transmitterMode"));
}

Fact *JoystickSettings::exponentialPct()
{
    return _settingsFact(_exponentialPctFact, QStringLiteral("exponentialPct"));
}

Fact *JoystickSettings::enableManualControlPitchExtension()
{
    return _settingsFact(_enableManualControlPitchExtensionFact, QStringLiteral("enableManualControlPitchExtension"));
}

Fact *JoystickSettings::enableManualControlRollExtension()
{
    return _settingsFact(_enableManualControlRollExtensionFact, QStringLiteral("enableManualControlRollExtension"));
}

Fact *JoystickSettings::additionalAxesFunction()
{
    return _settingsFact(_additionalAxesFunctionFact, QStringLiteral("additionalAxesFunction"));
}

Fact *JoystickSettings::enableAdditionalAxis1()
{
    return _settingsFact(_enableAdditionalAxis1Fact, QStringLiteral("enableAdditionalAxis1"));
}

Fact *JoystickSettings::enableAdditionalAxis2()
{
    return _settingsFact(_enableAdditionalAxis2Fact, QStringLiteral("enableAdditionalAxis2"));
}

Fact *JoystickSettings::enableAdditionalAxis3()
{
    return _settingsFact(_enableAdditionalAxis3Fact, QStringLiteral("enableAdditionalAxis3"));
}

Fact *JoystickSettings::enableAdditionalAxis4()
{
    return _settingsFact(_enableAdditionalAxis4Fact, QStringLiteral("enableAdditionalAxis4"));
}

Fact *JoystickSettings::enableAdditionalAxis5()
{
    return _settingsFact(_enableAdditionalAxis5Fact, QStringLiteral("enableAdditionalAxis5"));
}

Fact *JoystickSettings::enableAdditionalAxis6()
{
    return _settingsFact(_enableAdditionalAxis6Fact, QStringLiteral("enableAdditionalAxis6"));
}
