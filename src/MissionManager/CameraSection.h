#pragma once

#include "MissionManager/Section.h"

#include <limits>

// Thin stand-in until the camera and gimbal settings are built: it can be offered, but it adds
// no command and absorbs none.
class CameraSection : public Section
{
    Q_OBJECT

public:
    CameraSection(PlanMasterController *masterController, QObject *parent = nullptr);
    ~CameraSection() override;

    bool available() const override { return _available; }
    bool settingsSpecified() const override { return false; }
    bool dirty() const override { return _dirty; }
    void setAvailable(bool available) override;
    void setDirty(bool dirty) override;
    bool scanForSection(QmlObjectListModel *visualItems, int scanIndex) override;
    void appendSectionItems(QList<MissionItem *> &items, QObject *missionItemParent, int &seqNum) override;
    int itemCount() const override { return 0; }

    // NaN: the section does not set the gimbal.
    double specifiedGimbalYaw() const { return std::numeric_limits<double>::quiet_NaN(); }
    double specifiedGimbalPitch() const { return std::numeric_limits<double>::quiet_NaN(); }

signals:
    void specifiedGimbalYawChanged(double gimbalYaw);
    void specifiedGimbalPitchChanged(double gimbalPitch);
};
