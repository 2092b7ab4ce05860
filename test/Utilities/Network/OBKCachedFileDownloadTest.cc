/*
 * Exercises a file download object that keeps an on-disk cache, against a local HTTP server whose
 * counter routes show in the body how often they were asked. The server object is shared by the
 * cases, while init() gives each case an empty temporary cache directory and a new download
 * object. Cases start transfers through _run(), which turns the finished signal into an Outcome,
 * and age entries through _stamp() instead of waiting for time to pass. A body of "count=1" or
 * "count=2" together with fromCache then tells whether the cache or the server answered.
 */
#include "OBKHttpTestServer.h"

#include "Utilities/Network/OBKCachedFileDownload.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkDiskCache>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

class OBKCachedFileDownloadTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, then wraps init() and cleanup() around each of the other
    // private slots. A failed check in initTestCase() keeps the cases from running.
    void initTestCase();
    void init();
    void cleanup();
    void servedFromCacheWhenServerIsGone();
    void refetchedWhenEntryIsTooOld();
    void unstampedEntryCountsAsExpired();
    void withoutCacheDirectory();
    void cacheDirectoryAndClearing();
    void cancelGivesExactlyOneFinished();

private:
    // The defaults describe a failure, so a run that ends early needs to fill in only the error
    // text.
    struct Outcome
    {
        bool success = false;
        QString path;
        QString error;
        bool fromCache = false;
        QByteArray data;
    };
    // Takes the start call as a function so that the signal spy exists before the transfer begins.
    Outcome _run(const std::function<bool()> &start);
    void _stamp(const QString &url, const QVariant &when);

    std::unique_ptr<OBKHttpTestServer> _server;
    // Declared before _download, so that at destruction the download object goes first and the
    // directory it works in goes last.
    std::unique_ptr<QTemporaryDir> _cacheDir;
    std::unique_ptr<OBKCachedFileDownload> _download;
};

void OBKCachedFileDownloadTest::initTestCase()
{
    _server = std::make_unique<OBKHttpTestServer>();
    QVERIFY(_server->start());
}

void OBKCachedFileDownloadTest::init()
{
    // Each case asks its own counter routes; a server a case stopped comes back for the next.
    if (!_server->running()) {
        QVERIFY(_server->start());
    }
    _cacheDir = std::make_unique<QTemporaryDir>();
    QVERIFY(_cacheDir->isValid());
    _download = std::make_unique<OBKCachedFileDownload>(_cacheDir->filePath(QStringLiteral("cache")));
}

void OBKCachedFileDownloadTest::cleanup()
{
    // The download object must go before the directory, because QTemporaryDir deletes its files
    // when it is destroyed.
    _download.reset();
    _cacheDir.reset();
}

OBKCachedFileDownloadTest::Outcome OBKCachedFileDownloadTest::_run(const std::function<bool()> &start)
{
    QSignalSpy finished(_download.get(), &OBKCachedFileDownload::finished);
    Outcome outcome;
    // The signal has to come from the event loop after start() returns: wait() counts only
    // emissions during the wait, so one emitted inside start() would run into the 10 second
    // timeout. Failure is reported through the Outcome because QVERIFY expands to a plain return,
    // which a function with a return value can't use.
    if (!start() || !finished.wait(10000) || finished.count() != 1) {
        outcome.error = QStringLiteral("no single finished signal");
        return outcome;
    }
    // The signal's arguments are, in order, success, path, error text and whether the cache
    // supplied the data.
    const QList<QVariant> args = finished.takeFirst();
    outcome.success = args.at(0).toBool();
    outcome.path = args.at(1).toString();
    outcome.error = args.at(2).toString();
    outcome.fromCache = args.at(3).toBool();
    QFile file(outcome.path);
    if (!outcome.path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        outcome.data = file.readAll();
    }
    return outcome;
}

// Rewrites the stored time of an entry as an earlier run of the program would
// have left it (an invalid value removes it), then starts a new download object.
void OBKCachedFileDownloadTest::_stamp(const QString &url, const QVariant &when)
{
    // A second cache object on the same directory edits the entry behind the download object's
    // back. The URL must have been downloaded before, since metaData() gives an invalid result for
    // an unknown one.
    QNetworkDiskCache cache;
    cache.setCacheDirectory(_download->cacheDirectory());
    QNetworkCacheMetaData meta = cache.metaData(QUrl(url));
    QVERIFY(meta.isValid());
    auto attributes = meta.attributes();
    if (when.isValid()) {
        // The stored time lives in the User attribute. The age checks depend on this being the
        // same attribute that the download object reads.
        attributes.insert(QNetworkRequest::User, when);
    } else {
        attributes.remove(QNetworkRequest::User);
    }
    meta.setAttributes(attributes);
    cache.updateMetaData(meta);
    // A cache object keeps the entry it read last: the next run of the
    // program, a new object, sees what is on disk.
    _download = std::make_unique<OBKCachedFileDownload>(_cacheDir->filePath(QStringLiteral("cache")));
}

