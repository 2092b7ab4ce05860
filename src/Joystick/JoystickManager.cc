/*
 * Keeps the map of attached joysticks in step with SDL, picks the active one from the settings and
 * starts or stops its polling for the active vehicle. A device event leads to a scan, the scan to
 * a new map, and the map to a new choice of active joystick. Switching joystick control on or off
 * only rewrites the list of vehicle ids in the settings; the change signal of that setting then
 * updates the copy the polling threads read and starts or stops polling. init() must succeed
 * before a scan does anything.
 */
#include "JoystickManager.h"

#include "Joystick.h"
#include "JoystickSDL.h"
#include "JoystickSDLUtils.h"
#include "FactSystem/Fact.h"
#include "Settings/JoystickManagerSettings.h"
#include "Settings/JoystickSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QVector3D>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(JoystickManagerLog, "Joystick.JoystickManager")

namespace {

QMutex joystickManagerInstanceMutex;
// A QPointer, so that instance() sees null once the application object has deleted the manager,
// its child.
QPointer<JoystickManager> joystickManagerInstance;

// The flag is set when JoystickConfigController saves a calibration.
bool joystickCalibrated(Joystick *joystick)
{
    return joystick->settings()->calibrated()->rawValue().toBool();
}

} // namespace

JoystickManager::JoystickManager(QObject *parent)
    : QObject(parent)
{
    qCDebug(JoystickManagerLog) << this;

    // The timer is only set up here; it starts once SDL runs. Pumping on it twice a second notices
    // devices even when no joystick is polling.
    _sdlEventPumpTimer.setInterval(500);
    connect(&_sdlEventPumpTimer, &QTimer::timeout, this, [] {
        sdl3::PumpEvents();
        sdl3::UpdateJoysticks();
    });

    (void)_managerSettings();

    MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    // The signal connected below reports later changes only, so the vehicle that is active already
    // has to be copied here.
    _pollingActiveVehicle = vehicles->activeVehicle();
    connect(vehicles, &MultiVehicleManager::activeVehicleChanged, this, &JoystickManager::_activeVehicleChanged);
    connect(vehicles, &MultiVehicleManager::vehicleRemoved, this, &JoystickManager::_vehicleRemoved);

    // The address is compared before anything else is asked, so for a vehicle other than the
    // active one the answer is false without reading that vehicle.
    Vehicle::setJoystickEnabledCheck([this](const Vehicle *vehicle) {
        return vehicle && vehicle == _pollingActiveVehicle.load() && activeJoystickEnabledForActiveVehicle();
    });

    // The hooks let joysticks call the manager without knowing its class. They capture this, so
    // the destructor has to take them back.
    Joystick::ManagerHooks hooks;
    hooks.activeJoystickEnabledForActiveVehicle = [this] { return activeJoystickEnabledForActiveVehicle(); };
    hooks.joystickEnabledForVehicle = [this](Vehicle *vehicle) { return joystickEnabledForVehicle(vehicle); };
    hooks.setActiveJoystickEnabledForActiveVehicle = [this](bool enabled) { setActiveJoystickEnabledForActiveVehicle(enabled); };
    hooks.activeJoystick = [this] { return activeJoystick(); };
    hooks.checkForAddedOrRemovedJoysticks = [this] { _checkForAddedOrRemovedJoysticks(); };
    Joystick::setManagerHooks(hooks);
}

JoystickManager::~JoystickManager()
{
    _sdlEventPumpTimer.stop();
    // The checks and hooks go first because they hold a pointer to this object; a joystick being
    // stopped below could otherwise still call into it.
    Vehicle::setJoystickEnabledCheck({});
    Joystick::setManagerHooks({});
    _activeJoystick = nullptr;
    for (auto it = _joysticksByName.cbegin(); it != _joysticksByName.cend(); ++it) {
        qCDebug(JoystickManagerLog) << "Releasing joystick:" << it.key();
        // Each joystick is stopped and deleted at once rather than through deleteLater(), because
        // SDL is shut down right after the loop and no joystick may still use it then.
        it.value()->stop();
        delete it.value();
    }
    _joysticksByName.clear();
    if (_sdlStarted) {
        JoystickSDLUtils::shutdownSubsystem();
    }
    // The cache still holds plain pointers to the joysticks deleted above. A later manager's first
    // scan would follow them if they stayed.
    JoystickSDL::clearDiscoveryCache();
    qCDebug(JoystickManagerLog) << "destroyed" << this;
}

