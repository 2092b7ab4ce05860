/*
 * Supplies the application's single core plug-in and the default behaviour that an edition can
 * override. While the application object is being constructed, installHooks gives lower layers
 * callbacks, so they reach vehicles, video and the plug-in without depending on them directly.
 * Callbacks that need the plug-in ask instance() when they run; it makes the object on first use
 * and gives null once the process is exiting. The remaining methods answer those callbacks or
 * build what the user interface needs, such as the QML engine, video sink, instrument layout and
 * mission items.
 */
#include "OBKCorePlugin.h"

#include "API/BrakkaModCorePlugin.h"
#include "API/OBKFlyViewOptions.h"
#include "API/OBKOptions.h"
#include "AppUpdate/AppUpdateManager.h"
#include "Camera/CameraHooks.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "AutoPilotPlugins/Common/JoystickComponent.h"
#include "AutoPilotPlugins/PX4AutoPilotPlugin.h"
#include "Joystick/Joystick.h"
#include "Joystick/JoystickManager.h"
#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/BlankPlanCreator.h"
#include "MissionManager/CorridorScanComplexItem.h"
#include "MissionManager/CorridorScanPlanCreator.h"
#include "MissionManager/FixedWingLandingComplexItem.h"
#include "MissionManager/PlanHooks.h"
#include "MissionManager/StructureScanComplexItem.h"
#include "MissionManager/StructureScanPlanCreator.h"
#include "MissionManager/SurveyComplexItem.h"
#include "MissionManager/SurveyPlanCreator.h"
#include "MissionManager/VTOLLandingComplexItem.h"
#include "FollowMe/FollowMe.h"
#include "PositionManager/OBKPositionManager.h"
#include "PositionManager/SimulatedPosition.h"
#include "QmlControls/ColoredSvgImageProvider.h"
#include "QmlControls/FactValueGrid.h"
#include "QmlControls/InstrumentValueData.h"
#include "QmlControls/QmlObjectListModel.h"
#include "QmlControls/TransformPositionController.h"
#include "Sarvo/SarvoLog.h"
#include "Sarvo/SarvoVideoHooks.h"
#include "Settings/APMMavlinkStreamRateSettings.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsGroup.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "VideoManager/VideoManager.h"
#include "VideoManager/VideoReceiver/GStreamer/GstVideoReceiver.h"
#include "VideoManager/VideoReceiver/QtMultimedia/UVCReceiver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickImageProvider>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include <gst/gst.h>

#include <memory>

OBK_LOGGING_CATEGORY(OBKCorePluginLog, "API.OBKCorePlugin")
OBK_LOGGING_CATEGORY(QmlComponentInfoLog, "API.QmlComponentInfo")

namespace {
// The engine of the main window, for registrations that lower layers ask for through hooks.
QPointer<QQmlApplicationEngine> &applicationEngine()
{
    // A QPointer turns null by itself when the engine is destroyed, so a late registration finds
    // no engine instead of a dangling one.
    static QPointer<QQmlApplicationEngine> engine;
    return engine;
}
} // namespace

namespace {
// The sink bin belongs to the video back end: its failures are reported where
// the rest of the GStreamer set-up reports.
OBK_LOGGING_CATEGORY(GStreamerLog, "Video.GStreamer.GStreamer")

// The application's video manager once it exists: hooks that ask must not create one.
VideoManager *existingVideoManager()
{
    // Looks only among the application's direct children, and gives null both before the manager
    // exists and when there is no application object.
    QCoreApplication *app = QCoreApplication::instance();
    return app ? app->findChild<VideoManager *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
} // namespace

namespace OBKCorePluginInstance {
// Guards both plugin and exiting. It isn't recursive, so code that runs while it is held,
// including the plug-in's constructor and destructor, must not call instance().
QMutex mutex;
// Sole owner of the plug-in. Pointers handed out by instance() are borrowed and must not be
// deleted.
std::unique_ptr<OBKCorePlugin> plugin;
// Set once and never cleared. Without it, a call during static destruction would make a new
// plug-in.
bool exiting = false;

// At process exit the plug-in goes, and later callers get null.
struct ExitGuard
{
    ~ExitGuard()
    {
        // The flag and the reset happen under one lock, so no other thread can make a plug-in
        // between them.
        QMutexLocker locker(&mutex);
        exiting = true;
        plugin.reset();
    }
};
// Must stay the last of these objects. Statics in one file are destroyed in reverse order, so the
// guard runs while the mutex and the pointer are still alive.
ExitGuard exitGuard;
} // namespace OBKCorePluginInstance

// Takes no parent, so whoever makes one has to own it; analyzePages does so through unique_ptr.
QmlComponentInfo::QmlComponentInfo(const QString &title, const QUrl &url, const QUrl &icon, bool requiresVehicle)
    : QObject(nullptr)
    , _title(title)
    , _url(url)
    , _icon(icon)
    , _requiresVehicle(requiresVehicle)
{
}

// The options and the map item list are children of the plug-in and are deleted with it.
OBKCorePlugin::OBKCorePlugin()
    : QObject(nullptr)
    , _options(new OBKOptions(this))
    , _customMapItems(new QmlObjectListModel(this))
{
    qCDebug(OBKCorePluginLog) << this;
}

OBKCorePlugin::~OBKCorePlugin()
{
    qCDebug(OBKCorePluginLog) << this;
}

// Makes the plug-in on the first call, under the lock, so two threads can't make two. The type
// created here decides which edition's overrides the whole program uses.
OBKCorePlugin *OBKCorePlugin::instance()
{
    using namespace OBKCorePluginInstance;
    QMutexLocker locker(&mutex);
    if (exiting) {
        return nullptr;
    }
    if (!plugin) {
        plugin.reset(new BrakkaModCorePlugin());
        // Ties the plug-in's life to the application object, if there is one yet. The flag stays
        // false on this path, so a later call makes a fresh plug-in; callers should therefore not
        // keep the pointer for long. Made without an application, the plug-in lasts until the exit
        // guard runs.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            (void) QObject::connect(app, &QObject::destroyed, plugin.get(), [] {
                // The direct connection runs this at once in the thread that destroys the
                // application. A queued call would need an event loop that may no longer be
                // running.
                QMutexLocker destroyLocker(&OBKCorePluginInstance::mutex);
                OBKCorePluginInstance::plugin.reset();
            }, Qt::DirectConnection);
        }
    }
    return plugin.get();
}