void OBKCachedFileDownloadTest::servedFromCacheWhenServerIsGone()
{
    const QString url = _server->url(QStringLiteral("/counter/a"));

    Outcome first = _run([&] { return _download->download(url, 3600); });
    QVERIFY2(first.success, qPrintable(first.error));
    // The route counts its requests, so seeing "count=1" again later proves that no second request
    // reached it.
    QCOMPARE(first.data, QByteArray("count=1"));
    QCOMPARE(first.fromCache, false);
    QVERIFY(_download->isCached(url, 3600));
    QVERIFY(_download->cacheAge(url) >= 0 && _download->cacheAge(url) < 60);

    // Fresh: served by the cache, the server is not asked again.
    Outcome fresh = _run([&] { return _download->download(url, 3600); });
    QVERIFY(fresh.success);
    QCOMPARE(fresh.data, QByteArray("count=1"));
    QCOMPARE(fresh.fromCache, true);
    QCOMPARE(_download->fromCache(), true);

    _server->stop();

    // Expired, and the refresh fails: the cached copy still comes.
    _stamp(url, QDateTime::currentDateTime().addSecs(-7200));
    Outcome fallback = _run([&] { return _download->download(url, 3600); });
    QVERIFY2(fallback.success, qPrintable(fallback.error));
    QCOMPARE(fallback.data, QByteArray("count=1"));
    QCOMPARE(fallback.fromCache, true);
    // The fallback restamps the entry too: its age drops from about 7200 seconds to under 60
    // although the refresh failed.
    QVERIFY(_download->cacheAge(url) < 60);

    // Skipping the cache applies to the first attempt only; with the server stopped, the stored
    // copy is still expected.
    Outcome noCache = _run([&] { return _download->downloadNoCache(url); });
    QVERIFY2(noCache.success, qPrintable(noCache.error));
    QCOMPARE(noCache.fromCache, true);

    // Nothing cached and nothing to ask: a failure with the network's text.
    Outcome missing = _run([&] { return _download->download(_server->url(QStringLiteral("/counter/b")), 3600); });
    QCOMPARE(missing.success, false);
    QCOMPARE(missing.path, QString());
    QVERIFY(!missing.error.isEmpty());
    QCOMPARE(_download->errorString(), missing.error);
}

void OBKCachedFileDownloadTest::refetchedWhenEntryIsTooOld()
{
    const QString url = _server->url(QStringLiteral("/counter/c"));
    QVERIFY(_run([&] { return _download->download(url, 3600); }).success);

    // Ten minutes old is within the 3600 second limit, so the body must stay at "count=1".
    _stamp(url, QDateTime::currentDateTime().addSecs(-600));
    QCOMPARE(_download->isCached(url, 3600), true);
    QVERIFY(_download->cacheAge(url) >= 600);
    Outcome young = _run([&] { return _download->download(url, 3600); });
    QCOMPARE(young.data, QByteArray("count=1"));
    QCOMPARE(young.fromCache, true);
    // Using the entry restamps it.
    QVERIFY(_download->cacheAge(url) < 60);

    _stamp(url, QDateTime::currentDateTime().addSecs(-7200));
    QCOMPARE(_download->isCached(url, 3600), false);
    Outcome old = _run([&] { return _download->download(url, 3600); });
    QVERIFY(old.success);
    // The second request raised the counter, which shows that the expired entry was really fetched
    // again.
    QCOMPARE(old.data, QByteArray("count=2"));
    QCOMPARE(old.fromCache, false);
    QVERIFY(_download->cacheAge(url) < 60);

    // Any age will do with a maximum of 0.
    _stamp(url, QDateTime::currentDateTime().addDays(-400));
    Outcome any = _run([&] { return _download->download(url, 0); });
    QCOMPARE(any.data, QByteArray("count=2"));
    QCOMPARE(any.fromCache, true);

    // The cached copy as a file of the caller's own.
    const QString copy = _download->cachedPath(url);
    QVERIFY(!copy.isEmpty());
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("count=2"));
    QCOMPARE(_download->cachedPath(_server->url(QStringLiteral("/never"))), QString());
}

