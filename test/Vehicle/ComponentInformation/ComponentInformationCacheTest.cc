/*
 * Checks the on-disk metadata cache through the files it leaves behind. An entry is a pair,
 * `<tag>.cache` with the content and `<tag>.meta` with a 16-byte record whose access counter ranks
 * entries by last use. The tests either lay out pairs by hand before a cache is constructed, to
 * see what start-up keeps, or feed files through insert() and access() and then look at the
 * directory. Since start-up reads the directory, files must be in place and closed before the
 * constructor runs.
 */
#include "common/OBKTestMain.h"

#include "Vehicle/ComponentInformation/ComponentInformationCache.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtTest/QTest>

class ComponentInformationCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startUpTrimsToTheNewest();
    void startUpDropsBrokenPairs_data();
    void startUpDropsBrokenPairs();
    void insertWritesTheRecordAndEvictsTheLeastUsed();
    void lookupsAndRepeatedInserts();

private:
    // The default arguments give a record that start-up accepts; a test spoils one field at a
    // time.
    static QByteArray record(quint64 counter, quint32 magic = ComponentInformationCache::kMagic, quint32 version = 0);
    void writePair(const QString &tag, const QByteArray &meta, bool withCache = true);
    QString newFile(const QString &content);
    QString path(const QString &name) const { return _dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> _dir;
    // Source files for insert() live apart from the cache directory, where start-up removes files
    // it does not know.
    std::unique_ptr<QTemporaryDir> _incoming;
    int _files = 0;
};

QByteArray ComponentInformationCacheTest::record(quint64 counter, quint32 magic, quint32 version)
{
    // Layout: magic in bytes 0-3, version in 4-7, counter in 8-15, little-endian whatever the
    // host, so the bytes match the files on any machine.
    QByteArray bytes(16, '\0');
    qToLittleEndian<quint32>(magic, bytes.data());
    qToLittleEndian<quint32>(version, bytes.data() + 4);
    qToLittleEndian<quint64>(counter, bytes.data() + 8);
    return bytes;
}

void ComponentInformationCacheTest::init()
{
    // Runs before each test and each data row, so no row sees the files of another; replacing the
    // pointer deletes the previous directory.
    _dir = std::make_unique<QTemporaryDir>();
    _incoming = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid() && _incoming->isValid());
}

void ComponentInformationCacheTest::writePair(const QString &tag, const QByteArray &meta, bool withCache)
{
    QFile metaFile(path(tag + ".meta"));
    // A failed QVERIFY here leaves only this helper: the test is marked as failed but its caller
    // runs on.
    QVERIFY(metaFile.open(QIODevice::WriteOnly));
    metaFile.write(meta);
    if (withCache) {
        QFile cacheFile(path(tag + ".cache"));
        QVERIFY(cacheFile.open(QIODevice::WriteOnly));
        cacheFile.write(tag.toUtf8());
    }
}

QString ComponentInformationCacheTest::newFile(const QString &content)
{
    const QString name = _incoming->filePath(QStringLiteral("incoming-%1.json").arg(++_files));
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    file.write(content.toUtf8());
    return QFileInfo(name).absoluteFilePath();
}

void ComponentInformationCacheTest::startUpTrimsToTheNewest()
{
    // Counters not in directory order: the 50 highest stay whatever order the files are found in.
    for (int i = 0; i < 60; ++i) {
        // 37 and 60 share no factor, so the counters are 100 to 159, each used once: tag0 gets
        // 100, tag1 137, tag2 114.
        writePair(QStringLiteral("tag%1").arg(i), record(quint64((i * 37) % 60) + 100));
    }
    ComponentInformationCache cache(QDir(_dir->path()), 50);
    QCOMPARE(cache.entryCount(), 50);
    // One above the highest counter found, 159, so that the next use ranks as newer than all
    // stored ones.
    QCOMPARE(cache.accessCounter(), quint64(160));
    for (int i = 0; i < 60; ++i) {
        // Ten of 60 must go, the counters 100 to 109. tag13 has 481 % 60 = 1, so 101, and is
        // dropped although tag0 to tag12 hold mostly higher ones.
        const bool kept = (i * 37) % 60 >= 10;
        QCOMPARE(QFile::exists(path(QStringLiteral("tag%1.cache").arg(i))), kept);
        QCOMPARE(QFile::exists(path(QStringLiteral("tag%1.meta").arg(i))), kept);
    }
}

void ComponentInformationCacheTest::startUpDropsBrokenPairs_data()
{
    QTest::addColumn<QByteArray>("meta");
    QTest::addColumn<bool>("withCache");
    // One byte short, which cuts into the counter while magic and version stay intact.
    QTest::newRow("15 bytes") << record(5).left(15) << true;
    QTest::newRow("other magic") << record(5, 0x12345678) << true;
    QTest::newRow("version 1") << record(5, ComponentInformationCache::kMagic, 1) << true;
    QTest::newRow("no partner") << record(5) << false;
}