// Gives each lower layer its callbacks. None of them captures the plug-in, so they stay usable
// when it is replaced.
void OBKCorePlugin::installHooks()
{
    SettingsManager::installFactHooks();
    // Null means that the plug-in offers no source, either because it is gone or because
    // createPositionSource returned none, as the base version does.
    OBKPositionManager::setPluginSourceFactory([](QObject *parent) {
        OBKCorePlugin *plugin = instance();
        return plugin ? plugin->createPositionSource(parent) : nullptr;
    });
    // FollowMe sees vehicles only as QObject pointers. The callbacks below cast them back, and an
    // object that isn't a Vehicle counts as not following and gets no report.
    FollowMe::setVehicleSide({
        .vehicles =
            [] {
                // Copies the list, so the caller can walk it while vehicles come and go. The
                // vehicles themselves aren't owned by it.
                QList<QObject *> vehicles;
                QmlObjectListModel *list = MultiVehicleManager::instance()->vehicles();
                for (int i = 0; i < list->count(); ++i) {
                    vehicles.append(list->get(i));
                }
                return vehicles;
            },
        .inFollowMode =
            [](QObject *object) {
                const Vehicle *vehicle = qobject_cast<Vehicle *>(object);
                return vehicle && vehicle->flightMode() == vehicle->followFlightMode();
            },
        .sendReport =
            [](QObject *object, const FollowMe::GCSMotionReport &report, uint8_t capabilities) {
                Vehicle *vehicle = qobject_cast<Vehicle *>(object);
                if (vehicle && vehicle->firmwarePlugin()) {
                    vehicle->firmwarePlugin()->sendGCSMotionReport(vehicle, report, capabilities);
                }
            },
        .watchVehicleList =
            [](FollowMe *followMe) {
                MultiVehicleManager *manager = MultiVehicleManager::instance();
                // Hands the connections back so that the caller can cut them. With followMe as
                // context, they also end when it is destroyed.
                return QList<QMetaObject::Connection>{
                    QObject::connect(manager, &MultiVehicleManager::vehicleAdded, followMe,
                                     [followMe](Vehicle *vehicle) { followMe->_vehicleAdded(vehicle); }),
                    QObject::connect(manager, &MultiVehicleManager::vehicleRemoved, followMe,
                                     [followMe](Vehicle *vehicle) { followMe->_vehicleRemoved(vehicle); })};
            },
        .watchFlightMode =
            [](FollowMe *followMe, QObject *object) {
                // The empty connection for an object that isn't a Vehicle tests false, so the
                // caller can tell that nothing is watched.
                Vehicle *vehicle = qobject_cast<Vehicle *>(object);
                return vehicle ? QObject::connect(vehicle, &Vehicle::flightModeChanged, followMe,
                                                  &FollowMe::_enableIfVehicleInFollow)
                               : QMetaObject::Connection();
            },
    });
    SimulatedPosition::setVehicleWatcher([](SimulatedPosition *position) {
        (void) QObject::connect(MultiVehicleManager::instance(), &MultiVehicleManager::vehicleAdded, position,
                                [position](Vehicle *vehicle) {
                                    if (!vehicle) {
                                        return;
                                    }
                                    // Passes the home position known now, along with a function
                                    // that connects to later changes. The position object decides
                                    // whether to call it and gets the connection back; a null
                                    // vehicle never gets this far.
                                    position->vehicleAdded(vehicle->homePosition(), [position, vehicle] {
                                        return QObject::connect(vehicle, &Vehicle::homePositionChanged, position,
                                                                &SimulatedPosition::_vehicleHomePositionChanged);
                                    });
                                });
    });
    // The joystick page follows the manager once the application made it; asking must not make one.
    JoystickComponent::setJoystickManagerSource([]() -> QObject * {
        QCoreApplication *app = QCoreApplication::instance();
        return app ? app->findChild<JoystickManager *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    });
    // The actuators page's image provider goes to the engine this plug-in made, once per engine.
    PX4AutoPilotPlugin::setImageProviderRegistrar([](const QString &name, QQuickImageProvider *provider) {
        // The name check keeps a page that is opened repeatedly from registering its provider
        // twice. A new engine starts without the provider, so it gets one of its own.
        QQmlApplicationEngine *engine = applicationEngine();
        if (engine && !engine->imageProvider(name)) {
            engine->addImageProvider(name, provider);
        }
    });
    // Gives the plug-in a say on messages; the base version of acceptMavlinkMessage answers true
    // to each one.
    Vehicle::setMessageFilter([](Vehicle *vehicle, LinkInterface *link, const mavlink_message_t &message) {
        return OBKCorePlugin::instance()->acceptMavlinkMessage(vehicle, link, message);
    });
    Vehicle::setCorePluginConnector([](Vehicle *vehicle) {
        // Forwards one signal into another, so switching the advanced interface makes users of the
        // vehicle's flight modes read them again. The connection ends with either object and isn't
        // moved to a plug-in made later.
        if (OBKCorePlugin *plugin = OBKCorePlugin::instance()) {
            (void) QObject::connect(plugin, &OBKCorePlugin::showAdvancedUIChanged, vehicle,
                                    &Vehicle::flightModesChanged);
        }
    });
    Vehicle::setFirmwareVersionCheck([](Vehicle *vehicle) {
        // The edition's option is asked first, so switching the check off there skips it for all
        // firmware.
        if (OBKCorePlugin::instance()->options()->checkFirmwareVersion() && vehicle->firmwarePlugin()) {
            vehicle->firmwarePlugin()->checkIfIsLatestStable(vehicle);
        }
    });
    APMMavlinkStreamRateSettings::setStreamRateSender([](int stream, quint16 rateHz) {
        // Without an active vehicle the request is dropped; nothing is queued here for a vehicle
        // that connects later.
        if (Vehicle *vehicle = MultiVehicleManager::instance()->activeVehicle()) {
            vehicle->requestDataStream(stream, rateHz);
        }
    });
    // Both callbacks go through the plug-in, so an edition can replace the receiver and the sink
    // together. The two must fit each other.
    VideoManager::setReceiverFactory(
        [](QObject *parent) { return OBKCorePlugin::instance()->createVideoReceiver(parent); },
        [](QQuickItem *widget, VideoReceiver *receiver) { return OBKCorePlugin::instance()->createVideoSink(widget, receiver); });
    Joystick::setCustomActionsSource([]() {
        OBKCorePlugin *plugin = OBKCorePlugin::instance();
        return plugin ? plugin->joystickActions() : QList<QPair<QString, bool>>();
    });
    // The cameras use the video manager once it exists.
    CameraHooks::setVideoManagerSource([]() -> QObject * { return existingVideoManager(); });
    // A tower's video takes the place of the configured source.
    SarvoVideoHooks::setHooks({
        .activate =
            [](const QUrl &url, const QString &label) {
                // With no video manager yet the request is ignored, not remembered, so the caller
                // has to repeat it later.
                if (VideoManager *manager = existingVideoManager()) {
                    manager->activateSarvoVideoOverride(url, label);
                }
            },
        .clear =
            [] {
                if (VideoManager *manager = existingVideoManager()) {
                    manager->clearSarvoVideoOverride();
                }
            },
        .streaming =
            [] {
                const VideoManager *manager = existingVideoManager();
                return manager && manager->streaming();
            },
        .watchStreaming =
            [](QObject *context, std::function<void()> changed) {
                // An empty connection means there was no manager to watch, and one created later
                // won't be picked up unless the caller asks again. The context object ends the
                // connection when it goes.
                VideoManager *manager = existingVideoManager();
                return manager ? QObject::connect(manager, &VideoManager::streamingChanged, context, std::move(changed))
                               : QMetaObject::Connection();
            },
    });
    CameraHooks::setOfflineDefinitionFinder([](const QString &modelName, QFile &file) {
        // False means that no definition was found, which is also the answer when the plug-in is
        // gone.
        OBKCorePlugin *plugin = instance();
        return plugin && plugin->findOfflineCameraDefinition(modelName, file);
    });
    // Lets the settings ask about cameras and streams without including the video classes. Unlike
    // the hooks above, the two stream questions go to VideoManager::instance() instead of looking
    // for an existing manager.
    VideoSettings::setVideoSide({
        .localCameras = [] { return UVCReceiver::getDeviceNameList(); },
        .autoStreamConfigured = [] { return VideoManager::instance()->autoStreamConfigured(); },
        .streamConfigured = [] { return VideoManager::instance()->sourceConfigured(); },
        .redact = [](const QString &url) { return SarvoLog::redact(url); },
    });
    TransformPositionController::setVehicleCoordinateSource([]() -> std::optional<QGeoCoordinate> {
        // An empty optional means no active vehicle. Otherwise the coordinate is passed on as the
        // vehicle reports it, with no validity check here.
        if (const Vehicle *vehicle = MultiVehicleManager::instance()->activeVehicle()) {
            return vehicle->coordinate();
        }
        return std::nullopt;
    });
    // Each call asks for the plug-in anew, as the hooks below do.
    PlanHooks::setHooks({
        .beforePlanSave = [](PlanMasterController *plan, QJsonObject &json) { instance()->prePlanSave(plan, json); },
        .afterPlanSave = [](PlanMasterController *plan, QJsonObject &json) { instance()->postPlanSave(plan, json); },
        .beforeMissionSave = [](PlanMasterController *plan, QJsonObject &json) { instance()->preMissionSave(plan, json); },
        .afterMissionSave = [](PlanMasterController *plan, QJsonObject &json) { instance()->postMissionSave(plan, json); },
        .beforePlanLoad = [](PlanMasterController *plan, QJsonObject &json) { instance()->prePlanLoad(plan, json); },
        .afterPlanLoad = [](PlanMasterController *plan, QJsonObject &json) { instance()->postPlanLoad(plan, json); },
        .complexMissionItemNames = [](Vehicle *vehicle) { return instance()->complexMissionItemNames(vehicle); },
        .createComplexMissionItem =
            [](const QString &itemName, PlanMasterController *plan, bool flyView, const QString &file) {
                return instance()->createComplexMissionItem(itemName, plan, flyView, file);
            },
        .planCreators = [](PlanMasterController *plan) { return instance()->planCreators(plan); },
        .surveyBuiltInPresetNames = [] { return instance()->options()->surveyBuiltInPresetNames(); },
    });
    // Each call asks for the plug-in anew, so a replaced plug-in's addresses hold.
    AppUpdateManager::setUrlSource({
        .updateFeedUrl =
            [] {
                OBKCorePlugin *plugin = instance();
                return plugin ? plugin->updateFeedUrl() : QString();
            },
        .downloadPageUrl =
            [] {
                OBKCorePlugin *plugin = instance();
                return plugin ? plugin->downloadPageUrl() : QString();
            },
    });
    // Maps the indoor setting to the dark theme and everything else to the light one.
    AppSettings::setThemeFollower(
        [](bool indoor) { OBKPalette::setGlobalTheme(indoor ? OBKPalette::Dark : OBKPalette::Light); });
    // Each call asks for the plug-in anew: it is made on first use and may be
    // replaced after the application object goes.
    SettingsGroup::setVisibilityRule([](const QString &name) {
        OBKCorePlugin *plugin = instance();
        return plugin ? plugin->settingsGroupVisible(name) : true;
    });
    // Both metaData and visible are changed in place; without a plug-in they keep the values they
    // came with.
    SettingsManager::setEditionAdjuster([](const QString &settingsGroup, FactMetaData &metaData, bool &visible) {
        if (OBKCorePlugin *plugin = instance()) {
            plugin->adjustSettingMetaData(settingsGroup, metaData, visible);
        }
    });
    OBKPalette::setColorOverride([](const QString &colorName, OBKPalette::PaletteColorInfo_t &colorInfo) {
        if (OBKCorePlugin *plugin = instance()) {
            plugin->adjustPaletteColor(colorName, colorInfo);
        }
    });
    // Supplies the grid with vehicles, facts and presets. The layout methods in this plug-in call
    // back into the grid, so these hooks have to be installed before a grid is filled.
    FactValueGrid::setHooks({
        .currentVehicle =
            [] {
                MultiVehicleManager *manager = MultiVehicleManager::instance();
                // Falls back to the offline editing vehicle, so a grid still has a vehicle to bind
                // to when none is active.
                return manager->activeVehicle() ? manager->activeVehicle() : manager->offlineEditingVehicle();
            },
        .vehicleFactGroup = [](Vehicle *vehicle) -> FactGroup * { return vehicle; },
        .findFact =
            [](Vehicle *vehicle, const QString &factGroupName, const QString &factName) {
                // Asked first, so that a group or fact the vehicle lacks binds nothing without a warning.
                const FactGroup *group = (factGroupName == QLatin1String(InstrumentValueData::vehicleFactGroupName))
                                             ? vehicle
                                             : (vehicle->factGroupNames().contains(factGroupName, Qt::CaseInsensitive)
                                                    ? vehicle->getFactGroup(factGroupName)
                                                    : nullptr);
                // Starts unbound and is filled only if the group has the fact. The vehicle's own
                // group name is compared exactly, but other names pass the test above in any
                // letter case, so "battery0" counts as present when the vehicle has "Battery0".
                FactValueGrid::BoundFact bound;
                if (group && group->factExists(factName)) {
                    bound.fact = group->getFact(factName);
                    bound.shortDescription = bound.fact->shortDescription();
                }
                return bound;
            },
        .applyInstrumentPreset =
            [](FactValueGrid *grid, const QString &name) {
                // Returns false both for an unknown name and for a missing plug-in; the caller
                // can't tell them apart.
                OBKCorePlugin *plugin = instance();
                return plugin && plugin->applyInstrumentPreset(grid, name);
            },
        .createDefaultInstrumentLayout =
            [](FactValueGrid *grid) {
                if (OBKCorePlugin *plugin = instance()) {
                    plugin->createDefaultInstrumentLayout(grid);
                }
            },
        .instrumentPresetNames =
            [](FactValueGrid *grid) {
                OBKCorePlugin *plugin = instance();
                return plugin ? plugin->instrumentPresetNames(grid) : QStringList();
            },
        .vehicleClass = [](Vehicle *vehicle) { return static_cast<int>(OBKMAVLink::vehicleClass(vehicle->vehicleType())); },
        .onVehicleTypeChanged =
            [](Vehicle *vehicle, QObject *context, std::function<void()> callback) {
                // The context object bounds the connection: once it is destroyed the callback
                // isn't called again, which matters if the callback captures it.
                return QObject::connect(vehicle, &Vehicle::vehicleTypeChanged, context, std::move(callback));
            },
        .onActiveVehicleChanged =
            [](QObject *context, std::function<void(Vehicle *)> callback) {
                return QObject::connect(MultiVehicleManager::instance(), &MultiVehicleManager::activeVehicleChanged,
                                        context, std::move(callback));
            },
    });
}

