/*
 * Declares the section that holds gimbal, camera mode and camera action for one mission item and
 * converts them to and from mission commands. The values are facts that QML edits directly; two
 * flags decide whether the gimbal and mode are written, while the action has its own "none" value.
 * Private slots keep the item count, dirty flag and summary in step with those edits. The static
 * helpers for stopping photos or video need no section, so other code can share the same command
 * patterns.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "MissionManager/Section.h"

// The camera and gimbal settings that follow a navigation item: a gimbal orientation, a camera
// mode and one camera action, each added as its own command behind the item and taken back
// from a loaded mission.
class CameraSection : public Section
{
    Q_OBJECT
    Q_PROPERTY(bool specifyGimbal READ specifyGimbal WRITE setSpecifyGimbal NOTIFY specifyGimbalChanged)
    Q_PROPERTY(Fact *gimbalPitch READ gimbalPitch CONSTANT)
    Q_PROPERTY(Fact *gimbalYaw READ gimbalYaw CONSTANT)
    Q_PROPERTY(Fact *cameraAction READ cameraAction CONSTANT)
    Q_PROPERTY(Fact *cameraPhotoIntervalTime READ cameraPhotoIntervalTime CONSTANT)
    Q_PROPERTY(Fact *cameraPhotoIntervalDistance READ cameraPhotoIntervalDistance CONSTANT)
    Q_PROPERTY(bool cameraModeSupported READ cameraModeSupported CONSTANT)
    Q_PROPERTY(bool specifyCameraMode READ specifyCameraMode WRITE setSpecifyCameraMode NOTIFY specifyCameraModeChanged)
    Q_PROPERTY(Fact *cameraMode READ cameraMode CONSTANT)

public:
    // The cameraAction fact holds these numbers, and itemCount and appendSectionItems switch on
    // them, so a new action needs a case in the append and the scan as well.
    enum CameraAction {
        CameraActionNone = 0,
        TakePhotosIntervalTime = 1,
        TakePhotoIntervalDistance = 2,
        StopTakingPhotos = 3,
        TakeVideo = 4,
        StopTakingVideo = 5,
        TakePhoto = 6,
    };
    Q_ENUM(CameraAction)

    static constexpr int CameraModePhoto = 0;
    // The mode numbers go unchanged into param2 of MAV_CMD_SET_CAMERA_MODE, and the scan accepts
    // just these three values.
    static constexpr int CameraModeVideo = 1;
    static constexpr int CameraModeSurvey = 2;

    CameraSection(PlanMasterController *masterController, QObject *parent = nullptr);
    ~CameraSection() override;

    bool available() const override { return _available; }
    bool settingsSpecified() const override { return _settingsSpecified; }
    bool dirty() const override { return _dirty; }
    void setAvailable(bool available) override;
    void setDirty(bool dirty) override;
    bool scanForSection(QmlObjectListModel *visualItems, int scanIndex) override;
    // The new items are children of missionItemParent, not of the section. seqNum is advanced past
    // the last one added.
    void appendSectionItems(QList<MissionItem *> &items, QObject *missionItemParent, int &seqNum) override;
    int itemCount() const override;

    bool specifyGimbal() const { return _specifyGimbal; }
    void setSpecifyGimbal(bool specifyGimbal);
    bool specifyCameraMode() const { return _specifyCameraMode; }
    void setSpecifyCameraMode(bool specifyCameraMode);
    bool cameraModeSupported() const;
    // The facts are members, so these pointers last as long as the section and must not be
    // deleted.
    Fact *gimbalPitch() { return &_gimbalPitchFact; }
    Fact *gimbalYaw() { return &_gimbalYawFact; }
    Fact *cameraAction() { return &_cameraActionFact; }
    Fact *cameraPhotoIntervalTime() { return &_cameraPhotoIntervalTimeFact; }
    Fact *cameraPhotoIntervalDistance() { return &_cameraPhotoIntervalDistanceFact; }
    Fact *cameraMode() { return &_cameraModeFact; }

    // NaN while the gimbal is not specified.
    double specifiedGimbalYaw() const;
    double specifiedGimbalPitch() const;

    // Also used by the landing patterns.
    static void appendStopTakingPhotos(QList<MissionItem *> &items, int &seqNum, QObject *missionItemParent);
    static void appendStopTakingVideo(QList<MissionItem *> &items, int &seqNum, QObject *missionItemParent);
    // With removeScannedItems false this only tests for the pattern; with true a match is also
    // taken out of the list. A failed match changes nothing.
    static bool scanStopTakingPhotos(QmlObjectListModel *visualItems, int scanIndex, bool removeScannedItems);
    static bool scanStopTakingVideo(QmlObjectListModel *visualItems, int scanIndex, bool removeScannedItems);

signals:
    void specifyGimbalChanged(bool specifyGimbal);
    void specifyCameraModeChanged(bool specifyCameraMode);
    // Carries NaN when the gimbal stops being specified.
    void specifiedGimbalYawChanged(double gimbalYaw);
    void specifiedGimbalPitchChanged(double gimbalPitch);

private slots:
    void _setDirty();
    void _setDirtyAndUpdateItemCount();
    void _updateSpecifiedGimbalYaw();
    void _updateSpecifiedGimbalPitch();
    void _specifyChanged();
    void _updateSettingsSpecified();
    void _cameraActionChanged();
    void _dirtyIfSpecified();

private:
    // Cached result over the two flags and the action, so that a change can be told from a repeat.
    bool _settingsSpecified = false;
    bool _specifyGimbal = false;
    bool _specifyCameraMode = false;
    Fact _gimbalYawFact;
    Fact _gimbalPitchFact;
    Fact _cameraActionFact;
    Fact _cameraPhotoIntervalDistanceFact;
    Fact _cameraPhotoIntervalTimeFact;
    Fact _cameraModeFact;
    // Next number for a single photo command; it is not reset between builds of the mission.
    int _photoSequence = 0;
};
