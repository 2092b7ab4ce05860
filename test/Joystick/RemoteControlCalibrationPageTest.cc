/*
 * Loads the shared calibration page into a real window with either a joystick or a radio
 * controller, feeds it channel reports and checks how the page reacts. Both tests start with
 * openPage(), which replaces the controller and the view held by the fixture, and cleanup() drops
 * them after each data row. Reports go in through the controller's _rawChannelValuesChanged,
 * clicks go through the page's own button, and dialog requests are read from a signal spy.
 */
#include "API/OrbiskQmlGlobal.h"
#include "Joystick/JoystickConfigController.h"
#include "Settings/SettingsManager.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The radio page's controller has its own store; here one that keeps nothing, with the radio's constants.
class RadioLikeCalibrationController : public RemoteControlCalibrationController
{
    Q_OBJECT
public:
    RadioLikeCalibrationController() : RemoteControlCalibrationController(nullptr) {}

protected:
    void _saveStoredCalibrationValues() override {}
    void _readStoredCalibrationValues() override {}
};

// The shared calibration page with a controller: what the primary button checks before the first
// Calibrate, for the joystick page and the radio page.
class RemoteControlCalibrationPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void firstCalibrate_data();
    void firstCalibrate();
    void monitorShowsTheFirstReport();

private:
    // The page on a new controller of that kind, shown; its root item, or null.
    QQuickItem *openPage(bool joystick);

    // The controller outlives the page that binds to it.
    std::unique_ptr<RemoteControlCalibrationController> _controller;
    // Declared after the controller on purpose: members are destroyed in reverse order, so the
    // view also goes first when the fixture itself is destroyed.
    std::unique_ptr<QQuickView> _view;
};

void RemoteControlCalibrationPageTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void RemoteControlCalibrationPageTest::cleanup()
{
    // The page is a child of the view's content item, so it goes here, while the controller its
    // bindings read still exists.
    _view.reset();
    _controller.reset();
}

void RemoteControlCalibrationPageTest::firstCalibrate_data()
{
    // An empty title marks a row where the click must start calibration without a dialog.
    QTest::addColumn<bool>("joystick");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("joystick with 2 axes") << true << 2 << "Joystick Not Ready" << "4 axes or more are needed to fly. Joystick is reporting 2 axes.";
    QTest::newRow("joystick with 4 axes starts") << true << 4 << QString() << QString();
    QTest::newRow("radio without channels") << false << 0 << "Not Ready" << "Please turn on RC transmitter.";
    QTest::newRow("radio with 3 channels") << false << 3 << "Not Ready" << "4 channels or more are needed to fly.";
    // Eight channels pass the minimum of four, so the trims question is reached. firstCalibrate()
    // compares against this exact title to decide whether to press Ok; renaming it only here would
    // skip that step.
    QTest::newRow("radio asks to zero trims") << false << 8 << "Zero Trims"
                                             << "Before calibrating you should zero all your trims and subtrims. Click Ok to start Calibration.\n\n"
                                                "Please ensure all motor power is disconnected AND all props are removed from the vehicle.";
}

void RemoteControlCalibrationPageTest::firstCalibrate()
{
    QFETCH(bool, joystick);
    QFETCH(int, channels);
    QFETCH(QString, title);
    QFETCH(QString, text);

    QQuickItem *page = openPage(joystick);
    QVERIFY(page);
    RemoteControlCalibrationController *controller = _controller.get();
    // The wrapper QML in openPage() exposes its Orbisk object as "global", so the spy listens to
    // the very instance that this view's engine uses.
    auto *global = qobject_cast<OrbiskQmlGlobal *>(page->property("global").value<QObject *>());
    QVERIFY(global);
    QSignalSpy dialogs(global, &OrbiskQmlGlobal::showMessageDialogRequested);

    // The controller lives in this thread, so the call runs at once and channelCount() is already
    // current on the next line. Centre is 0 for a joystick and 1500 for the radio: the row with 8
    // channels sends eight times 1500, and the row with 0 sends an empty list.
    QMetaObject::invokeMethod(controller, "_rawChannelValuesChanged",
                              Q_ARG(QList<int>, QList<int>(channels, joystick ? 0 : 1500)));
    QCOMPARE(controller->channelCount(), channels);
    QQuickItem *next = XvfbRun::find(_view->contentItem(), QStringLiteral("calibrationNext"));
    QVERIFY(next);
    XvfbRun::click(next);

    if (title.isEmpty()) {
        QCOMPARE(dialogs.count(), 0);
        QVERIFY(controller->calibrating());
        QCOMPARE(next->property("text").toString(), QStringLiteral("Next"));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.count(), 1, 10000);
    QCOMPARE(dialogs.first().at(1).toString(), title);
    QCOMPARE(dialogs.first().at(2).toString(), text);
    // Holds for the trims row too: asking the question must not start anything yet.
    QVERIFY(!controller->calibrating());
    // Argument 4 of the request is the callback for Ok. Calling it stands in for the user's press,
    // and the engine it belongs to stays alive in _view.
    if (title == QLatin1String("Zero Trims")) {
        // Only the dialog's Ok starts the calibration.
        QJSValue accept = dialogs.first().at(4).value<QJSValue>();
        QVERIFY(accept.isCallable());
        accept.call();
        QVERIFY(controller->calibrating());
    }
}

