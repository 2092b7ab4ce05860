/*
 * Exercises the OBKlibarchive functions directly, below the calls of OBKCompression. initTestCase
 * packs a small tree and an empty archive; the tests then list, validate and extract them, or
 * build damaged, oversized and cancelled cases of their own. For step-by-step extraction,
 * openArchive prepares an ArchiveReader that is then handed to extractAll, while
 * extractArchiveAtomic takes the archive path and does both. After a failure, lastFailure holds
 * the code and the reason, and the output folder must look as it did before.
 */
#include "OBKArchiveFixtures.h"

#include "Utilities/Compression/OBKlibarchive.h"
#include "common/OBKTestMain.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// The engine: listings, statistics, validation, cancellation with rollback,
// the shared size limit and staged (atomic) extraction.
class OBKlibarchiveTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _tree = OBKArchiveFixtures::makeTree(_dir.filePath(QStringLiteral("tree")));
        // Naming a.txt and sub instead of "." keeps an entry for the top folder out of the
        // archive; listingAndStats counts exactly five entries and would otherwise find six.
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("tar"), {"-czf", "tree.tar.gz", "-C", "tree", "a.txt", "sub"},
                                        _dir.path()));
        // An empty list of names makes tar write a valid archive without entries, which it refuses
        // to do when simply given no names.
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("tar"), {"-cf", "empty.tar", "-T", "/dev/null"}, _dir.path()));
        _archive = _dir.filePath(QStringLiteral("tree.tar.gz"));
    }

    void listingAndStats()
    {
        // The flag is needed because an empty list alone could mean either an empty archive or a
        // failed listing.
        bool ok = false;
        const auto entries = OBKlibarchive::listEntriesWithMetadata(_archive, &ok);
        QVERIFY(ok);
        QStringList names;
        for (const auto &entry : entries) {
            names.append(entry.name);
            if (entry.name == QLatin1String("sub/deeper/c.bin")) {
                QCOMPARE(entry.size, qint64(50000));
                QVERIFY(!entry.isDirectory);
                QVERIFY(entry.modified.isValid());
                // The mask leaves only the nine permission bits, so other mode bits can't disturb
                // the comparison.
                QCOMPARE(entry.permissions & 0777u, 0644u);
            }
        }
        // Folder names keep their trailing slash. The five entries are the folders sub/ and
        // sub/deeper/ and three files, which matches the counts 3 and 2 below; the sizes add up to
        // 50018 bytes, with folders adding nothing.
        QVERIFY(names.contains(QStringLiteral("sub/")));
        QCOMPARE(names.size(), 5);

        const auto stats = OBKlibarchive::getArchiveStats(_archive);
        QCOMPARE(stats.totalEntries, 5);
        QCOMPARE(stats.fileCount, 3);
        QCOMPARE(stats.directoryCount, 2);
        QCOMPARE(stats.totalUncompressedSize, qint64(50000 + 6 + 12));
        QCOMPARE(stats.largestFileName, QStringLiteral("sub/deeper/c.bin"));
        QVERIFY(OBKlibarchive::validateArchive(_archive));
    }

    void damagedArchiveIsNotShorter()
    {
        QByteArray bytes = OBKArchiveFixtures::readFile(_archive);
        bytes.truncate(bytes.size() / 2);
        const QString cut = _dir.filePath(QStringLiteral("cut.tar.gz"));
        QVERIFY(OBKArchiveFixtures::writeFile(cut, bytes));
        // Starts as true, the opposite of what is expected, so the check on it passes only if the
        // call really sets it to false.
        bool ok = true;
        // Where the cut is noticed, at opening, at a header or in the data, is up to libarchive,
        // so the pattern accepts each of these messages.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to (open file|read header)|Validation|Read error")));
        // Entries read before the damage are dropped as well. A partial list could be taken for
        // the content of a smaller archive.
        QVERIFY(OBKlibarchive::listEntriesWithMetadata(cut, &ok).isEmpty());
        QVERIFY(!ok);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to (open file|read header)|Validation|Read error")));
        QVERIFY(!OBKlibarchive::validateArchive(cut));
        QCOMPARE(OBKlibarchive::lastFailure().code, OBKCompression::InvalidArchive);
        QVERIFY(!OBKlibarchive::lastFailure().reason.isEmpty());
    }

    void emptyArchive()
    {
        const QString empty = _dir.filePath(QStringLiteral("empty.tar"));
        QCOMPARE(OBKlibarchive::getArchiveStats(empty).totalEntries, 0);
        QVERIFY(OBKlibarchive::validateArchive(empty));
        OBKlibarchive::ArchiveReader reader;
        QVERIFY(OBKlibarchive::openArchive(reader, empty));
        // The fourth argument is the total for the progress callback and the last one the size
        // limit, where 0 sets no limit. An empty archive counts as success here, whereas the
        // atomic form below refuses it.
        QVERIFY(OBKlibarchive::extractAll(reader, _dir.filePath(QStringLiteral("empty-out")), {}, 0, 0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Archive is empty or invalid:")));
        QVERIFY(!OBKlibarchive::extractArchiveAtomic(empty, _dir.filePath(QStringLiteral("empty-atomic")), {}, 0));
    }

    // The limit counts every entry together; the entry that crosses it was
    // already created by its header and goes as well.
    void sharedSizeLimit()
    {
        const QString archive = _dir.filePath(QStringLiteral("two.tar"));
        // Each file has 600 bytes, so either one fits the limit of 1000, and only the sum of 1200
        // exceeds it. A limit counted per entry would let both through.
        QVERIFY(OBKArchiveFixtures::makeTar(archive, {QStringLiteral("file one.txt ") + QString(600, QLatin1Char('1')),
                                                      QStringLiteral("file two.txt ") + QString(600, QLatin1Char('2'))}));
        const QString out = _dir.filePath(QStringLiteral("two-out"));
        OBKlibarchive::ArchiveReader reader;
        QVERIFY(OBKlibarchive::openArchive(reader, archive));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Size limit exceeded: 1000 bytes")));
        QVERIFY(!OBKlibarchive::extractAll(reader, out, {}, 0, 1000));
        // The first file was complete and within the limit, yet it has to go too: rollback covers
        // the whole extraction, not just the entry that failed.
        QCOMPARE(OBKArchiveFixtures::listAll(out), QStringList());
        QCOMPARE(OBKlibarchive::lastFailure().code, OBKCompression::SizeLimitExceeded);
    }

    void cancellationRollsBack()
    {
        const QString src = _dir.filePath(QStringLiteral("many"));
        for (int i = 0; i < 6; ++i) {
            QByteArray data;
            // Each file gets its own start value and so its own content. Six files of 200,000
            // bytes make an archive large enough for the callback to be called three times before
            // the end.
            quint32 state = 77u + static_cast<quint32>(i);
            for (int j = 0; j < 200000; ++j) {
                state = state * 1664525u + 1013904223u;
                data.append(static_cast<char>(state >> 24));
            }
            QVERIFY(OBKArchiveFixtures::writeFile(src + QStringLiteral("/d/f%1.bin").arg(i), data));
        }
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("tar"), {"-cf", "many.tar", "-C", "many", "d"}, _dir.path()));
        const QString out = _dir.filePath(QStringLiteral("many-out"));
        // Something that was there before lets the final check tell a proper rollback from one
        // that simply clears the output folder.
        QVERIFY(OBKArchiveFixtures::writeFile(out + QStringLiteral("/existing/keep.txt"), "keep"));

        OBKlibarchive::ArchiveReader reader;
        QVERIFY(OBKlibarchive::openArchive(reader, _dir.filePath(QStringLiteral("many.tar"))));
        int calls = 0;
        qint64 lastTotal = 0;
        const bool ok = OBKlibarchive::extractAll(reader, out, [&](qint64, qint64 total) {
            lastTotal = total;
            // Returns true for calls 1 and 2 and false for call 3. The count must then be exactly
            // 3, which shows that the callback is not called again once it has refused.
            return ++calls < 3;
        }, reader.sourceSize(), 0);
        QVERIFY(!ok);
        QCOMPARE(calls, 3);
        QVERIFY(lastTotal > 0);
        QCOMPARE(OBKlibarchive::lastFailure().code, OBKCompression::Cancelled);
        QCOMPARE(OBKArchiveFixtures::listAll(out), (QStringList{"existing", "existing/keep.txt"}));
    }

    void atomicExtraction()
    {
        const QString out = _dir.filePath(QStringLiteral("atomic/out"));
        QVERIFY(OBKArchiveFixtures::writeFile(out + QStringLiteral("/old.txt"), "old"));

        QVERIFY(OBKlibarchive::extractArchiveAtomic(_archive, out, {}, 0));
        // old.txt is not in _tree, so equality also shows that the new content replaces the folder
        // and is not merged into it.
        QCOMPARE(OBKArchiveFixtures::readTree(out), _tree);
        // Looks through the parent folder, because temporary folders of the atomic extraction
        // would stand beside the output and not in it.
        QCOMPARE(OBKArchiveFixtures::listAll(_dir.filePath(QStringLiteral("atomic"))).filter(QStringLiteral("obk_")),
                 QStringList());

        // A failing extraction leaves the previous content whole.
        QByteArray bytes = OBKArchiveFixtures::readFile(_archive);
        bytes.truncate(bytes.size() * 2 / 3);
        const QString cut = _dir.filePath(QStringLiteral("atomic-cut.tar.gz"));
        QVERIFY(OBKArchiveFixtures::writeFile(cut, bytes));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        QVERIFY(!OBKlibarchive::extractArchiveAtomic(cut, out, {}, 0));
        QCOMPARE(OBKArchiveFixtures::readTree(out), _tree);
        QCOMPARE(OBKArchiveFixtures::listAll(_dir.filePath(QStringLiteral("atomic"))).filter(QStringLiteral("obk_")),
                 QStringList());

        // Onto a regular file: refused, and no staging folder stays.
        const QString file = _dir.filePath(QStringLiteral("atomic/file"));
        QVERIFY(OBKArchiveFixtures::writeFile(file, "file"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Output path exists and is not a directory:")));
        // The target must be checked before it is replaced: an existing file is no folder that
        // could be swapped, and its content has to survive.
        QVERIFY(!OBKlibarchive::extractArchiveAtomic(_archive, file, {}, 0));
        QCOMPARE(OBKArchiveFixtures::readFile(file), QByteArray("file"));
        QCOMPARE(OBKArchiveFixtures::listAll(_dir.filePath(QStringLiteral("atomic"))).filter(QStringLiteral("obk_")),
                 QStringList());
    }

    // In-memory results grow geometrically but never past the cap.
    void growthPolicy_data()
    {
        constexpr qint64 MiB = 1 << 20;
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<qint64>("required");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<qint64>("expected");
        // The LL suffix matters: QtTest checks the type of each value against its column, and a
        // plain int does not match qint64.
        QTest::newRow("fits already") << 1000LL << 800LL << 0LL << 1000LL;
        QTest::newRow("empty starts with a read") << 0LL << 10LL << 0LL << 131072LL;
        QTest::newRow("doubles") << 1000LL << 1001LL << 0LL << 2000LL;
        QTest::newRow("more than double") << 1000LL << 5000LL << 0LL << 5000LL;
        // Doubling 200 MiB gives 400 MiB, which the cap cuts to 256 MiB; that still holds the one
        // byte more that is required. With the cap of -1 two rows further down, the full 400 MiB
        // stay.
        QTest::newRow("clamped to the cap") << 200 * MiB << 200 * MiB + 1 << 256 * MiB << 256 * MiB;
        QTest::newRow("doubling under the cap") << 100 * MiB << 100 * MiB + 1 << 256 * MiB << 200 * MiB;
        QTest::newRow("no cap") << 200 * MiB << 200 * MiB + 1 << -1LL << 400 * MiB;
        // The function does not enforce the cap itself. 300 required bytes under a cap of 200 give
        // 300, the size asked for, and refusing such a result is left to the code that calls it.
        QTest::newRow("above the cap is the caller's") << 100LL << 300LL << 200LL << 300LL;
    }

    void growthPolicy()
    {
        QFETCH(qint64, capacity);
        QFETCH(qint64, required);
        QFETCH(qint64, cap);
        QFETCH(qint64, expected);
        // QCOMPARE wants the same type on both sides, hence the conversion.
        QCOMPARE(qint64(OBKlibarchive::grownCapacity(capacity, required, cap)), expected);
    }

    // A result just under its cap holds no more memory than the cap.
    void memoryStaysWithinCap()
    {
        const QString path = _dir.filePath(QStringLiteral("mem.bin"));
        QByteArray data;
        // 98304 numbers of exactly 8 digits each make 786432 bytes, which is 768 KiB.
        for (int i = 0; i < 768 * 1024 / 8; ++i) {
            data.append(QByteArray::number(10000000 + i % 89999999));
        }
        data.truncate(768 * 1024);
        QVERIFY(OBKArchiveFixtures::writeFile(path, data));
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "mem.bin"}, _dir.path()));
        const QByteArray result = OBKlibarchive::decompressData(OBKArchiveFixtures::readFile(path + QStringLiteral(".gz")),
                                                                800 * 1024);
        QCOMPARE(result, data);
        // Plain doubling from 131072 would pass 524288 and reach 1048576 bytes, more than the cap
        // of 819200. The capacity stays within it only because growth is clamped, as in the table
        // of growthPolicy_data.
        QVERIFY2(result.capacity() <= 800 * 1024, qPrintable(QString::number(result.capacity())));
    }

    void zeroSizeEntryAndBlockSize()
    {
        const QString archive = _dir.filePath(QStringLiteral("zero.tar"));
        QVERIFY(OBKArchiveFixtures::makeTar(archive, {"file empty.txt"}));
        OBKlibarchive::ArchiveReader reader;
        QVERIFY(OBKlibarchive::openArchive(reader, archive));
        QVERIFY(OBKlibarchive::extractAll(reader, _dir.filePath(QStringLiteral("zero-out")), {}, 0, 0));
        // An entry without content brings no data block, so the file has to be created from its
        // header alone.
        QVERIFY(QFileInfo(_dir.filePath(QStringLiteral("zero-out/empty.txt"))).isFile());
        QCOMPARE(QFileInfo(_dir.filePath(QStringLiteral("zero-out/empty.txt"))).size(), qint64(0));

        // One value per process, within the bounds.
        const qint64 block = OBKlibarchive::readBlockSize(_archive);
        QVERIFY(block >= 16384 && block <= 131072);
        // The second call names a different path, which may lie on another file system, and still
        // has to return the number settled by the first call.
        QCOMPARE(OBKlibarchive::readBlockSize(QStringLiteral("/")), block);
    }

private:
    // Shared by all tests and removed with the test object; the tests keep apart by using
    // different names in it.
    QTemporaryDir _dir;
    QMap<QString, QByteArray> _tree;
    QString _archive;
};

OBK_REGISTER_TEST(OBKlibarchiveTest);
#include "OBKlibarchiveTest.moc"
