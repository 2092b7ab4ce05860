/*
 * Turns the three sensor bit masks of a SYS_STATUS message into a map keyed by sensor bit, and
 * derives the name and status lists from that map on every call. update() signals a change just
 * when an entry was added, removed or altered, so repeated identical messages cause no refresh.
 */
#include "SysStatusSensorInfo.h"

#include "MAVLink/OBKMAVLink.h"
#include "mavlink_msg_sys_status.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(SysStatusSensorInfoLog, "MAVLink.SysStatusSensorInfo")

SysStatusSensorInfo::SysStatusSensorInfo(QObject *parent) : QObject(parent)
{
}

void SysStatusSensorInfo::update(const mavlink_sys_status_t &sysStatus)
{
    bool changed = false;
    for (int bitIndex = 0; bitIndex < 32; ++bitIndex) {
        // The one is unsigned because bit 31 does not fit a signed int.
        const uint32_t bit = 1u << bitIndex;
        const bool present = sysStatus.onboard_control_sensors_present & bit;
        auto it = _sensorInfo.find(bit);
        if (!present) {
            if (it != _sensorInfo.end()) {
                _sensorInfo.erase(it);
                changed = true;
            }
            continue;
        }
        const bool enabled = sysStatus.onboard_control_sensors_enabled & bit;
        const bool healthy = sysStatus.onboard_control_sensors_health & bit;
        if (it == _sensorInfo.end()) {
            _sensorInfo.insert(bit, SensorInfo{enabled, healthy});
            changed = true;
        } else if (it->enabled != enabled || it->healthy != healthy) {
            it->enabled = enabled;
            it->healthy = healthy;
            changed = true;
        }
    }
    if (changed) {
        emit sensorInfoChanged();
    }
}

QStringList SysStatusSensorInfo::sensorNames() const
{
    return _inDisplayOrder(true);
}

QStringList SysStatusSensorInfo::sensorStatus() const
{
    return _inDisplayOrder(false);
}

// Both public lists come from this one walk and grouping, so index i in one matches index i in the
// other. With bit 1 healthy, bit 2 disabled and bit 4 in error, the order is 4, 1, 2.
QStringList SysStatusSensorInfo::_inDisplayOrder(bool names) const
{
    // Three passes in bit order: in error, normal, disabled.
    QStringList unhealthy;
    QStringList healthy;
    QStringList disabled;
    for (auto it = _sensorInfo.cbegin(); it != _sensorInfo.cend(); ++it) {
        // Tested before health, so a disabled sensor whose health bit is clear reads Disabled, not
        // Error.
        if (!it->enabled) {
            disabled.append(names ? OBKMAVLink::mavSysStatusSensorToString(it.key()) : tr("Disabled"));
        } else if (it->healthy) {
            healthy.append(names ? OBKMAVLink::mavSysStatusSensorToString(it.key()) : tr("Normal"));
        } else {
            unhealthy.append(names ? OBKMAVLink::mavSysStatusSensorToString(it.key()) : tr("Error"));
        }
    }
    return unhealthy + healthy + disabled;
}
