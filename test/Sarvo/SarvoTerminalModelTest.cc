/*
 * Fills SarvoTerminalModel with hand-made tower records and checks what its roles, lookups and
 * filtered view give back. The last test instead links the model to a socket and lets the peer's
 * events change the rows. The view also depends on the show-offline setting, which the whole
 * process shares, so init() turns it back on before each test, whatever the one before left. The
 * settings manager has to be initialised once before that fact can be reached.
 */
#include "Sarvo/SarvoSocketClient.h"
#include "Sarvo/SarvoTerminalModel.h"
#include "SarvoPeer.h"
#include "SarvoSessionFixture.h"

#include "FactSystem/Fact.h"
#include "Settings/SarvoSettings.h"
#include "Settings/SettingsManager.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The organisation's towers: how a record is read, the rows and their lookups, the view that
// hides offline towers, and the presence events of the service's stand-in.
class SarvoTerminalModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rowsFromArray();
    void recordRules_data();
    void recordRules();
    void lookupsAndBadIndexes();
    void offlineTowersFiltered();
    void presenceEventsEditRows();

private:
    static QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }
    static QStringList filteredIds(const SarvoTerminalModel &model);
    static Fact *showOffline() { return SettingsManager::instance()->sarvoSettings()->showOfflineTerminals(); }

    static inline const QJsonArray kTowers = {
        QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"name", "North"}, {"is_online", true}},
        QJsonObject{{"_id", "M2"}, {"id", "T2"}, {"name", "South"}, {"is_online", false}, {"disconnected_at", "2026-01-02T03:04:05Z"}},
    };
};

void SarvoTerminalModelTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void SarvoTerminalModelTest::init()
{
    showOffline()->setRawValue(true);
}

QStringList SarvoTerminalModelTest::filteredIds(const SarvoTerminalModel &model)
{
    QStringList ids;
    const QAbstractItemModel *view = model.filteredModel();
    for (int row = 0; row < view->rowCount(); ++row) {
        ids << view->index(row, 0).data(SarvoTerminalModel::TowerIdRole).toString();
    }
    return ids;
}

void SarvoTerminalModelTest::rowsFromArray()
{
    SarvoTerminalModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Three elements go in, but the number and the string are not objects and give no row, so one
    // row is left.
    model.setTowers({QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"name", "North"}, {"is_online", true}}, 7, "tower"});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex row = model.index(0);
    QCOMPARE(row.data(SarvoTerminalModel::MongoIdRole).toString(), QStringLiteral("M1"));
    QCOMPARE(row.data(SarvoTerminalModel::DisplayNameRole).toString(), QStringLiteral("North"));
    QCOMPARE(row.data(SarvoTerminalModel::OnlineRole).toBool(), true);
    QCOMPARE(row.data(SarvoTerminalModel::ActiveRole).toBool(), false);
    QVERIFY(!row.data(SarvoTerminalModel::DisconnectedAtRole).toDateTime().isValid());
    QCOMPARE(model.roleNames().value(SarvoTerminalModel::TeamIdsRole), QByteArray("teamIds"));
    // Qt::UserRole is 256, so MongoIdRole sits one above it; a role inserted ahead of it would
    // shift the number and fail here.
    QCOMPARE(int(SarvoTerminalModel::MongoIdRole), 257);
    model.setTowers({});
    QCOMPARE(model.rowCount(), 0);
}