// Creates the manager on first use as a child of the application. Callers must be ready for null,
// which comes before the application exists and while it closes down, if there is no manager. The
// mutex is held during construction and a QMutex is not recursive, so the constructor must not
// call instance().
JoystickManager *JoystickManager::instance()
{
    QMutexLocker lock(&joystickManagerInstanceMutex);
    if (!joystickManagerInstance) {
        if (!QCoreApplication::instance() || QCoreApplication::closingDown()) {
            return nullptr;
        }
        joystickManagerInstance = new JoystickManager(QCoreApplication::instance());
    }
    return joystickManagerInstance;
}

// Does nothing once SDL runs. If SDL fails to start, the flag stays false and a later call tries
// again.
void JoystickManager::init()
{
    if (_sdlStarted) {
        return;
    }
    if (!JoystickSDLUtils::initSubsystem()) {
        return;
    }
    // Set before the scan, which returns at once while this flag is false.
    _sdlStarted = true;
    sdl3::AddEventWatch(sdlEventWatcher, nullptr);
    _checkForAddedOrRemovedJoysticks();
    _updatePollingTimer();
}

// Returns the group held, or takes it from the settings manager and connects to it. The early
// return keeps a group from being connected twice.
JoystickManagerSettings *JoystickManager::_managerSettings()
{
    if (_joystickManagerSettings) {
        return _joystickManagerSettings;
    }
    SettingsManager *settings = SettingsManager::instance();
    _joystickManagerSettings = settings ? settings->joystickManagerSettings() : nullptr;
    if (!_joystickManagerSettings) {
        return nullptr;
    }
    connect(_joystickManagerSettings->activeJoystickName(), &Fact::rawValueChanged, this,
            [this](const QVariant &value) { _setActiveJoystickByName(value.toString()); });
    connect(_joystickManagerSettings->joystickEnabledVehiclesIds(), &Fact::rawValueChanged, this,
            &JoystickManager::_enabledIdsChanged);
    // The signal reports changes only, so the copy for the polling threads is filled once from the
    // value already stored.
    QMutexLocker lock(&_enabledIdsMutex);
    _enabledIds = _parseIds(_joystickManagerSettings->joystickEnabledVehiclesIds()->rawValue().toString());
    return _joystickManagerSettings;
}

// Starts the timer if it is idle. It keeps running with no joystick attached, as that is when a
// newly plugged device has to be noticed.
void JoystickManager::_updatePollingTimer()
{
    if (_sdlEventPumpTimer.isActive()) {
        return;
    }
    qCDebug(JoystickManagerLog) << "Starting SDL event pump timer";
    _sdlEventPumpTimer.start();
}

// For the main thread. Polling threads read _pollingActiveVehicle instead, which can differ for a
// while: _vehicleRemoved() clears it before another vehicle becomes active.
Vehicle *JoystickManager::_activeVehicle() const
{
    return MultiVehicleManager::instance()->activeVehicle();
}

// Scans and then replaces the map in a fixed order: drop the active joystick if it is gone,
// release the ones that vanished, store the new map, choose again. The first two steps need the
// old map and the last one the new.
void JoystickManager::_checkForAddedOrRemovedJoysticks()
{
    if (!_sdlStarted) {
        return;
    }
    qCDebug(JoystickManagerLog) << "Checking for added/removed joysticks, current count:" << _joysticksByName.size();
    const QMap<QString, Joystick *> newMap = JoystickSDL::discover();
    qCDebug(JoystickManagerLog) << "Discovery returned" << newMap.size() << "joysticks";

    if (Joystick *active = _activeJoystick.load()) {
        // The pointer is looked up in the old map; an empty name means that the active joystick is
        // not in it.
        const QString name = _joysticksByName.key(active);
        if (name.isEmpty() || !newMap.contains(name)) {
            qCInfo(JoystickManagerLog).noquote() << "Active joystick removed:" << (name.isEmpty() ? QStringLiteral("<stale>") : name);
            // Done before the release below, so that activeJoystick() does not return an object
            // that is about to be deleted.
            _setActiveJoystick(nullptr);
        }
    }

    for (auto it = _joysticksByName.cbegin(); it != _joysticksByName.cend(); ++it) {
        if (newMap.contains(it.key())) {
            continue;
        }
        qCInfo(JoystickManagerLog).noquote() << "Joystick disconnected, releasing:" << it.key();
        // Polling ends now, while the deletion waits for the event loop. The scan may have asked
        // for that deletion already; a second deleteLater() has no further effect.
        it.value()->_stopAllPollingForVehicle();
        it.value()->stop();
        it.value()->deleteLater();
    }
    for (auto it = newMap.cbegin(); it != newMap.cend(); ++it) {
        if (!_joysticksByName.contains(it.key())) {
            qCInfo(JoystickManagerLog).noquote() << "New joystick added:" << it.key();
        }
    }
    _joysticksByName = newMap;

    _setActiveJoystickFromSettings();
    _updatePollingTimer();
    emit availableJoystickNamesChanged();
}

// Activates the joystick named in the settings, or the first by name if that one is absent. With
// "B" stored and only "A" and "C" attached, "A" is taken and stored.
void JoystickManager::_setActiveJoystickFromSettings()
{
    JoystickManagerSettings *settings = _managerSettings();
    if (!settings) {
        return;
    }
    Fact *nameFact = settings->activeJoystickName();
    QString name = nameFact->rawValue().toString();
    if (name.isEmpty() || !_joysticksByName.contains(name)) {
        // With nothing attached the stored name stays, so the chosen joystick is picked again when
        // it returns.
        if (_joysticksByName.isEmpty()) {
            return;
        }
        const QString chosenName = name;
        name = _joysticksByName.firstKey();
        // A device the operator did not choose never flies on its own: when it takes the
        // place of the chosen joystick, joystick control of the active vehicle goes off until
        // the operator enables it again.
        Vehicle *vehicle = _activeVehicle();
        // An empty stored name means nothing was chosen before, so no joystick is being replaced
        // and control stays as it was.
        if (!chosenName.isEmpty() && vehicle && joystickEnabledForVehicle(vehicle)) {
            setActiveJoystickEnabledForActiveVehicle(false);
            showAppMessage(tr("Joystick %1 is not connected; %2 is used instead. Joystick control of vehicle %3 is "
                              "off until you enable it again.")
                               .arg(chosenName, name)
                               .arg(vehicle->id()));
        }
        // If the name changes, the setting's signal already leads to _setActiveJoystick(), and the
        // call below then finds nothing to do. That call is needed when the stored name was right
        // from the start.
        nameFact->setRawValue(name);
        qCDebug(JoystickManagerLog) << "Auto-selecting first available joystick:" << name;
    }
    _setActiveJoystick(_joysticksByName.value(name));
}

// A name that is not attached gives null, as an empty name does, and so leaves no joystick active.
void JoystickManager::_setActiveJoystickByName(const QString &name)
{
    _setActiveJoystick(name.isEmpty() ? nullptr : _joysticksByName.value(name));
}

// Changes over in two steps, old one off and then new one on, with a signal for each, so listeners
// see null in between. Null as the argument stops after the first step.
void JoystickManager::_setActiveJoystick(Joystick *joystick)
{
    if (joystick && !_joysticksByName.contains(joystick->name())) {
        qCWarning(JoystickManagerLog) << "Set active not in map" << joystick->name();
        return;
    }
    Joystick *current = _activeJoystick.load();
    if (joystick == current) {
        return;
    }
    if (current) {
        // Polling stops before the pointer is cleared, while this joystick is still the active
        // one.
        current->_stopAllPollingForVehicle();
        _activeJoystick = nullptr;
        emit activeJoystickChanged(nullptr);
    }
    if (!joystick) {
        return;
    }
    qCDebug(JoystickManagerLog) << "Set active:" << joystick->name();
    // Set before the checks below, since activeJoystickEnabledForActiveVehicle() is false for as
    // long as there is no active joystick.
    _activeJoystick = joystick;
    if (Vehicle *vehicle = _activeVehicle()) {
        const bool enabled = joystickEnabledForVehicle(vehicle);
        // A joystick without calibration is not polled for the vehicle; the vehicle is taken off
        // the enable list, so control stays off until it is enabled again.
        if (enabled && !joystickCalibrated(joystick)) {
            qCWarning(JoystickManagerLog) << "Active joystick not calibrated but enabled, cannot start polling for active "
                                             "vehicle. Setting joystick for vehicle to disabled.";
            setActiveJoystickEnabledForActiveVehicle(false);
        } else if (enabled) {
            joystick->_startPollingForActiveVehicle();
        }
    }
    emit activeJoystickChanged(joystick);
    // The property depends on the active joystick as well as on the list, so it may have changed
    // although the list did not.
    emit activeJoystickEnabledForActiveVehicleChanged();
}

// Skips entries that are not plain decimal numbers: "1,,+2,03,4" gives 1 and 4, as "+2" and "03"
// do not read the same when written back.
QList<int> JoystickManager::_parseIds(const QString &ids)
{
    QList<int> result;
    for (const QString &part : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.toInt(&ok);
        // Only the decimal form counts, as written by this manager.
        if (ok && QString::number(id) == part) {
            result.append(id);
        }
    }
    return result;
}

bool JoystickManager::joystickEnabledForVehicle(const Vehicle *vehicle) const
{
    if (!vehicle) {
        return false;
    }
    QMutexLocker lock(&_enabledIdsMutex);
    return _enabledIds.contains(vehicle->id());
}

bool JoystickManager::activeJoystickEnabledForActiveVehicle() const
{
    // Loaded once, so that the null test and the lookup use the same vehicle even if the main
    // thread changes the pointer in between.
    Vehicle *vehicle = _pollingActiveVehicle.load();
    return vehicle && _activeJoystick.load() && joystickEnabledForVehicle(vehicle);
}

// Adds or removes the active vehicle's id in the stored list and leaves the rest to
// _enabledIdsChanged(), which the change of the setting calls.
void JoystickManager::setActiveJoystickEnabledForActiveVehicle(bool enabled)
{
    Vehicle *vehicle = _activeVehicle();
    if (!vehicle) {
        return;
    }
    JoystickManagerSettings *settings = _managerSettings();
    if (!settings) {
        return;
    }
    const QString id = QString::number(vehicle->id());
    Fact *fact = settings->joystickEnabledVehiclesIds();
    // Works on the text rather than on parsed ids, so an entry _parseIds() ignores is kept:
    // switching vehicle 3 off turns "1,x,3" into "1,x".
    QStringList ids = fact->rawValue().toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (enabled) {
        if (!ids.contains(id)) {
            ids.append(id);
        }
    } else {
        ids.removeAll(id);
    }
    const QString joined = ids.join(QLatin1Char(','));
    if (joined != fact->rawValue().toString()) {
        fact->setRawValue(joined);
    }
}

void JoystickManager::_enabledIdsChanged()
{
    {
        // The block ends the lock before joystickEnabledForVehicle() takes the same mutex; holding
        // it on would deadlock.
        QMutexLocker lock(&_enabledIdsMutex);
        _enabledIds = _parseIds(_managerSettings()->joystickEnabledVehiclesIds()->rawValue().toString());
    }
    Vehicle *vehicle = _activeVehicle();
    Joystick *joystick = _activeJoystick.load();
    if (vehicle && joystick) {
        if (joystickEnabledForVehicle(vehicle)) {
            joystick->_startPollingForActiveVehicle();
        } else {
            joystick->_stopAllPollingForVehicle();
        }
    }
    emit activeJoystickEnabledForActiveVehicleChanged();
}

void JoystickManager::_activeVehicleChanged(Vehicle *activeVehicle)
{
    Joystick *joystick = _activeJoystick.load();
    if (!joystick) {
        _pollingActiveVehicle = activeVehicle;
        return;
    }
    // Stopping waits for the polling cycle under way, so the old vehicle is not in use after.
    joystick->_stopAllPollingForVehicle();
    // The new vehicle is set before polling starts again, so the polling thread does not begin
    // with the old one.
    _pollingActiveVehicle = activeVehicle;
    if (activeVehicle && joystickEnabledForVehicle(activeVehicle)) {
        if (!joystickCalibrated(joystick)) {
            qCWarning(JoystickManagerLog) << "Active joystick not calibrated but enabled, cannot start polling for active "
                                             "vehicle. Setting joystick to disabled.";
            // The change of the list emits the enabled signal through _enabledIdsChanged(), so
            // this path returns without emitting it itself.
            setActiveJoystickEnabledForActiveVehicle(false);
            return;
        }
        joystick->_startPollingForActiveVehicle();
    }
    emit activeJoystickEnabledForActiveVehicleChanged();
}

void JoystickManager::_vehicleRemoved(Vehicle *vehicle)
{
    // The vehicle is deleted shortly: stop flying it now rather than when the vehicle manager
    // names the next active vehicle.
    if (vehicle && vehicle == _pollingActiveVehicle.load()) {
        // Cleared before the stop, so that a polling cycle under way already gets false when it
        // asks whether control is enabled.
        _pollingActiveVehicle = nullptr;
        if (Joystick *joystick = _activeJoystick.load()) {
            joystick->_stopAllPollingForVehicle();
        }
        emit activeJoystickEnabledForActiveVehicleChanged();
    }
}

QStringList JoystickManager::linkedGroupMembers(const QString &groupId) const
{
    QStringList members;
    // Without this, an empty id would group together the joysticks that have no group.
    if (groupId.isEmpty()) {
        return members;
    }
    for (auto it = _joysticksByName.cbegin(); it != _joysticksByName.cend(); ++it) {
        if (it.value()->linkedGroupId() == groupId) {
            members.append(it.key());
        }
    }
    return members;
}

Joystick *JoystickManager::joystickByName(const QString &name) const
{
    return _joysticksByName.value(name);
}

// Finds the joystick an SDL event refers to. Events arrive through the queue, so the device may
// have been released meanwhile; the result is then null and the handlers below drop the event.
Joystick *JoystickManager::_joystickByInstanceId(int instanceId) const
{
    for (Joystick *joystick : _joysticksByName) {
        auto *sdl = qobject_cast<JoystickSDL *>(joystick);
        if (sdl && sdl->instanceId() == instanceId) {
            return joystick;
        }
    }
    return nullptr;
}

void JoystickManager::_handleUpdateComplete(int instanceId)
{
    if (Joystick *joystick = _joystickByInstanceId(instanceId)) {
        emit joystick->updateComplete();
    }
}

void JoystickManager::_handleBatteryUpdated(int instanceId)
{
    if (Joystick *joystick = _joystickByInstanceId(instanceId)) {
        qCDebug(JoystickManagerLog) << "Battery updated for" << joystick->name();
        emit joystick->batteryStateChanged();
    }
}

void JoystickManager::_handleGamepadRemapped(int instanceId)
{
    if (Joystick *joystick = _joystickByInstanceId(instanceId)) {
        qCDebug(JoystickManagerLog) << "Gamepad remapped:" << joystick->name();
        emit joystick->mappingRemapped();
    }
}

void JoystickManager::_handleTouchpadEvent(int instanceId, int touchpad, int finger, bool down, float x, float y,
                                           float pressure)
{
    if (Joystick *joystick = _joystickByInstanceId(instanceId)) {
        emit joystick->touchpadEvent(touchpad, finger, down, x, y, pressure);
    }
}

void JoystickManager::_handleSensorUpdate(int instanceId, int sensor, float x, float y, float z)
{
    Joystick *joystick = _joystickByInstanceId(instanceId);
    if (!joystick) {
        return;
    }
    auto *sdl = qobject_cast<JoystickSDL *>(joystick);
    // The left and right variants of a sensor share one record with the plain one, so the latest
    // of them is what is kept.
    switch (sensor) {
    case sdl3::SensorAccel:
    case sdl3::SensorAccelL:
    case sdl3::SensorAccelR:
        // Stored before the signal, so that a listener that calls accelerometerData() gets this
        // sample and not the one before.
        if (sdl) {
            sdl->setAccelerometerRecord(x, y, z);
        }
        emit joystick->accelerometerDataUpdated(QVector3D(x, y, z));
        break;
    case sdl3::SensorGyro:
    case sdl3::SensorGyroL:
    case sdl3::SensorGyroR:
        if (sdl) {
            sdl->setGyroscopeRecord(x, y, z);
        }
        emit joystick->gyroscopeDataUpdated(QVector3D(x, y, z));
        break;
    default:
        break;
    }
}

// QML reaches the one manager through the context property "joystickManager".
static void obkRegisterJoystickManagerQmlType()
{
    qmlRegisterUncreatableType<JoystickManager>("OBK", 1, 0, "JoystickManager", QString());
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterJoystickManagerQmlType)
