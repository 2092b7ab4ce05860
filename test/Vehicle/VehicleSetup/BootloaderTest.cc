/*
 * The tests play the program's side of the bootloader protocol against a peer whose command-line
 * options choose its revision, board, flash size and faults. A session opens the terminal, asks
 * for the board info, then erases, programs, verifies and reboots; later steps build on the
 * earlier ones, and a failed call leaves its text in errorString(). Images come from the same
 * generator as the expected bytes, so what the peer dumps can be compared directly. SiK radios
 * take the same path with a Bootloader built with true, but first have to be brought out of AT
 * mode.
 */
#include "FirmwarePeers.h"
#include "Vehicle/VehicleSetup/Bootloader.h"
#include "Vehicle/VehicleSetup/FirmwareImage.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The bootloader client against the scripted bootloader on a pseudo-terminal: identification,
// the flash sequence with the peer's flash compared byte for byte, and the failure texts.
class BootloaderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void boardInfo_data();
    void boardInfo();
    void flashAndVerify_data();
    void flashAndVerify();
    void flashFailures_data();
    void flashFailures();
    void sikRadioIdentity_data();
    void sikRadioIdentity();
    void sikRadioFlashesHexBlocks();

private:
    // Writes a .px4 file, loads it into image and returns the bytes it was made from, without
    // padding. An empty array means that making or loading it failed, so callers check the result
    // before flashing.
    QByteArray _loadPx4(FirmwareImage &image, int size, uint32_t boardId);

    std::unique_ptr<QTemporaryDir> _dir;
};

void BootloaderTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    // Settling pauses are not what these tests look at; time-outs stay real unless a case shortens them.
    Bootloader::setTimeScale(1.0, 0.0);
}

void BootloaderTest::cleanup()
{
    // The scale is static and would carry over into later tests, so both factors return to 1.0,
    // also after a case that shortened the time-outs.
    Bootloader::setTimeScale(1.0, 1.0);
    _dir.reset();
}

QByteArray BootloaderTest::_loadPx4(FirmwareImage &image, int size, uint32_t boardId)
{
    const QString path = _dir->filePath(QStringLiteral("image.px4"));
    QString error;
    // For board id 255 the file is written for board 9, a pairing the image loader accepts; other
    // ids are written as given.
    if (!FirmwarePeers::makeFirmware({QStringLiteral("px4"), path, QStringLiteral("--board"), QString::number(boardId == 255 ? 9 : boardId),
                                      QStringLiteral("--size"), QString::number(size)},
                                     &error)) {
        qWarning() << error;
        return {};
    }
    if (!image.load(path, boardId)) {
        return {};
    }
    return FirmwarePeers::imageBytes(size);
}

void BootloaderTest::boardInfo_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("boardId");
    QTest::addColumn<QString>("errorText");

    const QString none;
    // The first three rows belong together: id 9 becomes 255 only with revision 5 and 0x100000
    // bytes of flash. Taking away either one, with 0xFC000 (1008 KiB) or revision 4, leaves it at
    // 9.
    QTest::newRow("rev 5, board 9, 1 MiB: large-flash board") << QStringList{"--rev", "5", "--board", "9", "--flash", "0x100000"} << true << 255 << none;
    QTest::newRow("rev 5, board 9, 0xFC000 stays 9") << QStringList{"--rev", "5", "--board", "9", "--flash", "0xFC000"} << true << 9 << none;
    QTest::newRow("rev 4, board 9, 1 MiB stays 9") << QStringList{"--rev", "4", "--board", "9", "--flash", "0x100000"} << true << 9 << none;
    // Revisions 2 and 5 are accepted, 1 and 6 refused, so these rows pin both ends of the range.
    QTest::newRow("rev 2 accepted") << QStringList{"--rev", "2", "--board", "50"} << true << 50 << none;
    QTest::newRow("rev 6 refused") << QStringList{"--rev", "6"} << false << 0
                                   << QStringLiteral("Get Board Info: Found unsupported bootloader version: 6");
    QTest::newRow("rev 1 refused") << QStringList{"--rev", "1"} << false << 0
                                   << QStringLiteral("Get Board Info: Found unsupported bootloader version: 1");
    // Each layer puts its own name in front of the error below it, so the text shows the path of
    // the failed call from the outermost step to the cause.
    QTest::newRow("silence") << QStringList{"--silent"} << false << 0
                             << QStringLiteral("Get Board Info: Sync: Send Command: Get Command Response: Timeout waiting for bytes to be available");
    QTest::newRow("sync refused") << QStringList{"--status", "sync=0x13"} << false << 0
                                  << QStringLiteral("Get Board Info: Sync: Send Command: Command failed: 0x13 (PROTO_INVALID)");
    // The status byte 0x10 alone would read as success. The reply must still be refused because
    // its first byte is not the sync byte.
    QTest::newRow("device info reply out of sync, status OK") << QStringList{"--desync", "device"} << false << 0
                                                              << QStringLiteral("Get Board Info: Get Device: Invalid sync response: 0x00 0x10");
    // Status 0x14 gets a sentence meant for the user in place of the usual code and name.
    QTest::newRow("faulty silicon on device info") << QStringList{"--status", "device=0x14"} << false << 0
                                                   << QStringLiteral("Get Board Info: Get Device: This board is using a microcontroller with faulty "
                                                                     "silicon and an incorrect configuration and should be put out of service.");
}

void BootloaderTest::boardInfo()
{
    QFETCH(QStringList, options);
    QFETCH(bool, ok);
    QFETCH(int, boardId);
    QFETCH(QString, errorText);

    // This case has to run its time-outs to the end: 6 s in all become 60 ms. Other rows keep the
    // real ones, so a slow machine does not turn a good reply into a time-out.
    if (options.contains(QStringLiteral("--silent"))) {
        // Three sync attempts of 2 s each, shortened a hundredfold.
        Bootloader::setTimeScale(0.01, 0.0);
    }
    FirmwarePeers::BootloaderPeer peer;
    QString error;
    QVERIFY2(peer.start(options, &error), qPrintable(error));

    // False selects the flight-controller protocol; the radio tests further down pass true.
    Bootloader bootloader(false);
    QVERIFY2(bootloader.open(peer.programEnd()), qPrintable(bootloader.errorString()));
    uint32_t version = 0, id = 0, flash = 0;
    // On refusal the three out values are not looked at, which is why those rows carry 0 as board
    // id.
    QCOMPARE(bootloader.getBoardInfo(version, id, flash), ok);
    if (ok) {
        QCOMPARE(int(id), boardId);
        QVERIFY(version >= 2 && version <= 5);
    } else {
        QCOMPARE(bootloader.errorString(), errorText);
    }
}

void BootloaderTest::flashAndVerify_data()
{
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("progressPerReadBack");

    // 1001 is no multiple of 4, so this row covers padding and a short last chunk; 4096 is exactly
    // 64 chunks of 64 bytes. Revision 2 is the row that verifies by reading the flash back.
    QTest::newRow("rev 5: CRC verify") << 5 << 1001 << false;
    QTest::newRow("rev 3: CRC verify, whole chunks") << 3 << 4096 << false;
    QTest::newRow("rev 2: read-back verify") << 2 << 1001 << true;
}

// Runs the whole sequence in the order the client needs and then judges it by the peer's flash,
// not only by the client's own verdict.
void BootloaderTest::flashAndVerify()
{
    QFETCH(int, revision);
    QFETCH(int, size);
    QFETCH(bool, progressPerReadBack);

    // Far larger than any of the images, so the final comparison also covers flash that must stay
    // erased.
    const int flashSize = 0x10000;
    FirmwarePeers::BootloaderPeer peer;
    QString error;
    QVERIFY2(peer.start({"--rev", QString::number(revision), "--board", "50", "--flash", QString::number(flashSize)}, &error), qPrintable(error));

    FirmwareImage image;
    const QByteArray bytes = _loadPx4(image, size, 50);
    // A failed load gives an empty array, so this line also catches that.
    QCOMPARE(bytes.size(), size);

    Bootloader bootloader(false);
    QVERIFY(bootloader.open(peer.programEnd()));
    uint32_t version = 0, id = 0, flash = 0;
    QVERIFY2(bootloader.getBoardInfo(version, id, flash), qPrintable(bootloader.errorString()));
    QCOMPARE(int(flash), flashSize);

    // The spy is in place before the erase, so the count after programming also shows that
    // preparing and erasing report no progress.
    QSignalSpy progress(&bootloader, &Bootloader::updateProgress);
    QVERIFY2(bootloader.prepareForFlash(), qPrintable(bootloader.errorString()));
    QVERIFY2(bootloader.eraseFlash(), qPrintable(bootloader.errorString()));
    QVERIFY2(bootloader.programImage(&image), qPrintable(bootloader.errorString()));
    // Flash is written in whole words of 4 bytes: 1001 becomes 1004, and 4096 stays as it is.
    const int paddedSize = (size + 3) / 4 * 4;
    // One acknowledged exchange per 64-byte chunk.
    QCOMPARE(progress.count(), (paddedSize + 63) / 64);
    // The first argument is the number of bytes done, which ends at the padded size, not at the
    // size of the image.
    QCOMPARE(progress.last().at(0).toInt(), paddedSize);
    // Cleared so that the next count belongs to the verify step alone.
    progress.clear();
    QVERIFY2(bootloader.verifyImage(&image), qPrintable(bootloader.errorString()));
    // Reading back goes in pieces of 40 bytes, with one report each: 1004 bytes take 26, the last
    // of only 4 bytes. A CRC check is one exchange and reports nothing.
    QCOMPARE(progress.count(), progressPerReadBack ? (paddedSize + 39) / 40 : 0);
    QVERIFY(bootloader.reboot());
    // The dump is read after the peer has seen the reboot, when no more writes can follow.
    QVERIFY(peer.waitForReboot());

    QFile dump(peer.dumpPath());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    // For the 1001-byte image this is 1001 bytes of data, 3 of padding and 64532 of erased flash,
    // 65536 in all. Padding and erased flash are both 0xFF, so the two parts look alike in the
    // dump.
    QByteArray expected = bytes;
    expected.append(QByteArray(paddedSize - size, char(0xFF)));
    expected.append(QByteArray(flashSize - paddedSize, char(0xFF)));
    QCOMPARE(dump.readAll(), expected);
}

void BootloaderTest::flashFailures_data()
{
    // The step column names the call that must fail; those before it must succeed. Patterns are
    // anchored at both ends, so extra text around the message fails the test.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("errorPattern");

    QTest::newRow("erase refused") << QStringList{"--status", "erase=0x11"} << "erase"
                                   << QStringLiteral("^Erase failed: Send Command: Command failed: 0x11 \\(PROTO_FAILED\\)$");
    // The very first chunk is refused, hence address 0 in this row and the next.
    QTest::newRow("program: faulty silicon") << QStringList{"--status", "prog=0x14"} << "program"
                                             << QStringLiteral("^Flash failed: This board is using a microcontroller with faulty silicon "
                                                               "and an incorrect configuration and should be put out of service\\. at address 0x00000000$");
    QTest::newRow("program: unknown status") << QStringList{"--status", "prog=0x42"} << "program"
                                             << QStringLiteral("^Flash failed: Command failed: 0x42 \\(Unknown response code\\) at address 0x00000000$");
    // Revision 2 is needed, since a CRC check cannot tell which byte differs. Address 0x53 is 83,
    // inside the third piece of 40 bytes (80 to 119), so the message must add the offset within
    // the piece to the piece's start.
    QTest::newRow("read-back: flipped byte") << QStringList{"--rev", "2", "--flip", "0x53"} << "verify"
                                             << QStringLiteral("^Compare failed: expected\\(0x([0-9a-f]{2})\\) actual\\(0x([0-9a-f]{2})\\) at address: 0x00000053$");
    // The checksums themselves are not fixed here, only that both are given in hex.
    QTest::newRow("wrong CRC") << QStringList{"--bad-crc"} << "verify"
                               << QStringLiteral("^CRC mismatch: board\\(0x[0-9a-f]{4,8}\\) file\\(0x[0-9a-f]{4,8}\\)$");
}

void BootloaderTest::flashFailures()
{
    QFETCH(QStringList, options);
    QFETCH(QString, step);
    QFETCH(QString, errorPattern);

    FirmwarePeers::BootloaderPeer peer;
    QString error;
    // The row's options follow the common ones, so a row can add a revision or a fault without
    // repeating board and flash size.
    QVERIFY2(peer.start(QStringList{"--board", "50", "--flash", "0x8000"} + options, &error), qPrintable(error));
    FirmwareImage image;
    QVERIFY(!_loadPx4(image, 500, 50).isEmpty());

    Bootloader bootloader(false);
    QVERIFY(bootloader.open(peer.programEnd()));
    uint32_t version = 0, id = 0, flash = 0;
    QVERIFY2(bootloader.getBoardInfo(version, id, flash), qPrintable(bootloader.errorString()));
    // Holds the result of the last step run. The nesting below goes one step further only while
    // the row expects a later failure, so the final check sees the failing call.
    bool ok = bootloader.eraseFlash();
    if (step != QLatin1String("erase")) {
        QVERIFY(ok);
        ok = bootloader.programImage(&image);
        if (step != QLatin1String("program")) {
            QVERIFY(ok);
            ok = bootloader.verifyImage(&image);
        }
    }
    QVERIFY(!ok);
    QVERIFY2(QRegularExpression(errorPattern).match(bootloader.errorString()).hasMatch(), qPrintable(bootloader.errorString()));
    if (step == QLatin1String("verify") && options.contains(QStringLiteral("--flip"))) {
        const QRegularExpressionMatch match = QRegularExpression(errorPattern).match(bootloader.errorString());
        // The peer inverts all bits of the chosen byte, so expected 0x5A must be reported with
        // actual 0xA5. This shows that the two values are not swapped with unrelated ones.
        QCOMPARE(match.captured(1).toInt(nullptr, 16) ^ 0xFF, match.captured(2).toInt(nullptr, 16));
    }
}

void BootloaderTest::sikRadioIdentity_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("boardId");
    QTest::addColumn<QString>("errorText");

    // In AT mode the id comes from the radio's text answer, while a radio already in its
    // bootloader gives the id set with --board.
    QTest::newRow("AT mode answers 78") << QStringList{"--sik", "normal"} << 78 << QString();
    QTest::newRow("already in bootloader") << QStringList{"--sik", "bootloader", "--board", "80"} << 80 << QString();
    // The three failing rows stop at successive stages: entering command mode, the echo of ATI2,
    // and a reply that holds no number.
    QTest::newRow("no OK") << QStringList{"--sik", "normal", "--sik-no-ok"} << 0
                           << QStringLiteral("Get Board Info: Radio did not respond to command mode");
    QTest::newRow("no echo") << QStringList{"--sik", "normal", "--sik-no-echo"} << 0
                             << QStringLiteral("Get Board Info: Radio did not respond to ATI2 command");
    QTest::newRow("no id") << QStringList{"--sik", "normal", "--sik-id", "hm-trp"} << 0
                           << QStringLiteral("Get Board Info: Radio did not return board id");
}

void BootloaderTest::sikRadioIdentity()
{
    QFETCH(QStringList, options);
    QFETCH(int, boardId);
    QFETCH(QString, errorText);

    FirmwarePeers::BootloaderPeer peer;
    QString error;
    QVERIFY2(peer.start(options, &error), qPrintable(error));
    Bootloader bootloader(true);
    QVERIFY(bootloader.open(peer.programEnd()));
    // Version and flash start at 1, so the zeros checked below must have been written by the call.
    // The id can start at 0 because the expected ones are 78 and 80.
    uint32_t version = 1, id = 0, flash = 1;
    const bool ok = bootloader.getBoardInfo(version, id, flash);
    // An empty error text in the row stands for success.
    QCOMPARE(ok, errorText.isEmpty());
    if (ok) {
        QCOMPARE(int(id), boardId);
        QCOMPARE(version, 0u);
        QCOMPARE(flash, 0u);
    } else {
        QCOMPARE(bootloader.errorString(), errorText);
    }
}

// Checks that the blocks of a hex file land at their own addresses and that the gap between them
// is left alone.
void BootloaderTest::sikRadioFlashesHexBlocks()
{
    FirmwarePeers::BootloaderPeer peer;
    QString error;
    QVERIFY2(peer.start({"--sik", "normal", "--flash", "0x400"}, &error), qPrintable(error));

    // Two blocks: 150 bytes at 0x0000, 150 at 0x0100.
    const QString path = _dir->filePath(QStringLiteral("radio.ihx"));
    // The gap of 106 follows the first 150 bytes, and 150 + 106 = 256 puts the second block at
    // 0x0100.
    QVERIFY2(FirmwarePeers::makeFirmware({"ihx", path, "--size", "300", "--gap", "106"}, &error), qPrintable(error));
    FirmwareImage image;
    QVERIFY(image.load(path, 78));
    QCOMPARE(image.hexBlockCount(), 2);

    Bootloader bootloader(true);
    QVERIFY(bootloader.open(peer.programEnd()));
    uint32_t version = 0, id = 0, flash = 0;
    QVERIFY2(bootloader.getBoardInfo(version, id, flash), qPrintable(bootloader.errorString()));
    QVERIFY2(bootloader.prepareForFlash(), qPrintable(bootloader.errorString()));
    QVERIFY2(bootloader.eraseFlash(), qPrintable(bootloader.errorString()));
    QSignalSpy progress(&bootloader, &Bootloader::updateProgress);
    QVERIFY2(bootloader.programImage(&image), qPrintable(bootloader.errorString()));
    // Progress counts bytes of data; with the gap included it would end at 406.
    QCOMPARE(progress.last().at(0).toInt(), 300);
    QVERIFY2(bootloader.verifyImage(&image), qPrintable(bootloader.errorString()));
    QVERIFY(bootloader.reboot());
    QVERIFY(peer.waitForReboot());

    QFile dump(peer.dumpPath());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray flashBytes = dump.readAll();
    const QByteArray bytes = FirmwarePeers::imageBytes(300);
    // The second block lies at 256 in the flash but starts at byte 150 of the image, as the gap
    // has no bytes in the source. Bytes 150 to 255 must still read as erased.
    QCOMPARE(flashBytes.mid(0, 150), bytes.mid(0, 150));
    QCOMPARE(flashBytes.mid(150, 106), QByteArray(106, char(0xFF)));
    QCOMPARE(flashBytes.mid(256, 150), bytes.mid(150, 150));
}

OBK_REGISTER_TEST(BootloaderTest);
#include "BootloaderTest.moc"