// Runs again if the program destroys its application object and makes another, so everything
// called here has to tolerate a second call.
static void obkInstallCorePluginHooks()
{
    OBKCorePlugin::installHooks();
    // Lets the page pointers from analyzePages travel to QML inside a QVariant.
    qRegisterMetaType<QmlComponentInfo *>();
    const QString reason = QStringLiteral("Made by the core plug-in");
    // QML may use these types and their enums but can't construct them; an attempt reports the
    // reason text.
    qmlRegisterUncreatableType<OBKCorePlugin>("OBK", 1, 0, "OBKCorePlugin", reason);
    qmlRegisterUncreatableType<OBKOptions>("OBK", 1, 0, "OBKOptions", reason);
    qmlRegisterUncreatableType<OBKFlyViewOptions>("OBK", 1, 0, "OBKFlyViewOptions", reason);
}
// Qt calls the function from the QCoreApplication constructor, so the hooks are in place before
// any code that follows it in main. They can't rely on the engine or the managers existing at that
// point.
Q_COREAPP_STARTUP_FUNCTION(obkInstallCorePluginHooks)

void OBKCorePlugin::setShowAdvancedUI(bool show)
{
    // Signals only a real change. Setting the same value again stays silent, which keeps two-way
    // QML bindings from looping.
    if (show != _showAdvancedUI) {
        _showAdvancedUI = show;
        emit showAdvancedUIChanged(show);
    }
}

