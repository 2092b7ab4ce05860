#include "OBKArchiveFixtures.h"

#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Compression/OBKlibarchive.h"
#include "common/OBKTestMain.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace OBKCompression;

namespace {
// The stand-in disk of diskReserve: what was free when the operation began,
// one mebibyte less at every look (the guard looks once per mebibyte
// written; a save file's data has no name in the folder to measure).
qint64 fakeAvailable = 0;
qint64 fakeTotal = 0;
int fakeLooks = 0;

OBKlibarchive::DiskSpace fakeDisk(const QString &)
{
    return {fakeAvailable - qint64(fakeLooks++) * (1 << 20), fakeTotal};
}
} // namespace

// Decompression bombs and full disks: every way of writing to disk stops with
// its own error and leaves nothing behind, whatever cap the caller gave.
class OBKArchiveLimitsTest : public QObject
{
    Q_OBJECT

private slots:
    // Real bombs made by the real tools: 300 MiB of zeros, a few hundred
    // kilobytes compressed, well past the expansion ratio at the real limits.
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        QVERIFY(OBKArchiveFixtures::shell(QStringLiteral("truncate -s 300M zeros.bin && zip -q bomb.zip zeros.bin"
                                                         " && gzip -c zeros.bin > zeros.bin.gz"
                                                         " && xz -0 -c zeros.bin > zeros.bin.xz && rm zeros.bin"),
                                          _dir.path()));
        QVERIFY(QFileInfo(_dir.filePath(QStringLiteral("bomb.zip"))).size() < 2 << 20);
        QVERIFY(QFileInfo(_dir.filePath(QStringLiteral("zeros.bin.gz"))).size() < 2 << 20);

        // 20 MiB of zeros: below the expansion grace, above the fake reserve.
        QVERIFY(OBKArchiveFixtures::shell(QStringLiteral("mkdir -p src && truncate -s 20M src/twenty.bin"
                                                         " && tar -czf twenty.tar.gz -C src twenty.bin"
                                                         " && gzip -c src/twenty.bin > twenty.bin.gz"),
                                          _dir.path()));
    }

    void cleanup() { OBKlibarchive::setDiskSpaceProbe(nullptr); }

    void realBombs_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("input");
        QTest::newRow("zip: extract") << "extract" << "bomb.zip";
        QTest::newRow("zip: atomic extract") << "atomic" << "bomb.zip";
        QTest::newRow("zip: one entry") << "entry" << "bomb.zip";
        QTest::newRow("zip: selected entries") << "selected" << "bomb.zip";
        QTest::newRow("gzip: decompress") << "decompress" << "zeros.bin.gz";
        QTest::newRow("xz: decompress") << "decompress" << "zeros.bin.xz";
    }

    void realBombs()
    {
        QFETCH(QString, operation);
        QFETCH(QString, input);
        const QString path = _dir.filePath(input);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString base = _dir.filePath(QString(tag).remove(QLatin1Char(':')).replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY(QDir().mkpath(base));
        const QString out = base + QStringLiteral("/out");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Expansion limit exceeded")));

        // No cap from the caller: the expansion guard holds regardless.
        QVERIFY(!OBKArchiveFixtures::writeOut(operation, path, QStringLiteral("zeros.bin"), out, -1));
        QCOMPARE(lastError(), ExpansionLimitExceeded);
        QVERIFY2(lastErrorString().contains(QStringLiteral("Expansion limit exceeded")), qPrintable(lastErrorString()));
        QCOMPARE(OBKArchiveFixtures::leftBehind(base), QStringList());
    }

    // Free space below the reserve (1 GiB or 5 % of the disk, whichever is
    // more) stops the output, both when headers declare the size and when
    // only the data tells.
    void diskReserve_data()
    {
        constexpr qint64 MiB = 1 << 20;
        constexpr qint64 GiB = 1 << 30;
        QTest::addColumn<qint64>("available");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("fits");
        QTest::newRow("plenty") << 50 * GiB << 100 * GiB << true;
        QTest::newRow("would leave under 1 GiB") << GiB + 10 * MiB << 10 * GiB << false;
        QTest::newRow("leaves 1 GiB") << GiB + 40 * MiB << 10 * GiB << true;
        QTest::newRow("would leave under 5 percent") << 10 * GiB + 10 * MiB << 200 * GiB << false;
        QTest::newRow("leaves 5 percent") << 10 * GiB + 40 * MiB << 200 * GiB << true;
        QTest::newRow("already under the reserve") << GiB / 2 << 10 * GiB << false;
    }

    void diskReserve()
    {
        QFETCH(qint64, available);
        QFETCH(qint64, total);
        QFETCH(bool, fits);
        fakeAvailable = available;
        fakeTotal = total;
        fakeLooks = 0;
        OBKlibarchive::setDiskSpaceProbe(fakeDisk);
        const QString base = _dir.filePath(QStringLiteral("disk-%1-%2").arg(available).arg(total));
        if (!fits) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Insufficient disk space")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Insufficient disk space")));
        }

        const bool extracted = extractArchive(_dir.filePath(QStringLiteral("twenty.tar.gz")), base + QStringLiteral("/tar"));
        QCOMPARE(extracted, fits);
        if (!fits) {
            QCOMPARE(lastError(), InsufficientDiskSpace);
        }
        fakeLooks = 0;
        const bool decompressed = decompressFile(_dir.filePath(QStringLiteral("twenty.bin.gz")),
                                                 base + QStringLiteral("/gz/twenty.bin"), ProgressCallback());
        QCOMPARE(decompressed, fits);
        if (!fits) {
            QCOMPARE(lastError(), InsufficientDiskSpace);
            QVERIFY2(lastErrorString().contains(QStringLiteral("would leave less than")), qPrintable(lastErrorString()));
        }
        const QStringList expected = fits ? QStringList{"gz", "gz/twenty.bin", "tar", "tar/twenty.bin"}
                                          : QStringList{"gz", "tar"};
        QCOMPARE(OBKArchiveFixtures::listAll(base), expected);
    }

private:
    QTemporaryDir _dir;
};

OBK_REGISTER_TEST(OBKArchiveLimitsTest);
#include "OBKArchiveLimitsTest.moc"
