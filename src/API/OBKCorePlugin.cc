#include "OBKCorePlugin.h"

#include "FactSystem/FactMetaData.h"
#include "Joystick/JoystickManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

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
