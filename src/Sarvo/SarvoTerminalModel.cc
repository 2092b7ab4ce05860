/*
 * Turns tower records from JSON into rows for Qt views and keeps them current from live events.
 * setTowers replaces the whole list, while applyPresenceEvent edits rows that already exist and
 * reports just the roles it touched. The sarvoTower helpers accept several spellings of a key and
 * return undefined when none is there, which lets the same code read full records and partial
 * updates. A proxy owned by the model hides offline towers according to a setting and a
 * permission.
 */
#include "SarvoTerminalModel.h"

#include "FactSystem/Fact.h"
#include "Settings/SarvoSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QSortFilterProxyModel>

// Rows of offline towers pass only while both flags are set; online towers always pass.
class SarvoTerminalFilterModel : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setShowOffline(bool show) { _set(_showOffline, show); }
    void setViewPermission(bool permitted) { _set(_viewPermission, permitted); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        // With both flags set the row's data need not be read at all.
        if (_showOffline && _viewPermission) {
            return true;
        }
        return sourceModel()->index(sourceRow, 0, sourceParent).data(SarvoTerminalModel::OnlineRole).toBool();
    }

private:
    void _set(bool &flag, bool value)
    {
        // Filtering again visits the rows, so it is done only when a flag really changes.
        if (flag != value) {
            flag = value;
            invalidateRowsFilter();
        }
    }

    // Both start true, so offline towers are shown until a setting or a permission says otherwise.
    bool _showOffline = true;
    bool _viewPermission = true;
};

namespace {

// The value of the first of `keys` present (a null counts); undefined when none is.
QJsonValue firstPresent(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    // The order of the keys is their precedence. A null under the first key stops the search, even
    // if a later key holds a real value.
    for (const char *key : keys) {
        const auto it = object.constFind(QLatin1String(key));
        if (it != object.constEnd()) {
            return *it;
        }
    }
    // Undefined means absent and is not the same as null. The update handling relies on this to
    // leave fields alone that an event does not mention.
    return QJsonValue(QJsonValue::Undefined);
}

QString text(const QJsonValue &value)
{
    // Numbers, objects and null give an empty string and are not converted, so an id sent as the
    // number 7 reads as empty.
    return value.isString() ? value.toString() : QString();
}

QDateTime dateTime(const QJsonValue &value)
{
    if (!value.isString()) {
        return {};
    }
    // The form with milliseconds is tried first, then the plain one. Text that fits neither gives
    // an invalid QDateTime, as a missing value does.
    QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
    }
    return parsed.isValid() ? parsed : QDateTime();
}

} // namespace

QJsonValue sarvoTowerSoftwareVersion(const QJsonObject &tower)
{
    const QJsonValue direct = firstPresent(tower, {"software_version", "softwareVersion"});
    // The flat key wins over software.version. If software is missing too, toObject gives an empty
    // object and the lookup in it gives undefined.
    return direct.isUndefined() ? tower.value(QStringLiteral("software")).toObject().value(QStringLiteral("version")) : direct;
}

QJsonValue sarvoTowerCapabilities(const QJsonObject &tower)
{
    const auto it = tower.constFind(QStringLiteral("capabilities"));
    // Presence decides here as well: a null at the top level is returned and the nested value is
    // not consulted.
    return it != tower.constEnd() ? *it : tower.value(QStringLiteral("software")).toObject().value(QStringLiteral("capabilities"));
}

QJsonValue sarvoTowerAdditionalVideoStreams(const QJsonObject &tower)
{
    const QJsonValue settings = tower.value(QStringLiteral("settings"));
    return settings.isObject() ? settings.toObject().value(QStringLiteral("additionalVideoStreams")) : QJsonValue(QJsonValue::Undefined);
}

QStringList sarvoTowerTeamIds(const QJsonObject &tower)
{
    QStringList ids;
    for (const QJsonValue &element : firstPresent(tower, {"team_ids", "teamIds", "teams"}).toArray()) {
        // An element may be a plain id or an object holding one. Elements without a usable id are
        // skipped, while order and duplicates are kept: ["a", {"_id": "b"}, {"name": "c"}, 5]
        // gives a and b.
        const QString id = element.isObject() ? text(firstPresent(element.toObject(), {"_id", "id"})) : text(element);
        if (!id.isEmpty()) {
            ids.append(id);
        }
    }
    return ids;
}

SarvoTower SarvoTower::fromJson(const QJsonObject &object)
{
    // Never fails: a missing or mistyped field is left empty, false or undefined, so even an empty
    // object makes a tower.
    SarvoTower tower;
    // Two different ids: towerId is the one that rowOfTower and the presence events match on.
    tower.mongoId = text(object.value(QStringLiteral("_id")));
    tower.towerId = text(object.value(QStringLiteral("id")));
    tower.displayName = text(object.value(QStringLiteral("name")));
    tower.online = object.value(QStringLiteral("is_online")).toBool();
    tower.active = firstPresent(object, {"is_active", "active"}).toBool();
    tower.disconnectedAt = dateTime(object.value(QStringLiteral("disconnected_at")));
    tower.softwareVersion = text(sarvoTowerSoftwareVersion(object));
    tower.capabilities = sarvoTowerCapabilities(object);
    tower.permissions = object.value(QStringLiteral("permissions"));
    tower.controlState = firstPresent(object, {"userControl", "control_state", "controlState"});
    tower.videoState = firstPresent(object, {"video_state", "videoState", "video"});
    tower.mavlinkState = firstPresent(object, {"mavlink_state", "mavlinkState", "mavlink_port"});
    tower.teamIds = sarvoTowerTeamIds(object);
    tower.additionalVideoStreams = sarvoTowerAdditionalVideoStreams(object).toArray();
    return tower;
}

SarvoTerminalModel::SarvoTerminalModel(QObject *parent)
    : QAbstractListModel(parent)
    , _filter(new SarvoTerminalFilterModel(this))
{
    // The proxy is a child of the model it filters, so the two share one lifetime.
    _filter->setSourceModel(this);
    // Without a settings manager the proxy keeps its defaults and offline towers are shown.
    // Otherwise the current value is applied first and later changes follow through the
    // connection.
    if (SettingsManager *settings = SettingsManager::instance(); settings && settings->sarvoSettings()) {
        Fact *showOffline = settings->sarvoSettings()->showOfflineTerminals();
        _filter->setShowOffline(showOffline->rawValue().toBool());
        (void)connect(showOffline, &Fact::rawValueChanged, this,
                      [this](const QVariant &value) { _filter->setShowOffline(value.toBool()); });
    }
}

SarvoTerminalModel::~SarvoTerminalModel() = default;

int SarvoTerminalModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : int(_towers.size());
}

QVariant SarvoTerminalModel::data(const QModelIndex &index, int role) const
{
    // Stale or foreign indexes give an empty QVariant instead of reading past the list.
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= _towers.size()) {
        return {};
    }
    const SarvoTower &tower = _towers.at(index.row());
    // additionalVideoStreams has no role and can be read only through tower(). The JSON values are
    // converted to variants so that views can use them.
    switch (role) {
    case MongoIdRole: return tower.mongoId;
    case TowerIdRole: return tower.towerId;
    case DisplayNameRole: return tower.displayName;
    case OnlineRole: return tower.online;
    case ActiveRole: return tower.active;
    case DisconnectedAtRole: return tower.disconnectedAt;
    case SoftwareVersionRole: return tower.softwareVersion;
    case CapabilitiesRole: return tower.capabilities.toVariant();
    case PermissionsRole: return tower.permissions.toVariant();
    case ControlStateRole: return tower.controlState.toVariant();
    case VideoStateRole: return tower.videoState.toVariant();
    case MavlinkStateRole: return tower.mavlinkState.toVariant();
    case TeamIdsRole: return tower.teamIds;
    default: return {};
    }
}

QHash<int, QByteArray> SarvoTerminalModel::roleNames() const
{
    // These are the names QML delegates bind to. A role needs an entry here as well as a case in
    // data().
    return {
        {MongoIdRole, "mongoId"},
        {TowerIdRole, "towerId"},
        {DisplayNameRole, "displayName"},
        {OnlineRole, "online"},
        {ActiveRole, "active"},
        {DisconnectedAtRole, "disconnectedAt"},
        {SoftwareVersionRole, "softwareVersion"},
        {CapabilitiesRole, "capabilities"},
        {PermissionsRole, "permissions"},
        {ControlStateRole, "controlState"},
        {VideoStateRole, "videoState"},
        {MavlinkStateRole, "mavlinkState"},
        {TeamIdsRole, "teamIds"},
    };
}

QAbstractItemModel *SarvoTerminalModel::filteredModel() const
{
    return _filter;
}

void SarvoTerminalModel::setViewPermission(bool permitted)
{
    _filter->setViewPermission(permitted);
}

void SarvoTerminalModel::setTowers(const QJsonArray &towers)
{
    // A full reset makes views drop their indexes into the old rows. Pointers obtained from
    // tower() are no longer valid afterwards either.
    beginResetModel();
    _towers.clear();
    _towers.reserve(towers.size());
    for (const QJsonValue &element : towers) {
        // Elements that are not objects are skipped, so a row number can be lower than the
        // position in the array.
        if (element.isObject()) {
            _towers.append(SarvoTower::fromJson(element.toObject()));
        }
    }
    endResetModel();
}

