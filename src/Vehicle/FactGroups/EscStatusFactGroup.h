#pragma once

#include "FactSystem/FactGroupWithId.h"

// One electronic speed controller, keyed by its index; messages carry ESCs in groups of four.
class EscStatusFactGroup : public FactGroupWithId
{
    Q_OBJECT
    Q_PROPERTY(Fact *rpm READ rpm CONSTANT)
    Q_PROPERTY(Fact *current READ current CONSTANT)
    Q_PROPERTY(Fact *voltage READ voltage CONSTANT)
    Q_PROPERTY(Fact *count READ count CONSTANT)
    Q_PROPERTY(Fact *connectionType READ connectionType CONSTANT)
    Q_PROPERTY(Fact *info READ info CONSTANT)
    Q_PROPERTY(Fact *failureFlags READ failureFlags CONSTANT)
    Q_PROPERTY(Fact *errorCount READ errorCount CONSTANT)
    Q_PROPERTY(Fact *temperature READ temperature CONSTANT)

public:
    explicit EscStatusFactGroup(uint32_t escIndex, QObject *parent = nullptr);

    Fact *rpm() { return &_rpmFact; }
    Fact *current() { return &_currentFact; }
    Fact *voltage() { return &_voltageFact; }
    Fact *count() { return &_countFact; }
    Fact *connectionType() { return &_connectionTypeFact; }
    Fact *info() { return &_infoFact; }
    Fact *failureFlags() { return &_failureFlagsFact; }
    Fact *errorCount() { return &_errorCountFact; }
    Fact *temperature() { return &_temperatureFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    // The entry of this ESC in a message's arrays, or -1 when the message is for another group of four.
    int _entryIn(uint8_t firstIndex) const;

    Fact _rpmFact{0, QStringLiteral("rpm"), FactMetaData::valueTypeFloat};
    Fact _currentFact{0, QStringLiteral("current"), FactMetaData::valueTypeFloat};
    Fact _voltageFact{0, QStringLiteral("voltage"), FactMetaData::valueTypeFloat};
    Fact _countFact{0, QStringLiteral("count"), FactMetaData::valueTypeUint8};
    Fact _connectionTypeFact{0, QStringLiteral("connectionType"), FactMetaData::valueTypeUint8};
    Fact _infoFact{0, QStringLiteral("info"), FactMetaData::valueTypeUint8};
    Fact _failureFlagsFact{0, QStringLiteral("failureFlags"), FactMetaData::valueTypeUint16};
    Fact _errorCountFact{0, QStringLiteral("errorCount"), FactMetaData::valueTypeUint32};
    Fact _temperatureFact{0, QStringLiteral("temperature"), FactMetaData::valueTypeFloat};
};
