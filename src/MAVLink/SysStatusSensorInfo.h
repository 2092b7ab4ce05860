#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>

struct mavlink_sys_status_t;

// The sensors a vehicle reports in SYS_STATUS, as two parallel lists for the user interface:
// names, and for each one "Error", "Normal" or "Disabled". Unhealthy sensors come first.
class SysStatusSensorInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList sensorNames READ sensorNames NOTIFY sensorInfoChanged)
    Q_PROPERTY(QStringList sensorStatus READ sensorStatus NOTIFY sensorInfoChanged)

public:
    explicit SysStatusSensorInfo(QObject *parent = nullptr);

    void update(const mavlink_sys_status_t &sysStatus);

    QStringList sensorNames() const;
    QStringList sensorStatus() const;

signals:
    void sensorInfoChanged();

private:
    struct SensorInfo {
        bool enabled = false;
        bool healthy = false;
    };

    QStringList _inDisplayOrder(bool names) const;

    QMap<uint32_t, SensorInfo> _sensorInfo;
};
