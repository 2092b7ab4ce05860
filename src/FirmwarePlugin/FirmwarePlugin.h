#pragma once

#include "FollowMe/FollowMe.h"
#include "MAVLink/OBKMAVLink.h"
#include "mavlink_enums.h"

#include <QtCore/QDir>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtCore/QVersionNumber>

#include <cstdint>
#include <functional>
#include <memory>

class Autotune;
class AutoPilotPlugin;
class FactGroup;
class FactMetaData;
class LinkInterface;
class OBKCameraManager;
class ParameterMetaData;
class QGeoCoordinate;
class Vehicle;
class MavlinkCameraControlInterface;
struct mavlink_camera_information_t;
typedef struct __mavlink_message mavlink_message_t;

// One flight mode as a plug-in knows it.
struct FirmwareFlightMode
{
    QString modeName;
    uint8_t standardMode = 0;
    uint32_t customMode = 0;
    bool canBeSet = false;
    bool advanced = false;
    bool fixedWing = false;
    bool multiRotor = false;
};
typedef QList<FirmwareFlightMode> FlightModeList;

// Per-vehicle state of a plug-in; the plug-in parents it to the vehicle and
// stores it there, since the plug-in itself is shared by every vehicle.
class FirmwarePluginInstanceData : public QObject
{
    Q_OBJECT

public:
    enum CommandSupport { Supported, Unsupported, Unknown };

    explicit FirmwarePluginInstanceData(QObject *parent = nullptr) : QObject(parent) {}

    // What this firmware answers for a command whatever the vehicle would say. Unknown leaves
    // the choice to what the command queue learns from the vehicle's own answers.
    virtual CommandSupport commandSupport(MAV_CMD command) const
    {
        Q_UNUSED(command)
        return Unknown;
    }
};

// The one interface for everything that depends on the autopilot firmware. One
// instance serves every vehicle of its kind; operations that concern a vehicle
// take it as an argument. The base behaviour is the generic plug-in's.
class FirmwarePlugin : public QObject
{
    Q_OBJECT

public:
    enum FirmwareCapabilities {
        CapabilitySetFlightMode = 1 << 0,
        CapabilityPauseVehicle = 1 << 1,
        CapabilityGuidedMode = 1 << 2,
        CapabilityOrbitMode = 1 << 3,
        CapabilityTakeoff = 1 << 4,
        CapabilityROIMode = 1 << 5,
        CapabilityChangeHeading = 1 << 6,
        CapabilityGuidedTakeoffWithAltitude = 1 << 7,
    };

    // Firmware major version -> (minor version -> (this program's parameter name -> the firmware's name)).
    typedef QMap<QString, QString> remapParamNameMap_t;
    typedef QMap<int, remapParamNameMap_t> remapParamNameMinorVersionRemapMap_t;
    typedef QMap<int, remapParamNameMinorVersionRemapMap_t> remapParamNameMajorVersionMap_t;

    // Called once a wait helper is over, with whether the vehicle got there.
    typedef std::function<void(bool success)> WaitCompletion;
    typedef std::function<void(bool armed, const QString &refusal)> ArmCompletion;
    // How a refused arming command reads when the vehicle said nothing more ("arming denied").
    static QString armRefusalText(int mavResult);

    explicit FirmwarePlugin(QObject *parent = nullptr);
    ~FirmwarePlugin() override;

    virtual AutoPilotPlugin *autopilotPlugin(Vehicle *vehicle);
    virtual void initializeVehicle(Vehicle *vehicle);
    virtual bool isCapable(const Vehicle *vehicle, FirmwareCapabilities capabilities) const;
    virtual QStringList flightModes(Vehicle *vehicle) const;
    virtual QString flightMode(uint8_t baseMode, uint32_t customMode) const;
    virtual bool setFlightMode(const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const;
    virtual bool setFlightModeByCommand() const { return false; }
    virtual QString pauseFlightMode() const { return QString(); }
    virtual QString missionFlightMode() const { return QString(); }
    virtual QString rtlFlightMode() const { return QString(); }
    virtual QString smartRTLFlightMode() const { return QString(); }
    virtual bool supportsSmartRTL() const { return false; }
    virtual QString landFlightMode() const { return QString(); }
    virtual QString takeoffFlightMode() const { return QString(); }
    virtual QString motorDetectionFlightMode() const { return QString(); }
    virtual QString stabilizedFlightMode() const { return QString(); }
    virtual QString takeControlFlightMode() const { return QString(); }
    virtual bool isGuidedMode(const Vehicle *vehicle) const;
    virtual QString gotoFlightMode() const { return QString(); }
    virtual QString followFlightMode() const { return QString(); }
    virtual void setGuidedMode(Vehicle *vehicle, bool guidedMode);
    virtual void pauseVehicle(Vehicle *vehicle);
    virtual void guidedModeRTL(Vehicle *vehicle, bool smartRTL);
    virtual void guidedModeLand(Vehicle *vehicle);
    virtual void guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative);
    virtual void guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord);
    virtual double minimumTakeoffAltitudeMeters(Vehicle *vehicle) const;
    virtual double maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const;
    virtual double maximumEquivalentAirspeed(Vehicle *vehicle) const;
    virtual double minimumEquivalentAirspeed(Vehicle *vehicle) const;
    virtual bool hasGripper(const Vehicle *vehicle) const;
    virtual bool multirotorSpeedLimitsAvailable(Vehicle *vehicle) const;
    virtual bool fixedWingAirSpeedLimitsAvailable(Vehicle *vehicle) const;
    virtual void startTakeoff(Vehicle *vehicle);
    virtual void startMission(Vehicle *vehicle);
    virtual bool guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord,
                                        double forwardFlightLoiterRadius = 0.0);
    virtual void guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle);
    virtual void guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed);
    virtual void guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeed);
    virtual bool supportsThrottleModeCenterZero() const { return true; }
    virtual bool supportsNegativeThrust(Vehicle *vehicle) const;
    virtual bool supportsRadio() const { return true; }
    virtual bool supportsJSButton() const { return false; }
    virtual bool supportsMotorInterference() const { return true; }
    virtual bool adjustIncomingMavlinkMessage(Vehicle *vehicle, mavlink_message_t *message);
    virtual void adjustOutgoingMavlinkMessageThreadSafe(Vehicle *vehicle, LinkInterface *outgoingLink,
                                                        mavlink_message_t *message);
    virtual bool sendHomePositionToVehicle() const { return false; }
    virtual QList<MAV_CMD> supportedMissionCommands(OBKMAVLink::VehicleClass_t vehicleClass) const;
    virtual QString missionCommandOverrides(OBKMAVLink::VehicleClass_t vehicleClass) const;
    virtual const remapParamNameMajorVersionMap_t &paramNameRemapMajorVersionMap() const;
    virtual int paramNameRemapHighestMinorVersion(int majorVersionNumber) const;
    virtual bool coaxialMotors(Vehicle *vehicle) const;
    virtual bool xConfigMotors(Vehicle *vehicle) const;
    virtual QString offlineEditingParamFile(Vehicle *vehicle) const;
    virtual QString vehicleImageOpaque(const Vehicle *vehicle) const;
    virtual QString vehicleImageOutline(const Vehicle *vehicle) const;
    virtual QVariant expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const;
    virtual const QVariantList &toolIndicators(const Vehicle *vehicle);
    virtual OBKCameraManager *createCameraManager(Vehicle *vehicle) const;
    virtual MavlinkCameraControlInterface *createCameraControl(const mavlink_camera_information_t *info, Vehicle *vehicle,
                                                      int compID, QObject *parent = nullptr) const;
    // The plug-in's own telemetry groups of a vehicle (per vehicle: the plug-in is shared).
    virtual QMap<QString, FactGroup *> *factGroups(Vehicle *vehicle)
    {
        Q_UNUSED(vehicle)
        return nullptr;
    }
    virtual void batteryConsumptionData(Vehicle *vehicle, int &mAhBattery, double &hoverAmps, double &cruiseAmps) const;
    virtual QString autoDisarmParameter(Vehicle *vehicle) const;
    virtual bool hasGimbal(Vehicle *vehicle, bool &rollSupported, bool &pitchSupported, bool &yawSupported) const;
    virtual uint32_t customModeFromHighLatency(uint16_t customMode) const { return customMode; }
    virtual void checkIfIsLatestStable(Vehicle *vehicle);
    virtual void adjustFactMetaData(int vehicleType, FactMetaData *metaData) const;
    virtual void sendGCSMotionReport(Vehicle *vehicle, const FollowMe::GCSMotionReport &motionReport,
                                     uint8_t estimationCapabilities);
    virtual QString getHobbsMeter(Vehicle *vehicle) const;
    virtual QString statusTextForSpeech(const QString &text) const { return text; }
    virtual Autotune *createAutotune(Vehicle *vehicle) const;
    virtual void updateAvailableFlightModes(FlightModeList &flightModeList);
    virtual QString _internalParameterMetaDataFile(const Vehicle *vehicle) const;
    virtual int _parameterMetaDataFirmwareType() const { return 0; }
    virtual ParameterMetaData *_createParameterMetaData() { return nullptr; }
    virtual QString _getLatestVersionFileUrl(Vehicle *vehicle) const;
    virtual void _versionFileDownloadFinished(const QString &remoteFile, const QString &localFile,
                                              const Vehicle *vehicle);
    virtual QString _latestVersionPattern() const { return QString(); }
    virtual uint32_t _customModeForCommonMode(uint32_t modeNumber) const { return modeNumber; }

    // 1 when the vehicle's firmware version is newer than `compare` ("major.minor.patch"),
    // -1 when older or when `compare` is malformed, 0 when equal.
    int versionCompare(const Vehicle *vehicle, const QString &compare) const;

    void _updateFlightModeList(FlightModeList &modeList);
    void _addNewFlightMode(FirmwareFlightMode &flightMode);
    const FlightModeList &availableFlightModes() const { return _flightModeList; }

    // Arms the vehicle and waits for it on the program's clock without blocking
    // the event loop. `completion` runs exactly once with the outcome: false
    // when the vehicle never reports armed, refuses or goes away meanwhile; a
    // refusal ends the wait at once and comes with its reason (the vehicle's
    // text, else the acknowledgement's result), empty otherwise. When the
    // vehicle is already armed it runs before the call returns.
    void _armAndWait(Vehicle *vehicle, const ArmCompletion &completion);
    // Sets the flight mode and waits for the vehicle to report it; as above.
    void _setFlightModeAndWait(Vehicle *vehicle, const QString &flightMode, const WaitCompletion &completion);

    // Stores a metadata file in the version-keyed cache (newest per firmware type and major version).
    void cacheParameterMetaDataFile(const QString &path);
    // The vehicle's parameter metadata parser, loaded from the cached or the built-in file; null
    // when this plug-in has no parser. The caller owns the result.
    ParameterMetaData *loadParameterMetaData(const Vehicle *vehicle);
    // The same parser, its file read and parsed on a worker thread; `ready` runs once it is in (see
    // ParameterMetaData::loadParameterFactMetaDataFileInBackground).
    ParameterMetaData *loadParameterMetaDataInBackground(const Vehicle *vehicle, QObject *context,
                                                         std::function<void()> ready);
    static QDir _parameterMetaDataCacheDir(bool create);
    // The metadata file loadParameterMetaData reads: a cached file of the built-in
    // file's major version when it is newer, the built-in file otherwise.
    QString _parameterMetaDataFile(const Vehicle *vehicle);
    // The version a built-in metadata file gives in its content.
    static QVersionNumber _builtInMetaDataVersion(const QString &builtInFile);

    // A vehicle's per-vehicle data of a plug-in, as that plug-in's own type; null when the vehicle
    // has none of that type.
    template <typename Data>
    static Data *instanceData(const Vehicle *vehicle)
    {
        return qobject_cast<Data *>(_instanceData(vehicle));
    }
    // The same, made (a child of the vehicle) and stored on the vehicle when it has none yet.
    template <typename Data>
    static Data *ensureInstanceData(Vehicle *vehicle)
    {
        Data *data = instanceData<Data>(vehicle);
        if (!data) {
            data = new Data();
            _setInstanceData(vehicle, data);
        }
        return data;
    }

    static constexpr int armWaitRounds = 15;
    // Rounds an arming refusal waits for the vehicle's text about it.
    static constexpr int kRefusalTextRounds = 3;
    static constexpr int flightModeAttempts = 3;
    static constexpr int flightModeWaitRounds = 13;
    static constexpr int waitRoundMsecs = 100;

signals:
    void toolIndicatorsChanged();

protected:
    static void showGuidedModeNotSupported();

private:
    static FirmwarePluginInstanceData *_instanceData(const Vehicle *vehicle);
    // Parents `data` to the vehicle and stores it there.
    static void _setInstanceData(Vehicle *vehicle, FirmwarePluginInstanceData *data);

protected:

    FlightModeList _flightModeList;
    QMap<uint32_t, QString> _modeEnumToString;
    QVariantList _toolIndicatorList;
};