// Which member of a tower object a field is read from, and what a missing or mistyped one gives.
void SarvoTerminalModelTest::recordRules_data()
{
    QTest::addColumn<QJsonObject>("tower");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    // The choice between is_active and active goes by whether the first key is present, not by its
    // value. With is_active null the key is there, so active is not consulted and null reads as
    // false.
    const int active = SarvoTerminalModel::ActiveRole;
    QTest::newRow("active without is_active") << json(R"({"active":true})") << active << QVariant(true);
    QTest::newRow("is_active false wins") << json(R"({"is_active":false,"active":true})") << active << QVariant(false);
    QTest::newRow("is_active null hides active") << json(R"({"is_active":null,"active":true})") << active << QVariant(false);

    // The flat version text comes before the nested one. A softwareVersion of 3 is present but is
    // not text, so it gives an empty string and still keeps the nested 1.0 from being used.
    const int version = SarvoTerminalModel::SoftwareVersionRole;
    QTest::newRow("software_version first") << json(R"({"software_version":"2.1","software":{"version":"1.0"}})") << version
                                            << QVariant(QStringLiteral("2.1"));
    QTest::newRow("software's version") << json(R"({"software":{"version":"1.0"}})") << version << QVariant(QStringLiteral("1.0"));
    QTest::newRow("number version hides software") << json(R"({"softwareVersion":3,"software":{"version":"1.0"}})") << version
                                                   << QVariant(QString());

    // Of the five entries the string gives a, two objects give b from _id and c from id, and the
    // object without either key and the number are dropped. The order is kept.
    const int teams = SarvoTerminalModel::TeamIdsRole;
    QTest::newRow("team ids") << json(R"({"teams":["a",{"_id":"b"},{"id":"c"},{"x":1},5]})") << teams
                              << QVariant(QStringList{"a", "b", "c"});
    QTest::newRow("team ids not an array") << json(R"({"team_ids":"a"})") << teams << QVariant(QStringList{});
    QTest::newRow("numeric id is no text") << json(R"({"id":12})") << int(SarvoTerminalModel::TowerIdRole) << QVariant(QString());
}

void SarvoTerminalModelTest::recordRules()
{
    QFETCH(QJsonObject, tower);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    SarvoTerminalModel model;
    model.setTowers({tower});
    // Comparing variants compares their types too: a missing text must come back as an empty
    // string, since an invalid variant would not equal QVariant(QString()).
    QCOMPARE(model.index(0).data(role), expected);
}

void SarvoTerminalModelTest::lookupsAndBadIndexes()
{
    const QStringList times = {"2026-01-02T03:04:05.678Z", "2026-01-02T03:04:05Z", "02/01/2026 03:04", ""};
    // Row 0 has no id. The array's size is 1 when the loop starts, so the four times land in rows
    // 1 to 4 as T1 to T4, and the row number keeps matching the digit in the id, save for the
    // second T1 in row 6.
    QJsonArray towers = {QJsonObject{{"_id", "M0"}, {"name", "No id"}}};
    for (const QString &time : times) {
        towers.append(QJsonObject{{"id", QStringLiteral("T%1").arg(towers.size())}, {"disconnected_at", time}});
    }
    towers.append(QJsonObject{{"id", "T5"}, {"disconnected_at", 1700000000}});
    towers.append(QJsonObject{{"_id", "M6"}, {"id", "T1"}, {"name", "Second T1"}});
    towers.append(QJsonObject{{"id", "T7"}, {"settings", QJsonObject{{"additionalVideoStreams", QJsonArray{QJsonObject{{"id", "cam2"}}}}}}});
    towers.append(QJsonObject{{"id", "T8"}, {"settings", "none"}});
    SarvoTerminalModel model;
    model.setTowers(towers);

    // An empty id finds nothing, even though row 0 has no id of its own that it could be taken to
    // match.
    QCOMPARE(model.rowOfTower(QString()), -1);
    // Rows 1 and 6 both carry T1; the lookup gives the first.
    QCOMPARE(model.rowOfTower(QStringLiteral("T1")), 1);
    QCOMPARE(model.towerSummary(QStringLiteral("T9")).mongoId, QString());
    // These answer rows 1 to 5: an ISO time with or without milliseconds is read, while a slashed
    // date, an empty text and a bare number give an invalid time.
    const QList<bool> valid = {true, true, false, false, false};
    for (int i = 0; i < valid.size(); ++i) {
        QCOMPARE(model.index(i + 1).data(SarvoTerminalModel::DisconnectedAtRole).toDateTime().isValid(), valid.at(i));
    }
    QCOMPARE(model.tower(model.rowOfTower("T7"))->additionalVideoStreams.size(), 1);
    QVERIFY(model.tower(model.rowOfTower("T8"))->additionalVideoStreams.isEmpty());

    const QModelIndex first = model.index(0);
    // Requests just outside the model give an invalid variant: a role below the first, a role past
    // TeamIdsRole, a second column, and the row after the last.
    QVERIFY(!first.data(Qt::UserRole).isValid());
    QVERIFY(!first.data(SarvoTerminalModel::TeamIdsRole + 1).isValid());
    QVERIFY(!model.data(model.index(0, 1), SarvoTerminalModel::MongoIdRole).isValid());
    QVERIFY(!model.data(model.index(model.rowCount(), 0), SarvoTerminalModel::MongoIdRole).isValid());
}

void SarvoTerminalModelTest::offlineTowersFiltered()
{
    SarvoTerminalModel model;
    model.setTowers(kTowers);
    QCOMPARE(filteredIds(model), (QStringList{"T1", "T2"}));
    showOffline()->setRawValue(false);
    QCOMPARE(filteredIds(model), (QStringList{"T1"}));
    showOffline()->setRawValue(true);
    QCOMPARE(filteredIds(model), (QStringList{"T1", "T2"}));
    // The setting is still true here, so this shows that offline towers need both the setting and
    // the permission.
    model.setViewPermission(false);
    QCOMPARE(filteredIds(model), (QStringList{"T1"}));
    // A tower going offline leaves the view with its row's change.
    model.applyPresenceEvent(QStringLiteral("towers:disconnect"), {QJsonObject{{"tower", QJsonObject{{"tower_id", "T1"}}}}});
    QCOMPARE(filteredIds(model), QStringList());
    model.setViewPermission(true);
    QCOMPARE(filteredIds(model), (QStringList{"T1", "T2"}));
}

// The stand-in's presence events, through a real Socket.IO session, edit the rows they name.
void SarvoTerminalModelTest::presenceEventsEditRows()
{
    SarvoSessionFixture session;
    QString error;
    QVERIFY2(session.setUp(&error), qPrintable(error));
    SarvoTerminalModel model;
    model.setTowers(kTowers);
    for (const char *event : {"towers:new", "towers:disconnect", "towers:updated"}) {
        QVERIFY(session.socket->subscribe(QLatin1String(event)));
    }
    (void)connect(session.socket.get(), &SarvoSocketClient::eventReceived, &model, &SarvoTerminalModel::applyPresenceEvent);
    QVERIFY(session.connectSocket());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    session.peer->emitEvent(QStringLiteral("towers:new"), {QJsonObject{{"tower_id", "T2"}}});
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 10000);
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);
    // Coming online changes two fields, since T2's old disconnect time is dropped, and both are
    // reported in one signal.
    QCOMPARE(changed.last().at(2).value<QList<int>>(), (QList<int>{SarvoTerminalModel::OnlineRole, SarvoTerminalModel::DisconnectedAtRole}));
    QVERIFY(model.towerSummary(QStringLiteral("T2")).online);

    // T2 is online already and was never disconnected: a second arrival says nothing.
    session.peer->emitEvent(QStringLiteral("towers:new"), {QJsonObject{{"tower_id", "T2"}}});
    // Events arrive in the order sent on the one connection. Once T1 reads as offline, the
    // repeated arrival of T2 has been handled too, and a total of 2 proves that it made no signal.
    session.peer->emitEvent(QStringLiteral("towers:disconnect"), {QJsonObject{{"tower", QJsonObject{{"tower_id", "T1"}}}}});
    QTRY_VERIFY_WITH_TIMEOUT(!model.towerSummary(QStringLiteral("T1")).online, 10000);
    QCOMPARE(changed.count(), 2);
    // The event held no time, yet the row has a valid one.
    QVERIFY(model.index(0).data(SarvoTerminalModel::DisconnectedAtRole).toDateTime().isValid());

    // An unknown tower, an event without an object and an update that changes nothing say nothing.
    session.peer->emitEvent(QStringLiteral("towers:new"), {QJsonObject{{"tower_id", "T9"}}});
    session.peer->emitEvent(QStringLiteral("towers:updated"), {QStringLiteral("T1")});
    // This update does change T1 and so marks the end of the silent ones: had either of the two
    // before it made a signal, the third signal would not be this one and the role list below
    // would differ.
    session.peer->emitEvent(QStringLiteral("towers:updated"),
                            {QJsonObject{{"tower_id", "T1"}, {"tower", QJsonObject{{"software_version", "3.0"}, {"capabilities", QJsonArray{"rc"}}}}}});
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 3, 10000);
    QCOMPARE(changed.last().at(2).value<QList<int>>(),
             (QList<int>{SarvoTerminalModel::SoftwareVersionRole, SarvoTerminalModel::CapabilitiesRole}));
    QCOMPARE(model.index(0).data(SarvoTerminalModel::SoftwareVersionRole).toString(), QStringLiteral("3.0"));
    QCOMPARE(model.index(0).data(SarvoTerminalModel::CapabilitiesRole).toList(), (QVariantList{"rc"}));
}

OBK_REGISTER_TEST(SarvoTerminalModelTest);
#include "SarvoTerminalModelTest.moc"
