/*
 * Turns the JSON file named by a settings fact into a list of action objects for QML. Setting the
 * fact, or a later change of its value, runs the loader, which empties the list, checks that the
 * name stays inside the actions folder, then parses, validates and appends entry by entry. A file
 * loads whole or not at all: the first bad entry empties the list again and shows a message. An
 * empty name or a missing file just leaves the list empty.
 */
#include "MavlinkActionManager.h"
#include <QtCore/QCoreApplication>

#include "FactSystem/Fact.h"
#include "MavlinkAction.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(MavlinkActionManagerLog, "QMLControls.MavlinkActionManager")

MavlinkActionManager::MavlinkActionManager(QObject *parent)
    : QObject(parent)
    , _actions(new QmlObjectListModel(this))
{
}

void MavlinkActionManager::setActionFileNameFact(Fact *fact)
{
    // The old fact may live on after the switch; without the disconnect its changes would still
    // trigger reloads here.
    if (_actionFileNameFact) {
        (void)disconnect(_actionFileNameFact, nullptr, this, nullptr);
    }
    _actionFileNameFact = fact;
    emit actionFileNameFactChanged();
    if (fact) {
        (void)connect(fact, &Fact::rawValueChanged, this, &MavlinkActionManager::_loadActionsFile);
    }
    // Connecting does not replay the current value, so the first load is called directly. It also
    // runs for a null fact, which empties the list. Handlers of actionFileNameFactChanged have run
    // by now and still saw the previous actions.
    _loadActionsFile();
}

void MavlinkActionManager::_fail(const QString &message)
{
    // Entries appended before the error go too, so that a broken file never offers half its
    // actions.
    _actions->clearAndDeleteContents();
    showAppMessage(message);
}

QString MavlinkActionManager::_actionsFilePath(const QString &fileName)
{
    // The setting names a file of the actions folder; a path in it would let any JSON file on the
    // machine decide what a button sends.
    const QDir folder(SettingsManager::instance()->appSettings()->mavlinkActionsSavePath());
    // The dots need their own test because they contain no separator yet name the folder itself
    // and its parent.
    const bool bare = fileName != QStringLiteral(".") && fileName != QStringLiteral("..") &&
                      !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'));
    const QString path = folder.absoluteFilePath(fileName);
    bool inside = bare;
    if (inside && QFileInfo::exists(path)) {
        // A link inside the folder may still point elsewhere.
        const QString canonicalFolder = folder.canonicalPath();
        // Both sides are resolved, so a folder reached through a link still matches its own files.
        // The added slash keeps a sibling out: with the folder /data/act, the target
        // /data/act2/x.json starts with /data/act but not with /data/act/.
        inside = !canonicalFolder.isEmpty() &&
                 QFileInfo(path).canonicalFilePath().startsWith(canonicalFolder + QLatin1Char('/'));
    }
    if (!inside) {
        qCWarning(MavlinkActionManagerLog) << "Ignoring actions file outside the actions folder:" << fileName;
        return {};
    }
    return path;
}

void MavlinkActionManager::_loadActionsFile()
{
    _actions->clearAndDeleteContents();
    const QString fileName = _actionFileNameFact ? _actionFileNameFact->rawValue().toString() : QString();
    if (fileName.isEmpty()) {
        return;
    }
    const QString path = _actionsFilePath(fileName);
    // _actionsFilePath also accepts a bare name that does not exist yet, so existence is tested
    // here.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return;
    }

    _actions->clearAndDeleteContents();
    QString error;
    int version = 0;
    const QJsonObject root = JsonParsing::openJsonFile(path, QStringLiteral("MavlinkActions"), version, error);
    if (!error.isEmpty()) {
        _fail(tr("Failed to load custom actions file: `%1` error: `%2`").arg(path, error));
        return;
    }
    static const QList<JsonParsing::KeyValidateInfo> rootKeys = {{"actions", QJsonValue::Array, true}};
    if (!JsonParsing::validateKeys(root, rootKeys, error)) {
        _fail(tr("Custom actions file - incorrect format: %1").arg(error));
        return;
    }
    static const QList<JsonParsing::KeyValidateInfo> actionKeys = {
        {"label", QJsonValue::String, true},   {"description", QJsonValue::String, true},
        {"mavCmd", QJsonValue::Double, true},  {"compId", QJsonValue::Double, false},
        {"param1", QJsonValue::Double, false}, {"param2", QJsonValue::Double, false},
        {"param3", QJsonValue::Double, false}, {"param4", QJsonValue::Double, false},
        {"param5", QJsonValue::Double, false}, {"param6", QJsonValue::Double, false},
        {"param7", QJsonValue::Double, false},
    };
    const QJsonArray actions = root.value(QStringLiteral("actions")).toArray();
    for (const QJsonValue &value : actions) {
        if (!value.isObject()) {
            _fail(tr("Custom actions file - incorrect format: JsonValue not an object"));
            return;
        }
        const QJsonObject object = value.toObject();
        if (!JsonParsing::validateKeys(object, actionKeys, error)) {
            _fail(tr("Custom actions file - incorrect format: %1").arg(error));
            return;
        }
        MavlinkAction::Params params{};
        for (int i = 0; i < 7; ++i) {
            // Keys count from 1 and the array from 0: i = 0 reads param1 and i = 6 reads param7.
            // An absent key gives 0.
            params[i] = float(object.value(QStringLiteral("param%1").arg(i + 1)).toDouble(0.0));
        }
        auto *action = new MavlinkAction(object.value(QStringLiteral("label")).toString(),
                                         object.value(QStringLiteral("description")).toString(),
                                         object.value(QStringLiteral("mavCmd")).toInt(0),
                                         object.value(QStringLiteral("compId")).toInt(1), params, this);
        // QML reaches these objects through the list; explicit C++ ownership keeps the JavaScript
        // garbage collector from deleting them while the list still holds them.
        QQmlEngine::setObjectOwnership(action, QQmlEngine::CppOwnership);
        _actions->append(action);
    }
}

static void obkRegisterMavlinkActionQmlTypes()
{
    qmlRegisterType<MavlinkAction>("OBK", 1, 0, "MavlinkAction");
    qmlRegisterType<MavlinkActionManager>("OBK", 1, 0, "MavlinkActionManager");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMavlinkActionQmlTypes)
