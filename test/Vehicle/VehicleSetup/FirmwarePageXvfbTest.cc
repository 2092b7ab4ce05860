/*
 * Clicks through the firmware page twice: one case downloads and flashes a PX4 image, the other
 * asks a simulated ArduPilot vehicle to flash its own bootloader. init() serves a temporary folder
 * over HTTP and points the firmware environment variables at it before a case opens the window.
 * Both cases return at once when onDisplay() is false. What they see comes from the QML items,
 * found by object name, and from what the peers report. cleanup() then undoes the process-wide
 * port source and time scale.
 */
#include "Comms/LinkManager.h"
#include "FirmwarePeers.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MainWindowVehicleTest.h"
#include "Vehicle/VehicleSetup/Bootloader.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The firmware page in the program's main window on Xvfb, reached from the view chooser by clicks:
// the scripted bootloader on a pseudo-terminal is the board in the port list, and the firmware
// comes from python's http.server.
class FirmwarePageXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    FirmwarePageXvfbTest() : MainWindowVehicleTest(envFlag, "FirmwarePageXvfbTest", "firmware-page", kWaitMs) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void flashFromThePage();
    void advancedModeForArduPilotVehicle();

private:
    static constexpr const char *envFlag = "OBK_FIRMWARE_PAGE_ON_DISPLAY";
    static constexpr int kWaitMs = 60000;
    QString log() const;

    struct Ports
    {
        QMutex mutex;
        QList<OBKSerialPortInfo::PortData> list;
    };
    std::unique_ptr<QTemporaryDir> _root;
    std::unique_ptr<FirmwarePeers::HttpServer> _server;
};

void FirmwarePageXvfbTest::initTestCase()
{
    prepareProcess();
}

void FirmwarePageXvfbTest::init()
{
    setUpCase();
    // Without a fixture no server is started, and _root and _server stay null; the reset() calls
    // in cleanup() accept that.
    if (!_fixture) {
        return;
    }
    Bootloader::setTimeScale(1.0, 0.0);
    _root = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<FirmwarePeers::HttpServer>();
    QString error;
    QVERIFY2(_server->start(_root->path(), &error), qPrintable(error));
    // The origin contains the port the system picked, so these can be set only once the server
    // runs, and again for each case.
    qputenv("OBK_PX4_FIRMWARE_SERVER", _server->origin().toUtf8());
    qputenv("OBK_ARDUPILOT_FIRMWARE_SERVER", _server->origin().toUtf8());
    qputenv("OBK_PX4_RELEASES_URL", (_server->origin() + QStringLiteral("/releases.json")).toUtf8());
}

void FirmwarePageXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    tearDownCase();
    // The source is static state that outlives the case, so an empty function must replace the
    // case's list.
    OBKSerialPortInfo::setPortDataSource({});
    Bootloader::setTimeScale(1.0, 1.0);
    // The server serves out of _root, so its process is ended before the folder is deleted.
    _server.reset();
    _root.reset();
}

// Reads the text the page itself shows. A missing item gives an empty string, so the contains()
// checks fail instead of following a null pointer.
QString FirmwarePageXvfbTest::log() const
{
    QQuickItem *area = find(QStringLiteral("firmwareStatusLog"));
    return area ? area->property("text").toString() : QString();
}