void OBKCorePlugin::setShowTouchAreas(bool show)
{
    if (show != _showTouchAreas) {
        _showTouchAreas = show;
        emit showTouchAreasChanged(show);
    }
}

// Gives the ids still to be shown, standard ones before custom ones, in their original order. With
// ids 1 and 7 offered and 1 already shown, the result holds just 7.
QVariantList OBKCorePlugin::firstRunPromptsToShow()
{
    QList<int> ids = firstRunPromptStandardIds() + firstRunPromptCustomIds();
    AppSettings *appSettings = SettingsManager::instance()->appSettings();
    const QList<int> shown = AppSettings::promptIdListFromVariant(appSettings->firstRunPromptIdsShown()->rawValue());
    for (int id : shown) {
        // Removes one occurrence, so an id must not appear in both the standard and the custom
        // list, or it would be offered again. Stored ids that are no longer offered have no
        // effect.
        ids.removeOne(id);
    }
    QVariantList result;
    for (int id : ids) {
        result.append(id);
    }
    return result;
}

void OBKCorePlugin::init()
{
}

void OBKCorePlugin::cleanup()
{
}

QVariantList OBKCorePlugin::analyzePages()
{
    // Shared by every plug-in instance and kept until the process exits; the
    // list owns its pages so that they go with it.
    struct Pages
    {
        // Holds pages through pointers, so neither growth of the vector nor moving the whole
        // struct changes a page's address. The raw pointers in the list depend on that.
        std::vector<std::unique_ptr<QmlComponentInfo>> owned;
        QVariantList list;
    };
    // The lambda runs once, on the first call. Page titles are translated at that moment and keep
    // that language for the rest of the process, so call this after the translators are installed.
    static const Pages pages = [] {
        Pages built;
        const auto page = [&built](const QString &title, const char *url, const char *icon, bool requiresVehicle) {
            // The last argument marks pages that need a vehicle: the log viewer and geotagging
            // work without one, the other four don't.
            built.owned.push_back(std::make_unique<QmlComponentInfo>(title, QUrl::fromUserInput(QString::fromLatin1(url)),
                                                                     QUrl::fromUserInput(QString::fromLatin1(icon)),
                                                                     requiresVehicle));
            // QML must never take these over: they outlive every engine.
            QQmlEngine::setObjectOwnership(built.owned.back().get(), QQmlEngine::CppOwnership);
            built.list.append(QVariant::fromValue(built.owned.back().get()));
        };
        page(tr("Log Viewer"), "qrc:/qml/Orbisk/AnalyzeView/LogViewer/LogViewerPage.qml",
             "qrc:/qmlimages/MAVLinkMessageView.svg", false);
        page(tr("Onboard Logs"), "qrc:/qml/Orbisk/AnalyzeView/OnboardLogs/OnboardLogPage.qml",
             "qrc:/qmlimages/OnboardLogIcon.svg", true);
        page(tr("GeoTag Images"), "qrc:/qml/Orbisk/AnalyzeView/GeoTag/GeoTagPage.qml",
             "qrc:/qml/Orbisk/AnalyzeView/GeoTag/GeoTagIcon.svg", false);
        page(tr("MAVLink Console"), "qrc:/qml/Orbisk/AnalyzeView/MAVLinkConsole/MAVLinkConsolePage.qml",
             "qrc:/qmlimages/MAVLinkConsoleIcon.svg", true);
        page(tr("MAVLink Inspector"), "qrc:/qml/Orbisk/AnalyzeView/MAVLinkMessageView/MAVLinkMessageViewPage.qml",
             "qrc:/qmlimages/MAVLinkMessageView.svg", true);
        page(tr("Vibration"), "qrc:/qml/Orbisk/AnalyzeView/Vibration/VibrationPage.qml",
             "qrc:/qmlimages/VibrationPageIcon", true);
        return built;
    }();
    return pages.list;
}

int OBKCorePlugin::defaultSettings()
{
    return 0;
}

OBKOptions *OBKCorePlugin::options()
{
    // Still owned by the plug-in; callers must not delete it or keep it longer than the plug-in.
    return _options;
}

bool OBKCorePlugin::settingsGroupVisible(const QString &name)
{
    Q_UNUSED(name)
    return true;
}

bool OBKCorePlugin::systemLocaleNamesNoLanguage()
{
    // Qt reports the C language when the system locale is "C" or "POSIX", as in a minimal shell
    // environment, and so names no real language to start in.
    return QLocale::system().language() == QLocale::C;
}

// Changes the defaults and visibility of a few application settings by name. Settings of named
// groups, and names not listed here, pass through untouched. An override that still wants these
// changes has to call this version.
void OBKCorePlugin::adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible)
{
    // Only the application group, whose settings live at the root of the file.
    if (!settingsGroup.isEmpty()) {
        return;
    }
    if (metaData.name() == QLatin1String("indoorPalette")) {
        metaData.setRawDefaultValue(1);
    } else if (metaData.name() == QLatin1String("qLocaleLanguage")) {
        // The language the program starts in while none is stored (OBKApplication::setLanguage).
        metaData.setRawDefaultValue(systemLocaleNamesNoLanguage() ? uint(QLocale::English) : 303u);
    } else if (metaData.name() == QLatin1String("androidDontSaveToSDCard")) {
        // The flag is only ever cleared here, never set, so a setting hidden by the caller stays
        // hidden.
        visible = false;
    }
}

QString OBKCorePlugin::showAdvancedUIMessage() const
{
    return tr("WARNING: You are about to enter Advanced Mode. "
              "If used incorrectly, this may cause your vehicle to malfunction thus voiding your warranty. "
              "You should do so only if instructed by customer support. "
              "Are you sure you want to enable Advanced Mode?");
}

QGeoPositionInfoSource *OBKCorePlugin::createPositionSource(QObject *parent)
{
    // No source of its own. An override should create its source with the given parent, since the
    // caller passes one for that purpose.
    Q_UNUSED(parent)
    return nullptr;
}

void OBKCorePlugin::adjustPaletteColor(const QString &colorName, OBKPalette::PaletteColorInfo_t &colorInfo)
{
    Q_UNUSED(colorName)
    Q_UNUSED(colorInfo)
}