// The monitor shows the values of the first report, which also makes its rows (they showed every
// channel centred until the transmitter's next report).
void RemoteControlCalibrationPageTest::monitorShowsTheFirstReport()
{
    QQuickItem *page = openPage(false);
    QVERIFY(page);
    // Only channel 1 sits at the centre value of 1500, so a row left centred or bound to the wrong
    // channel fails on the others.
    const QList<int> values{1000, 1500, 2000, 1200, 1800};
    QMetaObject::invokeMethod(_controller.get(), "_rawChannelValuesChanged", Q_ARG(QList<int>, values));
    for (int channel = 0; channel < values.size(); ++channel) {
        // Looked up without waiting: the one report must have both created and filled the rows by
        // the time invokeMethod returns.
        QQuickItem *row = XvfbRun::find(page, QStringLiteral("rawChannel%1").arg(channel));
        QVERIFY2(row, qPrintable(QString::number(channel)));
        QCOMPARE(row->property("channelValue").toInt(), values.at(channel));
    }
}

QQuickItem *RemoteControlCalibrationPageTest::openPage(bool joystick)
{
    if (joystick) {
        _controller = std::make_unique<JoystickConfigController>();
    } else {
        _controller = std::make_unique<RadioLikeCalibrationController>();
    }
    RemoteControlCalibrationController *controller = _controller.get();
    // Set before the page exists, so its bindings see the right mode when they are first
    // evaluated.
    controller->setJoystickMode(joystick);

    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    // The QML below finds the controller by this name as it is created, so the property must be
    // set first. The context does not take ownership; _controller keeps it.
    _view->rootContext()->setContextProperty(QStringLiteral("calibrationController"), controller);
    _view->resize(900, 700);
    QQmlComponent component(_view->engine());
    // The page hands its status text and its two buttons to the controller once it is complete.
    component.setData("import Orbisk\nimport Orbisk.VehicleSetup\n"
                      "RemoteControlCalibration {\n"
                      "    id: page\n"
                      "    property var global: Orbisk\n"
                      "    width: 900\n"
                      "    controller: calibrationController\n"
                      "    Component.onCompleted: {\n"
                      "        calibrationController.statusText = page.statusText\n"
                      "        calibrationController.cancelButton = page.cancelButton\n"
                      "        calibrationController.nextButton = page.nextButton\n"
                      "    }\n"
                      "}\n",
                      QUrl());
    // Null when the QML fails to load or its root is not an item; the error text is printed, as
    // the caller only sees the null.
    auto *page = qobject_cast<QQuickItem *>(component.create(_view->rootContext()));
    if (!page) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // create() leaves ownership with the caller, so the QObject parent makes the view delete the
    // page. The visual parent set next is separate: without it the page would not be drawn or
    // receive clicks.
    page->setParent(_view->contentItem());
    page->setParentItem(_view->contentItem());
    _view->show();
    return QTest::qWaitForWindowExposed(_view.get(), 30000) ? page : nullptr;
}

OBK_REGISTER_TEST(RemoteControlCalibrationPageTest);
#include "RemoteControlCalibrationPageTest.moc"
