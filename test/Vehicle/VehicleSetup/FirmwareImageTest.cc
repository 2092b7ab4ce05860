/*
 * A test writes a firmware file into a fresh temporary folder, loads it for a given board id and
 * checks the result, the status messages and what the image then holds. JSON files are unpacked
 * into a separate binary, a .bin file is used where it lies, and Intel hex stays in memory as
 * blocks with an address. Messages arrive by signal during load(), so the spy has to be connected
 * before that call.
 */
#include "FirmwarePeers.h"
#include "Vehicle/VehicleSetup/FirmwareImage.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Loading firmware files written by the test: the JSON formats with their board check and
// compressed sections, raw binaries, and Intel hex with its blocks, checksums and limits.
class FirmwareImageTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void jsonFormats_data();
    void jsonFormats();
    void ihxFiles_data();
    void ihxFiles();
    void binaryAndNames_data();
    void binaryAndNames();

private:
    QString _path(const QString &name) const { return _dir->filePath(name); }
    // Puts the text of each status signal on a line of its own, in order of arrival. No signal
    // gives an empty string, so comparing with one proves that loading was silent.
    static QString _joined(const QSignalSpy &spy);

    std::unique_ptr<QTemporaryDir> _dir;
};

void FirmwareImageTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    // A failed check in init() makes Qt Test skip the test function, so no test runs without its
    // folder.
    QVERIFY(_dir->isValid());
}

void FirmwareImageTest::cleanup()
{
    _dir.reset();
}

QString FirmwareImageTest::_joined(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spy) {
        texts.append(arguments.at(0).toString());
    }
    return texts.join(QLatin1Char('\n'));
}

// A message here may be just part of the output, and a row can succeed and still carry one:
// missing or oversized metadata is reported but does not stop the image from loading.
void FirmwareImageTest::jsonFormats_data()
{
    QTest::addColumn<QStringList>("makeArguments");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("boardId");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");

    // Without metadata the file still loads.
    QTest::newRow("1,001 bytes written as 1,004, no metadata") << QStringList{"--board", "9", "--size", "1001"} << "a.px4" << 9 << true
                                                               << QStringLiteral("Firmware file missing parameter_xml_size key");
    // With the parameter section present the loader gets as far as the next one, so the airframe
    // key is now the missing one.
    QTest::newRow("parameter metadata cached") << QStringList{"--board", "9", "--size", "64", "--params", "300"} << "a.px4" << 9 << true
                                               << QStringLiteral("Firmware file missing airframe_xml_size key");
    QTest::newRow(".apj is the same format") << QStringList{"--board", "140", "--size", "64"} << "a.apj" << 140 << true << QString();
    // The exception works in one direction: a board reporting 255 takes an image for 9, but a
    // board reporting 9 does not take one for 255.
    QTest::newRow("board 9 image on a 255 board") << QStringList{"--board", "9", "--size", "64"} << "a.px4" << 255 << true << QString();
    QTest::newRow("board 255 image on a 9 board") << QStringList{"--board", "255", "--size", "64"} << "a.px4" << 9 << false
                                                 << QStringLiteral("Downloaded firmware board id does not match hardware board id: 255 != 9");
    // The compressed bytes are found by searching the text of the file, so JSON that is valid but
    // spaced differently is refused.
    QTest::newRow("no space after the colon") << QStringList{"--board", "9", "--size", "64", "--no-space"} << "a.px4" << 9 << false
                                              << QStringLiteral("Could not find compressed bytes for image in Firmware file");
    QTest::newRow("image_size 0") << QStringList{"--board", "9", "--size", "64", "--stated-size", "0"} << "a.px4" << 9 << false
                                  << QStringLiteral("Firmware file has invalid decompressed size for image_size");
    // The 64 bytes in the stream are more than the 32 stated, and the load fails instead of
    // keeping a shortened image.
    QTest::newRow("stated size smaller than the stream") << QStringList{"--board", "9", "--size", "64", "--stated-size", "32"} << "a.px4" << 9
                                                         << false << QStringLiteral("Firmware file size mismatch for image");
    // Refused from the stated number alone: nothing of it is ever allocated.
    QTest::newRow("image above 32 MiB") << QStringList{"--board", "9", "--size", "64", "--stated-size", QString::number(32 * 1024 * 1024 + 1)}
                                        << "a.px4" << 9 << false << QStringLiteral("more than the 33554432 allowed");
    // One byte over the limit, 16777217, drops the metadata alone; the image itself is still
    // accepted.
    QTest::newRow("parameter metadata above 16 MiB") << QStringList{"--board", "9", "--size", "64", "--params", QString::number(16 * 1024 * 1024 + 1)}
                                                     << "a.px4" << 9 << true << QStringLiteral("more than the 16777216 allowed");
}

void FirmwareImageTest::jsonFormats()
{
    QFETCH(QStringList, makeArguments);
    QFETCH(QString, fileName);
    QFETCH(int, boardId);
    QFETCH(bool, ok);
    QFETCH(QString, message);

    // The extension of the name chooses the loader, which is why the file name is part of the row.
    const QString path = _path(fileName);
    QString error;
    QVERIFY2(FirmwarePeers::makeFirmware(QStringList{"px4", path} + makeArguments, &error), qPrintable(error));
    // The metadata caches go beside the settings file, whose folder the application has made by then.
    QVERIFY(QDir().mkpath(QFileInfo(QSettings().fileName()).absolutePath()));
    FirmwareImage image;
    QSignalSpy status(&image, &FirmwareImage::statusMessage);
    QCOMPARE(image.load(path, uint32_t(boardId)), ok);
    if (!message.isEmpty()) {
        // Looks for the text anywhere in the joined messages, since a load may report other things
        // as well.
        QVERIFY2(_joined(status).contains(message), qPrintable(_joined(status)));
    }
    // A refused file leaves no binary to compare, so those rows end here.
    if (!ok) {
        return;
    }
    QVERIFY(image.isBinaryFormat());
    // Each row must hold --size. If it were missing, indexOf() would give -1 and the first
    // argument would be read as the size.
    const int size = makeArguments.at(makeArguments.indexOf("--size") + 1).toInt();
    QCOMPARE(int(image.imageSize()), size);
    QFile binary(image.binaryFilePath());
    QCOMPARE(QFileInfo(binary).fileName(), QStringLiteral("PX4FlashUpgrade.bin"));
    QVERIFY(binary.open(QIODevice::ReadOnly));
    // The file on disk is padded with 0xFF to a multiple of 4 while imageSize() keeps the stated
    // number: 1001 against 1004 bytes on disk.
    QByteArray expected = FirmwarePeers::imageBytes(size);
    while (expected.size() % 4) {
        expected.append(char(0xFF));
    }
    QCOMPARE(binary.readAll(), expected);

    const int params = makeArguments.contains("--params") ? makeArguments.at(makeArguments.indexOf("--params") + 1).toInt() : 0;
    // Oversized metadata is not cached, so there is nothing to read for that row.
    if (params > 0 && params <= 16 * 1024 * 1024) {
        QFile metadata(QFileInfo(QSettings().fileName()).dir().filePath(QStringLiteral("ParameterFactMetaData.json")));
        QVERIFY(metadata.open(QIODevice::ReadOnly));
        // The JSON text has 18 characters, so for 300 it is followed by 282 spaces. Comparing all
        // of them shows that the section was unpacked to its full length.
        QCOMPARE(metadata.readAll(), QByteArray("{\"parameters\": []}").leftJustified(params, ' '));
    }
}

void FirmwareImageTest::ihxFiles_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("ok");
    // A flat list of pairs, address then length, one pair for each expected block.
    QTest::addColumn<QList<int>>("blocks");
    QTest::addColumn<QString>("message");

    const QString eof = QStringLiteral(":00000001FF\n");
    // The first two records hold 16 bytes each at 0x0000 and 0x0010 and touch, so they become one
    // block of 32. The third starts at 0x0100 and opens a block of its own.
    QTest::newRow("adjacent records merge") << QStringLiteral(":1000000000112233445566778899AABBCCDDEEFFF8\n"
                                                              ":1000100000112233445566778899AABBCCDDEEFFE8\n"
                                                              ":08010000DEADBEEF01020304B5\n") + eof
                                            << true << QList<int>{0x0000, 32, 0x0100, 8} << QString();
    // A record whose bytes do not sum to zero is damaged; flashing it would write garbage, so it is refused.
    QTest::newRow("wrong checksum refused") << QStringLiteral(":1000000000112233445566778899AABBCCDDEEFF79\n") + eof << false << QList<int>{}
                                            << QStringLiteral("Checksum mismatch in .ihx file at address 0x0000");
    // The record itself is good. With no end record the reader goes on past the last line and
    // finds no colon there, and the block already read must not remain.
    QTest::newRow("no end record") << QStringLiteral(":08010000DEADBEEF01020304B5\n") << false << QList<int>{}
                                   << QStringLiteral("Incorrectly formatted .ihx file, line does not begin with :");
    // The checksum is right (02 + 04 + 08 + F2 gives 0x100), so the refusal comes from the record
    // type alone.
    QTest::newRow("extended linear address") << QStringLiteral(":020000040800F2\n") + eof << false << QList<int>{}
                                             << QStringLiteral("Unsupported record type in file: 4");
    // The length byte 0x10 promises 16 bytes, but only two follow.
    QTest::newRow("record cut short") << QStringLiteral(":10000000001122\n") + eof << false << QList<int>{}
                                      << QStringLiteral("Incorrectly formatted line in .ihx file, line too short");
}

void FirmwareImageTest::ihxFiles()
{
    QFETCH(QString, content);
    QFETCH(bool, ok);
    QFETCH(QList<int>, blocks);
    QFETCH(QString, message);

    const QString path = _path(QStringLiteral("radio.ihx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content.toLatin1());
    file.close();

    FirmwareImage image;
    QSignalSpy status(&image, &FirmwareImage::statusMessage);
    QCOMPARE(image.load(path, 78), ok);
    // The whole output is compared, so a good file must load without any message.
    QCOMPARE(_joined(status), message);
    // Refused files must leave no blocks behind, even when records before the fault were read.
    QCOMPARE(image.hexBlockCount(), blocks.size() / 2);
    int total = 0;
    for (int i = 0; i < image.hexBlockCount(); ++i) {
        uint16_t address = 0;
        QByteArray bytes;
        QVERIFY(image.hexBlock(i, address, bytes));
        QCOMPARE(int(address), blocks.at(2 * i));
        QCOMPARE(int(bytes.size()), blocks.at(2 * i + 1));
        total += int(bytes.size());
    }
    // The size is the sum of the blocks without the gaps, 32 + 8 = 40 in the first row, and 0
    // after a refusal.
    QCOMPARE(int(image.imageSize()), ok ? total : 0);
}

void FirmwareImageTest::binaryAndNames_data()
{
    QTest::addColumn<QStringList>("makeArguments");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");

    QTest::newRow(".bin as it is") << QStringList{"bin", "--size", "777"} << "fw.bin" << true << QString();
    // The extension is matched by case, so the same content under .px4 would get past this check.
    QTest::newRow(".PX4 refused") << QStringList{"px4", "--size", "64"} << "fw.PX4" << false << QStringLiteral("Unsupported file format");
    // Addresses above 64 KiB do not fit the 16 bits of a plain record, so the file holds a type 2
    // record, which the loader refuses.
    QTest::newRow("objcopy above 64 KiB") << QStringList{"ihx", "--size", "70000"} << "big.ihx" << false
                                         << QStringLiteral("Unsupported record type in file: 2");
    // All addresses still fit here, but the records merge into one block of 65536 bytes, one more
    // than is allowed.
    QTest::newRow("one block of all 64 KiB") << QStringList{"ihx", "--size", "65536"} << "full.ihx" << false
                                            << QStringLiteral("Intel hex block at 0x0000 is larger than 65535 bytes");
    QTest::newRow("objcopy, two blocks") << QStringList{"ihx", "--size", "300", "--gap", "106"} << "two.ihx" << true << QString();
}

void FirmwareImageTest::binaryAndNames()
{
    QFETCH(QStringList, makeArguments);
    QFETCH(QString, fileName);
    QFETCH(bool, ok);
    QFETCH(QString, message);

    const QString path = _path(fileName);
    QString error;
    QStringList arguments = makeArguments;
    // The path belongs right after the format word and before the options, as in bin, path,
    // --size, 777.
    arguments.insert(1, path);
    QVERIFY2(FirmwarePeers::makeFirmware(arguments, &error), qPrintable(error));
    FirmwareImage image;
    QSignalSpy status(&image, &FirmwareImage::statusMessage);
    QCOMPARE(image.load(path, 9), ok);
    QCOMPARE(_joined(status), message);
    if (fileName.endsWith(QLatin1String(".bin"))) {
        // A raw binary is not copied: the path handed back is that of the source file, which must
        // therefore stay in place until it is flashed.
        QCOMPARE(image.binaryFilePath(), path);
        QCOMPARE(int(image.imageSize()), 777);
    }
    if (fileName == QLatin1String("two.ihx")) {
        QCOMPARE(image.hexBlockCount(), 2);
        // The gap of 106 bytes separates the blocks but is not part of the size.
        QCOMPARE(int(image.imageSize()), 300);
    }
}

OBK_REGISTER_TEST(FirmwareImageTest);
#include "FirmwareImageTest.moc"
