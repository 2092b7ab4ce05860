/*
 * Reads compressed data through OBKDecompressDevice and single archive entries through
 * OBKArchiveFile, using them as ordinary QIODevice objects. initTestCase writes one text and
 * compresses it with zstd and gzip; the tests open these files, or a resource or zip made from
 * them, and compare what they read with the text in memory. Wrong open modes, missing sources and
 * a stream cut short have to end in an error that the caller can see, at open or at read.
 */
#include "OBKArchiveFixtures.h"

#include "Utilities/Compression/OBKArchiveFile.h"
#include "Utilities/Compression/OBKDecompressDevice.h"
#include "common/OBKTestMain.h"

#include <QtCore/QLibraryInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QResource>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// Streaming decompression through the devices, from files and from a Qt
// resource compiled by rcc at test time.
class OBKDecompressDeviceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        // Numbers of one to three digits are strung together: 0, 31, 62, 93, 124 and so on,
        // starting again after 977 of them. That makes about 115,000 bytes, far more than the 100
        // bytes of the first read in readsWholeStream.
        for (int i = 0; i < 40000; ++i) {
            _plain.append(QByteArray::number(i * 31 % 977));
        }
        QVERIFY(OBKArchiveFixtures::writeFile(_dir.filePath(QStringLiteral("data.json")), _plain));
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("zstd"), {"-q", "-k", "-f", "data.json"}, _dir.path()));
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "data.json"}, _dir.path()));
    }

    void readsWholeStream()
    {
        OBKDecompressDevice device(_dir.filePath(QStringLiteral("data.json.zst")));
        char byte = 0;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("device not open")));
        // Reading before open gives -1, an error. That differs from the 0 at the end of the data,
        // checked further down.
        QCOMPARE(device.read(&byte, 1), qint64(-1));
        QVERIFY(device.open(QIODevice::ReadOnly));
        QVERIFY(device.isSequential());
        QCOMPARE(device.filterName(), QStringLiteral("zstd"));

        // Taking 100 bytes first shows that the device keeps its place: readAll has to go on at
        // byte 100, so both parts joined must equal the text with nothing lost or repeated.
        const QByteArray head = device.read(100);
        QCOMPARE(head, _plain.left(100));
        QVERIFY(device.bytesAvailable() > 0);
        QCOMPARE(head + device.readAll(), _plain);
        QCOMPARE(device.read(&byte, 1), qint64(0));

        // Reopening starts again from the beginning.
        device.close();
        QVERIFY(device.open(QIODevice::ReadOnly));
        QCOMPARE(device.readAll(), _plain);
    }

    void refusesOtherModes()
    {
        // The file exists and is valid, so only the mode can be the reason for the refusal. The
        // Text flag is enough, even together with ReadOnly.
        OBKDecompressDevice device(_dir.filePath(QStringLiteral("data.json.gz")));
        QVERIFY(!device.open(QIODevice::ReadOnly | QIODevice::Text));
        QCOMPARE(device.errorString(), QStringLiteral("OBKDecompressDevice only supports ReadOnly mode"));
        QVERIFY(!device.isOpen());

        OBKDecompressDevice missing(_dir.filePath(QStringLiteral("missing.gz")));
        QVERIFY(!missing.open(QIODevice::ReadOnly));
        QCOMPARE(missing.errorString(), QStringLiteral("Failed to open file: ") + _dir.filePath(QStringLiteral("missing.gz")));
    }

    void damagedStreamFails()
    {
        // Random bytes don't compress: the cut lands well after the part
        // libarchive reads when it opens the stream.
        QByteArray random;
        // A fixed start value gives the same bytes on every run. Unsigned arithmetic wraps at 32
        // bits, which the generator relies on; the first state is 99 * 1664525 + 1013904223 =
        // 1178692198, and its top byte is 70.
        quint32 state = 99;
        for (int i = 0; i < (1 << 20); ++i) {
            state = state * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat quickly: the
            // lowest 8 bits have a cycle of at most 256 steps, which gzip would compress well.
            random.append(static_cast<char>(state >> 24));
        }
        QVERIFY(OBKArchiveFixtures::writeFile(_dir.filePath(QStringLiteral("random.bin")), random));
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "random.bin"}, _dir.path()));
        QByteArray gz = OBKArchiveFixtures::readFile(_dir.filePath(QStringLiteral("random.bin.gz")));
        gz.truncate(gz.size() * 3 / 4);
        const QString cut = _dir.filePath(QStringLiteral("cut.json.gz"));
        QVERIFY(OBKArchiveFixtures::writeFile(cut, gz));
        OBKDecompressDevice device(cut);
        // Opening must still succeed, since the start of the stream is intact. The damage may show
        // only while reading, and then as -1, not as a 0 that looks like a normal end.
        QVERIFY(device.open(QIODevice::ReadOnly));
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        qint64 n = 0;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Read error:")));
        while ((n = device.read(buffer.data(), buffer.size())) > 0) {
        }
        QCOMPARE(n, qint64(-1));
        QVERIFY(!device.errorString().isEmpty());
    }

    void resourceSource()
    {
        // rcc is looked up in the folder of the Qt installation in use, as it need not be on the
        // search path.
        const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
        if (!QFileInfo::exists(rcc)) {
            QSKIP("rcc not installed");
        }
        QVERIFY(OBKArchiveFixtures::writeFile(_dir.filePath(QStringLiteral("res.qrc")),
                                              "<RCC><qresource prefix=\"/devtest\"><file>data.json.gz</file>"
                                              "</qresource></RCC>"));
        // --no-compress keeps rcc from packing the file a second time, so the resource holds the
        // gzip bytes just as they are on disk. The prefix and the file name together give the path
        // :/devtest/data.json.gz.
        QVERIFY(OBKArchiveFixtures::run(rcc, {"--binary", "--no-compress", "res.qrc", "-o", "res.rcc"}, _dir.path()));
        QVERIFY(QResource::registerResource(_dir.filePath(QStringLiteral("res.rcc"))));
        OBKDecompressDevice device(QStringLiteral(":/devtest/data.json.gz"));
        QVERIFY2(device.open(QIODevice::ReadOnly), qPrintable(device.errorString()));
        QCOMPARE(device.readAll(), _plain);
        // QFile itself knows only the ":/" spelling, so the device has to translate the URL form
        // before it opens the source.
        OBKDecompressDevice viaUrl(QStringLiteral("qrc:/devtest/data.json.gz"));
        QVERIFY(viaUrl.open(QIODevice::ReadOnly));
        QCOMPARE(viaUrl.readAll(), _plain);
        // Registered resources are visible to the whole process, so this one is taken out again
        // before other tests run.
        QVERIFY(QResource::unregisterResource(_dir.filePath(QStringLiteral("res.rcc"))));
    }

    void archiveEntry()
    {
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("zip"), {"-q", "d.zip", "data.json"}, _dir.path()));
        OBKArchiveFile entry(_dir.filePath(QStringLiteral("d.zip")), QStringLiteral("data.json"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(entry.readAll(), _plain);
        OBKArchiveFile missing(_dir.filePath(QStringLiteral("d.zip")), QStringLiteral("nope.json"));
        // A name that is not in the archive is already refused by open, so a caller need not read
        // to find out.
        QVERIFY(!missing.open(QIODevice::ReadOnly));
        QCOMPARE(missing.errorString(), QStringLiteral("File not found in archive: nope.json"));
    }

private:
    QTemporaryDir _dir;
    QByteArray _plain;
};

OBK_REGISTER_TEST(OBKDecompressDeviceTest);
#include "OBKDecompressDeviceTest.moc"
