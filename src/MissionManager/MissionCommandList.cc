/*
 * Loads one JSON file of command entries during construction and answers lookups by command id
 * from then on. Array elements become MissionCommandUIInfo children that parse themselves, and the
 * first failure is logged and ends the load. The id list is filled last, so callers that walk the
 * ids see the whole file or nothing.
 */
#include "MissionCommandList.h"

#include "MissionCommandUIInfo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

OBK_LOGGING_CATEGORY(MissionCommandListLog, "MissionManager.MissionCommandList")

MissionCommandList::MissionCommandList(const QString &jsonFilename, bool baseCommandList, QObject *parent)
    : QObject(parent)
{
    _loadMavCmdInfoJson(jsonFilename, baseCommandList);
}

MissionCommandUIInfo *MissionCommandList::getUIInfo(int command) const
{
    return _infoMap.value(command, nullptr);
}

void MissionCommandList::_loadMavCmdInfoJson(const QString &jsonFilename, bool baseCommandList)
{
    if (jsonFilename.isEmpty()) {
        return;
    }
    qCDebug(MissionCommandListLog) << "Loading" << jsonFilename;

    // The reader checks the type and that the version is 1, the only one of this format.
    QString errorString;
    int version = 0;
    const QJsonObject json = JsonParsing::openJsonFile(
        jsonFilename, QStringLiteral("MavCmdInfo"), version, errorString,
        {QStringLiteral("label"), QStringLiteral("enumStrings"), QStringLiteral("friendlyName"),
         QStringLiteral("description"), QStringLiteral("category")},
        {QStringLiteral("rawName"), QStringLiteral("comment")});
    if (!errorString.isEmpty()) {
        qCWarning(MissionCommandListLog) << "Internal Error: " + errorString;
        return;
    }

    const QJsonValue infoValue = json.value(QStringLiteral("mavCmdInfo"));
    if (!infoValue.isArray()) {
        qCWarning(MissionCommandListLog) << jsonFilename << "mavCmdInfo not array";
        return;
    }

    const QJsonArray infoArray = infoValue.toArray();
    for (const QJsonValue &entry : infoArray) {
        if (!entry.isObject()) {
            qCWarning(MissionCommandListLog) << jsonFilename << "mavCmdArray should contain objects";
            return;
        }
        // The list is the parent, so an entry replaced in the map by a later one with the same id
        // still lives until the list is destroyed.
        auto *uiInfo = new MissionCommandUIInfo(this);
        if (!uiInfo->loadJsonInfo(entry.toObject(), baseCommandList, errorString)) {
            uiInfo->deleteLater();
            qCWarning(MissionCommandListLog) << jsonFilename << errorString;
            return;
        }
        // A later entry for the same id is the one found.
        _infoMap.insert(uiInfo->command(), uiInfo);
    }
    // Early returns skip this: if the third entry is bad, the ids stay empty although getUIInfo
    // still finds the two read before it.
    _commandIds = _infoMap.keys();
}
