#include "EscStatusFactGroup.h"

#include "MAVLinkLib.h"

EscStatusFactGroup::EscStatusFactGroup(uint32_t escIndex, QObject *parent)
    : FactGroupWithId(QStringLiteral(":/json/Vehicle/EscStatusFactGroup.json"), parent)
{
    for (Fact *fact : {&_rpmFact, &_currentFact, &_voltageFact, &_countFact, &_connectionTypeFact, &_infoFact,
                       &_failureFlagsFact, &_errorCountFact, &_temperatureFact}) {
        _addFact(fact, fact->name());
        fact->setRawValue(0);
    }
    _idFact.setRawValue(escIndex);
}

int EscStatusFactGroup::_entryIn(uint8_t firstIndex) const
{
    const uint8_t index = uint8_t(_idFact.rawValue().toUInt());
    if (index < firstIndex || index >= firstIndex + 4) {
        return -1;
    }
    return index % 4;
}

void EscStatusFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_ESC_STATUS: {
        mavlink_esc_status_t status;
        mavlink_msg_esc_status_decode(&message, &status);
        const int entry = _entryIn(status.index);
        if (entry < 0) {
            return;
        }
        _rpmFact.setRawValue(status.rpm[entry]);
        _currentFact.setRawValue(status.current[entry]);
        _voltageFact.setRawValue(status.voltage[entry]);
        break;
    }
    case MAVLINK_MSG_ID_ESC_INFO: {
        mavlink_esc_info_t info;
        mavlink_msg_esc_info_decode(&message, &info);
        const int entry = _entryIn(info.index);
        if (entry < 0) {
            return;
        }
        _countFact.setRawValue(info.count);
        _connectionTypeFact.setRawValue(info.connection_type);
        _infoFact.setRawValue(info.info);
        _failureFlagsFact.setRawValue(info.failure_flags[entry]);
        _errorCountFact.setRawValue(info.error_count[entry]);
        _temperatureFact.setRawValue(info.temperature[entry]);
        break;
    }
    default:
        return;
    }
    _setTelemetryAvailable();
}
