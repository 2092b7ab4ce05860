/*
 * Loads the Battery, FlightMode and MainStatus indicators named by the vehicle's firmware plugin
 * into one QQuickView and compares their labels with what a scripted peer reported. State travels
 * from a peer command through a flush into the vehicle, and from there through QML bindings into
 * the label that is read. The fixture and the view are members, so cleanup can take them down in
 * order even when a check ends a case early. The second slot reruns the first in a child process,
 * and an environment variable tells the two runs apart.
 */
#include "Vehicle/PeerVehicleFixture.h"

#include "FirmwarePlugin/PX4/PX4FirmwarePlugin.h"
#include "Vehicle/Vehicle.h"

#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlError>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

// The expanded toolbar indicators of a PX4 vehicle, shown for a vehicle on the scripted peer:
// they load and bind without a QML error, show the vehicle's state, and a click on a mode asks
// the vehicle for it. It runs on the process's own platform and again, in a child process, in a
// window of an X server of its own (Xvfb).
class PX4ToolbarIndicatorsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void indicatorsShowTheVehicle();
    void indicatorsShowTheVehicleInXServer();

private:

    // Declared before _view, so plain member destruction also takes the view down first.
    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<QQuickView> _view;

    // Set in the child process: the platform it must run on.
    static constexpr char kPlatformVariable[] = "OBK_PX4_INDICATOR_TEST_PLATFORM";
};

// QtTest calls this after each case, failed ones included. The view goes first because its items
// are bound to the fixture's vehicle.
void PX4ToolbarIndicatorsTest::cleanup()
{
    _view.reset();
    _fixture.reset();
}

void PX4ToolbarIndicatorsTest::indicatorsShowTheVehicle()
{
    if (XvfbRun::onDisplay(kPlatformVariable)) {
        // Without this check the child could fall back to another platform and pass without having
        // used the X server.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    _fixture = std::make_unique<PeerVehicleFixture>();
    QString error;
    // The vehicle starts in Hold, so the change to Mission after the click can be told apart from
    // the initial state.
    QVERIFY2(_fixture->start({{"baseMode", 1}, {"customMode", qint64(PX4FirmwarePlugin::holdCustomMode)}}, &error),
             qPrintable(error));
    _fixture->peer().command({{"do", "arm"}});
    _fixture->peer().command({{"do", "send"},
                              {"name", "BATTERY_STATUS"},
                              {"fields", QJsonObject{{"id", 0}, {"battery_remaining", 76}, {"current_battery", 1250}}}});
    // One flush covers both commands above; the armed state and the battery report are read only
    // after it.
    QVERIFY(_fixture->flushFromPeer());
    Vehicle *vehicle = _fixture->vehicle();
    QVERIFY(vehicle->armed());

    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    QList<QQmlError> warnings;
    // Connected before the first component is created, so warnings from the initial bindings are
    // collected too.
    connect(_view->engine(), &QQmlEngine::warnings, this,
            [&warnings](const QList<QQmlError> &more) { warnings.append(more); });
    _view->resize(900, 600);
    _view->show();
    // Showing a window is asynchronous under an X server, so the case goes on only once it is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(_view.get(), 30000));

    QList<QQuickItem *> indicators;
    // The order matters: the checks below use index 0 for the battery, 1 for the flight mode and 2
    // for the main status.
    for (const char *name : {"Battery", "FlightMode", "MainStatus"}) {
        const QUrl url = vehicle->firmwarePlugin()->expandedToolbarIndicatorSource(vehicle, QLatin1String(name)).toUrl();
        QQmlComponent component(_view->engine(), url);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The vehicle is passed as an initial property so that the bindings have it at their first
        // evaluation; setting it afterwards would let them run without one and raise warnings.
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("vehicle"), QVariant::fromValue(vehicle)}}, _view->rootContext()));
        QVERIFY2(item, qPrintable(component.errorString()));
        // The QObject parent makes the view delete the item, while the parent item puts it in the
        // scene. Both are needed.
        item->setParent(_view->contentItem());
        item->setParentItem(_view->contentItem());
        // The items start at x = 0, 300 and 600 in the 900 wide window, side by side.
        item->setX(indicators.size() * 300);
        QVERIFY(item->implicitWidth() > 0 && item->implicitHeight() > 0);
        indicators.append(item);
    }

    QQuickItem *armedLabel = XvfbRun::find(indicators.at(2), QStringLiteral("armedLabel"));
    QVERIFY(armedLabel);
    QCOMPARE(armedLabel->property("text").toString(), QStringLiteral("Yes"));
    QCOMPARE(XvfbRun::find(indicators.at(2), QStringLiteral("readinessLabel"))->property("text").toString(),
             QStringLiteral("Armed"));
    QVERIFY(!XvfbRun::find(indicators.at(0), QStringLiteral("noBatteryLabel"))->isVisible());

    QQuickItem *current = XvfbRun::find(indicators.at(1), QStringLiteral("currentModeLabel"));
    QVERIFY(current);
    QCOMPARE(current->property("text").toString(), QStringLiteral("Flight mode: Hold"));
    // Each mode the vehicle offers needs an entry named after it, such as "mode:Hold"; a failure
    // prints the mode that has none.
    for (const QString &mode : vehicle->flightModes()) {
        QVERIFY2(XvfbRun::find(indicators.at(1), QStringLiteral("mode:") + mode), qPrintable(mode));
    }

    // A click on "Mission" asks the vehicle for it; the vehicle's answer shows.
    QQuickItem *mission = XvfbRun::find(indicators.at(1), QStringLiteral("mode:Mission"));
    QVERIFY(mission && mission->isVisible());
    XvfbRun::click(mission);
    // The event proves that the request reached the peer with the right mode number. The label is
    // read only after the flush, once the vehicle has taken in the peer's answer.
    const QJsonObject setMode = _fixture->peer().waitForEvent(QStringLiteral("setMode"));
    QCOMPARE(setMode.value("customMode").toInteger(), qint64(PX4FirmwarePlugin::missionCustomMode));
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(current->property("text").toString(), QStringLiteral("Flight mode: Mission"));

    // The message may be evaluated even when the check passes, and first() must not be called on
    // an empty list.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.isEmpty() ? QString() : warnings.first().toString()));
}

void PX4ToolbarIndicatorsTest::indicatorsShowTheVehicleInXServer()
{
    // Keeps the child from starting a further child if it gets to this slot.
    if (XvfbRun::onDisplay(kPlatformVariable)) {
        QSKIP("already the run in the X server");
    }
    XvfbRun::requireXvfb();
    // The class and slot are passed as strings, so renaming either means changing them here too.
    XvfbRun::runCaseOnDisplay(kPlatformVariable, "PX4ToolbarIndicatorsTest", "indicatorsShowTheVehicle");
}

OBK_REGISTER_TEST(PX4ToolbarIndicatorsTest);
#include "PX4ToolbarIndicatorsTest.moc"
