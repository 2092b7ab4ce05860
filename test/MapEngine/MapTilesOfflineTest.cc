#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKMapType.h"
#include "MapEngine/OBKTileHostStatus.h"
#include "MapEngine/OBKTiledMapItem.h"
#include "Settings/SettingsManager.h"
#include "TileTestSupport.h"
#include "Utilities/Network/OBKHttpTestServer.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlNetworkAccessManagerFactory>
#include <QtTest/QTest>

#include <memory>

// The maps' network, keeping every transfer it starts, so that a test can cut one off as Qt's
// transfer time-out does.
class OfflineTestNetwork : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;
    QList<QPointer<QNetworkReply>> replies;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
        replies.append(reply);
        return reply;
    }
};

class OfflineTestNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override
    {
        auto *network = new OfflineTestNetwork(parent);
        networks.append(network);
        return network;
    }
    QList<QPointer<OfflineTestNetwork>> networks;
};

// A map whose tile host refuses every connection, as a field laptop without internet sees it
// (a closed local port stands for the host): the log hears of it once, then once a minute,
// however many tiles fail, and the map says its tiles are unavailable until tiles arrive again.
// Time runs on a manual clock: ten seconds of panning take no real time.
class MapTilesOfflineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void unreachableHostIsToldOncePerMinute();
    void tilesArrivingClearTheNotice();
    void transfersCutOffKeepTheNotice();

private:
    std::unique_ptr<OBKTiledMapItem> _map();
    // Pans once and waits until the new view's tiles have had their answers.
    bool _panAndSettle(OBKTiledMapItem &map);
    // The transfers of the maps' network that are still running.
    QList<QNetworkReply *> _runningTransfers() const;

    OBKHttpTestServer _server;
    QTemporaryDir _dir;
    OfflineTestNetworkFactory _networks;
    QQmlEngine _engine;
    QString _closedOrigin;
};

void MapTilesOfflineTest::initTestCase()
{
    SettingsManager::instance()->init();
    _engine.setNetworkAccessManagerFactory(&_networks);
    QVERIFY(_server.start());
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    _closedOrigin = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    QLoggingCategory::setFilterRules(QStringLiteral("QtLocationPlugin.QGeoTiledMapReplyOBK.debug=true"));
}

void MapTilesOfflineTest::init()
{
    OBKTileHostStatus::instance().reset();
    TileTestSupport::useCustomUrl(_closedOrigin + QStringLiteral("/{z}/{x}/{y}.png"));
}

std::unique_ptr<OBKTiledMapItem> MapTilesOfflineTest::_map()
{
    QQmlComponent component(&_engine);
    component.setData("import OBK\nOBKTiledMapItem { width: 800; height: 600; zoomLevel: 12 }", QUrl());
    std::unique_ptr<OBKTiledMapItem> map(qobject_cast<OBKTiledMapItem *>(component.create()));
    if (!map) {
        qWarning() << component.errorString();
        return map;
    }
    for (QObject *type : map->supportedMapTypes()) {
        if (qobject_cast<OBKMapType *>(type)->name() == QLatin1String("CustomURL Custom")) {
            map->setActiveMapType(type);
        }
    }
    return map;
}

bool MapTilesOfflineTest::_panAndSettle(OBKTiledMapItem &map)
{
    // Every tile of the new view ends in a picture, its own or the failed-tile one.
    const int decoded = map.decodeCount();
    map.pan(300, 40);
    return QTest::qWaitFor([&map, decoded] { return map.decodeCount() > decoded && map.pendingRequests() == 0; },
                           30000);
}

void MapTilesOfflineTest::unreachableHostIsToldOncePerMinute()
{
    OBKManualClock clock(3000000);
    OBKClockScope scope(&clock);
    LogLineRecorder log(QStringLiteral("QtLocationPlugin."));
    const auto told = [&log] {
        QStringList lines = log.linesAtLeast(QtWarningMsg).filter(QStringLiteral("Tile fetch failed"));
        return lines;
    };

    std::unique_ptr<OBKTiledMapItem> map = _map();
    QVERIFY(map);
    QTRY_VERIFY_WITH_TIMEOUT(map->tilesUnavailable(), 30000);
    // Ten seconds of a map being moved about: every new view asks for tiles that all fail.
    for (int step = 0; step < 20; ++step) {
        clock.advance(500);
        QVERIFY(_panAndSettle(*map));
    }
    QVERIFY(map->tilesUnavailable());
    const int failures = log.count(QStringLiteral("Tile fetch failed (told before)"));
    QVERIFY2(failures >= 40, qPrintable(QString::number(failures)));
    QCOMPARE(told().size(), 1);

    // Still down at 59.999 s after the first word: nothing more.
    clock.advance(60000 - 10000 - 1);
    QVERIFY(_panAndSettle(*map));
    QCOMPARE(told().size(), 1);
    // A minute after it: told again, with the count of what went untold meanwhile.
    clock.advance(1);
    QVERIFY(_panAndSettle(*map));
    QVERIFY2(told().size() == 2, qPrintable(told().join(QLatin1Char('\n')) + QStringLiteral("\npending %1").arg(map->pendingRequests())));
    QVERIFY2(told().at(1).contains(QStringLiteral("more failures from this host untold")), qPrintable(told().at(1)));
    // And quiet again after that.
    clock.advance(500);
    QVERIFY(_panAndSettle(*map));
    QCOMPARE(told().size(), 2);
}

void MapTilesOfflineTest::tilesArrivingClearTheNotice()
{
    std::unique_ptr<OBKTiledMapItem> map = _map();
    QVERIFY(map);
    QTRY_VERIFY_WITH_TIMEOUT(map->tilesUnavailable(), 30000);

    // The operator points the map at a server that answers.
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/xyz/{z}/{x}/{y}.png"));
    QVERIFY(_panAndSettle(*map));
    QTRY_VERIFY_WITH_TIMEOUT(!map->tilesUnavailable(), 30000);
}

QList<QNetworkReply *> MapTilesOfflineTest::_runningTransfers() const
{
    QList<QNetworkReply *> running;
    for (const QPointer<OfflineTestNetwork> &network : _networks.networks) {
        for (const QPointer<QNetworkReply> &reply : network ? network->replies : QList<QPointer<QNetworkReply>>{}) {
            if (reply && reply->isRunning()) {
                running.append(reply);
            }
        }
    }
    return running;
}

void MapTilesOfflineTest::transfersCutOffKeepTheNotice()
{
    std::unique_ptr<OBKTiledMapItem> map = _map();
    QVERIFY(map);
    QTRY_VERIFY_WITH_TIMEOUT(map->tilesUnavailable(), 30000);

    // A host that never finishes a tile: each transfer runs until it is cut off.
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/slow?tile={z}-{x}-{y}"));
    // A place no case looked at before: none of its tiles is in the cache.
    map->setCenter(QGeoCoordinate(-33.86, 151.21));
    // Every tile asked for is on the wire (the cache is asked first, on its own thread).
    QTRY_VERIFY_WITH_TIMEOUT(map->pendingRequests() > 0 && _runningTransfers().size() >= map->pendingRequests(), 60000);
    // Cut off without an answer, as the transfer time-out does: no tile came, the notice stays.
    for (QNetworkReply *transfer : _runningTransfers()) {
        transfer->abort();
    }
    QTRY_COMPARE_WITH_TIMEOUT(map->pendingRequests(), 0, 30000);
    QVERIFY(map->tilesUnavailable());
}

OBK_REGISTER_TEST(MapTilesOfflineTest);
#include "MapTilesOfflineTest.moc"
