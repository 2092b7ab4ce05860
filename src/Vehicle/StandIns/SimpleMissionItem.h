#pragma once

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

// Thin stand-in for one mission item as the command dialog edits it, until the plan
// editing is built: its command, the category of that command and where the map should
// look once the command changes.
class SimpleMissionItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString category READ category NOTIFY commandChanged)
    Q_PROPERTY(int command READ command WRITE setCommand NOTIFY commandChanged)

public:
    explicit SimpleMissionItem(QObject *parent = nullptr);
    ~SimpleMissionItem() override;

    QString category() const { return _category; }
    void setCategory(const QString &category);
    int command() const { return _command; }
    void setCommand(int command);
    QGeoCoordinate mapCenterHint() const { return _mapCenterHint; }

    Q_INVOKABLE void setMapCenterHintForCommandChange(const QGeoCoordinate &coordinate);

signals:
    void commandChanged();

private:
    QString _category;
    int _command = 16; // MAV_CMD_NAV_WAYPOINT
    QGeoCoordinate _mapCenterHint;
};
