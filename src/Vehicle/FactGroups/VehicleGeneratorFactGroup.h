/*
 * Presents the generator's readings as one fact each, plus a list derived from the status fact.
 * handleMessage writes the facts, and the private slot-like _updateGeneratorFlags rebuilds the
 * list when the status value changes. Readers therefore follow the facts for single values and
 * flagsListGeneratorChanged for the list.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include <QtCore/QVariantList>

// Generator state; its status bits are also offered as a list for the interface.
class VehicleGeneratorFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *status READ status CONSTANT)
    Q_PROPERTY(Fact *genSpeed READ genSpeed CONSTANT)
    Q_PROPERTY(Fact *batteryCurrent READ batteryCurrent CONSTANT)
    Q_PROPERTY(Fact *loadCurrent READ loadCurrent CONSTANT)
    Q_PROPERTY(Fact *powerGenerated READ powerGenerated CONSTANT)
    Q_PROPERTY(Fact *busVoltage READ busVoltage CONSTANT)
    Q_PROPERTY(Fact *rectifierTemp READ rectifierTemp CONSTANT)
    Q_PROPERTY(Fact *batCurrentSetpoint READ batCurrentSetpoint CONSTANT)
    Q_PROPERTY(Fact *genTemp READ genTemp CONSTANT)
    Q_PROPERTY(Fact *runtime READ runtime CONSTANT)
    Q_PROPERTY(Fact *timeMaintenance READ timeMaintenance CONSTANT)
    Q_PROPERTY(QVariantList flagsListGenerator READ flagsListGenerator NOTIFY flagsListGeneratorChanged)

public:
    explicit VehicleGeneratorFactGroup(QObject *parent = nullptr);

    // Each pointer refers to a member and stays valid for the life of the group; the group keeps
    // ownership.
    Fact *status() { return &_statusFact; }
    Fact *genSpeed() { return &_genSpeedFact; }
    Fact *batteryCurrent() { return &_batteryCurrentFact; }
    Fact *loadCurrent() { return &_loadCurrentFact; }
    Fact *powerGenerated() { return &_powerGeneratedFact; }
    Fact *busVoltage() { return &_busVoltageFact; }
    Fact *rectifierTemp() { return &_rectifierTempFact; }
    Fact *batCurrentSetpoint() { return &_batCurrentSetpointFact; }
    Fact *genTemp() { return &_genTempFact; }
    Fact *runtime() { return &_runtimeFact; }
    Fact *timeMaintenance() { return &_timeMaintenanceFact; }
    // Returns the list by value, so a caller holds a snapshot and must read it again after the
    // change signal. Qt shares the data until one side modifies it, which keeps the copy cheap.
    QVariantList flagsListGenerator() const { return _flagsListGenerator; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

signals:
    void flagsListGeneratorChanged();

private:
    // Takes the raw value of the status fact in the form that Fact::rawValueChanged delivers it.
    void _updateGeneratorFlags(const QVariant &value);

    // Either empty, before the first expansion, or one 0 or 1 for each known flag, lowest bit
    // first.
    QVariantList _flagsListGenerator;
    // Status value that the list was last built from. A repeated status is compared with it and
    // dropped, so the interface is not told to rebuild an unchanged list.
    int _lastExpandedFlags = 0;

    // As wide as the status bit field of the message, so the fact can keep bits that the list does
    // not show.
    Fact _statusFact{0, QStringLiteral("status"), FactMetaData::valueTypeUint64};
    Fact _genSpeedFact{0, QStringLiteral("genSpeed"), FactMetaData::valueTypeUint16};
    Fact _batteryCurrentFact{0, QStringLiteral("batteryCurrent"), FactMetaData::valueTypeFloat};
    Fact _loadCurrentFact{0, QStringLiteral("loadCurrent"), FactMetaData::valueTypeFloat};
    Fact _powerGeneratedFact{0, QStringLiteral("powerGenerated"), FactMetaData::valueTypeFloat};
    Fact _busVoltageFact{0, QStringLiteral("busVoltage"), FactMetaData::valueTypeFloat};
    Fact _rectifierTempFact{0, QStringLiteral("rectifierTemp"), FactMetaData::valueTypeInt16};
    Fact _batCurrentSetpointFact{0, QStringLiteral("batCurrentSetpoint"), FactMetaData::valueTypeFloat};
    Fact _genTempFact{0, QStringLiteral("genTemp"), FactMetaData::valueTypeInt16};
    Fact _runtimeFact{0, QStringLiteral("runtime"), FactMetaData::valueTypeUint32};
    Fact _timeMaintenanceFact{0, QStringLiteral("timeMaintenance"), FactMetaData::valueTypeInt32};
};