// Fills a grid that has no columns yet: columns are appended, but cells are addressed from column
// 0. A vehicle card gets one row of two values, other grids two rows with three or four columns.
void OBKCorePlugin::createDefaultInstrumentLayout(FactValueGrid *grid)
{
    // The vehicle only selects the layout. It may be null, which gives the layout without air
    // speed.
    Vehicle *vehicle = grid->specificVehicleForCard() ? grid->specificVehicleForCard() : grid->currentVehicle();
    bool airborne = false;
    if (vehicle) {
        const OBKMAVLink::VehicleClass_t vehicleClass = OBKMAVLink::vehicleClass(vehicle->vehicleType());
        // True just for classes that have a use for air speed. A multirotor counts as false here
        // although it flies.
        airborne = vehicleClass == OBKMAVLink::VehicleClassFixedWing || vehicleClass == OBKMAVLink::VehicleClassAirship
                   || vehicleClass == OBKMAVLink::VehicleClassVTOL;
    }

    grid->setFontSize(FactValueGrid::MediumFontSize);

    // An empty text shows the fact's short description.
    const auto setUp = [grid](int column, int row, const QString &factName, const QString &icon,
                              const QString &text = QString(), bool showUnits = true) {
        // The column and row must already exist, as the lookups aren't checked. That is why each
        // setUp call comes after the matching appendColumn and appendRow.
        auto *cell = grid->columns()->value<QmlObjectListModel *>(column)->value<InstrumentValueData *>(row);
        cell->setFactGroupName(QLatin1String(InstrumentValueData::vehicleFactGroupName));
        cell->setFactName(factName);
        // Needs the group and fact name set above. Its result is the short description, which the
        // text falls back to.
        const QString shortDescription = cell->_bindFact();
        // An empty icon name leaves the cell's icon as it was.
        if (!icon.isEmpty()) {
            cell->setIcon(icon);
        }
        cell->setText(!text.isEmpty() ? text : shortDescription);
        cell->setShowUnits(showUnits);
    };

    // A card has no call to appendRow, because its single row comes with the appended columns.
    if (grid->specificVehicleForCard()) {
        grid->appendColumn();
        grid->appendColumn();
        setUp(0, 0, QStringLiteral("AltitudeRelative"), QStringLiteral("arrow-thick-up.svg"));
        if (airborne) {
            setUp(1, 0, QStringLiteral("AirSpeed"), QString(), QStringLiteral("AirSpd"));
        } else {
            setUp(1, 0, QStringLiteral("GroundSpeed"), QStringLiteral("arrow-simple-right.svg"));
        }
        return;
    }

    // The extra column for airborne classes holds air speed and throttle and sits at index 2,
    // before the flight time column.
    const int columns = airborne ? 4 : 3;
    for (int column = 0; column < columns; ++column) {
        grid->appendColumn();
    }
    // Adds the second row across all columns, so it has to follow the loop and precede the cells
    // with row 1.
    grid->appendRow();
    setUp(0, 0, QStringLiteral("AltitudeRelative"), QStringLiteral("arrow-thick-up.svg"));
    setUp(0, 1, QStringLiteral("DistanceToHome"), QStringLiteral("bookmark copy 3.svg"));
    setUp(1, 0, QStringLiteral("ClimbRate"), QStringLiteral("arrow-simple-up.svg"));
    setUp(1, 1, QStringLiteral("GroundSpeed"), QStringLiteral("arrow-simple-right.svg"));
    if (airborne) {
        setUp(2, 0, QStringLiteral("AirSpeed"), QString(), QStringLiteral("AirSpd"));
        setUp(2, 1, QStringLiteral("ThrottlePct"), QString(), QStringLiteral("Thr"));
    }
    // Keeps flight time and distance at the right edge: index 3 with four columns, index 2 with
    // three.
    const int last = columns - 1;
    // Shown without units, unlike the other cells of this layout.
    setUp(last, 0, QStringLiteral("FlightTime"), QStringLiteral("timer.svg"), QString(), false);
    setUp(last, 1, QStringLiteral("FlightDistance"), QStringLiteral("travel-walk.svg"));
}

QStringList OBKCorePlugin::instrumentPresetNames(FactValueGrid *grid)
{
    Q_UNUSED(grid)
    return {tr("Default")};
}

bool OBKCorePlugin::applyInstrumentPreset(FactValueGrid *grid, const QString &name)
{
    // Compares with the translated name, as listed by instrumentPresetNames. Any other name
    // returns false before the grid is touched, so an override can handle its own names first.
    if (name != tr("Default")) {
        return false;
    }
    createDefaultInstrumentLayout(grid);
    return true;
}

// Prepares an engine but loads nothing. Import path, context property and image provider have to
// be there before createRootWindow loads the main page, which may use them while it is being
// built.
QQmlApplicationEngine *OBKCorePlugin::createQmlApplicationEngine(QObject *parent)
{
    auto *engine = new QQmlApplicationEngine(parent);
    // Remembers the newest engine for the image provider hook. A second call replaces the first
    // engine there, even if that one is still alive.
    applicationEngine() = engine;
    engine->addImportPath(QStringLiteral("qrc:/qml"));
    // Set on the root context, so every QML file that this engine loads can see the name.
    engine->rootContext()->setContextProperty(QStringLiteral("joystickManager"), JoystickManager::instance());
    // Tinted icons and the map's markers draw through it in every engine, the main window's or another.
    engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    return engine;
}

void OBKCorePlugin::createRootWindow(QQmlApplicationEngine *engine)
{
    engine->load(QUrl(QStringLiteral("qrc:/qml/Orbisk/MainWindow.qml")));
}

VideoReceiver *OBKCorePlugin::createVideoReceiver(QObject *parent)
{
    // The parent owns the receiver. An override that returns another kind also has to supply a
    // fitting createVideoSink.
    return new GstVideoReceiver(parent);
}

// Turns the video settings into properties of a GStreamer bin. The result is null on failure, or a
// GstElement with one reference that the caller gives back through releaseVideoSink. Settings are
// read once, so a later change needs a new sink.
void *OBKCorePlugin::createVideoSink(QQuickItem *widget, VideoReceiver *receiver)
{
    Q_UNUSED(widget)
    Q_UNUSED(receiver)

    VideoSettings *videoSettings = SettingsManager::instance()->videoSettings();
    // Kept in a named variable because constData() below points into it; a temporary would be gone
    // by then.
    const QByteArray conversionElement = videoSettings->videoConversionElement()->rawValue().toString().toUtf8();
    const bool disablePar = videoSettings->disablePixelAspectRatio()->rawValue().toBool();
    const bool forceCpu = videoSettings->forceCpuVideoPath()->rawValue().toBool();
    const int forceDecoder = videoSettings->forceVideoDecoder()->rawValue().toInt();

    // Decoded frames cannot stay on the GPU with a software decoder or under
    // Direct3D 12 (which this Qt reaches only through the environment).
    constexpr int softwareDecoder = 1;
    // An unset variable reads as empty and so doesn't match. Letter case is ignored, so "D3D12"
    // counts too.
    const bool d3d12 = qEnvironmentVariable("QSG_RHI_BACKEND").compare(QLatin1String("d3d12"), Qt::CaseInsensitive) == 0;
    // Any one of the three conditions is enough to send frames through the CPU. With forceCpu off,
    // decoder setting 0 and no Direct3D 12 this is true; decoder setting 1 alone makes it false.
    const bool zeroCopy = !forceCpu && forceDecoder != softwareDecoder && !d3d12;

    GstElementFactory *factory = gst_element_factory_find("obkvideosinkbin");
    // The factory is missing when the plug-in providing the element isn't registered with
    // GStreamer, so registration has to come before the first sink.
    if (!factory) {
        qCCritical(GStreamerLog) << "obkvideosinkbin factory not found";
        return nullptr;
    }

    // Names and values are matched by index, and the count passed to the create call must equal
    // the length of both arrays.
    const char *names[] = {"gpu-zerocopy", "conversion-element", "disable-par"};
    // GLib requires a zeroed GValue before g_value_init, and the type must be set before a value
    // is stored.
    GValue values[3] = {G_VALUE_INIT, G_VALUE_INIT, G_VALUE_INIT};
    g_value_init(&values[0], G_TYPE_BOOLEAN);
    g_value_set_boolean(&values[0], zeroCopy);
    g_value_init(&values[1], G_TYPE_STRING);
    // An empty setting is passed as a null string. Otherwise GLib makes its own copy, which
    // g_value_unset frees below.
    g_value_set_string(&values[1], conversionElement.isEmpty() ? nullptr : conversionElement.constData());
    g_value_init(&values[2], G_TYPE_BOOLEAN);
    g_value_set_boolean(&values[2], disablePar);

    // Properties are given at creation, so the bin can already use them while it builds its inner
    // elements.
    GstElement *sink = gst_element_factory_create_with_properties(factory, 3, names, values);
    if (!sink) {
        qCCritical(GStreamerLog) << "obkvideosinkbin element creation failed";
    } else {
        // A bin holds a floating reference; the caller's reference is a real one.
        gst_object_ref_sink(sink);
    }
    // Reached on success and on failure alike, so neither the values nor the factory reference
    // leak when creation fails.
    for (GValue &value : values) {
        g_value_unset(&value);
    }
    gst_object_unref(factory);
    return sink;
}

// Drops the one reference that createVideoSink handed out, so call it exactly once per sink. A
// pipeline containing the sink holds its own reference and keeps it alive until it lets go. Null
// is accepted, which covers a failed creation.
void OBKCorePlugin::releaseVideoSink(void *sink)
{
    if (sink) {
        gst_object_unref(GST_ELEMENT(sink));
    }
}

// Lets every message through. It is asked for each message the vehicle's filter sees, so an
// override should be quick.
bool OBKCorePlugin::acceptMavlinkMessage(Vehicle *vehicle, LinkInterface *link, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(link)
    Q_UNUSED(message)
    return true;
}

QmlObjectListModel *OBKCorePlugin::customMapItems()
{
    // The list belongs to the plug-in and goes with it, so callers must not delete it.
    return _customMapItems;
}

// These six do nothing by default. They are reached through the plan hooks, and an override
// changes the JSON it is given in place.
void OBKCorePlugin::prePlanSave(PlanMasterController *, QJsonObject &) {}
void OBKCorePlugin::postPlanSave(PlanMasterController *, QJsonObject &) {}
void OBKCorePlugin::preMissionSave(PlanMasterController *, QJsonObject &) {}
void OBKCorePlugin::postMissionSave(PlanMasterController *, QJsonObject &) {}
void OBKCorePlugin::prePlanLoad(PlanMasterController *, QJsonObject &) {}
void OBKCorePlugin::postPlanLoad(PlanMasterController *, QJsonObject &) {}

// Lists the items a user can add for this vehicle, which must not be null. A fixed wing gets two
// entries, a multirotor or VTOL three.
QVariantList OBKCorePlugin::complexMissionItemNames(Vehicle *vehicle)
{
    // The canonical name is the untranslated text that createComplexMissionItem recognises. The
    // translated one is for display only and must not be passed back, as it changes with the
    // language.
    const auto entry = [](const char *context, const char *name) {
        return QVariantMap{{QStringLiteral("canonicalName"), QString::fromLatin1(name)},
                           {QStringLiteral("translatedName"), QCoreApplication::translate(context, name)}};
    };
    QVariantList names{entry("SurveyComplexItem", SurveyComplexItem::name),
                       entry("CorridorScanComplexItem", CorridorScanComplexItem::name)};
    const int vehicleClass = OBKMAVLink::vehicleClass(vehicle->vehicleType());
    if (vehicleClass == OBKMAVLink::VehicleClassMultiRotor || vehicleClass == OBKMAVLink::VehicleClassVTOL) {
        names.append(entry("StructureScanComplexItem", StructureScanComplexItem::name));
    }
    return names;
}

