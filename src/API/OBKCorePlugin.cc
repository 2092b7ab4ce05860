#include "OBKCorePlugin.h"

#include "FactSystem/FactMetaData.h"
#include "Joystick/JoystickManager.h"
#include "Sarvo/SarvoLog.h"
#include "Settings/APMMavlinkStreamRateSettings.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsGroup.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "VideoManager/VideoManager.h"
#include "VideoManager/VideoReceiver/QtMultimedia/UVCReceiver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>

#include <memory>

OBK_LOGGING_CATEGORY(OBKCorePluginLog, "API.OBKCorePlugin")

namespace OBKCorePluginInstance {
QMutex mutex;
std::unique_ptr<OBKCorePlugin> plugin;
bool exiting = false;

// At process exit the plug-in goes, and later callers get null.
struct ExitGuard
{
    ~ExitGuard()
    {
        QMutexLocker locker(&mutex);
        exiting = true;
        plugin.reset();
    }
};
ExitGuard exitGuard;
} // namespace OBKCorePluginInstance

OBKCorePlugin::OBKCorePlugin()
{
    qCDebug(OBKCorePluginLog) << this;
}

OBKCorePlugin::~OBKCorePlugin()
{
    qCDebug(OBKCorePluginLog) << this;
}

OBKCorePlugin *OBKCorePlugin::instance()
{
    using namespace OBKCorePluginInstance;
    QMutexLocker locker(&mutex);
    if (exiting) {
        return nullptr;
    }
    if (!plugin) {
        plugin.reset(new OBKCorePlugin());
        if (QCoreApplication *app = QCoreApplication::instance()) {
            (void) QObject::connect(app, &QObject::destroyed, plugin.get(), [] {
                QMutexLocker destroyLocker(&OBKCorePluginInstance::mutex);
                OBKCorePluginInstance::plugin.reset();
            }, Qt::DirectConnection);
        }
    }
    return plugin.get();
}

void OBKCorePlugin::installHooks()
{
    SettingsManager::installFactHooks();
    APMMavlinkStreamRateSettings::setStreamRateSender([](int stream, quint16 rateHz) {
        if (Vehicle *vehicle = MultiVehicleManager::instance()->activeVehicle()) {
            vehicle->requestDataStream(stream, rateHz);
        }
    });
    VideoSettings::setVideoSide({
        .localCameras = [] { return UVCReceiver::getDeviceNameList(); },
        .streamConfigured =
            [] {
                const VideoManager *videoManager = VideoManager::instance();
                return videoManager->autoStreamConfigured() || videoManager->sourceConfigured();
            },
        .redact = [](const QString &url) { return SarvoLog::redact(url); },
    });
    AppSettings::setThemeFollower(
        [](bool indoor) { OBKPalette::setGlobalTheme(indoor ? OBKPalette::Dark : OBKPalette::Light); });
    // Each call asks for the plug-in anew: it is made on first use and may be
    // replaced after the application object goes.
    SettingsGroup::setVisibilityRule([](const QString &name) {
        OBKCorePlugin *plugin = instance();
        return plugin ? plugin->settingsGroupVisible(name) : true;
    });
    SettingsManager::setEditionAdjuster([](const QString &settingsGroup, FactMetaData &metaData, bool &visible) {
        if (OBKCorePlugin *plugin = instance()) {
            plugin->adjustSettingMetaData(settingsGroup, metaData, visible);
        }
    });
    OBKPalette::setColorOverride([](const QString &colorName, OBKPalette::PaletteColorInfo_t &colorInfo) {
        if (OBKCorePlugin *plugin = instance()) {
            plugin->paletteOverride(colorName, colorInfo);
        }
    });
}

static void obkInstallCorePluginHooks()
{
    OBKCorePlugin::installHooks();
}
Q_COREAPP_STARTUP_FUNCTION(obkInstallCorePluginHooks)

void OBKCorePlugin::init()
{
}

void OBKCorePlugin::cleanup()
{
}

QQmlApplicationEngine *OBKCorePlugin::createQmlApplicationEngine(QObject *parent)
{
    auto *engine = new QQmlApplicationEngine(parent);
    engine->addImportPath(QStringLiteral("qrc:/qml"));
    engine->rootContext()->setContextProperty(QStringLiteral("joystickManager"), JoystickManager::instance());
    return engine;
}

void OBKCorePlugin::createRootWindow(QQmlApplicationEngine *engine)
{
    engine->load(QUrl(QStringLiteral("qrc:/qml/Orbisk/MainWindow.qml")));
}

void OBKCorePlugin::releaseVideoSink(void *sink)
{
    // Sinks are GStreamer elements made by the video subsystem, which brings
    // the matching release; no sink exists without it.
    if (sink) {
        qCWarning(OBKCorePluginLog) << "releaseVideoSink: no video back end to release the sink";
    }
}

QString OBKCorePlugin::stableVersionCheckFileUrl() const
{
    return QString();
}

QString OBKCorePlugin::downloadPageUrl() const
{
    return QStringLiteral("https://orbisk.tollmark.example/");
}

bool OBKCorePlugin::settingsGroupVisible(const QString &name)
{
    Q_UNUSED(name)
    return true;
}

void OBKCorePlugin::adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible)
{
    // Only the application group, whose settings live at the root of the file.
    if (!settingsGroup.isEmpty()) {
        return;
    }
    if (metaData.name() == QLatin1String("indoorPalette")) {
        metaData.setRawDefaultValue(1);
    } else if (metaData.name() == QLatin1String("qLocaleLanguage")) {
        metaData.setRawDefaultValue(303u);
    } else if (metaData.name() == QLatin1String("androidDontSaveToSDCard")) {
        visible = false;
    }
}

void OBKCorePlugin::paletteOverride(const QString &colorName, OBKPalette::PaletteColorInfo_t &colorInfo)
{
    Q_UNUSED(colorName)
    Q_UNUSED(colorInfo)
}
