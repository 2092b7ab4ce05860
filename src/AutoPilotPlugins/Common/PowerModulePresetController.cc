#include "PowerModulePresetController.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(PowerModulePresetControllerLog, "AutoPilotPlugins.PowerModulePresetController")

namespace {
constexpr qint64 kMaxFileBytes = 1024 * 1024;
}

PowerModulePresetController::PowerModulePresetController(QObject *parent)
    : FactPanelController(parent)
{
}

QVariantList PowerModulePresetController::powerModulePresets() const
{
    return presetsFromFile(QStringLiteral(":/json/PowerModulePresets.json"));
}

QVariantList PowerModulePresetController::presetsFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        qCWarning(PowerModulePresetControllerLog) << "cannot read" << path;
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || root.value(QStringLiteral("fileType")).toString() != QLatin1String("PowerModulePresets")
        || root.value(QStringLiteral("version")).toInt() != 1 || !root.value(QStringLiteral("powerModules")).isArray()) {
        qCWarning(PowerModulePresetControllerLog) << "not a power module preset file:" << path << error.errorString();
        return {};
    }
    static const QSet<QString> keys{QStringLiteral("name"), QStringLiteral("voltMult"), QStringLiteral("ampPerVolt"),
                                    QStringLiteral("ampOffset")};
    QVariantList presets;
    for (const QJsonValue &value : root.value(QStringLiteral("powerModules")).toArray()) {
        const QJsonObject module = value.toObject();
        const QStringList moduleKeys = module.keys();
        if (!value.isObject() || QSet<QString>(moduleKeys.cbegin(), moduleKeys.cend()) != keys
            || !module.value(QStringLiteral("name")).isString() || !module.value(QStringLiteral("voltMult")).isDouble()
            || !module.value(QStringLiteral("ampPerVolt")).isDouble() || !module.value(QStringLiteral("ampOffset")).isDouble()) {
            qCWarning(PowerModulePresetControllerLog) << "bad power module entry in" << path;
            return {};
        }
        presets << module.toVariantMap();
    }
    return presets;
}

static void obkRegisterPowerModulePresetControllerQmlType()
{
    qmlRegisterType<PowerModulePresetController>("OBK", 1, 0, "PowerModulePresetController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterPowerModulePresetControllerQmlType)
