/*
 * Holds the radio link figures as facts that QML can bind to and other code can reach by pointer.
 * Each fact is a member of the group, so its address stays fixed for the group's lifetime; the
 * CONSTANT properties describe that pointer, not the number inside it. New numbers arrive through
 * handleMessage().
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Link quality reported by the telemetry radios.
class RadioStatusFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *lrssi READ lrssi CONSTANT)
    Q_PROPERTY(Fact *rrssi READ rrssi CONSTANT)
    Q_PROPERTY(Fact *rxErrors READ rxErrors CONSTANT)
    Q_PROPERTY(Fact *fixed READ fixed CONSTANT)
    Q_PROPERTY(Fact *txBuffer READ txBuffer CONSTANT)
    Q_PROPERTY(Fact *lNoise READ lNoise CONSTANT)
    Q_PROPERTY(Fact *rNoise READ rNoise CONSTANT)

public:
    explicit RadioStatusFactGroup(QObject *parent = nullptr);

    Fact *lrssi() { return &_lrssiFact; }
    Fact *rrssi() { return &_rrssiFact; }
    Fact *rxErrors() { return &_rxErrorsFact; }
    Fact *fixed() { return &_fixedFact; }
    Fact *txBuffer() { return &_txBufferFact; }
    Fact *lNoise() { return &_lNoiseFact; }
    Fact *rNoise() { return &_rNoiseFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    // Signal and noise facts are signed, so they can hold values below zero; rxErrors, fixed and
    // txBuffer are unsigned.
    Fact _lrssiFact{0, QStringLiteral("lrssi"), FactMetaData::valueTypeInt16};
    Fact _rrssiFact{0, QStringLiteral("rrssi"), FactMetaData::valueTypeInt16};
    Fact _rxErrorsFact{0, QStringLiteral("rxErrors"), FactMetaData::valueTypeUint32};
    Fact _fixedFact{0, QStringLiteral("fixed"), FactMetaData::valueTypeUint32};
    Fact _txBufferFact{0, QStringLiteral("txBuffer"), FactMetaData::valueTypeUint32};
    Fact _lNoiseFact{0, QStringLiteral("lNoise"), FactMetaData::valueTypeInt16};
    Fact _rNoiseFact{0, QStringLiteral("rNoise"), FactMetaData::valueTypeInt16};
};