void OBKCachedFileDownloadTest::unstampedEntryCountsAsExpired()
{
    const QString url = _server->url(QStringLiteral("/counter/d"));
    QVERIFY(_run([&] { return _download->download(url, 3600); }).success);
    _stamp(url, QVariant());

    // An unknown age is reported as -1. Such an entry still counts as cached when no limit is
    // given, but fails even a limit of one second.
    QCOMPARE(_download->cacheAge(url), -1);
    QCOMPARE(_download->isCached(url), true);
    QCOMPARE(_download->isCached(url, 1), false);
    Outcome refreshed = _run([&] { return _download->download(url, 3600); });
    QCOMPARE(refreshed.data, QByteArray("count=2"));
}

void OBKCachedFileDownloadTest::withoutCacheDirectory()
{
    OBKCachedFileDownload download;
    QSignalSpy finished(&download, &OBKCachedFileDownload::finished);

    // Must precede the call that logs the warning; the case also fails if the message never comes.
    QTest::ignoreMessage(QtWarningMsg, "Cache directory not set");
    QVERIFY(!download.download(_server->url(QStringLiteral("/file.bin")), 60));
    QCOMPARE(download.errorString(), QStringLiteral("Cache directory not configured"));
    QVERIFY(!download.running());

    QVERIFY(download.downloadNoCache(_server->url(QStringLiteral("/file.bin"))));
    QVERIFY(finished.wait(10000));
    // The spy has watched since before the refused download, so a count of one also proves that
    // the refusal emitted no finished signal.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(download.errorString(), QString());
}

void OBKCachedFileDownloadTest::cacheDirectoryAndClearing()
{
    const QString url = _server->url(QStringLiteral("/counter/e"));
    QVERIFY(_run([&] { return _download->download(url, 3600); }).success);
    QVERIFY(_download->cacheSize() > 0);

    QSignalSpy directoryChanged(_download.get(), &OBKCachedFileDownload::cacheDirectoryChanged);
    _download->setCacheDirectory(_cacheDir->filePath(QStringLiteral("cache")));
    // Setting the same path again is no change and must stay silent.
    QCOMPARE(directoryChanged.count(), 0);
    _download->setCacheDirectory(QString());
    QCOMPARE(directoryChanged.count(), 1);
    // The entry stored earlier must still be found after the path was set to an empty one.
    QVERIFY(_download->isCached(url));

    QVERIFY(!_download->removeFromCache(_server->url(QStringLiteral("/never"))));
    // Created after the failed removal, so the single signal counted below belongs to
    // clearCache().
    QSignalSpy sizeChanged(_download.get(), &OBKCachedFileDownload::cacheSizeChanged);
    _download->clearCache();
    QCOMPARE(sizeChanged.count(), 1);
    QCOMPARE(sizeChanged.at(0).at(0).toLongLong(), 0);
    QVERIFY(!_download->isCached(url));
}

void OBKCachedFileDownloadTest::cancelGivesExactlyOneFinished()
{
    QSignalSpy finished(_download.get(), &OBKCachedFileDownload::finished);
    QSignalSpy progress(_download.get(), &OBKCachedFileDownload::downloadProgress);
    QVERIFY(_download->downloadNoCache(_server->url(QStringLiteral("/slow"))));
    // Waiting for progress makes sure the transfer is under way when it is cancelled.
    QVERIFY(progress.wait(10000));

    _download->cancel();
    // Checked without returning to the event loop, so cancel() has to emit finished before it
    // returns.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(2).toString(), QStringLiteral("Download cancelled"));
    QVERIFY(!_download->running());

    // No cache fallback and no late report of the aborted transfer.
    QVERIFY(_download->download(_server->url(QStringLiteral("/file.bin")), 60));
    QVERIFY(finished.wait(10000));
    // One signal from the cancel plus one from this download. A late report of the first transfer
    // would raise the count or put a failure at index 1.
    QCOMPARE(finished.count(), 2);
    QCOMPARE(finished.at(1).at(0).toBool(), true);
}

OBK_REGISTER_TEST(OBKCachedFileDownloadTest);
#include "OBKCachedFileDownloadTest.moc"
