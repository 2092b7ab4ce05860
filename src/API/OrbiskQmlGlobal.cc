#include "OrbiskQmlGlobal.h"

#include "API/OBKCorePlugin.h"
#include "Comms/LinkManager.h"
#include "MAVLink/Signing/MAVLinkSigningKeys.h"
#include "MapEngine/OBKMapEngineManager.h"
#include "QmlControls/OBKPalette.h"
#include "QmlControls/ScreenToolsController.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "VideoManager/VideoManager.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>

namespace OrbiskQmlGlobalButtons {
// The Ok flag of the standard dialog buttons.
constexpr int kOk = 1024;
} // namespace OrbiskQmlGlobalButtons

OrbiskQmlGlobal::OrbiskQmlGlobal(QObject *parent)
    : QObject(parent)
    , _linkManager(LinkManager::instance())
    , _multiVehicleManager(MultiVehicleManager::instance())
    , _videoManager(VideoManager::instance())
    , _settingsManager(SettingsManager::instance())
    , _mapEngineManager(OBKMapEngineManager::instance())
    , _corePlugin(OBKCorePlugin::instance())
    , _globalPalette(new OBKPalette(this))
{
}

OrbiskQmlGlobal::~OrbiskQmlGlobal() = default;

QString OrbiskQmlGlobal::appName() const
{
    const QString displayName = QGuiApplication::applicationDisplayName();
    return displayName.isEmpty() ? QCoreApplication::applicationName() : displayName;
}

void OrbiskQmlGlobal::showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons,
                                        const QJSValue &acceptFunction, const QJSValue &closeFunction)
{
    emit showMessageDialogRequested(owner, title, text, buttons, acceptFunction, closeFunction);
}

void OrbiskQmlGlobal::showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons,
                                        const QJSValue &acceptFunction)
{
    showMessageDialog(owner, title, text, buttons, acceptFunction, QJSValue());
}

void OrbiskQmlGlobal::showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons)
{
    showMessageDialog(owner, title, text, buttons, QJSValue(), QJSValue());
}

void OrbiskQmlGlobal::showMessageDialog(QObject *owner, const QString &title, const QString &text)
{
    showMessageDialog(owner, title, text, OrbiskQmlGlobalButtons::kOk, QJSValue(), QJSValue());
}

void OrbiskQmlGlobal::registerQmlType()
{
    qmlRegisterSingletonType<OrbiskQmlGlobal>("OBK", 1, 0, "Orbisk",
                                              [](QQmlEngine *, QJSEngine *) { return new OrbiskQmlGlobal(); });
}

// Registered when the application object is created, like the other QML types.
static void orbiskQmlGlobalRegisterQmlType()
{
    OrbiskQmlGlobal::registerQmlType();
}
Q_COREAPP_STARTUP_FUNCTION(orbiskQmlGlobalRegisterQmlType)

MAVLinkSigningKeys *OrbiskQmlGlobal::mavlinkSigningKeys() const
{
    return MAVLinkSigningKeys::instance();
}