void ComponentInformationCacheTest::startUpDropsBrokenPairs()
{
    QFETCH(QByteArray, meta);
    QFETCH(bool, withCache);
    writePair(QStringLiteral("broken"), meta, withCache);
    writePair(QStringLiteral("good"), record(7));
    QFile orphan(path("orphan.cache"));
    QVERIFY(orphan.open(QIODevice::WriteOnly));
    orphan.close();
    QFile stray(path("notes.txt"));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();

    ComponentInformationCache cache(QDir(_dir->path()), 50);
    QVERIFY(!QFile::exists(path("broken.meta")));
    QVERIFY(!QFile::exists(path("broken.cache")));
    QVERIFY(!QFile::exists(path("notes.txt")));
    QVERIFY(QFile::exists(path("orphan.cache")));
    QCOMPARE(cache.entryCount(), 1);
    // The good record's 7 plus one.
    QCOMPARE(cache.accessCounter(), quint64(8));
    QCOMPARE(cache.access(QStringLiteral("good")), path("good.cache"));
    // An orphan is no entry: without its record a lookup misses.
    QVERIFY(cache.access(QStringLiteral("orphan")).isEmpty());
}

void ComponentInformationCacheTest::insertWritesTheRecordAndEvictsTheLeastUsed()
{
    // The test does not create `store`: the cache has to do it.
    ComponentInformationCache cache(QDir(_dir->path() + "/store"), 50);
    QCOMPARE(cache.accessCounter(), quint64(0));

    const QString source = newFile(QStringLiteral("{}"));
    QCOMPARE(cache.insert(QStringLiteral("tag0"), source), path("store/tag0.cache"));
    QVERIFY(!QFile::exists(source));
    QFile meta(path("store/tag0.meta"));
    QVERIFY(meta.open(QIODevice::ReadOnly));
    // Magic, version 0 and counter 0: the first insert into an empty cache records the value the
    // counter had before it.
    QCOMPARE(meta.readAll(), QByteArray::fromHex("0EAD9C9A000000000000000000000000"));

    // Fills the cache to exactly 50 entries with counters 0 to 49, so nothing is evicted yet.
    for (int i = 1; i < 50; ++i) {
        QVERIFY(!cache.insert(QStringLiteral("tag%1").arg(i), newFile(QString::number(i))).isEmpty());
    }
    // Using the oldest entry protects it: the next oldest goes when the 51st arrives.
    QCOMPARE(cache.access(QStringLiteral("tag0")), path("store/tag0.cache"));
    QVERIFY(!cache.insert(QStringLiteral("tag50"), newFile(QStringLiteral("50"))).isEmpty());
    QCOMPARE(cache.entryCount(), 50);
    QVERIFY(QFile::exists(path("store/tag0.cache")));
    QVERIFY(!QFile::exists(path("store/tag1.cache")));
    QVERIFY(!QFile::exists(path("store/tag1.meta")));
    QVERIFY(QFile::exists(path("store/tag50.cache")));

    // The use survives a restart through the record.
    ComponentInformationCache reopened(QDir(_dir->path() + "/store"), 50);
    // On disk tag0 now holds 50 and tag50 51, which leaves tag2 with the lowest counter. Had
    // access() not rewritten the record, tag0 would still hold 0 and go instead.
    QVERIFY(!reopened.insert(QStringLiteral("tag51"), newFile(QStringLiteral("51"))).isEmpty());
    QVERIFY(QFile::exists(path("store/tag0.cache")));
    QVERIFY(!QFile::exists(path("store/tag2.cache")));
}

void ComponentInformationCacheTest::lookupsAndRepeatedInserts()
{
    writePair(QStringLiteral("existing"), record(3));
    QFile orphan(path("orphan.cache"));
    QVERIFY(orphan.open(QIODevice::WriteOnly));
    orphan.write("old");
    orphan.close();
    ComponentInformationCache cache(QDir(_dir->path()), 50);

    const QString again = newFile(QStringLiteral("new"));
    // A content file already under the tag wins: insert() returns its path, discards the new file
    // and leaves both the old content and the counter (3 + 1 = 4) as they were.
    QCOMPARE(cache.insert(QStringLiteral("orphan"), again), path("orphan.cache"));
    QVERIFY(!QFile::exists(again));
    QCOMPARE(cache.accessCounter(), quint64(4));
    QFile kept(path("orphan.cache"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));

    // The entry was complete at start-up, so this shows that a lookup depends on the record still
    // being on disk, not on what was loaded then.
    QVERIFY(QFile::remove(path("existing.meta")));
    QVERIFY(cache.access(QStringLiteral("existing")).isEmpty());
    QVERIFY(cache.access(QStringLiteral("absent")).isEmpty());
}

OBK_REGISTER_TEST(ComponentInformationCacheTest);
#include "ComponentInformationCacheTest.moc"
