/*
 * Passes a changed stream rate on to a replaceable callback. The constructor connects seven facts
 * to one slot each; a slot adds its stream number and hands the value to _requestStreamRate(),
 * which filters it and calls the sender. The sender is shared by the whole process and may be
 * installed before or after the group is built. Only changes are forwarded: neither building the
 * group nor installing a sender sends the current rates.
 */
#include "APMMavlinkStreamRateSettings.h"

#include "FactSystem/SettingsFact.h"

#include <limits>

APMMavlinkStreamRateSettings::APMMavlinkStreamRateSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("APMMavlinkStreamRate"), QStringLiteral("APMMavlinkStreamRate"), parent)
{
    // Calling the getters here creates the facts at once, so a change is caught even if no page
    // has asked for the setting yet. A new rate needs its getter, slot and connection together;
    // without the connection the setting would be stored but not sent.
    connect(streamRateRawSensors(), &Fact::rawValueChanged, this,
            &APMMavlinkStreamRateSettings::_updateStreamRateRawSensors);
    connect(streamRateExtendedStatus(), &Fact::rawValueChanged, this,
            &APMMavlinkStreamRateSettings::_updateStreamRateExtendedStatus);
    connect(streamRateRCChannels(), &Fact::rawValueChanged, this,
            &APMMavlinkStreamRateSettings::_updateStreamRateRCChannels);
    connect(streamRatePosition(), &Fact::rawValueChanged, this,
            &APMMavlinkStreamRateSettings::_updateStreamRatePosition);
    connect(streamRateExtra1(), &Fact::rawValueChanged, this, &APMMavlinkStreamRateSettings::_updateStreamRateExtra1);
    connect(streamRateExtra2(), &Fact::rawValueChanged, this, &APMMavlinkStreamRateSettings::_updateStreamRateExtra2);
    connect(streamRateExtra3(), &Fact::rawValueChanged, this, &APMMavlinkStreamRateSettings::_updateStreamRateExtra3);
}

APMMavlinkStreamRateSettings::~APMMavlinkStreamRateSettings() = default;

namespace APMMavlinkStreamRateSettingsHooks {
// A function-local static is built on first use, so a sender can be installed without depending on
// the order in which globals are initialised. The reference lets the setter assign to the same
// object that _requestStreamRate() reads.
APMMavlinkStreamRateSettings::StreamRateSender &sender()
{
    static APMMavlinkStreamRateSettings::StreamRateSender send;
    return send;
}
} // namespace APMMavlinkStreamRateSettingsHooks

void APMMavlinkStreamRateSettings::setStreamRateSender(StreamRateSender sender)
{
    // Replaces the earlier sender. An empty function switches forwarding off again.
    APMMavlinkStreamRateSettingsHooks::sender() = std::move(sender);
}

Fact *APMMavlinkStreamRateSettings::streamRateRawSensors()
{
    return _settingsFact(_streamRateRawSensorsFact, QStringLiteral("streamRateRawSensors"));
}

Fact *APMMavlinkStreamRateSettings::streamRateExtendedStatus()
{
    return _settingsFact(_streamRateExtendedStatusFact, QStringLiteral("streamRateExtendedStatus"));
}

Fact *APMMavlinkStreamRateSettings::streamRateRCChannels()
{
    return _settingsFact(_streamRateRCChannelsFact, QStringLiteral("streamRateRCChannels"));
}

Fact *APMMavlinkStreamRateSettings::streamRatePosition()
{
    return _settingsFact(_streamRatePositionFact, QStringLiteral("streamRatePosition"));
}

Fact *APMMavlinkStreamRateSettings::streamRateExtra1()
{
    return _settingsFact(_streamRateExtra1Fact, QStringLiteral("streamRateExtra1"));
}

Fact *APMMavlinkStreamRateSettings::streamRateExtra2()
{
    return _settingsFact(_streamRateExtra2Fact, QStringLiteral("streamRateExtra2"));
}

Fact *APMMavlinkStreamRateSettings::streamRateExtra3()
{
    return _settingsFact(_streamRateExtra3Fact, QStringLiteral("streamRateExtra3"));
}

void APMMavlinkStreamRateSettings::_updateStreamRateRawSensors(const QVariant &value)
{
    _requestStreamRate(DataStreamRawSensors, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRateExtendedStatus(const QVariant &value)
{
    _requestStreamRate(DataStreamExtendedStatus, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRateRCChannels(const QVariant &value)
{
    _requestStreamRate(DataStreamRCChannels, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRatePosition(const QVariant &value)
{
    _requestStreamRate(DataStreamPosition, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRateExtra1(const QVariant &value)
{
    _requestStreamRate(DataStreamExtra1, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRateExtra2(const QVariant &value)
{
    _requestStreamRate(DataStreamExtra2, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRateExtra3(const QVariant &value)
{
    _requestStreamRate(DataStreamExtra3, value);
}

void APMMavlinkStreamRateSettings::_requestStreamRate(DataStream stream, const QVariant &value)
{
    const StreamRateSender &send = APMMavlinkStreamRateSettingsHooks::sender();
    // Calling an empty std::function throws, so a change made before a sender is installed is
    // dropped here. It is not queued for later.
    if (!send) {
        return;
    }
    // -1 leaves the rate to the vehicle; the message carries the rate in 16 bits.
    bool ok = false;
    const int rate = value.toInt(&ok);
    // A rate of 4 is sent as 4, and 0 is sent too; -1 fails the lower bound, and text that is no
    // number leaves ok false. Without the upper bound, 70000 would be cut to 16 bits and go out as
    // 4464.
    if (ok && rate >= 0 && rate <= std::numeric_limits<quint16>::max()) {
        send(stream, static_cast<quint16>(rate));
    }
}
