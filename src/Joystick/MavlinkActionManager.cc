/*
 * Keeps a list of user-defined actions in step with a JSON file whose name comes from a Fact.
 * Setting the Fact, or a change of its value, empties the list and reads the file again. An error
 * in the file empties the list once more and shows a message, so no half-read list remains.
 */
#include "MavlinkActionManager.h"

#include "FactSystem/Fact.h"
#include "MavlinkAction.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/OBKAppMessages.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(MavlinkActionManagerLog, "QMLControls.MavlinkActionManager")

MavlinkActionManager::MavlinkActionManager(QObject *parent)
    : QObject(parent)
    , _actions(new QmlObjectListModel(this))
{
}

MavlinkActionManager::MavlinkActionManager(Fact *actionFileNameFact, QObject *parent)
    : MavlinkActionManager(parent)
{
    // With a null Fact nothing is loaded and the list stays empty.
    if (actionFileNameFact) {
        setActionFileNameFact(actionFileNameFact);
    }
}

void MavlinkActionManager::setActionFileNameFact(Fact *fact)
{
    // Without this the old Fact would go on triggering reloads, and setting the same Fact twice
    // would load the file twice per change.
    if (_actionFileNameFact) {
        (void)disconnect(_actionFileNameFact, nullptr, this, nullptr);
    }
    _actionFileNameFact = fact;
    emit actionFileNameFactChanged();
    if (fact) {
        (void)connect(fact, &Fact::rawValueChanged, this, &MavlinkActionManager::_loadActionsFile);
    }
    // The signal reports later changes only, so the current value is loaded here. For a null Fact
    // this just empties the list.
    _loadActionsFile();
}

void MavlinkActionManager::_fail(const QString &message)
{
    // This also deletes actions appended before the faulty entry was reached.
    _actions->clearAndDeleteContents();
    showAppMessage(message);
}

void MavlinkActionManager::_loadActionsFile()
{
    _actions->clearAndDeleteContents();
    const QString fileName = _actionFileNameFact ? _actionFileNameFact->rawValue().toString() : QString();
    if (fileName.isEmpty()) {
        return;
    }
    const QString path =
        QDir(SettingsManager::instance()->appSettings()->mavlinkActionsSavePath()).absoluteFilePath(fileName);
    // A name without a file counts as having no actions and shows no message.
    if (!QFile::exists(path)) {
        return;
    }

    QFile file(path);
    QString error;
    QJsonObject root;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        // object() is empty when parsing failed or the root is an array. A root array therefore
        // parses without error but is rejected below as an incorrect file type. A missing version
        // reads as 0 and is rejected too.
        root = doc.object();
        if (parseError.error != QJsonParseError::NoError) {
            error = parseError.errorString();
        } else if (root.value(QStringLiteral("fileType")).toString() != QStringLiteral("MavlinkActions")) {
            error = tr("Incorrect file type");
        } else if (root.value(QStringLiteral("version")).toInt() != 1) {
            error = tr("Unsupported file version");
        }
    }
    if (!error.isEmpty()) {
        _fail(tr("Failed to load custom actions file: `%1` error: `%2`").arg(path, error));
        return;
    }
    if (!root.value(QStringLiteral("actions")).isArray()) {
        _fail(tr("Custom actions file - incorrect format: %1").arg(tr("actions must be an array")));
        return;
    }
    for (const QJsonValue &value : root.value(QStringLiteral("actions")).toArray()) {
        if (!value.isObject()) {
            _fail(tr("Custom actions file - incorrect format: JsonValue not an object"));
            return;
        }
        const QJsonObject object = value.toObject();
        // JSON numbers are doubles in Qt, so "mavCmd": 400 passes while the string "400" fails.
        // compId and the parameters are optional.
        if (!object.value(QStringLiteral("label")).isString() ||
            !object.value(QStringLiteral("description")).isString() ||
            !object.value(QStringLiteral("mavCmd")).isDouble()) {
            _fail(tr("Custom actions file - incorrect format: %1")
                      .arg(tr("label, description and mavCmd are required")));
            return;
        }
        std::array<float, 7> params{};
        for (int i = 0; i < 7; ++i) {
            // The keys count from 1: "param1" fills params[0] and "param7" fills params[6]. A
            // missing or non-numeric value becomes 0. A float holds whole numbers exactly only up
            // to 16777216.
            params[i] = float(object.value(QStringLiteral("param%1").arg(i + 1)).toDouble(0.0));
        }
        auto *action = new MavlinkAction(object.value(QStringLiteral("label")).toString(),
                                         object.value(QStringLiteral("description")).toString(),
                                         object.value(QStringLiteral("mavCmd")).toInt(),
                                         object.value(QStringLiteral("compId")).toInt(1), params, this);
        // The list deletes the actions when it is cleared, so QML's garbage collector must not
        // delete them as well.
        QQmlEngine::setObjectOwnership(action, QQmlEngine::CppOwnership);
        _actions->append(action);
    }
}
