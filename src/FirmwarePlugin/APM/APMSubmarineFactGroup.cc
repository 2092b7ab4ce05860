/*
 * Updates the submarine's facts from two kinds of MAVLink message, read directly from the payload
 * bytes. The range finder message sets one fact, while named float values are assigned by
 * comparing their name with a fixed table. Other messages and unknown names change nothing.
 */
#include "APMSubmarineFactGroup.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Copies up to `size` payload bytes into a zeroed buffer: MAVLink 2 cuts
// trailing zeros, which must read back as zero.
template <size_t size>
void copyPayload(const mavlink_message_t &message, char (&buffer)[size], size_t limit)
{
    std::memset(buffer, 0, size);
    // `limit` must not exceed `size`, as only the message length and `limit` bound the copy.
    std::memcpy(buffer, _MAV_PAYLOAD(&message), std::min<size_t>(message.len, limit));
}

} // namespace

APMSubmarineFactGroup::APMSubmarineFactGroup(QObject *parent)
    : FactGroup(300, QStringLiteral(":/json/Vehicle/SubmarineFact.json"), parent)
{
    for (Fact *fact : {&_cameraTiltFact, &_tetherTurnsFact, &_lights1Fact, &_lights2Fact, &_pilotGainFact,
                       &_inputHoldFact, &_rollPitchToggleFact, &_rangefinderDistanceFact,
                       &_rangefinderTargetFact}) {
        _addFact(fact, fact->name());
    }
    // NaN marks a value that the vehicle has not reported yet, which zero could not do.
    for (Fact *fact : {&_cameraTiltFact, &_tetherTurnsFact, &_lights1Fact, &_lights2Fact, &_pilotGainFact,
                       &_inputHoldFact}) {
        fact->setRawValue(std::numeric_limits<float>::quiet_NaN());
    }
    // "Unavailable" until the vehicle reports the toggle.
    _rollPitchToggleFact.setRawValue(2);
    _rangefinderDistanceFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _rangefinderTargetFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
}

void APMSubmarineFactGroup::handleSubMessage(const mavlink_message_t &message)
{
    if (message.msgid == rangefinderMessageId) {
        char payload[8];
        copyPayload(message, payload, sizeof(payload));
        float distance = 0;
        // The distance is the float in the first four payload bytes; memcpy avoids an unaligned
        // access.
        std::memcpy(&distance, payload, sizeof(distance));
        _rangefinderDistanceFact.setRawValue(distance);
        return;
    }
    if (message.msgid != MAVLINK_MSG_ID_NAMED_VALUE_FLOAT) {
        return;
    }
    char payload[20];
    // 18 bytes are used: a 4-byte time, the float at offset 4 and a name of 10 characters at
    // offset 8.
    copyPayload(message, payload, 18);
    float value = 0;
    std::memcpy(&value, payload + 4, sizeof(value));
    // A name that fills all 10 characters has no terminating zero, hence the bounded length.
    const QString name = QString::fromLatin1(payload + 8, qstrnlen(payload + 8, 10));

    struct Target
    {
        const char *name;
        Fact *fact;
        float scale;
    };
    // With a scale of 100, a reported 0.5 is stored as 50; a scale of 1 keeps the value. Names are
    // compared exactly, including letter case.
    const Target targets[] = {
        {"CamTilt", &_cameraTiltFact, 100.0f},   {"TetherTrn", &_tetherTurnsFact, 1.0f},
        {"Lights1", &_lights1Fact, 100.0f},      {"Lights2", &_lights2Fact, 100.0f},
        {"PilotGain", &_pilotGainFact, 100.0f},  {"InputHold", &_inputHoldFact, 1.0f},
        {"RollPitch", &_rollPitchToggleFact, 1.0f}, {"RFTarget", &_rangefinderTargetFact, 1.0f},
    };
    for (const Target &target : targets) {
        if (name == QLatin1String(target.name)) {
            target.fact->setRawValue(value * target.scale);
            return;
        }
    }
}
