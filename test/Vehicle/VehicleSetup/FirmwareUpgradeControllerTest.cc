/*
 * Drives the upgrade controller without a page and judges it by its signals, its log lines and the
 * flash contents the bootloader peer dumps. init() gives each case a new served folder, server,
 * port list, log and progress item; cleanup() restores the port source, the time scale and the
 * links, which belong to the whole process. Cases with a board set the port list, start the search
 * and name the port, then choose a firmware or hand over a file. Others call the controller's
 * slots by name to reach a state directly. The controller advances through the event loop, so the
 * cases wait on spies.
 */
#include "Comms/LinkManager.h"
#include "FactSystem/Fact.h"
#include "FirmwarePeers.h"
#include "Settings/FirmwareUpgradeSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/VehicleSetup/Bootloader.h"
#include "Vehicle/VehicleSetup/FirmwareUpgradeController.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// What the page's status area receives, line by line.
class StatusLogItem : public QQuickItem
{
    Q_OBJECT
public:
    // The controller cannot know this type, so append() has to be reachable by name through the
    // meta-object, like the method of a QML text area.
    Q_INVOKABLE void append(const QString &line) { lines.append(line); }
    QStringList lines;
};

// The firmware upgrade controller end to end: the scripted bootloader on a pseudo-terminal that
// the injected port list shows, firmware files and catalogues from python's http.server.
class FirmwareUpgradeControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void flashesCatalogueFirmware_data();
    void flashesCatalogueFirmware();
    void catalogueLocations_data();
    void catalogueLocations();
    void flashRefusals_data();
    void flashRefusals();
    void locationBeforeBootloaderIsFlashedAsGiven();
    void sikRadioFlashedAfterReplugWithoutDialog();
    void cancelWhileDownloadingIsQuiet();
    void downloadFailureWithoutTextEndsUpgrade();
    void progressBarFollowsEraseTicksAndCounts();
    void releasesAndManifest_data();
    void releasesAndManifest();
    void failedManifestClearsDownloading();

private:
    // The list and its lock live in one shared object, so the installed port source can keep both
    // valid by itself.
    struct Ports
    {
        QMutex mutex;
        QList<OBKSerialPortInfo::PortData> list;
    };
    void _setPorts(const QList<OBKSerialPortInfo::PortData> &ports);
    static OBKSerialPortInfo::PortData _port(const QString &location, const QString &description, const QString &serial = {},
                                            quint16 vendor = 0, quint16 product = 0);
    void _writeFile(const QString &relative, const QByteArray &bytes);
    QString _serverPath(const QString &relative) const { return _root->filePath(relative); }
    // Creates a controller aimed at the peer's port and waits for the bootloader's answer.
    std::unique_ptr<FirmwareUpgradeController> _controllerAtBootloader(const FirmwarePeers::BootloaderPeer &peer, const QString &description);
    // Compares whole lines, not parts of them: the two leading spaces of "  Board ID: 50" count.
    // Without a log the answer is false.
    bool _logHas(const QString &line) const { return _log && _log->lines.contains(line); }
    QString _logText() const { return _log ? _log->lines.join(QLatin1Char('\n')) : QString(); }

    std::unique_ptr<QTemporaryDir> _root;
    std::unique_ptr<FirmwarePeers::HttpServer> _server;
    std::shared_ptr<Ports> _ports;
    std::unique_ptr<StatusLogItem> _log;
    std::unique_ptr<QQuickItem> _progress;
};

void FirmwareUpgradeControllerTest::initTestCase()
{
    // Registered under this name so that port data can travel in queued signals.
    qRegisterMetaType<OBKSerialPortInfo::PortData>("OBKSerialPortInfo::PortData");
    SettingsManager::instance()->init();
}

void FirmwareUpgradeControllerTest::init()
{
    Bootloader::setTimeScale(1.0, 0.0);
    _root = std::make_unique<QTemporaryDir>();
    QVERIFY(_root->isValid());
    _server = std::make_unique<FirmwarePeers::HttpServer>();
    QString error;
    QVERIFY2(_server->start(_root->path(), &error), qPrintable(error));
    qputenv("OBK_PX4_FIRMWARE_SERVER", _server->origin().toUtf8());
    qputenv("OBK_ARDUPILOT_FIRMWARE_SERVER", _server->origin().toUtf8());
    qputenv("OBK_PX4_RELEASES_URL", (_server->origin() + QStringLiteral("/releases.json")).toUtf8());

    _ports = std::make_shared<Ports>();
    // Naming _ports in the lambda would capture this; the local copy gives the lambda its own
    // share of the list instead.
    std::shared_ptr<Ports> ports = _ports;
    OBKSerialPortInfo::setPortDataSource([ports] {
        QMutexLocker locker(&ports->mutex);
        return ports->list;
    });
    _log = std::make_unique<StatusLogItem>();
    _progress = std::make_unique<QQuickItem>();
    // The settings object outlives a case and releasesAndManifest() changes both values, so each
    // case starts again from 0.
    SettingsManager::instance()->firmwareUpgradeSettings()->apmChibiOS()->setRawValue(0);
    SettingsManager::instance()->firmwareUpgradeSettings()->apmVehicleType()->setRawValue(0);
}

void FirmwareUpgradeControllerTest::cleanup()
{
    OBKSerialPortInfo::setPortDataSource({});
    Bootloader::setTimeScale(1.0, 1.0);
    // A case that stops at a failed check may leave the links suspended, which would carry over
    // into later cases.
    LinkManager::instance()->resumeConnections();
    // The controllers are locals of the cases and are destroyed by now, so none of them still
    // points at the log or the progress item.
    _log.reset();
    _progress.reset();
    _server.reset();
    _root.reset();
}

// Swaps the whole list under the lock that the port source takes too. Leaving a port out is how a
// case unplugs a board, and adding it again is how it plugs the board in.
void FirmwareUpgradeControllerTest::_setPorts(const QList<OBKSerialPortInfo::PortData> &ports)
{
    QMutexLocker locker(&_ports->mutex);
    _ports->list = ports;
}

OBKSerialPortInfo::PortData FirmwareUpgradeControllerTest::_port(const QString &location, const QString &description, const QString &serial,
                                                                quint16 vendor, quint16 product)
{
    OBKSerialPortInfo::PortData port;
    port.systemLocation = location;
    // The name is what follows the last slash: /dev/ttyUSB0 gives ttyUSB0.
    port.portName = location.section(QLatin1Char('/'), -1);
    port.description = description;
    port.serialNumber = serial;
    port.vendorId = vendor;
    port.productId = product;
    // An id of 0 counts as absent. The pseudo-terminals leave both at 0, while the radio's 1027
    // and 24597 set both flags.
    port.hasVendorId = vendor != 0;
    port.hasProductId = product != 0;
    return port;
}

void FirmwareUpgradeControllerTest::_writeFile(const QString &relative, const QByteArray &bytes)
{
    const QString path = _serverPath(relative);
    // QFile does not create missing folders; mkpath() also succeeds when the folder is already
    // there.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

std::unique_ptr<FirmwareUpgradeController> FirmwareUpgradeControllerTest::_controllerAtBootloader(const FirmwarePeers::BootloaderPeer &peer,
                                                                                                 const QString &description)
{
    _setPorts({_port(peer.programEnd(), description, QStringLiteral("0001"))});
    auto controller = std::make_unique<FirmwareUpgradeController>();
    controller->setStatusLog(_log.get());
    controller->setProgressBar(_progress.get());
    // Connected before the search starts, so that the signal cannot be missed.
    QSignalSpy dialog(controller.get(), &FirmwareUpgradeController::showFirmwareSelectDlg);
    controller->startBoardSearch();
    controller->flashPort(peer.programEnd());
    // wait() notices only signals that come while it runs. isEmpty() covers one that was emitted
    // earlier, inside startBoardSearch() or flashPort().
    if (!dialog.wait(20000) && dialog.isEmpty()) {
        qWarning() << "no bootloader answer:" << _logText();
        // Callers check the null pointer with QVERIFY, since a failed check in a helper would not
        // stop the case.
        return {};
    }
    return controller;
}

void FirmwareUpgradeControllerTest::flashesCatalogueFirmware_data()
{
    QTest::addColumn<QStringList>("peerOptions");
    QTest::addColumn<int>("fileBoardId");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("infoLines");
    QTest::addColumn<int>("flashSize");

    // The peer reports board 9, yet the log must show 255: at revision 5 with 1 MiB of flash
    // (0x100000, 1048576 bytes) the controller is expected to treat the board as another one. It
    // then picks the fmu-v3 file and has to accept the id 9 inside it.
    QTest::newRow("rev 5, board 9, 1 MiB") << QStringList{"--rev", "5", "--board", "9", "--flash", "0x100000"} << 9 << "px4_fmu-v3_default"
                                          << QStringList{"  Version: 5", "  Board ID: 255", "  Flash size: 1048576"} << 0x100000;
    QTest::newRow("rev 5, board 50") << QStringList{"--rev", "5", "--board", "50", "--flash", "0x40000"} << 50 << "px4_fmu-v5_default"
                                    << QStringList{"  Board ID: 50", "  Flash size: 262144"} << 0x40000;
    // The same board and file as in the row before, so that the bootloader revision is the one
    // thing that differs.
    QTest::newRow("rev 2 verifies by read-back") << QStringList{"--rev", "2", "--board", "50", "--flash", "0x40000"} << 50
                                                << "px4_fmu-v5_default" << QStringList{"  Version: 2"} << 0x40000;
}

void FirmwareUpgradeControllerTest::flashesCatalogueFirmware()
{
    QFETCH(QStringList, peerOptions);
    QFETCH(int, fileBoardId);
    QFETCH(QString, target);
    QFETCH(QStringList, infoLines);
    QFETCH(int, flashSize);

    // 3001 is no multiple of 4 (750 words and one byte), so a padded last word shows in the dump
    // unless the padding equals erased flash.
    const int size = 3001;
    QString error;
    // One relative path serves both as the place of the file in the served folder and as the end
    // of the URL expected in the log.
    const QString relative = QStringLiteral("Firmware/stable/%1.px4").arg(target);
    QVERIFY(QDir().mkpath(QFileInfo(_serverPath(relative)).path()));
    QVERIFY2(FirmwarePeers::makeFirmware({"px4", _serverPath(relative), "--board", QString::number(fileBoardId), "--size", QString::number(size)}, &error),
             qPrintable(error));
    FirmwarePeers::BootloaderPeer peer;
    QVERIFY2(peer.start(peerOptions, &error), qPrintable(error));

    std::unique_ptr<FirmwareUpgradeController> controller = _controllerAtBootloader(peer, QStringLiteral("PX4 BL FMU v5.x"));
    QVERIFY(controller);
    QVERIFY(LinkManager::instance()->connectionsSuspended());
    QVERIFY(_logHas(QStringLiteral("Connected to bootloader:")));
    // These lines come from the bootloader's answer, so they can be checked before any firmware is
    // chosen.
    for (const QString &line : std::as_const(infoLines)) {
        QVERIFY2(_logHas(line), qPrintable(_logText()));
    }

    QSignalSpy complete(controller.get(), &FirmwareUpgradeController::flashComplete);
    QSignalSpy failed(controller.get(), &FirmwareUpgradeController::error);
    QSignalSpy erase(controller.get(), &FirmwareUpgradeController::eraseStarted);
    controller->flash(FirmwareUpgradeController::AutoPilotStackPX4, FirmwareUpgradeController::StableFirmware);
    // The final signal is awaited first; the counts and log lines below are complete only after
    // it.
    QVERIFY2(complete.wait(60000), qPrintable(_logText()));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(erase.count(), 1);
    QVERIFY(_logHas(QStringLiteral("Downloading firmware from %1/%2").arg(_server->origin(), relative)));
    QVERIFY(_logHas(QStringLiteral("Download complete")));
    QVERIFY(_logHas(QStringLiteral("Verifying program...")));
    QCOMPARE(_log->lines.last(), QStringLiteral("<b>Upgrade complete</b>"));
    QCOMPARE(_progress->property("value").toDouble(), 1.0);
    // Suspended until the very end.
    QVERIFY(!LinkManager::instance()->connectionsSuspended());

    // The dump is written when the peer is told to reboot, so it must not be read earlier.
    QVERIFY(peer.waitForReboot());
    QFile dump(peer.dumpPath());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QByteArray expected = FirmwarePeers::imageBytes(size);
    // Everything behind the image must still be erased. With 0x40000 bytes of flash that is 262144
    // - 3001 = 259143 bytes of 0xFF, so the comparison also catches a write past the end of the
    // image.
    expected.append(QByteArray(flashSize - size, char(0xFF)));
    QCOMPARE(dump.readAll(), expected);
}

void FirmwareUpgradeControllerTest::catalogueLocations_data()
{
    QTest::addColumn<int>("boardId");
    QTest::addColumn<int>("buildType");
    // The line keeps %1 in place of the server's origin, because QtTest calls the data function
    // before init() has started a server.
    QTest::addColumn<QString>("line");

    QTest::newRow("50 stable") << 50 << int(FirmwareUpgradeController::StableFirmware) << "Downloading firmware from %1/Firmware/stable/px4_fmu-v5_default.px4";
    QTest::newRow("50 beta") << 50 << int(FirmwareUpgradeController::BetaFirmware) << "Downloading firmware from %1/Firmware/beta/px4_fmu-v5_default.px4";
    QTest::newRow("50 master") << 50 << int(FirmwareUpgradeController::DeveloperFirmware) << "Downloading firmware from %1/Firmware/master/px4_fmu-v5_default.px4";
    // Both ids need a row in the controller's table; here 1058 is the one that is asked for.
    QTest::newRow("1058 shares 1054's target") << 1058 << int(FirmwareUpgradeController::StableFirmware)
                                               << "Downloading firmware from %1/Firmware/stable/holybro_kakuteh7mini_default.px4";
    QTest::newRow("80: the radio image") << 80 << int(FirmwareUpgradeController::StableFirmware)
                                         << "Downloading firmware from %1/SiK/stable/radio~hb1060.ihx";
    // 78 is the id the radio peer uses in sikRadioFlashedAfterReplugWithoutDialog(). Asked for
    // with the PX4 stack it must be refused without a download.
    QTest::newRow("78 is a radio, never a PX4 target") << 78 << int(FirmwareUpgradeController::StableFirmware)
                                                       << "Unable to find specified firmware for board type";
    QTest::newRow("unknown board") << 4242 << int(FirmwareUpgradeController::StableFirmware) << "Unable to find specified firmware for board type";
    // flash() carries no file name, so the custom build type has nothing to load and ends like the
    // other refusals.
    QTest::newRow("custom without a file") << 50 << int(FirmwareUpgradeController::CustomFirmware) << "Custom firmware selected but no filename given.";
}

void FirmwareUpgradeControllerTest::catalogueLocations()
{
    QFETCH(int, boardId);
    QFETCH(int, buildType);
    QFETCH(QString, line);

    FirmwarePeers::BootloaderPeer peer;
    QString error;
    QVERIFY2(peer.start({"--rev", "5", "--board", QString::number(boardId), "--flash", "0x40000"}, &error), qPrintable(error));
    std::unique_ptr<FirmwareUpgradeController> controller = _controllerAtBootloader(peer, QStringLiteral("PX4 BL FMU v5.x"));
    QVERIFY(controller);
    // Connected before flash(), because a refusal may emit the error inside that call while a
    // failed download reports it later. The count below covers the first case and the wait the
    // second.
    QSignalSpy failed(controller.get(), &FirmwareUpgradeController::error);
    // The stack follows from the expected line: the row with /SiK/ asks for the radio stack, and
    // the others, 78 included, for PX4.
    const auto stack = line.contains(QLatin1String("/SiK/")) ? FirmwareUpgradeController::SiKRadio : FirmwareUpgradeController::AutoPilotStackPX4;
    controller->flash(stack, FirmwareUpgradeController::FirmwareBuildType_t(buildType));
    // Nothing is served: every catalogue location ends in a failed download.
    QVERIFY(failed.count() == 1 || failed.wait(20000));
    // Rows without %1 are compared as they stand, since arg() warns when it finds no place for its
    // argument.
    QVERIFY2(_logHas(line.contains(QLatin1String("%1")) ? line.arg(_server->origin()) : line), qPrintable(_logText()));
    // Whether the firmware was refused or could not be downloaded, the log ends with the same line
    // and the links are released.
    QCOMPARE(_log->lines.last(), QStringLiteral("<b>Upgrade cancelled</b>"));
    QVERIFY(!LinkManager::instance()->connectionsSuspended());
}

void FirmwareUpgradeControllerTest::flashRefusals_data()
{
    QTest::addColumn<QStringList>("makeArguments");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("lines");

    // The peer below has 0x1000 (4096) bytes of flash, so 8000 bytes cannot fit.
    QTest::newRow("image larger than the flash") << QStringList{"--board", "50", "--size", "8000"} << "big.px4"
                                                 << QStringList{"Image size of 8000 is too large for board flash size 4096"};
    // 100 bytes do fit, which leaves the board id, 51 in the file against 50 on the peer, as the
    // reason to refuse.
    QTest::newRow("image for another board") << QStringList{"--board", "51", "--size", "100"} << "other.px4"
                                             << QStringList{"Downloaded firmware board id does not match hardware board id: 51 != 50",
                                                            "Image load failed"};
    // The size of 8000 makes this row end in a refusal like the others, though the line it checks
    // is the one that shows the name.
    QTest::newRow("markup in the file name is shown, not read") << QStringList{"--board", "50", "--size", "8000"} << "<b>bold&amp;.px4"
                                                               << QStringList{"Using firmware file %1"};
}

void FirmwareUpgradeControllerTest::flashRefusals()
{
    QFETCH(QStringList, makeArguments);
    QFETCH(QString, fileName);
    QFETCH(QStringList, lines);

    const QString path = _serverPath(fileName);
    QString error;
    QVERIFY2(FirmwarePeers::makeFirmware(QStringList{"px4", path} + makeArguments, &error), qPrintable(error));
    FirmwarePeers::BootloaderPeer peer;
    QVERIFY2(peer.start({"--rev", "5", "--board", "50", "--flash", "0x1000"}, &error), qPrintable(error));
    std::unique_ptr<FirmwareUpgradeController> controller = _controllerAtBootloader(peer, QStringLiteral("PX4 BL FMU v5.x"));
    QVERIFY(controller);
    QSignalSpy failed(controller.get(), &FirmwareUpgradeController::error);
    QSignalSpy erase(controller.get(), &FirmwareUpgradeController::eraseStarted);
    controller->flashFirmwareUrl(path);
    QVERIFY(failed.count() == 1 || failed.wait(20000));
    for (const QString &line : std::as_const(lines)) {
        // The status area takes rich text, as the bold closing line shows, so the controller has
        // to escape the path. For a path without special characters the escaped form is the same
        // text.
        const QString expected = line.contains(QLatin1String("%1")) ? line.arg(path.toHtmlEscaped()) : line;
        QVERIFY2(_logHas(expected), qPrintable(_logText()));
    }
    QCOMPARE(_log->lines.last(), QStringLiteral("<b>Upgrade cancelled</b>"));
    // All three refusals must come before the erase, so the board keeps the firmware it had.
    QCOMPARE(erase.count(), 0);
    QVERIFY(!LinkManager::instance()->connectionsSuspended());
}

void FirmwareUpgradeControllerTest::locationBeforeBootloaderIsFlashedAsGiven()
{
    const QString path = _serverPath(QStringLiteral("own.px4"));
    QString error;
    // Seed 7 gives other bytes than the default seed 1 used for the stable file, so the dump tells
    // which of the two was flashed.
    QVERIFY2(FirmwarePeers::makeFirmware({"px4", path, "--board", "50", "--size", "700", "--seed", "7"}, &error), qPrintable(error));
    // The stable channel would be found too: the given file must win.
    QVERIFY(QDir().mkpath(_serverPath(QStringLiteral("Firmware/stable"))));
    QVERIFY2(FirmwarePeers::makeFirmware({"px4", _serverPath("Firmware/stable/px4_fmu-v5_default.px4"), "--board", "50", "--size", "900"}, &error),
             qPrintable(error));
    FirmwarePeers::BootloaderPeer peer;
    QVERIFY2(peer.start({"--rev", "5", "--board", "50", "--flash", "0x1000"}, &error), qPrintable(error));

    _setPorts({_port(peer.programEnd(), QStringLiteral("PX4 BL FMU v5.x"))});
    FirmwareUpgradeController controller;
    // No progress bar is set here, so the upgrade also has to run to its end without one.
    controller.setStatusLog(_log.get());
    QSignalSpy dialog(&controller, &FirmwareUpgradeController::showFirmwareSelectDlg);
    QSignalSpy complete(&controller, &FirmwareUpgradeController::flashComplete);
    controller.startBoardSearch();
    controller.flashPort(peer.programEnd());
    // No event loop runs between flashPort() and this call, so the controller has the file before
    // it handles a queued answer from the bootloader.
    controller.flashFirmwareUrl(path);
    QVERIFY2(complete.wait(60000), qPrintable(_logText()));
    // With the file given in advance there is nothing left to choose, so the dialog must not open.
    QCOMPARE(dialog.count(), 0);
    QVERIFY2(_logHas(QStringLiteral("Using firmware file %1").arg(path)), qPrintable(_logText()));
    QVERIFY(peer.waitForReboot());
    QFile dump(peer.dumpPath());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    // Just the 700 bytes of the image are compared here; flashesCatalogueFirmware() checks the
    // erased remainder.
    QCOMPARE(dump.read(700), FirmwarePeers::imageBytes(700, 7));
}

void FirmwareUpgradeControllerTest::sikRadioFlashedAfterReplugWithoutDialog()
{
    QString error;
    QVERIFY(QDir().mkpath(_serverPath(QStringLiteral("SiK/stable"))));
    // The 400 image bytes are written in two halves of 200 with a hole of 112 addresses between
    // them, 512 in all, which fits the peer's 0x400 (1024) bytes.
    QVERIFY2(FirmwarePeers::makeFirmware({"ihx", _serverPath("SiK/stable/radio~hm_trp.ihx"), "--size", "400", "--gap", "112"}, &error),
             qPrintable(error));
    FirmwarePeers::BootloaderPeer peer;
    QVERIFY2(peer.start({"--sik", "normal", "--sik-id", "78", "--flash", "0x400"}, &error), qPrintable(error));

    // A 3DR radio by its USB ids, first running its normal firmware.
    const OBKSerialPortInfo::PortData radio = _port("/dev/ttyUSB0", "FT231X USB UART", "DN0042", 1027, 24597);
    // In hex the USB ids are 0403 and 6015. The radio is recognised by them, whatever its
    // description says.
    _setPorts({radio});
    FirmwareUpgradeController controller;
    controller.setStatusLog(_log.get());
    QSignalSpy found(&controller, &FirmwareUpgradeController::boardFound);
    QSignalSpy gone(&controller, &FirmwareUpgradeController::boardGone);
    QSignalSpy dialog(&controller, &FirmwareUpgradeController::showFirmwareSelectDlg);
    QSignalSpy complete(&controller, &FirmwareUpgradeController::flashComplete);
    controller.startBoardSearch();
    controller.flashPort(radio.systemLocation);
    // The radio has to be seen once while plugged in, because the upgrade goes on only when it
    // disappears and returns.
    QVERIFY(found.wait(10000));
    QCOMPARE(controller.boardType(), QStringLiteral("SiK Radio"));
    _setPorts({});
    // The radio may come back only after its absence was noticed; with a quicker swap a search
    // that polls could miss the replug.
    QVERIFY(gone.wait(10000));
    // Serial number, description and USB ids stay the same, but the location changes, as it may on
    // a real replug. The new one leads to the peer.
    OBKSerialPortInfo::PortData back = radio;
    back.systemLocation = peer.programEnd();
    back.portName = QFileInfo(peer.programEnd()).fileName();
    _setPorts({back});
    QVERIFY2(complete.wait(60000), qPrintable(_logText()));
    // A radio leaves no stack to choose, so the upgrade starts without the dialog and takes the
    // stable image.
    QCOMPARE(dialog.count(), 0);
    QVERIFY(_logHas(QStringLiteral("Downloading firmware from %1/SiK/stable/radio~hm_trp.ihx").arg(_server->origin())));
    QVERIFY(peer.waitForReboot());
    QFile dump(peer.dumpPath());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray flash = dump.readAll();
    const QByteArray bytes = FirmwarePeers::imageBytes(400);
    // Bytes 0 to 199 hold the first half of the image, 200 to 311 the hole, still 0xFF, and 312 to
    // 511 the second half. Data packed together without regard to the addresses in the hex file
    // would fail here.
    QCOMPARE(flash.mid(0, 200), bytes.mid(0, 200));
    QCOMPARE(flash.mid(200, 112), QByteArray(112, char(0xFF)));
    QCOMPARE(flash.mid(312, 200), bytes.mid(200, 200));
}

void FirmwareUpgradeControllerTest::cancelWhileDownloadingIsQuiet()
{
    QString error;
    QVERIFY(QDir().mkpath(_serverPath(QStringLiteral("Firmware/stable"))));
    QVERIFY2(FirmwarePeers::makeFirmware({"px4", _serverPath("Firmware/stable/px4_fmu-v5_default.px4"), "--board", "50", "--size", "900"}, &error),
             qPrintable(error));
    FirmwarePeers::BootloaderPeer peer;
    QVERIFY2(peer.start({"--rev", "5", "--board", "50", "--flash", "0x1000"}, &error), qPrintable(error));
    std::unique_ptr<FirmwareUpgradeController> controller = _controllerAtBootloader(peer, QStringLiteral("PX4 BL FMU v5.x"));
    QVERIFY(controller);
    QSignalSpy failed(controller.get(), &FirmwareUpgradeController::error);
    QSignalSpy erase(controller.get(), &FirmwareUpgradeController::eraseStarted);
    // Without a second argument the build type falls back to the default of flash().
    controller->flash(FirmwareUpgradeController::AutoPilotStackPX4);
    // The event loop does not turn between the two calls, so the download's completion cannot have
    // been handled yet.
    controller->cancel();
    // Cancel reboots the board; the download's late completion changes nothing.
    QVERIFY(peer.waitForReboot());
    // Lets anything still queued from the download reach the controller before the counts are
    // read.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 0);
    QCOMPARE(erase.count(), 0);
    // Not even the closing "Upgrade cancelled" line of a failed upgrade may appear, since the
    // operator asked for this end.
    QVERIFY(!_logText().contains(QLatin1String("cancel"), Qt::CaseInsensitive));
}

void FirmwareUpgradeControllerTest::downloadFailureWithoutTextEndsUpgrade()
{
    FirmwareUpgradeController controller;
    controller.setStatusLog(_log.get());
    QSignalSpy failed(&controller, &FirmwareUpgradeController::error);
    controller.startBoardSearch();
    // Starting the search is enough to suspend the links, even with an empty port list.
    QVERIFY(LinkManager::instance()->connectionsSuspended());
    // A download that ends without a reason still ends the upgrade, or links would stay suspended.
    QVERIFY(QMetaObject::invokeMethod(&controller, "_firmwareDownloadComplete", Q_ARG(bool, false), Q_ARG(QString, QString()),
                                      Q_ARG(QString, QString())));
    // The slot runs directly in this thread, so the signal, the log and the links can be checked
    // without waiting.
    QCOMPARE(failed.count(), 1);
    // The empty error text must not leave an empty line in the log; a general message takes its
    // place, followed by the usual closing line.
    QCOMPARE(_log->lines, (QStringList{"Download failed", "<b>Upgrade cancelled</b>"}));
    QVERIFY(!LinkManager::instance()->connectionsSuspended());
}

void FirmwareUpgradeControllerTest::progressBarFollowsEraseTicksAndCounts()
{
    FirmwareUpgradeController controller;
    QQuickItem bar;
    // QQuickItem has no value property, so this creates a dynamic one. Progress does not go below
    // 0, so -1.0 shows whether the controller wrote to it.
    bar.setProperty("value", -1.0);
    controller.setProgressBar(&bar);
    const auto value = [&bar] { return bar.property("value").toDouble(); };

    // No total: the bar keeps what it shows.
    QVERIFY(QMetaObject::invokeMethod(&controller, "_firmwareDownloadProgress", Q_ARG(qint64, 10), Q_ARG(qint64, 0)));
    QVERIFY(QMetaObject::invokeMethod(&controller, "_updateProgress", Q_ARG(int, 10), Q_ARG(int, -1)));
    QCOMPARE(value(), -1.0);
    // With a total known the bar shows the share: 1 of 4 bytes is 0.25.
    QVERIFY(QMetaObject::invokeMethod(&controller, "_firmwareDownloadProgress", Q_ARG(qint64, 1), Q_ARG(qint64, 4)));
    QCOMPARE(value(), 0.25);

    // The erase animates 500 ms ticks over 15 s and is not capped when the erase takes longer.
    QSignalSpy erase(&controller, &FirmwareUpgradeController::eraseStarted);
    QVERIFY(QMetaObject::invokeMethod(&controller, "_eraseStarted"));
    QCOMPARE(erase.count(), 1);
    for (int tick = 0; tick < 3; ++tick) {
        QVERIFY(QMetaObject::invokeMethod(&controller, "_eraseProgressTick"));
    }
    // Three ticks of 500 ms make 1500 ms, and 1500 / 15000 is 0.1.
    QCOMPARE(value(), 0.1);
    for (int tick = 3; tick < 33; ++tick) {
        QVERIFY(QMetaObject::invokeMethod(&controller, "_eraseProgressTick"));
    }
    // 33 ticks make 16500 ms, and 16500 / 15000 is 1.1, so the value passes 1.0.
    QCOMPARE(value(), 1.1);
    // After the erase the bar follows the counts again and may jump back: 3 of 4 gives 0.75.
    QVERIFY(QMetaObject::invokeMethod(&controller, "_eraseComplete"));
    QVERIFY(QMetaObject::invokeMethod(&controller, "_updateProgress", Q_ARG(int, 3), Q_ARG(int, 4)));
    QCOMPARE(value(), 0.75);
}

void FirmwareUpgradeControllerTest::releasesAndManifest_data()
{
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("chibios");
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("bestIndex");

    // Revision 5 turns board 9 into 255, which drops the fmuv2 entry. The port description
    // fmuv3-BL is among the bootloader names of both entries left, and the first of them is
    // preselected.
    QTest::newRow("255 board: no fmuv2, bootloader match") << 5 << "fmuv3-BL" << 0 << 0 << QStringList{"fmuv3 - 4.5.0", "Pixhawk 1 - 4.5.0"} << 0;
    // Pixhawk1-BL is named by the second entry alone, so the index moves to 1 while the list stays
    // the same.
    QTest::newRow("-BL listed second") << 5 << "Pixhawk1-BL" << 0 << 0 << QStringList{"fmuv3 - 4.5.0", "Pixhawk 1 - 4.5.0"} << 1;
    // At revision 4 the board stays 9 and fmuv2 remains. No entry names this port description, so
    // a prompt is put in front and preselected instead of a guess.
    QTest::newRow("board 9: fmuv2 too, choose") << 4 << "PX4 BL FMU v2.x" << 0 << 0
                                               << QStringList{"Choose board type", "fmuv3 - 4.5.0", "fmuv2 - 4.5.0", "Pixhawk 1 - 4.5.0"} << 0;
    // With the setting at 1 the px4 format is listed in place of apj, and the manifest has one
    // such entry.
    QTest::newRow("NuttX builds") << 5 << "fmuv3-BL" << 1 << 0 << QStringList{"fmuv3 - 4.4.0"} << 0;
    // The description matches no bootloader name, but with a single entry there is nothing to
    // choose and no prompt is added.
    QTest::newRow("one entry, no bootloader name") << 5 << "PX4 BL FMU v3.x" << 1 << 0 << QStringList{"fmuv3 - 4.4.0"} << 0;
    // With vehicle type 1 the entry of type HELICOPTER counts, not the Copter entry for the same
    // platform.
    QTest::newRow("helicopter") << 5 << "fmuv3-BL" << 0 << 1 << QStringList{"fmuv3-heli - 4.5.0"} << 0;
}

void FirmwareUpgradeControllerTest::releasesAndManifest()
{
    QFETCH(int, revision);
    QFETCH(QString, description);
    QFETCH(int, chibios);
    QFETCH(int, vehicleType);
    QFETCH(QStringList, names);
    QFETCH(int, bestIndex);

    // In each kind the newer version stands before the older, and the first one found must win:
    // v1.16.0-beta1 as beta and v1.15.4 as stable. The last entry has no prerelease key.
    _writeFile(QStringLiteral("releases.json"),
               R"([{"name": "v1.16.0-beta1", "prerelease": true}, {"name": "v1.15.4", "prerelease": false},
                   {"name": "v1.16.0-beta0", "prerelease": true}, {"name": "v1.15.3"}])");
    const QString origin = _server->origin();
    // Builds one manifest entry. Without an explicit url it points into the served folder, for
    // example to fmuv3/Copter.apj below the origin.
    const auto entry = [&](const QString &type, const QString &build, const QString &format, const QString &platform, const QString &brand,
                           const QString &version, const QStringList &bootloaders, const QString &url = QString()) {
        // Each entry carries board id 9, also in the rows where the controller takes the board for
        // 255, so that id has to find the entries for 9.
        return QJsonObject{{"board_id", 9},
                           {"mav-type", type},
                           {"mav-firmware-version-type", build},
                           {"format", format},
                           {"platform", platform},
                           {"brand_name", brand},
                           {"mav-firmware-version", version},
                           {"bootloader_str", QJsonArray::fromStringList(bootloaders)},
                           {"url", url.isEmpty() ? origin + "/" + platform + "/" + type + "." + format : url}};
    };
    // Some entries must not reach any stable list: Copter on fmuv3-heli, the url outside the
    // server's origin, ANTENNA_TRACKER and the hex format. The BETA entry belongs to the last
    // check of the case. A brand name is shown in place of the platform where there is one, so
    // Pixhawk1 appears as "Pixhawk 1 - 4.5.0".
    const QJsonArray firmware = {
        entry("Copter", "OFFICIAL", "apj", "fmuv3", "", "4.5.0", {"fmuv3-BL"}),
        entry("Copter", "OFFICIAL", "apj", "fmuv2", "", "4.5.0", {"fmuv2-BL"}),
        entry("Copter", "OFFICIAL", "apj", "Pixhawk1", "Pixhawk 1", "4.5.0", {"Pixhawk1-BL", "fmuv3-BL"}),
        entry("Copter", "OFFICIAL", "px4", "fmuv3", "", "4.4.0", {"fmuv3-BL"}),
        entry("HELICOPTER", "OFFICIAL", "apj", "fmuv3-heli", "", "4.5.0", {"fmuv3-BL"}),
        entry("Copter", "OFFICIAL", "apj", "fmuv3-heli", "", "4.5.0", {"fmuv3-BL"}),
        entry("Copter", "OFFICIAL", "apj", "evil", "", "4.5.0", {"fmuv3-BL"}, "https://elsewhere.example/fmuv3/arducopter.apj"),
        entry("ANTENNA_TRACKER", "OFFICIAL", "apj", "fmuv3", "", "4.5.0", {"fmuv3-BL"}),
        entry("Copter", "OFFICIAL", "hex", "fmuv3", "", "4.5.0", {"fmuv3-BL"}),
        entry("Copter", "BETA", "apj", "fmuv3", "", "4.6.0-beta1", {"fmuv3-BL"}),
    };
    _writeFile(QStringLiteral("manifest.json"), QJsonDocument(QJsonObject{{"format-version", "1.0.0"}, {"firmware", firmware}}).toJson());
    // gzip replaces manifest.json with manifest.json.gz, so just the compressed file is served.
    QCOMPARE(QProcess::execute(QStringLiteral("gzip"), {QStringLiteral("-f"), _serverPath(QStringLiteral("manifest.json"))}), 0);
    // Set before the controller is created, as its constructor already starts the download of the
    // catalogues.
    SettingsManager::instance()->firmwareUpgradeSettings()->apmChibiOS()->setRawValue(chibios);
    SettingsManager::instance()->firmwareUpgradeSettings()->apmVehicleType()->setRawValue(vehicleType);

    FirmwarePeers::BootloaderPeer peer;
    QString error;
    QVERIFY2(peer.start({"--rev", QString::number(revision), "--board", "9", "--flash", "0x100000"}, &error), qPrintable(error));
    _setPorts({_port(peer.programEnd(), description)});
    FirmwareUpgradeController controller;
    QSignalSpy listing(&controller, &FirmwareUpgradeController::downloadingFirmwareListChanged);
    QSignalSpy dialog(&controller, &FirmwareUpgradeController::showFirmwareSelectDlg);
    QCOMPARE(controller.downloadingFirmwareList(), true);
    // Both catalogues must have arrived before the board is searched for, because the names are
    // compared as soon as the dialog is asked for.
    QTRY_COMPARE_WITH_TIMEOUT(controller.downloadingFirmwareList(), false, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(controller.px4BetaVersion(), QStringLiteral("v1.16.0-beta1"), 20000);
    QCOMPARE(controller.px4StableVersion(), QStringLiteral("v1.15.4"));

    controller.startBoardSearch();
    controller.flashPort(peer.programEnd());
    QVERIFY(dialog.wait(20000));
    QCOMPARE(controller.apmFirmwareNames(), names);
    QCOMPARE(controller.apmFirmwareNamesBestIndex(), bestIndex);
    // Names and URLs are parallel lists: an index chosen among the names is used for the URLs, so
    // the prompt needs an entry there too.
    QCOMPARE(controller.apmFirmwareUrls().size(), names.size());
    for (const QString &url : controller.apmFirmwareUrls()) {
        // The url is empty for the prompt. For the others the origin is checked, which would catch
        // the entry that points elsewhere.
        QVERIFY(url.isEmpty() || url.startsWith(origin));
    }
    if (names.first() == QLatin1String("Choose board type")) {
        QCOMPARE(controller.apmFirmwareUrls().first(), QString());
    }
    // A build-type change rebuilds the list from the same manifest.
    controller.setSelectedFirmwareBuildType(FirmwareUpgradeController::BetaFirmware);
    // The manifest has a single beta entry, for Copter in apj format. The rows with other settings
    // therefore end with an empty list, and the board 9 row loses its prompt.
    QCOMPARE(controller.apmFirmwareNames(), (chibios == 0 && vehicleType == 0) ? QStringList{"fmuv3 - 4.6.0-beta1"} : QStringList{});
    // The bootloader is still connected and waiting; cancelling reboots it, which the peer
    // confirms.
    controller.cancel();
    QVERIFY(peer.waitForReboot());
}

void FirmwareUpgradeControllerTest::failedManifestClearsDownloading()
{
    // Nothing is served: both catalogues fail.
    FirmwareUpgradeController controller;
    // True right after construction, before the event loop has turned, so the page can show the
    // download as running from the start.
    QCOMPARE(controller.downloadingFirmwareList(), true);
    // A failed download must clear the flag as well, or the page would go on waiting for a list
    // that does not come.
    QTRY_COMPARE_WITH_TIMEOUT(controller.downloadingFirmwareList(), false, 20000);
    // No version and no names are made up after a failure; both stay empty.
    QCOMPARE(controller.px4StableVersion(), QString());
    QCOMPARE(controller.apmFirmwareNames(), QStringList());
}

OBK_REGISTER_TEST(FirmwareUpgradeControllerTest);
#include "FirmwareUpgradeControllerTest.moc"
