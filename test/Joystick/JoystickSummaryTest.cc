/*
 * Each data row describes a device and the exact list of rows the summary tile should show for it.
 * The rows() function builds a SummaryJoystick from that description, offers it to QML as the
 * active joystick of a small manager object, and creates the tile from inline QML. It then
 * collects the visible rows as "name=value" strings and compares them in order, so a missing,
 * extra or misplaced row fails as well as a wrong text. The manager must be filled before the tile
 * is created, since its property announces no changes.
 */
#include "FakeJoystick.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "Settings/SettingsManager.h"

#include <QtGui/QColor>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <memory>

namespace {

// A device that reports what a row of the table gives it.
class SummaryJoystick : public FakeJoystick
{
public:
    // The defaults describe a device that reports nothing. Battery and player use -1 for
    // "unknown", because 0 is a real value for both; with the defaults the tile shows no battery,
    // player, device id or virtual row.
    struct Traits
    {
        int axes = 0;
        int buttons = 0;
        int balls = 0;
        int touchpads = 0;
        bool gamepad = false;
        QString gamepadType;
        QString connection;
        int battery = -1;
        QString powerState;
        bool rumble = false;
        bool triggers = false;
        bool led = false;
        bool gyro = false;
        bool accel = false;
        quint16 vendor = 0;
        quint16 product = 0;
        int player = -1;
        bool isVirtual = false;
    };

    // Axes and buttons go to the base class, the rest is answered by the overrides. _traits is set
    // after the base is built, and virtual calls from a base constructor do not reach these
    // overrides.
    explicit SummaryJoystick(const Traits &traits)
        : FakeJoystick(QStringLiteral("Summary Device"), traits.axes, traits.buttons), _traits(traits)
    {
    }

    bool hasRumble() const override { return _traits.rumble; }
    bool hasRumbleTriggers() const override { return _traits.triggers; }
    bool hasLED() const override { return _traits.led; }
    bool hasGyroscope() const override { return _traits.gyro; }
    bool hasAccelerometer() const override { return _traits.accel; }
    quint16 vendorId() const override { return _traits.vendor; }
    quint16 productId() const override { return _traits.product; }
    int playerIndex() const override { return _traits.player; }
    int batteryPercent() const override { return _traits.battery; }
    QString powerState() const override { return _traits.powerState; }
    bool isGamepad() const override { return _traits.gamepad; }
    QString gamepadType() const override { return _traits.gamepadType; }
    bool isVirtual() const override { return _traits.isVirtual; }
    QString connectionType() const override { return _traits.connection; }
    int ballCount() const override { return _traits.balls; }
    int touchpadCount() const override { return _traits.touchpads; }

private:
    Traits _traits;
};

// What the summary reads of the joystick manager.
class ManagerStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *activeJoystick MEMBER activeJoystick CONSTANT)

public:
    // Not owned. Declared CONSTANT, so QML is not told of later changes; null stands for no
    // joystick.
    QObject *activeJoystick = nullptr;
};

} // namespace

// Lets QtTest keep the struct in a data column and fetch it again. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SummaryJoystick::Traits)

// The joystick tile of the vehicle summary, offscreen, for devices of every kind: which rows it
// shows and what they say.
class JoystickSummaryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SettingsManager::instance()->init(); }
    void rows_data();
    void rows();
};

