/*
 * Builds the process-wide table of mission commands and answers queries from it. The constructor
 * reads the files named by the firmware plug-ins into lists, which then stay unchanged. The first
 * request for a pair of firmware and vehicle class layers the matching lists into new entries and
 * caches them with their categories; later requests for that pair reuse them. Name and land
 * queries go straight to the base list and need no merge. Merged entries can point into the lists'
 * entries, so the lists must outlive them.
 */
#include "MissionCommandTree.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePluginManager.h"
#include "MissionCmdParamInfo.h"
#include "MissionCommandList.h"
#include "MissionCommandUIInfo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtQml/QQmlEngine>

#include <atomic>

OBK_LOGGING_CATEGORY(MissionCommandTreeLog, "Plan.MissionCommandTree")

namespace {

QMutex s_treeMutex;
// Read without the lock once made: the flight status and the map ask for it per item.
std::atomic<MissionCommandTree *> s_tree {nullptr};

void deleteTree()
{
    // The lock is held while the destructor runs and the pointer is already null by then, so
    // nothing called from the destructor may ask for instance(): it would wait on this same mutex.
    QMutexLocker locker(&s_treeMutex);
    delete s_tree.exchange(nullptr);
}

} // namespace

MissionCommandTree *MissionCommandTree::instance()
{
    // Pairs with the release store below, so a thread that sees the pointer also sees the finished
    // tree.
    if (MissionCommandTree *tree = s_tree.load(std::memory_order_acquire)) {
        return tree;
    }
    QMutexLocker locker(&s_treeMutex);
    // Checked again under the lock, because another thread may have made the tree between the
    // first load and here. The mutex already gives the ordering, so a relaxed load is enough.
    MissionCommandTree *tree = s_tree.load(std::memory_order_relaxed);
    if (!tree) {
        tree = new MissionCommandTree;
        s_tree.store(tree, std::memory_order_release);
        // The tree ends with the application object.
        qAddPostRoutine(&deleteTree);
    }
    return tree;
}

// Runs with the instance mutex held, so nothing called from here may ask for instance(). Without a
// plug-in manager there are no lists and _base stays null, which the queries below treat as an
// empty base.
MissionCommandTree::MissionCommandTree()
    : QObject(nullptr)
    , _allCommandsCategory(tr("All commands"))
{
    qCDebug(MissionCommandTreeLog) << this;
    FirmwarePluginManager *pluginManager = FirmwarePluginManager::instance();
    if (!pluginManager) {
        return;
    }
    for (int firmwareClass : pluginManager->supportedFirmwareClasses()) {
        FirmwarePlugin *plugin = pluginManager->firmwarePluginForAutopilot(firmwareClass, MAV_TYPE_QUADROTOR);
        for (OBKMAVLink::VehicleClass_t vehicleClass : OBKMAVLink::allVehicleClasses()) {
            const QString overrideFile = plugin->missionCommandOverrides(vehicleClass);
            // A pair without a file gets no list; the merge later looks it up as null and passes
            // over it.
            if (overrideFile.isEmpty()) {
                continue;
            }
            // Just the generic/generic file holds full entries, which must have a rawName; the
            // other files are read as overrides, which must not have one.
            const bool baseList =
                firmwareClass == FirmwareClassGeneric && vehicleClass == OBKMAVLink::VehicleClassGeneric;
            _commandLists[firmwareClass][vehicleClass] = new MissionCommandList(overrideFile, baseList, this);
        }
    }
    _base = _commandLists.value(FirmwareClassGeneric).value(OBKMAVLink::VehicleClassGeneric, nullptr);
}

// Merged entries have no parent, so they are deleted by hand. This happens before the QObject base
// destroys the child lists, while the parameter infos borrowed from the lists' entries still
// exist.
MissionCommandTree::~MissionCommandTree()
{
    qCDebug(MissionCommandTreeLog) << this;
    for (const auto &byVehicleClass : std::as_const(_mergedCommands)) {
        for (const auto &commands : byVehicleClass) {
            qDeleteAll(commands);
        }
    }
}

MissionCommandTree::FirmwareClass_t MissionCommandTree::firmwareClass(int firmwareType)
{
    switch (firmwareType) {
    case MAV_AUTOPILOT_PX4:
        return FirmwareClassPX4;
    case MAV_AUTOPILOT_ARDUPILOTMEGA:
        return FirmwareClassArduPilot;
    default:
        return FirmwareClassGeneric;
    }
}

const QMap<int, MissionCommandUIInfo *> *MissionCommandTree::_mergedFor(FirmwareClass_t firmwareClass,
                                                                       OBKMAVLink::VehicleClass_t vehicleClass) const
{
    // constFind adds nothing to the map. Using operator[] here would leave an empty slot, and
    // _buildCommandsForVehicle would take that pair as already merged.
    const auto byFirmware = _mergedCommands.constFind(firmwareClass);
    if (byFirmware == _mergedCommands.constEnd()) {
        return nullptr;
    }
    const auto byVehicle = byFirmware->constFind(vehicleClass);
    return byVehicle == byFirmware->constEnd() ? nullptr : &byVehicle.value();
}

void MissionCommandTree::_classesOf(Vehicle *vehicle, OBKMAVLink::VehicleClass_t vtolMode,
                                    FirmwareClass_t &firmwareClass, OBKMAVLink::VehicleClass_t &vehicleClass) const
{
    // Without a vehicle the generic merge answers.
    firmwareClass = vehicle ? MissionCommandTree::firmwareClass(vehicle->firmwareType()) : FirmwareClassGeneric;
    vehicleClass = vehicle ? OBKMAVLink::vehicleClass(vehicle->vehicleType()) : OBKMAVLink::VehicleClassGeneric;
    // The substituted class is also the cache key: a VTOL asked about in FixedWing mode shares the
    // entries merged for fixed-wing vehicles of its firmware. For a vehicle that is not a VTOL,
    // vtolMode has no effect.
    if (vehicleClass == OBKMAVLink::VehicleClassVTOL && vtolMode != OBKMAVLink::VehicleClassGeneric) {
        vehicleClass = vtolMode;
    }
}

// Layers one list over what is merged so far. The first list that knows an id supplies a copy, and
// later ones change that copy, so the lists' own entries stay as loaded and can serve other class
// pairs. An id found just in an override file is added as well.
void MissionCommandTree::_mergeCommandList(QMap<int, MissionCommandUIInfo *> &merged,
                                           const MissionCommandList *list) const
{
    if (!list) {
        return;
    }
    for (int command : list->commandIds()) {
        const MissionCommandUIInfo *info = list->getUIInfo(command);
        if (!info) {
            continue;
        }
        if (MissionCommandUIInfo *mergedInfo = merged.value(command, nullptr)) {
            mergedInfo->applyOverride(info);
        } else {
            merged.insert(command, new MissionCommandUIInfo(*info));
        }
    }
}

void MissionCommandTree::_buildCommandsForVehicle(Vehicle *vehicle, OBKMAVLink::VehicleClass_t vtolMode)
{
    FirmwareClass_t firmwareClass = FirmwareClassGeneric;
    OBKMAVLink::VehicleClass_t vehicleClass = OBKMAVLink::VehicleClassGeneric;
    _classesOf(vehicle, vtolMode, firmwareClass, vehicleClass);
    // Pointers to merged entries are handed out to callers, so a pair is merged once and its
    // entries are not replaced.
    if (_mergedFor(firmwareClass, vehicleClass)) {
        return;
    }

    // Creates the slot at once, so the pair counts as merged even if no list adds anything to it.
    QMap<int, MissionCommandUIInfo *> &merged = _mergedCommands[firmwareClass][vehicleClass];
    const auto list = [this](FirmwareClass_t fc, OBKMAVLink::VehicleClass_t vc) {
        return _commandLists.value(fc).value(vc, nullptr);
    };
    // Lists go from general to specific, and the later one wins for a key both set. PX4 with
    // MultiRotor takes up to four: base, generic MultiRotor, PX4 generic, PX4 MultiRotor. Generic
    // firmware with the generic class takes the base alone.
    _mergeCommandList(merged, _baseList());
    if (vehicleClass != OBKMAVLink::VehicleClassGeneric) {
        _mergeCommandList(merged, list(FirmwareClassGeneric, vehicleClass));
    }
    if (firmwareClass != FirmwareClassGeneric) {
        _mergeCommandList(merged, list(firmwareClass, OBKMAVLink::VehicleClassGeneric));
        if (vehicleClass != OBKMAVLink::VehicleClassGeneric) {
            _mergeCommandList(merged, list(firmwareClass, vehicleClass));
        }
    }

    QStringList &categories = _categories[firmwareClass][vehicleClass];
    const FirmwarePlugin *plugin = vehicle ? vehicle->firmwarePlugin() : nullptr;
    // Without a vehicle this is empty, so no category of a command is listed and just the
    // catch-all one below remains.
    const QList<MAV_CMD> supported = plugin ? plugin->supportedMissionCommands(vehicleClass) : QList<MAV_CMD>();
    for (auto it = merged.constBegin(); it != merged.constEnd(); ++it) {
        if (supported.contains(MAV_CMD(it.key())) && !categories.contains(it.value()->category())) {
            categories.append(it.value()->category());
        }
    }
    // Added after the loop, so it comes last; the others stand in the order in which ascending
    // command ids first mention them.
    categories.append(_allCommandsCategory);
}

MissionCommandUIInfo *MissionCommandTree::getUIInfo(Vehicle *vehicle, OBKMAVLink::VehicleClass_t vtolMode, int command)
{
    FirmwareClass_t firmwareClass = FirmwareClassGeneric;
    OBKMAVLink::VehicleClass_t vehicleClass = OBKMAVLink::VehicleClassGeneric;
    _classesOf(vehicle, vtolMode, firmwareClass, vehicleClass);
    const QMap<int, MissionCommandUIInfo *> *merged = _mergedFor(firmwareClass, vehicleClass);
    if (!merged) {
        _buildCommandsForVehicle(vehicle, vtolMode);
        // Looked up again, because the earlier result was null and the build has since added the
        // slot.
        merged = _mergedFor(firmwareClass, vehicleClass);
    }
    return merged ? merged->value(command, nullptr) : nullptr;
}

