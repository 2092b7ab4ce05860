/*
 * Drops archives into watched folders and follows the watcher through its signals until the
 * expected number has arrived. The archives are made once in initTestCase and copied in, so each
 * test starts from an empty watched folder and its own watcher. The tests cover automatic
 * extraction to a set folder, announcement alone, and decompression next to the source file.
 * Detection and extraction are asynchronous, so results are awaited with a timeout before the disk
 * is inspected.
 */
#include "OBKArchiveFixtures.h"

#include "Utilities/Compression/OBKArchiveWatcher.h"
#include "common/OBKTestMain.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Folders watched for new archives: announcement, automatic extraction in
// arrival order through one job, and a queue for what arrives meanwhile.
class OBKArchiveWatcherTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        // The returned map of relative paths to contents is what a later extraction is compared
        // with.
        _tree = OBKArchiveFixtures::makeTree(_dir.filePath(QStringLiteral("tree")));
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("tar"), {"-czf", "one.tar.gz", "-C", "tree", "."}, _dir.path()));
        // Zipping from inside the tree keeps the folder name out of the entries, so both archives
        // unpack to the same paths. The ZIP is written one level up so that it does not become
        // part of the tree.
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("zip"), {"-q", "-r", "../two.zip", "."}, _dir.filePath(QStringLiteral("tree"))));
        QVERIFY(OBKArchiveFixtures::writeFile(_dir.filePath(QStringLiteral("data.csv")), "a,b\n1,2\n"));
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "data.csv"}, _dir.path()));
    }

    // Two archives with equal content go to one output folder, so the final tree is the same
    // whichever is extracted first.
    void secondArchiveIsQueued()
    {
        const QString watched = _dir.filePath(QStringLiteral("watched-queue"));
        const QString out = _dir.filePath(QStringLiteral("queue-out"));
        QVERIFY(QDir().mkpath(watched));
        OBKArchiveWatcher watcher;
        watcher.setAutoDecompress(true);
        watcher.setOutputDirectory(out);
        QVERIFY(watcher.watchDirectory(watched));
        // The spies are attached after watching begins. Nothing is missed, because the folder is
        // still empty and the archives are copied in later.
        QSignalSpy detected(&watcher, &OBKArchiveWatcher::archiveDetected);
        QSignalSpy complete(&watcher, &OBKArchiveWatcher::extractionComplete);
        QSignalSpy extracting(&watcher, &OBKArchiveWatcher::extractingChanged);

        // Both arrive in one change window: one is extracted, the other queued.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Queued for extraction:")));
        // The expected message is a debug message of this logging category. The category has to be
        // enabled before the files arrive, or the message may be filtered out and the expectation
        // above fails.
        QLoggingCategory::setFilterRules(QStringLiteral("Utilities.OBKArchiveWatcher.debug=true"));
        QVERIFY(QFile::copy(_dir.filePath(QStringLiteral("one.tar.gz")), watched + QStringLiteral("/one.tar.gz")));
        QVERIFY(QFile::copy(_dir.filePath(QStringLiteral("two.zip")), watched + QStringLiteral("/two.zip")));

        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, 10000);
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(detected.count(), 2);
        // The signal carries the output path at index 1, the success flag at 2 and the error text
        // at 3, which is printed if an extraction failed.
        for (const auto &args : complete) {
            QVERIFY2(args.at(2).toBool(), qPrintable(args.at(3).toString()));
            QCOMPARE(args.at(1).toString(), out);
        }
        QCOMPARE(OBKArchiveFixtures::readTree(out), _tree);
        QVERIFY(!watcher.extracting());
        // Idle between the two runs: on, off, on, off.
        QCOMPARE(extracting.count(), 4);
    }

    // With the Compressed filter, the ZIP is passed over although it is copied in first; only the
    // single compressed file is announced. Automatic extraction is left at its default, so
    // data.csv must not appear next to it.
    void announceOnlyAndFilter()
    {
        const QString watched = _dir.filePath(QStringLiteral("watched-announce"));
        QVERIFY(QDir().mkpath(watched));
        OBKArchiveWatcher watcher;
        watcher.setFilterMode(OBKArchiveWatcher::Compressed);
        QVERIFY(watcher.watchDirectory(watched));
        QSignalSpy detected(&watcher, &OBKArchiveWatcher::archiveDetected);
        QVERIFY(QFile::copy(_dir.filePath(QStringLiteral("two.zip")), watched + QStringLiteral("/two.zip")));
        QVERIFY(QFile::copy(_dir.filePath(QStringLiteral("data.csv.gz")), watched + QStringLiteral("/data.csv.gz")));
        QTRY_COMPARE_WITH_TIMEOUT(detected.count(), 1, 10000);
        QCOMPARE(detected.first().at(0).toString(), watched + QStringLiteral("/data.csv.gz"));
        // The signal also carries the detected format, so a receiver need not examine the file
        // again.
        QCOMPARE(detected.first().at(1).value<OBKCompression::Format>(), OBKCompression::Gzip);
        QVERIFY(!watcher.extracting());
        QVERIFY(!QFileInfo::exists(watched + QStringLiteral("/data.csv")));
    }

    // No output directory is set here, so the result goes next to the source with the suffix taken
    // off: data.csv.gz becomes data.csv. Removal of the source is tied to success, which the
    // second half checks with a run that fails.
    void compressedNextToItselfAndSourceRemoval()
    {
        const QString watched = _dir.filePath(QStringLiteral("watched-gz"));
        QVERIFY(QDir().mkpath(watched));
        OBKArchiveWatcher watcher;
        watcher.setAutoDecompress(true);
        watcher.setRemoveSourceAfterExtraction(true);
        QVERIFY(watcher.watchDirectory(watched));
        QSignalSpy complete(&watcher, &OBKArchiveWatcher::extractionComplete);
        QVERIFY(QFile::copy(_dir.filePath(QStringLiteral("data.csv.gz")), watched + QStringLiteral("/data.csv.gz")));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 10000);
        QVERIFY(complete.first().at(2).toBool());
        QCOMPARE(OBKArchiveFixtures::readFile(watched + QStringLiteral("/data.csv")), QByteArray("a,b\n1,2\n"));
        QVERIFY(!QFileInfo::exists(watched + QStringLiteral("/data.csv.gz")));

        // Without its canonical suffix the target would be the source: the
        // decompression fails and the file stays.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Output path is the input file")));
        // The suffix .gzip is recognised as a format but not stripped from the name, so data.gzip
        // would be decompressed onto itself.
        QVERIFY(QFile::copy(_dir.filePath(QStringLiteral("data.csv.gz")), watched + QStringLiteral("/data.gzip")));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, 10000);
        QVERIFY(!complete.last().at(2).toBool());
        QVERIFY(complete.last().at(3).toString().startsWith(QStringLiteral("Decompression failed: ")));
        // Source removal is still switched on, so this file survives only because its run failed.
        QVERIFY(QFileInfo::exists(watched + QStringLiteral("/data.gzip")));
    }

private:
    QTemporaryDir _dir;
    QMap<QString, QByteArray> _tree;
};

OBK_REGISTER_TEST(OBKArchiveWatcherTest);
#include "OBKArchiveWatcherTest.moc"