int SarvoTerminalModel::rowOfTower(const QString &towerId) const
{
    // A tower whose record had no id is stored with an empty towerId, and an empty search text
    // would otherwise match it.
    if (towerId.isEmpty()) {
        return -1;
    }
    for (qsizetype row = 0; row < _towers.size(); ++row) {
        // With duplicate ids the first row wins.
        if (_towers.at(row).towerId == towerId) {
            return int(row);
        }
    }
    return -1;
}

SarvoTerminalModel::Summary SarvoTerminalModel::towerSummary(const QString &towerId) const
{
    // An unknown id gives row -1, for which tower() returns null, and the result is a default
    // Summary.
    const SarvoTower *found = tower(rowOfTower(towerId));
    return found ? Summary{found->mongoId, found->displayName, found->online} : Summary{};
}

const SarvoTower *SarvoTerminalModel::tower(int row) const
{
    // Points into the model's own list, so use it at once and do not keep it across a change of
    // the list.
    return row >= 0 && row < _towers.size() ? &_towers.at(row) : nullptr;
}

void SarvoTerminalModel::_changed(int row, const QList<int> &roles)
{
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, roles);
}

void SarvoTerminalModel::applyPresenceEvent(const QString &eventName, const QJsonArray &arguments)
{
    // Only the first argument is read, and it must be an object. Other events leave the model
    // untouched.
    if (arguments.isEmpty() || !arguments.first().isObject()) {
        return;
    }
    const QJsonObject event = arguments.first().toObject();
    // Marks a known tower as back online. An unknown id adds no row, since rows come only from
    // setTowers.
    if (eventName == QLatin1String("towers:new")) {
        const int row = rowOfTower(text(event.value(QStringLiteral("tower_id"))));
        if (row < 0) {
            return;
        }
        SarvoTower &tower = _towers[row];
        // Collects just the roles that changed, so a repeated event for a tower already online
        // with no disconnect time emits nothing.
        QList<int> roles;
        if (!tower.online) {
            tower.online = true;
            roles << OnlineRole;
        }
        if (tower.disconnectedAt.isValid()) {
            tower.disconnectedAt = QDateTime();
            roles << DisconnectedAtRole;
        }
        if (!roles.isEmpty()) {
            _changed(row, roles);
        }
    } else if (eventName == QLatin1String("towers:disconnect")) {
        // Here the id sits inside the tower object, whereas the other two events carry it at the
        // top level.
        const int row = rowOfTower(text(event.value(QStringLiteral("tower")).toObject().value(QStringLiteral("tower_id"))));
        if (row < 0) {
            return;
        }
        _towers[row].online = false;
        // Stamped with the local clock in UTC, as no time is read from the event. It moves on a
        // repeated event too, so the change is signalled every time.
        _towers[row].disconnectedAt = QDateTime::currentDateTimeUtc();
        _changed(row, {OnlineRole, DisconnectedAtRole});
    } else if (eventName == QLatin1String("towers:updated")) {
        const int row = rowOfTower(text(event.value(QStringLiteral("tower_id"))));
        if (row < 0) {
            return;
        }
        // A partial record: absent keys keep their old values, and a missing tower object reads as
        // empty and changes nothing.
        const QJsonObject update = event.value(QStringLiteral("tower")).toObject();
        SarvoTower &tower = _towers[row];
        QList<int> roles;
        // Undefined leaves the version alone, while a null that is present clears it, because
        // text() turns it into an empty string.
        if (const QJsonValue version = sarvoTowerSoftwareVersion(update); !version.isUndefined() && text(version) != tower.softwareVersion) {
            tower.softwareVersion = text(version);
            roles << SoftwareVersionRole;
        }
        // Compared as whole JSON values, so an update that repeats the same capabilities causes no
        // signal.
        if (const QJsonValue capabilities = sarvoTowerCapabilities(update); !capabilities.isUndefined() && capabilities != tower.capabilities) {
            tower.capabilities = capabilities;
            roles << CapabilitiesRole;
        }
        // Stored without adding to the roles, because no role exposes the streams. A value that is
        // not an array empties the list.
        if (const QJsonValue streams = sarvoTowerAdditionalVideoStreams(update); !streams.isUndefined()) {
            tower.additionalVideoStreams = streams.toArray();
        }
        if (!roles.isEmpty()) {
            _changed(row, roles);
        }
    }
}
