/*
 * Runs the tile inside the real main window, with real SDL input and a connected vehicle. The
 * fixture tells whether this process is the one on the display; where it is not, setup, test body
 * and cleanup return early. The test attaches the device, starts the joystick manager, loads a
 * vehicle's parameters, and only then opens the window and clicks its way to the tile. Cleanup
 * takes these down from the window inwards.
 */
#include "VirtualJoysticks.h"
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/MainWindowFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "Joystick/JoystickManager.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The joystick tile of the vehicle summary in the program's main window on Xvfb, reached from the
// view chooser by clicks, with an SDL virtual joystick plugged in and a vehicle connected.
class JoystickSummaryXvfbTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

public:
    JoystickSummaryXvfbTest() : MainWindowFixture(envFlag, "JoystickSummaryXvfbTest", "joystick-summary", kWaitMs) {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init();
    void cleanup();
    void tileFromTheMainWindow();

private:
    static constexpr const char *envFlag = "OBK_JOYSTICK_SUMMARY_ON_DISPLAY";
    static constexpr int kWaitMs = 60000;
    QString rowText(const QString &row) const;

    // Owns the virtual devices, which have to stay plugged in while the window shows them.
    std::unique_ptr<VirtualJoysticks> _devices;
    std::unique_ptr<ParameterPeer> _peer;
};

void JoystickSummaryXvfbTest::init()
{
    if (!setUpWindowCase()) {
        return;
    }
    _devices = std::make_unique<VirtualJoysticks>();
}

void JoystickSummaryXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    // The window goes first, as its QML still shows the vehicle and the joystick. The active
    // vehicle is cleared before the peer whose fixture provides it is destroyed.
    closeWindow();
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
    _devices.reset();
    delete JoystickManager::instance();
}

QString JoystickSummaryXvfbTest::rowText(const QString &row) const
{
    QQuickItem *item = find(QStringLiteral("joystickSummary_") + row);
    // A missing row and a hidden one both give an empty string, so callers can test for "not
    // shown".
    return item && item->isVisible() ? item->property("valueText").toString() : QString();
}

void JoystickSummaryXvfbTest::tileFromTheMainWindow()
{
    if (!onDisplay()) {
        return;
    }
    // Attached before the manager's init(), which must find it: an active joystick is expected
    // right afterwards. A negative result means attaching failed.
    QVERIFY(_devices->attach(QStringLiteral("Summary Stick"), 2, 4, 0, false, 0, 0x1234, 0xabcd) >= 0);
    JoystickManager::instance()->init();
    QVERIFY(JoystickManager::instance()->activeJoystick());

    _peer = std::make_unique<ParameterPeer>();
    QVERIFY(_peer->start({{"list", ParameterPeer::intParams(5)}}));
    QVERIFY(_peer->loadAll());
    // The vehicle becomes active after its parameters are loaded, so the window opens on a
    // complete one.
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());

    QVERIFY(openWindow());
    _window->resize(1280, 800);
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_vehicleConfig")));
    QVERIFY(shown(QStringLiteral("vehicleSummary_tile_Joystick")));
    QVERIFY(shown(QStringLiteral("joystickSummary_status")));

    QCOMPARE(rowText(QStringLiteral("status")), QStringLiteral("Needs calibration"));
    QCOMPARE(rowText(QStringLiteral("type")), QStringLiteral("Joystick"));
    QCOMPARE(rowText(QStringLiteral("inputs")), QStringLiteral("2 axes, 4 buttons"));
    QCOMPARE(rowText(QStringLiteral("deviceId")), QStringLiteral("0x1234:0xABCD"));
    QCOMPARE(rowText(QStringLiteral("virtual")), QStringLiteral("Yes"));
    // SDL's virtual devices report no battery.
    QCOMPARE(rowText(QStringLiteral("battery")), QString());
    screenshot(QStringLiteral("tile"));
}

OBK_REGISTER_TEST(JoystickSummaryXvfbTest);
#include "JoystickSummaryXvfbTest.moc"
