/*
 * Supplies the MAVLink facts and keeps an atomic copy of the ground station's system id for other
 * threads. The constructor runs in a fixed order: old keys are moved, the system id fact is made,
 * its value is copied, and later changes are followed. The other facts are obtained when their
 * accessors are called.
 */
#include "MavlinkSettings.h"

#include "FactSystem/SettingsFact.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSettings>

MavlinkSettings::MavlinkSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Mavlink"), QString(), parent)
{
    // Must precede the system id fact, which looks under the current name. An id of 42 stored
    // under the old key is moved first, and so reaches both the fact and the atomic copy.
    _moveOldKeys();
    // Link, vehicle and joystick threads ask for the system id while packing: its fact is made
    // here, on the settings' thread, and they read the atomic copy.
    Fact *systemId = gcsMavlinkSystemID();
    // Replaces the initial 255; without this store, readers would see 255 until the setting next
    // changed.
    _gcsSystemId.store(systemId->rawValue().toInt());
    (void) connect(systemId, &Fact::rawValueChanged, this,
                   [this](const QVariant &value) { _gcsSystemId.store(value.toInt()); });
}

void MavlinkSettings::_moveOldKeys()
{
    // A value already stored under the current name wins; the old key then stays.
    const QList<QPair<QString, QString>> renamed = {
        {QStringLiteral("gcsHeartbeatEnabled"), QStringLiteral("sendGCSHeartbeat")},
        {QStringLiteral("OBK_MAVLINK_PROTOCOL/GCS_SYSTEM_ID"), QStringLiteral("gcsMavlinkSystemID")},
    };
    QSettings settings;
    for (const auto &[oldKey, newKey] : renamed) {
        // With "sendGCSHeartbeat" already stored, "gcsHeartbeatEnabled" is passed over on every
        // start and its value has no effect.
        if (!settings.contains(newKey) && settings.contains(oldKey)) {
            // The value is written under the new name before the old key goes, and is carried over
            // without conversion.
            settings.setValue(newKey, settings.value(oldKey));
            settings.remove(oldKey);
        }
    }
}

MavlinkSettings::~MavlinkSettings() = default;

Fact *MavlinkSettings::telemetrySave()
{
    return _settingsFact(_telemetrySaveFact, QStringLiteral("telemetrySave"));
}

Fact *MavlinkSettings::telemetrySaveNotArmed()
{
    return _settingsFact(_telemetrySaveNotArmedFact, QStringLiteral("telemetrySaveNotArmed"));
}

Fact *MavlinkSettings::saveCsvTelemetry()
{
    return _settingsFact(_saveCsvTelemetryFact, QStringLiteral("saveCsvTelemetry"));
}

Fact *MavlinkSettings::forwardMavlink()
{
    return _settingsFact(_forwardMavlinkFact, QStringLiteral("forwardMavlink"));
}

Fact *MavlinkSettings::forwardMavlinkHostName()
{
    return _settingsFact(_forwardMavlinkHostNameFact, QStringLiteral("forwardMavlinkHostName"));
}

Fact *MavlinkSettings::forwardMavlinkAPMSupportHostName()
{
    return _settingsFact(_forwardMavlinkAPMSupportHostNameFact, QStringLiteral("forwardMavlinkAPMSupportHostName"));
}

Fact *MavlinkSettings::sendGCSHeartbeat()
{
    return _settingsFact(_sendGCSHeartbeatFact, QStringLiteral("sendGCSHeartbeat"));
}

// Other threads should call gcsSystemId() instead, since this accessor may create the fact.
Fact *MavlinkSettings::gcsMavlinkSystemID()
{
    return _settingsFact(_gcsMavlinkSystemIDFact, QStringLiteral("gcsMavlinkSystemID"));
}

Fact *MavlinkSettings::noInitialDownloadWhenFlying()
{
    return _settingsFact(_noInitialDownloadWhenFlyingFact, QStringLiteral("noInitialDownloadWhenFlying"));
}

Fact *MavlinkSettings::apmStartMavlinkStreams()
{
    return _settingsFact(_apmStartMavlinkStreamsFact, QStringLiteral("apmStartMavlinkStreams"));
}
