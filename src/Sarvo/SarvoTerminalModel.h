#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

class SarvoTerminalFilterModel;

// One tower of the organisation as the service reports it.
struct SarvoTower
{
    QString mongoId;
    QString towerId;
    QString displayName;
    bool online = false;
    bool active = false;
    QDateTime disconnectedAt;
    QString softwareVersion;
    QJsonValue capabilities = QJsonValue(QJsonValue::Undefined);
    QJsonValue permissions = QJsonValue(QJsonValue::Undefined);
    QJsonValue controlState = QJsonValue(QJsonValue::Undefined);
    QJsonValue videoState = QJsonValue(QJsonValue::Undefined);
    QJsonValue mavlinkState = QJsonValue(QJsonValue::Undefined);
    QStringList teamIds;
    QJsonArray additionalVideoStreams;

    // Missing or mistyped members give the defaults; nothing fails.
    static SarvoTower fromJson(const QJsonObject &object);
};

// Readers of a tower's JSON object that the tower updates use too.
QJsonValue sarvoTowerSoftwareVersion(const QJsonObject &tower);
QJsonValue sarvoTowerCapabilities(const QJsonObject &tower);
QJsonValue sarvoTowerAdditionalVideoStreams(const QJsonObject &tower);
QStringList sarvoTowerTeamIds(const QJsonObject &tower);

// The organisation's towers, one row each in the order received, and a view of them that lists
// offline towers only while the operator wants them ("showOfflineTerminals") and may see them
// ("terminal:view").
class SarvoTerminalModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QAbstractItemModel *filteredModel READ filteredModel CONSTANT)

public:
    enum Role {
        MongoIdRole = Qt::UserRole + 1,
        TowerIdRole,
        DisplayNameRole,
        OnlineRole,
        ActiveRole,
        DisconnectedAtRole,
        SoftwareVersionRole,
        CapabilitiesRole,
        PermissionsRole,
        ControlStateRole,
        VideoStateRole,
        MavlinkStateRole,
        TeamIdsRole,
    };

    struct Summary {
        QString mongoId;
        QString displayName;
        bool online = false;
    };

    explicit SarvoTerminalModel(QObject *parent = nullptr);
    ~SarvoTerminalModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QAbstractItemModel *filteredModel() const;
    void setViewPermission(bool permitted);

    // Replaces every row in one reset; elements that are not objects are left out.
    void setTowers(const QJsonArray &towers);
    // The first row with that tower id; -1 for none or an empty id.
    int rowOfTower(const QString &towerId) const;
    Summary towerSummary(const QString &towerId) const;
    Q_INVOKABLE QString displayNameOf(const QString &towerId) const { return towerSummary(towerId).displayName; }
    const SarvoTower *tower(int row) const;

    // The presence events "towers:new", "towers:disconnect" and "towers:updated" edit their
    // tower's row; other events, towers not listed and arguments without an object first
    // change nothing.
    void applyPresenceEvent(const QString &eventName, const QJsonArray &arguments);

private:
    void _changed(int row, const QList<int> &roles);

    QList<SarvoTower> _towers;
    SarvoTerminalFilterModel *_filter = nullptr;
};