void FirmwarePageXvfbTest::flashFromThePage()
{
    if (!onDisplay()) {
        return;
    }
    // 5000 bytes fit the peer's flash of 0x10000 (65536) bytes, and file and peer both say board
    // 50, so neither the size nor the board id gives a reason to refuse.
    const int size = 5000;
    QString error;
    QVERIFY(QDir().mkpath(_root->filePath(QStringLiteral("Firmware/stable"))));
    QVERIFY2(FirmwarePeers::makeFirmware({"px4", _root->filePath("Firmware/stable/px4_fmu-v5_default.px4"), "--board", "50", "--size",
                                          QString::number(size)},
                                         &error),
             qPrintable(error));
    FirmwarePeers::BootloaderPeer peer;
    QVERIFY2(peer.start({"--rev", "5", "--board", "50", "--flash", "0x10000"}, &error), qPrintable(error));
    // Shared, because the lambda stays installed until cleanup(), when the locals of this function
    // are gone.
    auto ports = std::make_shared<Ports>();
    OBKSerialPortInfo::PortData port;
    port.systemLocation = peer.programEnd();
    port.portName = QFileInfo(peer.programEnd()).fileName();
    port.description = QStringLiteral("PX4 BL FMU v5.x");
    ports->list = {port};
    OBKSerialPortInfo::setPortDataSource([ports] {
        QMutexLocker locker(&ports->mutex);
        return ports->list;
    });

    // The served file and the port source are in place before the window opens, so the page starts
    // from this case's list.
    QVERIFY(openWindow());

    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_firmware")));
    QQuickItem *combo = shown(QStringLiteral("firmwarePortCombo"));
    QVERIFY(combo);
    // The list holds a single port, so its index is 0; the page finds it asynchronously, hence the
    // polling.
    QTRY_VERIFY_WITH_TIMEOUT(combo->property("currentIndex").toInt() == 0, kWaitMs);
    // The one recognised board is shown by its description and board name, not its device node.
    OBKSerialPortInfo::BoardType_t type = OBKSerialPortInfo::BoardUnknown;
    QString boardName;
    // The expected board name comes from the same lookup on the same port data and need not be
    // spelled out here.
    QVERIFY(OBKSerialPortInfo::boardInfoForPort(port, type, boardName));
    QTRY_COMPARE_WITH_TIMEOUT(combo->property("displayText").toString(), QStringLiteral("PX4 BL FMU v5.x [%1]").arg(boardName), kWaitMs);
    // The links are already held back before the flash button is pressed; the opposite check after
    // the upgrade shows that they are released.
    QVERIFY(LinkManager::instance()->connectionsSuspended());
    QVERIFY(log().contains(QLatin1String("Orbisk - Brakka Mod can upgrade the firmware on Pixhawk devices and SiK Radios.")));
    screenshot(QStringLiteral("port-chosen"));

    QVERIFY(clickShown(QStringLiteral("firmwareFlashButton")));
    QQuickItem *flashing = shown(QStringLiteral("flashingLabel"));
    QVERIFY(flashing);
    QVERIFY(flashing->property("text").toString().startsWith(QStringLiteral("Flashing - ")));
    // A Qt Quick popup is not an item of the scene, so it is looked up as a plain QObject. Its
    // opened property turns true after the enter transition.
    QObject *dialog = _window->findChild<QObject *>(QStringLiteral("firmwareSetupDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), kWaitMs);
    QVERIFY2(log().contains(QLatin1String("Board ID: 50")), qPrintable(log()));
    screenshot(QStringLiteral("firmware-setup"));
    QVERIFY(clickShown(QStringLiteral("px4StackRadio")));
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));

    // Download, erase, programming and verification all happen within this wait; on a timeout the
    // page's log is printed as the reason.
    QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QLatin1String("Upgrade complete")), qPrintable(log()), kWaitMs);
    QVERIFY(log().contains(QStringLiteral("Downloading firmware from %1/Firmware/stable/px4_fmu-v5_default.px4").arg(_server->origin())));
    QVERIFY(!LinkManager::instance()->connectionsSuspended());
    QQuickItem *bar = find(QStringLiteral("firmwareProgressBar"));
    QVERIFY(bar);
    QCOMPARE(bar->property("value").toDouble(), 1.0);
    screenshot(QStringLiteral("complete"));
    QVERIFY(peer.waitForReboot());
}

void FirmwarePageXvfbTest::advancedModeForArduPilotVehicle()
{
    if (!onDisplay()) {
        return;
    }
    AppMessageRecorder messages;
    QVERIFY(openWindow());
    // The vehicle flashes its bootloader once and refuses the second time.
    QVERIFY(startVehicle({{"autopilot", 3}, {"type", 2}, {"heartbeatMs", 250}, {"acks", QJsonObject{{"42650", "accept"}}}}));
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_firmware")));
    QVERIFY(shown(QStringLiteral("firmwarePortCombo")));
    // The Advanced switch trades the port row and the progress bar for the bootloader flash.
    QVERIFY(clickShown(QStringLiteral("firmwareAdvancedSwitch")));
    QVERIFY(shown(QStringLiteral("flashBootloaderButton")));
    // The bootloader button is visible by now, so the switch has taken effect and the absence of
    // the other items can be checked without waiting.
    QVERIFY(!XvfbRun::findVisible(_window->contentItem(), QStringLiteral("firmwarePortCombo")));
    QVERIFY(!XvfbRun::findVisible(_window->contentItem(), QStringLiteral("firmwareProgressBar")));
    screenshot(QStringLiteral("advanced"));

    // MAV_CMD_FLASH_BOOTLOADER with ArduPilot's guard value in param5, and its outcome told.
    QVERIFY(clickShown(QStringLiteral("flashBootloaderButton")));
    // Picks the one command out of the other messages the vehicle receives. An empty result would
    // read param5 as 0 and fail the comparison below.
    const QJsonObject sent = _peer->waitForEvent(
        [](const QJsonObject &event) {
            return event.value("event").toString() == QLatin1String("message") && event.value("name").toString() == QLatin1String("COMMAND_LONG")
                   && event.value("fields").toObject().value("command").toInt() == 42650;
        },
        kWaitMs);
    QCOMPARE(sent.value("fields").toObject().value("param5").toDouble(), 290876.0);
    // Result 0 is MAVLink's accepted and 4, further down, its failed. Waiting for the
    // acknowledgement first tells a missing answer from a missing message.
    QVERIFY(!_peer->waitForEvent(QStringLiteral("acked"), {{"command", 42650}, {"result", 0}}, kWaitMs).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts(), QStringList{QStringLiteral("Bootloader flash succeeded")}, kWaitMs);

    _peer->command({{"do", "acks"}, {"scripts", QJsonObject{{"42650", "failed"}}}});
    // Cleared before the second click, so that the count of 1 below stands for the second outcome
    // alone.
    messages.clear();
    QVERIFY(clickShown(QStringLiteral("flashBootloaderButton")));
    QVERIFY(!_peer->waitForEvent(QStringLiteral("acked"), {{"command", 42650}, {"result", 4}}, kWaitMs).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts().size(), 1, kWaitMs);
    QVERIFY2(messages.texts().first().endsWith(QLatin1String("command failed")), qPrintable(messages.texts().first()));
    // The page stays as it was: the operator may try again.
    QVERIFY(shown(QStringLiteral("flashBootloaderButton")));
}

OBK_REGISTER_TEST(FirmwarePageXvfbTest);
#include "FirmwarePageXvfbTest.moc"