QStringList MissionCommandTree::categoriesForVehicle(Vehicle *vehicle)
{
    _buildCommandsForVehicle(vehicle, OBKMAVLink::VehicleClassGeneric);
    FirmwareClass_t firmwareClass = FirmwareClassGeneric;
    OBKMAVLink::VehicleClass_t vehicleClass = OBKMAVLink::VehicleClassGeneric;
    _classesOf(vehicle, OBKMAVLink::VehicleClassGeneric, firmwareClass, vehicleClass);
    return _categories.value(firmwareClass).value(vehicleClass);
}

QVariantList MissionCommandTree::getCommandsForCategory(Vehicle *vehicle, const QString &category,
                                                        bool showFlyThroughCommands)
{
    // Merges the pair if needed, since the lookup of _mergedCommands below does not build
    // anything.
    _buildCommandsForVehicle(vehicle, OBKMAVLink::VehicleClassGeneric);
    FirmwareClass_t firmwareClass = FirmwareClassGeneric;
    OBKMAVLink::VehicleClass_t vehicleClass = OBKMAVLink::VehicleClassGeneric;
    _classesOf(vehicle, OBKMAVLink::VehicleClassGeneric, firmwareClass, vehicleClass);

    QList<MAV_CMD> supported;
    if (FirmwarePluginManager *pluginManager = FirmwarePluginManager::instance()) {
        supported = pluginManager->firmwarePluginForAutopilot(firmwareClass, vehicleClass)
                        ->supportedMissionCommands(vehicleClass);
    }

    QVariantList commands;
    const QMap<int, MissionCommandUIInfo *> merged = _mergedCommands.value(firmwareClass).value(vehicleClass);
    for (auto it = merged.constBegin(); it != merged.constEnd(); ++it) {
        // An empty supported list means no filter, so every merged command passes this test; in
        // the category list above, the same empty list matches none.
        if (!supported.isEmpty() && !supported.contains(MAV_CMD(it.key()))) {
            continue;
        }
        MissionCommandUIInfo *info = it.value();
        if (info->category() != category && category != _allCommandsCategory) {
            continue;
        }
        // Hides commands that have a coordinate but do not stand alone. With specifiesCoordinate
        // and isStandaloneCoordinate both true a command stays, and so does one without a
        // coordinate.
        if (!showFlyThroughCommands && info->specifiesCoordinate() && !info->isStandaloneCoordinate()) {
            continue;
        }
        commands.append(QVariant::fromValue(info));
    }
    return commands;
}

// The base list is enough for names, because loadJsonInfo rejects an override that carries rawName
// or friendlyName.
QString MissionCommandTree::friendlyName(int command) const
{
    const MissionCommandList *base = _baseList();
    const MissionCommandUIInfo *info = base ? base->getUIInfo(command) : nullptr;
    return info ? info->friendlyName() : QStringLiteral("MAV_CMD(%1)").arg(command);
}

QString MissionCommandTree::rawName(int command) const
{
    const MissionCommandList *base = _baseList();
    const MissionCommandUIInfo *info = base ? base->getUIInfo(command) : nullptr;
    return info ? info->rawName() : QStringLiteral("MAV_CMD(%1)").arg(command);
}

// Reads the base entry, so an isLandCommand set by an override shows up in the entry from
// getUIInfo but not here. An unknown id gives false.
bool MissionCommandTree::isLandCommand(int command) const
{
    const MissionCommandList *base = _baseList();
    const MissionCommandUIInfo *info = base ? base->getUIInfo(command) : nullptr;
    return info && info->isLandCommand();
}

QList<int> MissionCommandTree::baseCommandIds() const
{
    const MissionCommandList *base = _baseList();
    return base ? base->commandIds() : QList<int>();
}

// QML reads the tree and its entries but never creates them.
static void obkRegisterMissionCommandTreeQmlTypes()
{
    qmlRegisterUncreatableType<MissionCommandTree>("OBK", 1, 0, "MissionCommandTree",
                                                   QStringLiteral("The mission command tree is the program's own"));
    qmlRegisterUncreatableType<MissionCommandUIInfo>("OBK", 1, 0, "MissionCommandUIInfo",
                                                     QStringLiteral("Made by the mission command tree"));
    qmlRegisterUncreatableType<MissionCmdParamInfo>("OBK", 1, 0, "MissionCmdParamInfo",
                                                    QStringLiteral("Made by the mission command tree"));
}
// Qt runs this when the application object is constructed, so the types are registered before any
// QML engine made after it loads a document.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMissionCommandTreeQmlTypes)
