#pragma once

#include "FactSystem/Fact.h"
#include "MissionManager/Section.h"

// The optional flight speed of a waypoint or of the mission start: one DO_CHANGE_SPEED command
// behind its owner while specifyFlightSpeed is on, taken back into the section on load.
class SpeedSection : public Section
{
    Q_OBJECT
    Q_PROPERTY(bool specifyFlightSpeed READ specifyFlightSpeed WRITE setSpecifyFlightSpeed NOTIFY specifyFlightSpeedChanged)
    Q_PROPERTY(Fact *flightSpeed READ flightSpeed CONSTANT)

public:
    SpeedSection(PlanMasterController *masterController, QObject *parent = nullptr);
    ~SpeedSection() override;

    bool specifyFlightSpeed() const { return _specifyFlightSpeed; }
    void setSpecifyFlightSpeed(bool specifyFlightSpeed);
    Fact *flightSpeed() { return &_flightSpeedFact; }
    double flightSpeedValue() const { return _flightSpeedFact.rawValue().toDouble(); }

    bool available() const override { return _available; }
    bool settingsSpecified() const override { return _specifyFlightSpeed; }
    bool dirty() const override { return _dirty; }
    // Only fixed wings and multirotors take a speed section; false is never stored.
    void setAvailable(bool available) override;
    void setDirty(bool dirty) override;
    bool scanForSection(QmlObjectListModel *visualItems, int scanIndex) override;
    void appendSectionItems(QList<MissionItem *> &items, QObject *missionItemParent, int &seqNum) override;
    int itemCount() const override { return _specifyFlightSpeed ? 1 : 0; }

signals:
    void specifyFlightSpeedChanged(bool specifyFlightSpeed);
    void specifiedFlightSpeedChanged(double flightSpeed);

private slots:
    void _updateSpecifiedFlightSpeed();
    void _flightSpeedChanged();

private:
    int _vehicleClass() const;

    bool _specifyFlightSpeed = false;
    Fact _flightSpeedFact;
};