// Makes the item for a name and returns null for an unknown one, so callers have to check. It
// doesn't test whether the item suits the vehicle.
ComplexMissionItem *OBKCorePlugin::createComplexMissionItem(const QString &itemName,
                                                            PlanMasterController *planController, bool flyView,
                                                            const QString &kmlOrShpFile)
{
    // Accepts both the name offered to the user and the type value used in JSON, so one function
    // serves either kind of caller. The comparison is case-sensitive.
    const auto is = [&itemName](const char *offered, const char *json) {
        return itemName == QLatin1String(offered) || itemName == QLatin1String(json);
    };
    if (is(SurveyComplexItem::name, SurveyComplexItem::jsonComplexItemTypeValue)) {
        return new SurveyComplexItem(planController, flyView, kmlOrShpFile);
    }
    if (is(CorridorScanComplexItem::name, CorridorScanComplexItem::jsonComplexItemTypeValue)) {
        return new CorridorScanComplexItem(planController, flyView, kmlOrShpFile);
    }
    if (is(StructureScanComplexItem::name, StructureScanComplexItem::jsonComplexItemTypeValue)) {
        return new StructureScanComplexItem(planController, flyView, kmlOrShpFile);
    }
    // The two landing items aren't listed by complexMissionItemNames but can still be made here by
    // name. They take no KML or SHP file, so that argument is ignored for them.
    if (is(FixedWingLandingComplexItem::name, FixedWingLandingComplexItem::jsonComplexItemTypeValue)) {
        return new FixedWingLandingComplexItem(planController, flyView);
    }
    if (is(VTOLLandingComplexItem::name, VTOLLandingComplexItem::jsonComplexItemTypeValue)) {
        return new VTOLLandingComplexItem(planController, flyView);
    }
    qCWarning(OBKCorePluginLog) << "OBKCorePlugin::createComplexMissionItem - Unknown complex item type:" << itemName;
    return nullptr;
}

// Makes new creators on each call, in the order in which they are listed, with the blank plan
// last.
QList<PlanCreator *> OBKCorePlugin::planCreators(PlanMasterController *planController)
{
    const QList<int> all = OBKMAVLink::allVehicleClasses();
    // The same two classes for which complexMissionItemNames offers a structure scan; keep both
    // places in step.
    const QList<int> hovering{OBKMAVLink::VehicleClassMultiRotor, OBKMAVLink::VehicleClassVTOL};
    return {new SurveyPlanCreator(planController, QCoreApplication::translate("SurveyComplexItem", "Survey"),
                                  QStringLiteral("/qmlimages/PlanCreator/SurveyPlanCreator.png"), all, false),
            new CorridorScanPlanCreator(planController,
                                        QCoreApplication::translate("CorridorScanComplexItem", "Corridor Scan"),
                                        QStringLiteral("/qmlimages/PlanCreator/CorridorScanPlanCreator.png"), all,
                                        false),
            new StructureScanPlanCreator(planController,
                                         QCoreApplication::translate("StructureScanComplexItem", "Structure Scan"),
                                         QStringLiteral("/qmlimages/PlanCreator/StructureScanPlanCreator.png"),
                                         hovering, false),
            new BlankPlanCreator(planController, QCoreApplication::translate("BlankPlanCreator", "No Template"),
                                 QStringLiteral("/qmlimages/PlanCreator/BlankPlanCreator.png"), all, true)};
}

QString OBKCorePlugin::stableVersionCheckFileUrl() const
{
    return QString();
}

QString OBKCorePlugin::downloadPageUrl() const
{
    return QStringLiteral("https://orbisk.tollmark.example/");
}

QString OBKCorePlugin::updateFeedUrl() const
{
    return QStringLiteral("https://orbisk.tollmark.example/updates");
}

// Ids listed here or in firstRunPromptCustomIds are offered until they are recorded as shown. Each
// one needs a matching entry in firstRunPromptResource.
QList<int> OBKCorePlugin::firstRunPromptStandardIds() const
{
    return {initialSetupPromptId()};
}

QList<int> OBKCorePlugin::firstRunPromptCustomIds() const
{
    return {};
}

QString OBKCorePlugin::firstRunPromptResource(int id) const
{
    // Knows only the standard prompt. An override that adds custom ids has to answer for them here
    // as well, and pass the others on to this version.
    if (id == initialSetupPromptId()) {
        return QStringLiteral("/qml/Orbisk/FirstRunPromptDialogs/InitialSetupPrompt.qml");
    }
    return QString();
}

QVariantList OBKCorePlugin::toolBarIndicators()
{
    // Built once and shared by all callers, since the entries are plain URLs and don't depend on a
    // vehicle or on the plug-in instance.
    static const QVariantList indicators{
        QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/Toolbar/AudioMuteIndicator.qml")),
        QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/Toolbar/RTKGPSIndicator.qml")),
        QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/Toolbar/SarvoIndicator.qml")),
    };
    return indicators;
}

bool OBKCorePlugin::findOfflineCameraDefinition(const QString &cameraModel, QFile &file)
{
    // Reports that nothing was found and leaves the file object untouched, so the caller can go on
    // using it.
    Q_UNUSED(cameraModel)
    Q_UNUSED(file)
    return false;
}

QList<QPair<QString, bool>> OBKCorePlugin::joystickActions()
{
    // The base adds no actions; the joystick hook gives the same empty list when there is no
    // plug-in.
    return {};
}
