/*
 * Builds the list of airframe groups for the page and carries a chosen airframe through to a
 * restarted vehicle. The constructor fills the list from the loader's shared table and finds the
 * current airframe in it. changeAutostart then starts a chain driven by signals and timers: two
 * parameter writes, two confirmations, a delay, the reboot command, another delay, and closing the
 * links. The wait cursor spans that chain, with a flag that pairs setting it with restoring it.
 */
#include "AirframeComponentController.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include "Airframe.h"
#include "AirframeType.h"
#include "Comms/LinkManager.h"
#include "FactSystem/Fact.h"
#include "PX4AirframeLoader.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

OBK_LOGGING_CATEGORY(AirframeComponentControllerLog, "AutoPilotPlugins.AirframeComponentController")

AirframeComponentController::AirframeComponentController(QObject *parent)
    : FactPanelController(parent)
{
    bool missing = false;
    // Both names are checked before leaving, so one missing parameter does not hide the other.
    // With either missing the group list stays empty and the id stays 0.
    for (const char *name : {"SYS_AUTOSTART", "SYS_AUTOCONFIG"}) {
        if (!parameterExists(-1, QString::fromLatin1(name))) {
            getMissingParameters({QString::fromLatin1(name)});
            missing = true;
        }
    }
    if (missing) {
        return;
    }
    _autostartId = getParameterFact(-1, QStringLiteral("SYS_AUTOSTART"))->rawValue().toInt();
    // SYS_AUTOSTART 0 means no airframe at all: the page then says so instead of naming a 0.
    if (_autostartId != 0) {
        // A fallback that stays only if no airframe in the table has this id.
        _currentVehicleName = QString::number(_autostartId);
    }

    bool found = false;
    // Reads the table without loading it. PX4AirframeLoader::loadAirframeMetaData must have run
    // before, or there are no groups to show.
    const PX4AirframeLoader::GroupTable &groups = PX4AirframeLoader::groups();
    const QStringList order = PX4AirframeLoader::displayOrder(groups);
    for (const QString &groupName : order) {
        // The table is const, so this lookup yields a temporary copy; the reference keeps it alive
        // until the end of this pass.
        const PX4AirframeLoader::AirframeGroup &group = groups[groupName];
        auto *type = new AirframeType(group.name, group.imageResource, this);
        for (int index = 0; index < group.airframes.size(); ++index) {
            const PX4AirframeLoader::AirframeInfo &info = group.airframes.at(index);
            // Ownership follows the parents: the controller owns the types and each type owns its
            // airframes, so deleting the controller frees them all.
            type->addAirframe(new Airframe(info.name, info.autostartId, type));
            if (info.autostartId == _autostartId) {
                // With a duplicate id the last match in display order wins, as the fields below
                // are overwritten.
                if (found) {
                    qCWarning(AirframeComponentControllerLog)
                        << "AirframeComponentController::AirframeComponentController duplicate ids found:" << _autostartId;
                }
                found = true;
                _currentAirframeType = group.name;
                _currentVehicleName = info.name;
                _currentVehicleIndex = index;
            }
        }
        _airframeTypes.append(QVariant::fromValue(type));
    }
    // A nonzero id that no group lists is taken as a custom airframe.
    if (_autostartId != 0 && !found) {
        setShowCustomConfigPanel(true);
    }
}

AirframeComponentController::~AirframeComponentController()
{
    _restoreCursor();
}

void AirframeComponentController::setShowCustomConfigPanel(bool show)
{
    if (show != _showCustomConfigPanel) {
        _showCustomConfigPanel = show;
        emit showCustomConfigPanelChanged(show);
    }
}

// Stores the choice and nothing more; the vehicle hears of it in changeAutostart.
void AirframeComponentController::setAutostartId(int id)
{
    if (id != _autostartId) {
        _autostartId = id;
        emit autostartIdChanged(id);
    }
}

void AirframeComponentController::changeAutostart()
{
    MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    // The chain ends by closing all links, which would cut off the other vehicles too.
    if (vehicles && vehicles->vehicles()->count() > 1) {
        showAppMessage(tr("You cannot change airframe configuration while connected to multiple vehicles."));
        return;
    }
    if (!vehicle() || !parameterExists(-1, QStringLiteral("SYS_AUTOSTART")) ||
        !parameterExists(-1, QStringLiteral("SYS_AUTOCONFIG"))) {
        return;
    }
    // Override cursors need a GUI application and Qt stacks them, so the flag allows one push
    // until the matching restore.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && !_cursorOverridden) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        _cursorOverridden = true;
    }
    Fact *autostart = getParameterFact(-1, QStringLiteral("SYS_AUTOSTART"));
    Fact *autoconfig = getParameterFact(-1, QStringLiteral("SYS_AUTOCONFIG"));
    // Reset and connected before the writes so that no confirmation is missed. The unique
    // connections keep a second call from counting each confirmation twice.
    _waitParamWriteSignalCount = 0;
    (void)connect(autostart, &Fact::vehicleUpdated, this, &AirframeComponentController::_waitParamWriteSignal, Qt::UniqueConnection);
    (void)connect(autoconfig, &Fact::vehicleUpdated, this, &AirframeComponentController::_waitParamWriteSignal, Qt::UniqueConnection);
    // Sent even when unchanged: the vehicle reloads the airframe's defaults on SYS_AUTOCONFIG.
    autostart->forceSetRawValue(_autostartId);
    autoconfig->forceSetRawValue(1);
}

// Counts confirmations from either parameter. The first sees 0 and the second sees 1 and starts
// the timer; a third sees 2 and does nothing, so one round of writes gives one reboot.
void AirframeComponentController::_waitParamWriteSignal(const QVariant &value)
{
    Q_UNUSED(value)
    if (_waitParamWriteSignalCount++ == 1) {
        OBKTimer::singleShot(kRebootDelayMs, this, &AirframeComponentController::_rebootAfterStackUnwind);
    }
}

void AirframeComponentController::_rebootAfterStackUnwind()
{
    Vehicle *v = vehicle();
    // Without a vehicle the command is skipped, but the next step still runs and restores the
    // cursor. The value 1 asks for a reboot of the autopilot.
    if (v && v->mavCommandQueue()) {
        v->mavCommandQueue()->sendCommand(v->defaultComponentId(), MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, true, 1.0f);
    }
    // The command needs a moment on the link before the links close; a timer keeps the program responsive.
    OBKTimer::singleShot(kDisconnectDelayMs, this, &AirframeComponentController::_disconnectAfterReboot);
}

void AirframeComponentController::_disconnectAfterReboot()
{
    _restoreCursor();
    if (LinkManager *links = LinkManager::instance()) {
        links->disconnectAll();
    }
}

// Called both at the end of the chain and from the destructor, which covers a page closed midway;
// the flag makes a second call harmless.
void AirframeComponentController::_restoreCursor()
{
    if (_cursorOverridden) {
        QGuiApplication::restoreOverrideCursor();
        _cursorOverridden = false;
    }
}

static void obkRegisterAirframeComponentControllerQmlType()
{
    qmlRegisterType<AirframeComponentController>("OBK", 1, 0, "AirframeComponentController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAirframeComponentControllerQmlType)
