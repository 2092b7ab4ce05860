/*
 * Reads power module presets from a JSON file and hands them to QML as a list of maps. The work is
 * done in the static presetsFromFile(), which needs no controller instance; powerModulePresets()
 * only gives it the built-in resource path. Each failure is logged and ends in an empty list.
 */
#include "PowerModulePresetController.h"

#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(PowerModulePresetControllerLog, "AutoPilotPlugins.PowerModulePresetController")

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
    int version = 0;
    QString error;
    const QJsonObject root = JsonParsing::openJsonFile(path, QStringLiteral("PowerModulePresets"), version, error);
    if (!error.isEmpty()) {
        qCCritical(PowerModulePresetControllerLog).noquote() << error;
        return {};
    }
    const QJsonValue modules = root.value(QStringLiteral("powerModules"));
    // A missing key yields an undefined value, which is not an array either, so one test covers
    // both cases. An empty array passes and gives an empty list without a log entry.
    if (!modules.isArray()) {
        qCCritical(PowerModulePresetControllerLog) << "Missing or invalid 'powerModules' array";
        return {};
    }
    static const QList<JsonParsing::KeyValidateInfo> keys = {
        {"name", QJsonValue::String, true},
        {"voltMult", QJsonValue::Double, true},
        {"ampPerVolt", QJsonValue::Double, true},
        {"ampOffset", QJsonValue::Double, true},
    };
    QVariantList presets;
    const QJsonArray array = modules.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject()) {
            qCCritical(PowerModulePresetControllerLog).nospace().noquote() << "powerModules[" << i << "] is not an object";
            // Entries already gathered are dropped, so the caller gets the whole list or nothing:
            // if the third of five entries is not an object, the result is empty, not two presets.
            return {};
        }
        const QJsonObject module = array.at(i).toObject();
        if (!JsonParsing::validateNoUnknownKeys(module, keys, error)) {
            qCCritical(PowerModulePresetControllerLog).nospace().noquote() << "powerModules[" << i << "]: " << error;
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
// Runs the registration when the QCoreApplication is constructed, before QML that imports the type
// is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterPowerModulePresetControllerQmlType)
