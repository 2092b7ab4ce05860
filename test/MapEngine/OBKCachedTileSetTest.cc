/*
 * Runs tile set downloads from end to end: sets are stored through the OBKMapEngine singleton,
 * their tiles come over HTTP from a local test server, and the outcome is checked on the set
 * object and in the SQLite file. initTestCase() has to run first, since it starts the server, puts
 * its port into OBK_MAP_ORIGINS and then starts the engine. _createSet() returns the stored set,
 * on which a test starts the download and waits for downloading() to turn false. Server, engine
 * and cache file are shared between tests, so database queries select rows by set id.
 */
#include "common/OBKTestMain.h"

#include "MapEngine/MapProvider.h"
#include "MapEngine/OBKCachedTileSet.h"
#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKMapTask.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Network/OBKHttpTestServer.h"
#include "Utilities/FileSystem/OBKFileHelper.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {
constexpr int kDownloadWaitMs = 120000;
}

class OBKCachedTileSetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void downloadCompletes();
    void cancelEndsAtNextBatch();
    void failedTilesStillEnd();
    void tilesWithoutUrlEnd();
    void downloadStatusText();
    void unnamedServicesFollowTheTilesEntry();

private:
    std::unique_ptr<OBKCachedTileSet> _createSet(const QString &name, const QString &type, double topLat, double leftLon,
                                                 double bottomLat, double rightLon, int minZoom, int maxZoom);
    QString _sqlite(const QString &sql) const;
    int _mostOpenRequests();

    OBKHttpTestServer _server;
    QTemporaryDir _dir;
};

void OBKCachedTileSetTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(_server.start());
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(_server.port());
    // Set after the server has a port and before the engine starts. "Street Map" is served from
    // /tiles and the Esri service from /mixed, while the general entry has another port, so a
    // service sent to the wrong entry can be told apart.
    qputenv("OBK_MAP_ORIGINS", QStringLiteral("tiles=http://127.0.0.1:9;osm=%1/tiles;esri=%1/mixed").arg(origin).toUtf8());
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
}

// Queries the cache file from a separate process, so it sees what has been committed to disk and
// not what the engine holds in memory.
QString OBKCachedTileSetTest::_sqlite(const QString &sql) const
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), _dir.filePath(QStringLiteral("cache.db"))});
    if (!process.waitForStarted(60000)) {
        // Never equal to a count, so the calling comparison fails and prints the reason.
        return QStringLiteral("<no sqlite3>");
    }
    process.write(sql.toUtf8());
    // Closing the input is what makes sqlite3 finish; otherwise the wait below would run to its
    // limit.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // The output ends with a line break, which has to go before it can equal a plain "0".
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Asks the server for its count of requests open at once, and returns -1 when no reply arrives in
// time.
int OBKCachedTileSetTest::_mostOpenRequests()
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(_server.url(QStringLiteral("/tile-stats"))))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(60000)) {
        return -1;
    }
    // The number is what follows the '='. Without one, value(1) is empty and toInt() gives 0,
    // which the caller's lower bound rejects.
    return reply->readAll().split('=').value(1).toInt();
}

std::unique_ptr<OBKCachedTileSet> OBKCachedTileSetTest::_createSet(const QString &name, const QString &type,
                                                                   double topLat, double leftLon, double bottomLat,
                                                                   double rightLon, int minZoom, int maxZoom)
{
    const SharedMapProvider provider = OBKMapUrlEngine::providerForType(type);
    quint64 count = 0;
    for (int z = minZoom; z <= maxZoom; ++z) {
        // Mind the order: this call takes left, top, right, bottom, while setArea() below takes
        // top, left, bottom, right. All are doubles, so a mix-up would compile. Both ends of the
        // zoom range are counted.
        count += provider->tileSetForArea(z, leftLon, topLat, rightLon, bottomLat).tileCount;
    }
    auto *set = new OBKCachedTileSet(name);
    set->setMapTypeStr(type);
    set->setType(type);
    set->setArea(topLat, leftLon, bottomLat, rightLon);
    set->setZoomRange(minZoom, maxZoom);
    set->setTotalTileCount(quint32(count));
    auto *task = new OBKCreateTileSetTask(set);
    OBKCachedTileSet *saved = nullptr;
    // Queued to this thread: the worker emits from its own.
    connect(task, &OBKCreateTileSetTask::tileSetSaved, this, [&saved](OBKCachedTileSet *s) { saved = s; });
    // A refused task ends this at once, and a missing answer after a minute. Either way the caller
    // gets an empty pointer, which it has to check.
    if (!OBKMapEngine::instance()->addTask(task) || !QTest::qWaitFor([&saved] { return saved != nullptr; }, 60000)) {
        return {};
    }
    return std::unique_ptr<OBKCachedTileSet>(saved);
}

void OBKCachedTileSetTest::downloadCompletes()
{
    std::unique_ptr<OBKCachedTileSet> alps = _createSet(QStringLiteral("Alps"), QStringLiteral("Street Map"), 46.0, 7.0,
                                                        45.8, 7.4, 10, 11);
    QVERIFY(alps);
    QVERIFY(alps->totalTileCount() > 6);
    QSignalSpy downloading(alps.get(), &OBKCachedTileSet::downloadingChanged);
    alps->createDownloadTask();
    // Checked without a wait: the set counts as downloading as soon as createDownloadTask()
    // returns.
    QVERIFY(alps->downloading());
    QTRY_VERIFY_WITH_TIMEOUT(!alps->downloading(), kDownloadWaitMs);
    QCOMPARE(alps->errorCount(), 0u);
    QVERIFY(alps->complete());
    // Holds when each served tile is 264 bytes long; ten saved tiles would make 2640.
    QCOMPARE(alps->savedTileSize(), quint64(alps->savedTileCount()) * 264);
    // Polled, because the worker writes to the database on its own thread and may lag behind the
    // set. A finished download leaves no rows in TilesDownload, and one row in SetTiles for each
    // saved tile.
    QTRY_COMPARE_WITH_TIMEOUT(_sqlite(QStringLiteral("SELECT COUNT(*) FROM TilesDownload WHERE setID = %1;").arg(alps->id())),
                              QStringLiteral("0"), kDownloadWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(_sqlite(QStringLiteral("SELECT COUNT(*) FROM SetTiles WHERE setID = %1;").arg(alps->id())),
                              QString::number(alps->savedTileCount()), kDownloadWaitMs);
    const int most = _mostOpenRequests();
    // The lower bound also catches the 0 and -1 of a failed query; the upper one is the limit on
    // parallel requests.
    QVERIFY2(most >= 1 && most <= OBKCachedTileSet::kMaxOutstanding, qPrintable(QString::number(most)));
}

void OBKCachedTileSetTest::cancelEndsAtNextBatch()
{
    // More tiles than one batch, so a second batch would be asked for.
    std::unique_ptr<OBKCachedTileSet> wide = _createSet(QStringLiteral("Wide"), QStringLiteral("Street Map"), 50.0, 6.0,
                                                        48.0, 10.0, 11, 11);
    QVERIFY(wide);
    QVERIFY(wide->totalTileCount() > quint32(OBKCachedTileSet::kBatchSize));
    QCOMPARE(wide->savedTileCount(), 0u);
    // Cancels from inside the set's own signal, at the first saved tile. The connection is kept so
    // that it can be cut before the resume, where the next saved tile would otherwise cancel
    // again.
    const QMetaObject::Connection cancel = connect(wide.get(), &OBKCachedTileSet::savedTileCountChanged, wide.get(),
                                                   [&wide] { wide->cancelDownloadTask(); });
    // The estimate follows the tiles saved, every 10th one only.
    const quint64 estimate = wide->totalTilesSize();
    QList<quint32> estimatedAt;
    connect(wide.get(), &OBKCachedTileSet::totalTilesSizeChanged, wide.get(), [&wide, &estimatedAt, estimate] {
        // Only signals that really changed the estimate are recorded, so the first entry tells how
        // many tiles had been saved at the first update: 10.
        if (wide->totalTilesSize() != estimate && estimatedAt.size() < 2) {
            estimatedAt.append(wide->savedTileCount());
        }
    });
    wide->createDownloadTask();
    QTRY_VERIFY_WITH_TIMEOUT(!wide->downloading(), kDownloadWaitMs);
    // The first batch is still fetched; nothing beyond it.
    QTRY_COMPARE_WITH_TIMEOUT(wide->savedTileCount(), quint32(OBKCachedTileSet::kBatchSize), kDownloadWaitMs);
    QVERIFY(!wide->complete());
    QCOMPARE(estimatedAt.value(0), 10u);
    // The estimate is the average size of the saved tiles, 264 bytes, times the number of tiles in
    // the set.
    QCOMPARE(wide->totalTilesSize(), quint64(264) * wide->totalTileCount());
    // Rows with state 0 are the tiles not yet asked for: everything beyond the first batch. The
    // resume works from these.
    QCOMPARE(_sqlite(QStringLiteral("SELECT COUNT(*) FROM TilesDownload WHERE setID = %1 AND state = 0;").arg(wide->id())),
             QString::number(wide->totalTileCount() - OBKCachedTileSet::kBatchSize));

    // Resume clears the cancel and fetches what is left, from an error count of 0.
    disconnect(cancel);
    const quint32 total = wide->totalTileCount();
    wide->resumeDownloadTask();
    QVERIFY(wide->downloading());
    QTRY_VERIFY_WITH_TIMEOUT(!wide->downloading(), kDownloadWaitMs);
    // The last replies may land after the set reported done.
    QTRY_COMPARE_WITH_TIMEOUT(wide->savedTileCount(), total, kDownloadWaitMs);
    QCOMPARE(wide->errorCount(), 0u);
    QVERIFY(wide->complete());
    QTRY_COMPARE_WITH_TIMEOUT(_sqlite(QStringLiteral("SELECT COUNT(*) FROM TilesDownload WHERE setID = %1;").arg(wide->id())),
                              QStringLiteral("0"), kDownloadWaitMs);
}

void OBKCachedTileSetTest::failedTilesStillEnd()
{
    // Even columns answer 404, odd ones 200 "hello", which is no image.
    std::unique_ptr<OBKCachedTileSet> mixed = _createSet(QStringLiteral("Mixed"), QStringLiteral("Esri World Street"), 46.0,
                                                         7.0, 45.99, 7.4, 10, 10);
    QVERIFY(mixed);
    const quint32 tiles = mixed->totalTileCount();
    QVERIFY(tiles >= 2);
    // Each call covers a single message, so there is one per tile: "Error: " for the 404s and
    // "Empty Format" for the replies that are no image. In the usual web map grid, longitudes 7.0
    // to 7.4 at zoom 10 cover columns 531 to 533, so both kinds occur.
    for (quint32 i = 0; i < tiles; ++i) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^(Error: |Empty Format)"));
    }
    mixed->createDownloadTask();
    QTRY_VERIFY_WITH_TIMEOUT(!mixed->downloading(), kDownloadWaitMs);
    // The set reports done when its queue runs dry; replies still out count on.
    QTRY_COMPARE_WITH_TIMEOUT(mixed->errorCount(), tiles, kDownloadWaitMs);
    QCOMPARE(mixed->savedTileCount(), 0u);
    // Failed tiles keep their rows, marked with state 2, unlike saved ones, whose rows are
    // removed.
    QTRY_COMPARE_WITH_TIMEOUT(
        _sqlite(QStringLiteral("SELECT COUNT(*) FROM TilesDownload WHERE setID = %1 AND state = 2;").arg(mixed->id())),
        QString::number(tiles), kDownloadWaitMs);
}

// A service that needs a token the operator has not given builds no tile URL: every tile is
// skipped and counted, and the download still ends.
void OBKCachedTileSetTest::tilesWithoutUrlEnd()
{
    std::unique_ptr<OBKCachedTileSet> noToken = _createSet(QStringLiteral("No token"), QStringLiteral("TianDiTu Road"), 46.0,
                                                           7.0, 45.8, 7.4, 10, 11);
    QVERIFY(noToken);
    const quint32 tiles = noToken->totalTileCount();
    // More tiles than may be outstanding at once: if a skipped tile kept its place among them, the
    // download would stall before the end.
    QVERIFY(tiles > quint32(OBKCachedTileSet::kMaxOutstanding));
    for (quint32 i = 0; i < tiles; ++i) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Invalid URL for tile .* - skipping$"));
    }
    noToken->createDownloadTask();
    QTRY_VERIFY_WITH_TIMEOUT(!noToken->downloading(), kDownloadWaitMs);
    // No wait is needed here, unlike in failedTilesStillEnd(): no request was sent, so no reply
    // can still be out.
    QCOMPARE(noToken->errorCount(), tiles);
    QCOMPARE(noToken->savedTileCount(), 0u);
    QVERIFY(!noToken->complete());
}

void OBKCachedTileSetTest::downloadStatusText()
{
    OBKCachedTileSet set(QStringLiteral("S"));
    set.setTotalTileCount(20);
    set.setSavedTileCount(10);
    set.setSavedTileSize(2048);
    set.setTotalTileSize(4096);
    // With 10 of 20 tiles saved, both sizes are shown. Once the saved count reaches the total,
    // only the saved size is left.
    QCOMPARE(set.downloadStatus(), formatByteSize(2048) + QStringLiteral(" / ") + formatByteSize(4096));
    set.setSavedTileCount(20);
    QCOMPARE(set.downloadStatus(), formatByteSize(2048));
    OBKCachedTileSet defaultSet(QStringLiteral("D"));
    defaultSet.setDefaultSet(true);
    defaultSet.setTotalTileSize(4096);
    // The default set shows its total size alone, even though no saved count or size was set.
    QCOMPARE(defaultSet.downloadStatus(), formatByteSize(4096));
}

// A service named in the origins goes to its own entry; every other one to the "tiles" entry.
void OBKCachedTileSetTest::unnamedServicesFollowTheTilesEntry()
{
    // The arguments are column, row and zoom, while the path starts with the zoom: 1, 2, 3 becomes
    // /3/1/2.png.
    const QString named = OBKMapUrlEngine::providerForType(QStringLiteral("Street Map"))->buildTileUrl(1, 2, 3);
    QCOMPARE(named, _server.url(QStringLiteral("/tiles/3/1/2.png")));
    const QString unnamed = OBKMapUrlEngine::providerForType(QStringLiteral("Google Street Map"))->buildTileUrl(1, 2, 3);
    // Only the start is compared, since the rest of the path is up to the service. Nothing is
    // fetched; the test looks at the built text alone.
    QVERIFY2(unnamed.startsWith(QStringLiteral("http://127.0.0.1:9/")), qPrintable(unnamed));
}

OBK_REGISTER_TEST(OBKCachedTileSetTest);
#include "OBKCachedTileSetTest.moc"
