/*
 * Describes the script management page, which has no summary, and decides which script names may
 * be used as file names.
 */
#include "ScriptingComponent.h"

OBK_LOGGING_CATEGORY(ScriptingComponentLog, "AutoPilotPlugins.ScriptingComponent")

ScriptingComponent::ScriptingComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Scripting"))
{
}

QString ScriptingComponent::description() const
{
    return tr("Provides access to onboard script management.");
}

QUrl ScriptingComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/ScriptingComponent.qml"));
}

QUrl ScriptingComponent::summaryQmlSource() const
{
    return QUrl();
}

bool ScriptingComponent::plainScriptName(const QString &name)
{
    // The size counts UTF-16 units: 255 passes, 256 does not.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 255) {
        return false;
    }
    for (const QChar c : name) {
        // The whole name is refused, not cleaned up, so "a/b.lua" fails. The colon rules out drive
        // prefixes such as "C:", and the control category covers line breaks and NUL.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}
