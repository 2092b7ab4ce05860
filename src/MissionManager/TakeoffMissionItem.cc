/*
 * Keeps a takeoff item's own coordinate and the mission's launch point in step. The constructors
 * all end in _initTakeoff(), which looks for a home and, for a new item, decides whether both
 * points are one place and whether the user still has to click. Later edits go through
 * setCoordinate() and updateLaunchCoordinate(), and a successful load derives the shared-place
 * flag again. The launch is not copied here: it is read from and written to the settings item,
 * which may be null.
 */
#include "TakeoffMissionItem.h"

#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/MissionCommandTree.h"
#include "MissionManager/MissionCommandUIInfo.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionSettingsItem.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QtMath>
#include <QtQml/QQmlEngine>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(TakeoffMissionItemLog, "Plan.TakeoffMissionItem")

namespace {
// A fixed wing climbs out at about this angle, so the takeoff point lies where it reaches its
// altitude.
constexpr double kClimbOutDegrees = 30.0;
// Without a relative altitude to climb to, the takeoff point lies this many altitudes away.
constexpr double kAbsoluteAltitudeFactor = 1.5;
} // namespace

TakeoffMissionItem::TakeoffMissionItem(PlanMasterController *masterController, bool flyView,
                                       MissionSettingsItem *settingsItem, bool forLoad)
    : SimpleMissionItem(masterController, flyView, forLoad)
    , _settingsItem(settingsItem)
{
    _initTakeoff(forLoad);
}

TakeoffMissionItem::TakeoffMissionItem(int takeoffCommand, PlanMasterController *masterController, bool flyView,
                                       MissionSettingsItem *settingsItem, bool forLoad)
    : SimpleMissionItem(masterController, flyView, forLoad)
    , _settingsItem(settingsItem)
{
    // The command defaults run again, now for a takeoff item.
    setCommand(takeoffCommand);
    // Has to follow setCommand(), so that the setup sees the takeoff command and not the default
    // one.
    _initTakeoff(forLoad);
}

TakeoffMissionItem::TakeoffMissionItem(const MissionItem &missionItem, PlanMasterController *masterController,
                                       bool flyView, MissionSettingsItem *settingsItem, bool forLoad)
    : SimpleMissionItem(masterController, flyView, missionItem)
    , _settingsItem(settingsItem)
{
    // Here forLoad reaches only this call; the base class is built from the raw item instead.
    _initTakeoff(forLoad);
}

TakeoffMissionItem::~TakeoffMissionItem() = default;

bool TakeoffMissionItem::isTakeoffCommand(int command)
{
    // Without a vehicle the tree answers from its base list alone.
    const MissionCommandUIInfo *info =
        MissionCommandTree::instance()->getUIInfo(nullptr, OBKMAVLink::VehicleClassGeneric, command);
    return info && info->isTakeoffCommand();
}

// Without a vehicle the class is generic, so neither the fixed wing nor the VTOL rules apply.
int TakeoffMissionItem::_vehicleClass() const
{
    return _controllerVehicle ? OBKMAVLink::vehicleClass(_controllerVehicle->vehicleType())
                              : OBKMAVLink::VehicleClassGeneric;
}

void TakeoffMissionItem::_initTakeoff(bool forLoad)
{
    _editorQml = QStringLiteral("qrc:/qml/Orbisk/PlanView/SimpleItemEditor.qml");
    if (_settingsItem) {
        (void) connect(_settingsItem, &VisualMissionItem::coordinateChanged, this,
                       &TakeoffMissionItem::launchCoordinateChanged);
    }
    // In the fly view just the flag is derived: no home is looked up and wizard mode is not
    // touched.
    if (_flyView) {
        _deriveLaunchTakeoffAtSameLocation();
        return;
    }

    // The planned home comes first. The active vehicle's home is a fallback, and it is written to
    // the settings item so that launchCoordinate() returns it from then on. The signal is already
    // connected, so listeners hear of that change.
    QGeoCoordinate home = launchCoordinate();
    if (!home.isValid()) {
        const Vehicle *active = MultiVehicleManager::instance()->activeVehicle();
        if (active && active->homePosition().isValid()) {
            home = active->homePosition();
            if (_settingsItem) {
                _settingsItem->setCoordinate(home);
            }
        }
    }
    // Both load() methods derive the flag once the stored coordinate is known. Going on here would
    // put the home in as the takeoff position and could turn on wizard mode.
    if (forLoad) {
        return;
    }

    _deriveLaunchTakeoffAtSameLocation();
    // Skipped for fixed wings and VTOLs whose command has a coordinate: their flag is false, and
    // updateLaunchCoordinate() places the takeoff later.
    if (_launchTakeoffAtSameLocation && home.isValid()) {
        SimpleMissionItem::setCoordinate(home);
    }
    // The launch must come from the user, and a fixed wing's climb-out direction as well.
    _wizardMode = !home.isValid() || _vehicleClass() == OBKMAVLink::VehicleClassFixedWing;
    // Comes last because the steps above can mark the item as changed.
    setDirty(false);
}

// Decides from the command, the vehicle class and the positions, in that order. A command without
// a coordinate can only start at the launch, so it is tested before the vehicle class. If either
// position is still unknown, the two count as one place.
void TakeoffMissionItem::_deriveLaunchTakeoffAtSameLocation()
{
    if (!specifiesCoordinate()) {
        updateLaunchTakeoffAtSameLocation(true);
        return;
    }
    const int vehicleClass = _vehicleClass();
    if (vehicleClass == OBKMAVLink::VehicleClassFixedWing || vehicleClass == OBKMAVLink::VehicleClassVTOL) {
        updateLaunchTakeoffAtSameLocation(false);
        return;
    }
    const QGeoCoordinate takeoff = coordinate();
    const QGeoCoordinate launch = launchCoordinate();
    if (takeoff.isValid() && launch.isValid()) {
        // Compares exactly, and leaves out altitude, which QGeoCoordinate's own == would include.
        // Launch 47.0, 8.0 and takeoff 47.0, 8.0 give true; a takeoff at 47.0001, 8.0 gives false.
        updateLaunchTakeoffAtSameLocation(takeoff.latitude() == launch.latitude()
                                          && takeoff.longitude() == launch.longitude());
    } else {
        updateLaunchTakeoffAtSameLocation(true);
    }
}

// Without a settings item this returns a default coordinate, which is invalid, so callers test
// isValid().
QGeoCoordinate TakeoffMissionItem::launchCoordinate() const
{
    return _settingsItem ? _settingsItem->coordinate() : QGeoCoordinate();
}

void TakeoffMissionItem::updateLaunchTakeoffAtSameLocation(bool launchTakeoffAtSameLocation)
{
    if (launchTakeoffAtSameLocation == _launchTakeoffAtSameLocation) {
        return;
    }
    // Stored before the launch moves, so that handlers of the signals that follow read the new
    // flag.
    _launchTakeoffAtSameLocation = launchTakeoffAtSameLocation;
    if (launchTakeoffAtSameLocation) {
        // Joining the two moves the launch to the takeoff, not the other way round. An invalid
        // takeoff coordinate is ignored there. Splitting them again moves neither.
        updateLaunchCoordinate(coordinate());
    }
    emit launchTakeoffAtSameLocationChanged(launchTakeoffAtSameLocation);
    _setDirty();
}

void TakeoffMissionItem::updateLaunchCoordinate(const QGeoCoordinate &launch)
{
    if (!launch.isValid()) {
        return;
    }
    if (_settingsItem) {
        _settingsItem->setCoordinate(launch);
    }
    // The takeoff is placed only while it has no valid position, so a later launch change does not
    // undo where the user put it.
    if (coordinate().isValid()) {
        return;
    }

    QGeoCoordinate takeoff = launch;
    if (!_launchTakeoffAtSameLocation) {
        // The VTOL transition distance is the starting value. It also remains for a fixed wing
        // with a relative altitude of 0, where the climb-out formula would put the takeoff right
        // on the launch.
        double distance = SettingsManager::instance()->planViewSettings()->vtolTransitionDistance()->rawValue().toDouble();
        if (_vehicleClass() == OBKMAVLink::VehicleClassFixedWing) {
            const double altitude = this->altitude()->rawValue().toDouble();
            if (altitudeFrame() != MissionController::AltitudeFrameRelative) {
                // An altitude of 50 gives 75 here.
                distance = altitude * kAbsoluteAltitudeFactor;
            } else if (altitude != 0) {
                // A relative altitude of 50 gives 50 / tan(30°), about 86.6.
                distance = altitude / std::tan(qDegreesToRadians(kClimbOutDegrees));
            }
        }
        takeoff = launch.atDistanceAndAzimuth(distance, 0);
    }
    // Calls the base version because the launch is already stored; the override could write it a
    // second time.
    SimpleMissionItem::setCoordinate(takeoff);
}

void TakeoffMissionItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    // coordinate() has no altitude, so one with an altitude always counts as a move.
    if (coordinate == this->coordinate()) {
        return;
    }
    SimpleMissionItem::setCoordinate(coordinate);
    if (_launchTakeoffAtSameLocation && _settingsItem) {
        _settingsItem->setCoordinate(coordinate);
    }
}

// NaN says that no speed is specified, where 0 would read as a real value. The two gimbal methods
// below do the same.
double TakeoffMissionItem::specifiedFlightSpeed() const
{
    return std::numeric_limits<double>::quiet_NaN();
}

double TakeoffMissionItem::specifiedGimbalYaw() const
{
    return std::numeric_limits<double>::quiet_NaN();
}

double TakeoffMissionItem::specifiedGimbalPitch() const
{
    return std::numeric_limits<double>::quiet_NaN();
}

// The base class loads first because the flag is derived from the loaded coordinate. If that fails
// the flag keeps its value, but wizard mode ends either way. The text stream version below follows
// the same order.
bool TakeoffMissionItem::load(const QJsonObject &json, int sequenceNumber, QString &errorString)
{
    const bool loaded = SimpleMissionItem::load(json, sequenceNumber, errorString);
    if (loaded) {
        _deriveLaunchTakeoffAtSameLocation();
    }
    _wizardMode = false;
    return loaded;
}

bool TakeoffMissionItem::load(QTextStream &stream)
{
    const bool loaded = SimpleMissionItem::load(stream);
    if (loaded) {
        _deriveLaunchTakeoffAtSameLocation();
    }
    _wizardMode = false;
    return loaded;
}

// QML is handed items but never makes one.
static void obkRegisterTakeoffMissionItemQmlType()
{
    qmlRegisterUncreatableType<TakeoffMissionItem>("OBK", 1, 0, "TakeoffMissionItem",
                                                   QStringLiteral("Made by the mission controller"));
}
// Runs the registration when the QCoreApplication is constructed.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterTakeoffMissionItemQmlType)
