#include "RadioStatusFactGroup.h"

#include "MAVLinkLib.h"

#include <algorithm>
#include <cmath>

namespace {
// A SiK telemetry radio sends as system '3', component 'D'.
constexpr uint8_t kSiKSystemId = 51;
constexpr uint8_t kSiKComponentId = 68;

// SiK radios report a raw signal level; this turns it into dBm.
int sikToDbm(uint8_t raw)
{
    const double dbm = std::round(raw / 1.9 - 127.0);
    return int(std::clamp(dbm, -120.0, 0.0));
}
} // namespace

RadioStatusFactGroup::RadioStatusFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/RadioStatusFact.json"), parent)
{
    for (Fact *fact : {&_lrssiFact, &_rrssiFact, &_rxErrorsFact, &_fixedFact, &_txBufferFact, &_lNoiseFact, &_rNoiseFact}) {
        _addFact(fact, fact->name());
    }
}

void RadioStatusFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_RADIO_STATUS) {
        return;
    }
    mavlink_radio_status_t status;
    mavlink_msg_radio_status_decode(&message, &status);
    if (message.sysid == kSiKSystemId && message.compid == kSiKComponentId) {
        _lrssiFact.setRawValue(sikToDbm(status.rssi));
        _rrssiFact.setRawValue(sikToDbm(status.remrssi));
    } else {
        _lrssiFact.setRawValue(int(int8_t(status.rssi)));
        _rrssiFact.setRawValue(int(int8_t(status.remrssi)));
    }
    _rxErrorsFact.setRawValue(status.rxerrors);
    _fixedFact.setRawValue(status.fixed);
    _txBufferFact.setRawValue(status.txbuf);
    _lNoiseFact.setRawValue(int(int8_t(status.noise)));
    _rNoiseFact.setRawValue(int(int8_t(status.remnoise)));
    _setTelemetryAvailable();
}