void JoystickSummaryTest::rows_data()
{
    QTest::addColumn<bool>("attached");
    QTest::addColumn<SummaryJoystick::Traits>("traits");
    // "row=value" for every row shown, in order.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("batteryRed");

    QTest::newRow("no joystick") << false << SummaryJoystick::Traits{} << QStringList{"status=No joystick detected"} << false;

    // No gamepad, so the type falls back to "Joystick". Counts of zero are left out of the inputs
    // row, hence "2 axes" alone.
    SummaryJoystick::Traits sticks;
    sticks.axes = 2;
    sticks.gyro = true;
    QTest::newRow("two axes and a gyroscope")
        << true << sticks << QStringList{"status=Needs calibration", "type=Joystick", "inputs=2 axes", "features=Gyro"} << false;

    SummaryJoystick::Traits pad;
    pad.axes = 6;
    pad.buttons = 15;
    pad.balls = 1;
    pad.touchpads = 2;
    pad.gamepad = true;
    pad.gamepadType = QStringLiteral("PS5");
    pad.connection = QStringLiteral("Wireless");
    // One below the limit: 19 is drawn in red, while the 20 of the last device is not.
    pad.battery = 19;
    pad.powerState = QStringLiteral("Discharging");
    pad.rumble = true;
    pad.triggers = true;
    pad.led = true;
    pad.accel = true;
    // Both ids are expected as four upper-case hex digits, so 0x54c reads 0x054C and 0xce6 reads
    // 0x0CE6.
    pad.vendor = 0x54c;
    pad.product = 0xce6;
    // The index counts from 0 and the tile from 1, so this shows as player 1.
    pad.player = 0;
    pad.isVirtual = true;
    QTest::newRow("wireless gamepad, battery low")
        << true << pad
        << QStringList{"status=Needs calibration", "type=PS5", "connection=Wireless",
                       "inputs=6 axes, 15 buttons, 1 balls, 2 touchpads", "battery=19% (Discharging)",
                       "features=Rumble, Triggers, LED, Accel", "deviceId=0x054C:0x0CE6", "player=1", "virtual=Yes"}
        << true;

    // Without axes the status is "Buttons only" instead of asking for calibration. A gamepad with
    // no type name is called "Gamepad", and an empty power state leaves out the parentheses after
    // the percentage.
    SummaryJoystick::Traits buttons;
    buttons.buttons = 4;
    buttons.gamepad = true;
    buttons.battery = 20;
    buttons.triggers = true; // alone it makes no features row
    buttons.player = 2;
    QTest::newRow("buttons only, battery at 20 %")
        << true << buttons << QStringList{"status=Buttons only", "type=Gamepad", "inputs=4 buttons", "battery=20%", "player=3"} << false;
}

void JoystickSummaryTest::rows()
{
    QFETCH(bool, attached);
    QFETCH(SummaryJoystick::Traits, traits);
    QFETCH(QStringList, shown);
    QFETCH(bool, batteryRed);

    // Locals are destroyed in reverse order, so the joystick and the manager, declared before the
    // engine and the tile, outlive the QML that refers to them.
    std::unique_ptr<SummaryJoystick> joystick;
    ManagerStandIn manager;
    if (attached) {
        joystick = std::make_unique<SummaryJoystick>(traits);
        manager.activeJoystick = joystick.get();
    }
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    // Set before the tile is created, because its bindings look the name up while it is being
    // built.
    engine.rootContext()->setContextProperty(QStringLiteral("joystickManager"), &manager);
    QQmlComponent component(&engine);
    component.setData("import Orbisk.VehicleSetup\nJoystickComponentSummary { width: 400 }", QUrl());
    std::unique_ptr<QObject> summary(component.create());
    // create() returns null when the QML does not compile or an import is not found; the error
    // string then tells why.
    QVERIFY2(summary, qPrintable(component.errorString()));
    auto *root = qobject_cast<QQuickItem *>(summary.get());
    QVERIFY(root);

    const QString prefix = QStringLiteral("joystickSummary_");
    QStringList rows;
    // Looks at direct children in their order in the tile. An item named "joystickSummary_battery"
    // showing 20% becomes "battery=20%"; hidden rows and items with other names are skipped.
    for (QQuickItem *row : root->childItems()) {
        if (row->objectName().startsWith(prefix) && row->isVisible()) {
            rows.append(row->objectName().mid(prefix.size()) + QLatin1Char('=') + row->property("valueText").toString());
        }
    }
    QCOMPARE(rows, shown);
    QQuickItem *battery = XvfbRun::find(root, QStringLiteral("joystickSummary_battery"));
    // The battery row must exist even when it is hidden, as the color is checked for devices
    // without a battery too.
    QVERIFY(battery);
    QCOMPARE(battery->property("valueColor").value<QColor>() == QColor(Qt::red), batteryRed);
}

OBK_REGISTER_TEST(JoystickSummaryTest);
#include "JoystickSummaryTest.moc"
