#pragma once

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>

class MissionCommandUIInfo;

// The command entries of one MavCmdInfo file, keyed by MAV_CMD id.
class MissionCommandList : public QObject
{
    Q_OBJECT

public:
    // baseCommandList reads full entries (the base file); otherwise overrides.
    MissionCommandList(const QString &jsonFilename, bool baseCommandList, QObject *parent = nullptr);

    // Null when the file has no entry for the command.
    MissionCommandUIInfo *getUIInfo(int command) const;
    // Ascending; empty unless every entry of the file loaded.
    QList<int> commandIds() const { return _commandIds; }

private:
    void _loadMavCmdInfoJson(const QString &jsonFilename, bool baseCommandList);

    QMap<int, MissionCommandUIInfo *> _infoMap;
    QList<int> _commandIds;
};
