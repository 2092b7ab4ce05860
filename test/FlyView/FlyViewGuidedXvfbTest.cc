/*
 * Drives the main window with real mouse and key events on an X server and checks which MAVLink
 * commands arrive at a scripted vehicle. A case that is not on the display yet hands itself to
 * XvfbRun and returns; on the display it does the work. There showView() starts the vehicle, gives
 * it a position and opens the window, while openWindow() alone serves the cases without a vehicle.
 * The case then acts as the operator through helpers that find items by name, and commands() reads
 * back what was sent. cleanup() takes window, engine and vehicle down again after each case.
 */
#include "Vehicle/PeerVehicleFixture.h"
#include "common/LayoutCheck.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "API/OBKCorePlugin.h"
#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/VideoSettings.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/Vehicle.h"
#include "VideoManager/GStreamer/GstSenderPeer.h"
#include "VideoManager/VideoManager.h"

#include <QtCore/QDir>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {

constexpr int kNavTakeoff = 22;
constexpr int kArmDisarm = 400;
constexpr int kReposition = 192;
constexpr double kLatitude = 47.3977;
constexpr double kLongitude = 8.5456;
// Metres above sea level, sent to the vehicle as its altitude. A takeoff to 25 m above it must
// therefore reach PX4 as 488 + 25 = 513 m.
constexpr double kAmsl = 488.0;

} // namespace

// The fly view in the program's main window on a real X server, with the scripted vehicle over
// UDP: the guided actions reach the vehicle only through the guided bar's confirmation, with the
// values the operator chose, and only those the vehicle can take are offered.
class FlyViewGuidedXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void armOnlyAfterConfirmation();
    void actionOutdatedBeforeConfirmationIsDropped();
    void takeoffAltitudeWithinGuidedLimits();
    void gotoLocationByMapClick();
    void gotoBeyondMaximumDistanceIsRefused();
    void offersFollowCapabilities_data();
    void offersFollowCapabilities();
    void videoBesideMapAndSwapped();
    void checklistShownWhenSettingsAskForIt();

private:
    // onDisplay() and runCurrentCaseOnDisplay() are given the same flag, so a case started again
    // on the display takes the branch that does the work.
    static constexpr const char *envFlag = "OBK_FLY_VIEW_GUIDED_ON_DISPLAY";

    // A PX4 vehicle of that type on the peer, at a known place, active, and the main window on it.
    bool showView(MAV_TYPE type = MAV_TYPE_QUADROTOR);
    // Arms the peer and reports it in the air (or only armed, for a ground vehicle).
    bool flyPeer(bool inAir = true);
    // The main window, the fly view shown, its map at the vehicle's place.
    bool openWindow();
    QQuickItem *find(const QString &name) const { return XvfbRun::find(_window->contentItem(), name); }
    // Looks the item up again on each call, so the QTRY macros can wait for items that come and
    // go. isVisible() is also false when a parent is hidden.
    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QObject *controller() const;
    // Drags the guided bar's knob to its far end, as an operator does.
    void slideToConfirm();
    // A left click on the map, that many pixels from its centre.
    QGeoCoordinate clickMap(const QPointF &offset);
    void typeAltitude(const QString &text);
    // Clicks the item once it is shown and laid out (a popup places its entries on its first frame).
    void clickWhenShown(const QString &name);
    QList<QJsonObject> commands(int command);
    void screenshot(const QString &name) const;

    // Members are destroyed in reverse order: the window before the engine, and the fixture with
    // its vehicle last, as in cleanup().
    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    // Set while the presenter from openWindow() is installed; cleanup() takes it as the sign that
    // there is one to put back.
    OBKAppMessages::Presenter _previousPresenter;
};

void FlyViewGuidedXvfbTest::initTestCase()
{
    if (XvfbRun::onDisplay(envFlag)) {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // cleanup() destroys the window after each case, and the application must not start to
        // quit when its last window goes.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // The settings storage has to be chosen before the manager reads any setting from it.
        SettingsTestHelpers::useIniSettingsFile();
        SettingsManager::instance()->init();
        SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(OBKCorePlugin::initialSetupPromptId());
        // screenshot() saves here, and saving an image does not create missing directories.
        QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
        return;
    }
    XvfbRun::requireXvfb();
}

void FlyViewGuidedXvfbTest::cleanup()
{
    if (_previousPresenter) {
        // The installed presenter holds a bare pointer to the window, so the earlier one is put
        // back before the window is destroyed. exchange() leaves the member empty for the next
        // case.
        OBKAppMessages::setPresenter(std::exchange(_previousPresenter, nullptr));
    }
    _window.reset();
    _engine.reset();
    // The active vehicle comes from the fixture, so it is deselected before the fixture goes.
    OBKTest::setActiveVehicleNow(nullptr);
    _fixture.reset();
    if (XvfbRun::onDisplay(envFlag)) {
        // Settings outlive a case. The 20 m limit set by gotoBeyondMaximumDistanceIsRefused() is
        // replaced here, which also happens when that case stops at a failed check.
        SettingsManager::instance()->flyViewSettings()->maxGoToLocationDistance()->setRawValue(1000.0);
    }
}

bool FlyViewGuidedXvfbTest::showView(MAV_TYPE type)
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    QString error;
    if (!_fixture->start({{"type", int(type)}}, &error, false, MAV_AUTOPILOT_PX4, type)) {
        qWarning() << error;
        return false;
    }
    // One HEARTBEAT (disarmed), then the position: the vehicle knows where it stands.
    _fixture->peer().command({{"do", "disarm"}});
    // MAVLink carries degrees times 1e7 and millimetres: 47.3977 becomes 473977000 and 488 m
    // becomes 488000. llround() keeps a product just below the whole number from losing a unit.
    _fixture->peer().command({{"do", "send"},
                              {"name", "GLOBAL_POSITION_INT"},
                              {"fields", QJsonObject{{"lat", qint64(std::llround(kLatitude * 1e7))},
                                                     {"lon", qint64(std::llround(kLongitude * 1e7))},
                                                     {"alt", qint64(std::llround(kAmsl * 1000))},
                                                     {"relative_alt", 0}}}});
    if (!_fixture->flushFromPeer() || !_fixture->vehicle()->coordinate().isValid()) {
        return false;
    }
    OBKTest::setActiveVehicleNow(_fixture->vehicle());
    return openWindow();
}

bool FlyViewGuidedXvfbTest::openWindow()
{
    _window.reset(XvfbRun::createMainWindow(_engine));
    if (!_window) {
        return false;
    }
    // What the application does at start-up: the operator's messages open the window's dialog.
    _previousPresenter = OBKAppMessages::setPresenter(
        [window = _window.get()](OBKAppMessages::Kind, const QString &message, const QString &title) {
            // QML functions take their untyped arguments as QVariant; with plain strings the call
            // would not find the function.
            QMetaObject::invokeMethod(window, "_showMessageDialog", Q_ARG(QVariant, title), Q_ARG(QVariant, message));
        });
    // A fixed size, with the zoom and centre set below, makes the pixel offsets given to
    // clickMap() mean the same ground distance in each run.
    _window->resize(1024, 768);
    if (!QTest::qWaitForWindowExposed(_window.get(), OBKTest::peerStartMs)) {
        return false;
    }
    QQuickItem *map = find(QStringLiteral("flyViewMap"));
    if (!map || !find(QStringLiteral("mainView_fly"))) {
        return false;
    }
    map->setProperty("zoomLevel", 17.0);
    map->setProperty("center", QVariant::fromValue(QGeoCoordinate(kLatitude, kLongitude)));
    return true;
}

bool FlyViewGuidedXvfbTest::flyPeer(bool inAir)
{
    _fixture->peer().command({{"do", "arm"}});
    if (inAir) {
        _fixture->peer().command({{"do", "send"},
                                  {"name", "EXTENDED_SYS_STATE"},
                                  {"fields", QJsonObject{{"landed_state", 2}, {"vtol_state", 0}}}});
    }
    // The checks run left to right: the flush brings the peer's frames in before the state is
    // read. flying() must equal inAir, so with false the vehicle has to be armed and still on the
    // ground.
    return _fixture->flushFromPeer() && _fixture->vehicle()->armed() && _fixture->vehicle()->flying() == inAir;
}

QObject *FlyViewGuidedXvfbTest::controller() const
{
    QQuickItem *view = find(QStringLiteral("mainView_fly"));
    return view ? view->property("guidedController").value<QObject *>() : nullptr;
}

void FlyViewGuidedXvfbTest::slideToConfirm()
{
    // A failed check in this helper is recorded but returns from the helper only; the case goes on
    // to its own checks.
    QTRY_VERIFY(shown(QStringLiteral("guidedBarConfirm")));
    // The bar has just appeared: its parts have their places once a frame is out.
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    XvfbRun::slideToEnd(find(QStringLiteral("guidedBarConfirm")));
}

QGeoCoordinate FlyViewGuidedXvfbTest::clickMap(const QPointF &offset)
{
    auto *map = find(QStringLiteral("flyViewMap"));
    const QPointF local = QPointF(map->width() / 2, map->height() / 2) + offset;
    QGeoCoordinate coordinate;
    // The coordinate is taken before the click, while the map is still as the operator sees it.
    // False as the last argument lets the map convert points outside its viewport too.
    QMetaObject::invokeMethod(map, "toCoordinate", Q_RETURN_ARG(QGeoCoordinate, coordinate), Q_ARG(QPointF, local),
                              Q_ARG(bool, false));
    const QPoint pixel = map->mapToScene(local).toPoint();
    QTest::mouseClick(_window.get(), Qt::LeftButton, Qt::NoModifier, pixel);
    return coordinate;
}

void FlyViewGuidedXvfbTest::clickWhenShown(const QString &name)
{
    QTRY_VERIFY(shown(name));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    XvfbRun::click(find(name));
}

void FlyViewGuidedXvfbTest::typeAltitude(const QString &text)
{
    QQuickItem *field = find(QStringLiteral("guidedBarAltitudeField"));
    QVERIFY(field && field->isVisible());
    XvfbRun::click(field);
    // Selects all, so the typed text replaces the old altitude instead of adding to it; Return
    // then commits it.
    QTest::keyClick(_window.get(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text) {
        QTest::keyClick(_window.get(), c.toLatin1());
    }
    QTest::keyClick(_window.get(), Qt::Key_Return);
}

QList<QJsonObject> FlyViewGuidedXvfbTest::commands(int command)
{
    QList<QJsonObject> fields;
    // Sent commands are pushed through to the peer first, so that one still on its way is counted
    // as well.
    if (!_fixture->flushToPeer()) {
        return fields;
    }
    for (const QJsonObject &frame : _fixture->commandsAtPeer(command)) {
        fields.append(frame.value("fields").toObject());
    }
    return fields;
}

void FlyViewGuidedXvfbTest::screenshot(const QString &name) const
{
    // Saved before the layout check, so a picture exists for a failing view as well.
    _window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/fly-view-%1.png").arg(name));
    // And looked at, at this smaller window's size.
    const QStringList faults = LayoutCheck::problems(_window.get());
    if (!faults.isEmpty()) {
        // qFail() records the failure without leaving the function, unlike QFAIL, and the case
        // goes on. The message carries the picture's name, because the location given is this
        // helper's, not the caller's.
        QTest::qFail(qPrintable(QStringLiteral("fly-view-%1 shows what an operator sees as broken:\n  %2")
                                    .arg(name, faults.join(QStringLiteral("\n  ")))),
                     __FILE__, __LINE__);
    }
}

void FlyViewGuidedXvfbTest::armOnlyAfterConfirmation()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewGuidedXvfbTest");
        return;
    }
    QVERIFY(showView());
    // The request only brings up the bar; the command has to wait for the slide.
    QVERIFY(QMetaObject::invokeMethod(_window.get(), "armVehicleRequest"));
    QTRY_VERIFY(shown(QStringLiteral("guidedBarConfirm")));
    QCOMPARE(find(QStringLiteral("guidedBarTitle"))->property("text").toString(), QStringLiteral("Arm"));
    screenshot(QStringLiteral("arm-waiting"));
    // Waiting for the slide: nothing went out.
    QVERIFY(commands(kArmDisarm).isEmpty());

    slideToConfirm();
    const QList<QJsonObject> sent = commands(kArmDisarm);
    QCOMPARE(sent.size(), 1);
    // A param1 of 1 asks for arming; 0 would disarm.
    QCOMPARE(sent.first().value("param1").toDouble(), 1.0);
    QTRY_VERIFY(!shown(QStringLiteral("guidedBarConfirm")));
}

void FlyViewGuidedXvfbTest::actionOutdatedBeforeConfirmationIsDropped()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewGuidedXvfbTest");
        return;
    }
    QVERIFY(showView());
    clickWhenShown(QStringLiteral("flyViewAction_takeoff"));
    QTRY_VERIFY(shown(QStringLiteral("guidedBarConfirm")));
    QQuickItem *slider = find(QStringLiteral("guidedBarConfirm"));
    // The bar will be gone when the slide is tried, so the place is noted now. The knob is taken
    // to rest at the left end and to be as wide as the bar is high: half the height from the left
    // is its middle.
    const QPoint knobAt = slider->mapToScene(QPointF(slider->height() / 2, slider->height() / 2)).toPoint();
    // Meanwhile the vehicle took off by other means: the takeoff no longer applies and goes away.
    QVERIFY(flyPeer());
    QTRY_VERIFY(!shown(QStringLiteral("guidedBarConfirm")));
    // A slide where the bar was confirms nothing.
    QTest::mousePress(_window.get(), Qt::LeftButton, Qt::NoModifier, knobAt);
    QTest::mouseMove(_window.get(), knobAt + QPoint(400, 0));
    QTest::mouseRelease(_window.get(), Qt::LeftButton, Qt::NoModifier, knobAt + QPoint(400, 0));
    QVERIFY(commands(kNavTakeoff).isEmpty());
}

void FlyViewGuidedXvfbTest::takeoffAltitudeWithinGuidedLimits()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewGuidedXvfbTest");
        return;
    }
    QVERIFY(showView());
    clickWhenShown(QStringLiteral("flyViewAction_takeoff"));
    QTRY_VERIFY(shown(QStringLiteral("guidedBarAltitudeSlider")));
    QCOMPARE(find(QStringLiteral("guidedBarTitle"))->property("text").toString(), QStringLiteral("Takeoff"));

    // Above the guided maximum (121.92 m by default): the field and the slider keep the maximum.
    const double maximum = SettingsManager::instance()->flyViewSettings()->guidedMaximumAltitude()->rawValue().toDouble();
    typeAltitude(QStringLiteral("500"));
    QCOMPARE(controller()->property("altitude").toDouble(), maximum);
    // The field shows one decimal, so a maximum of 121.92 reads 121.9 while the controller keeps
    // the full value.
    QCOMPARE(find(QStringLiteral("guidedBarAltitudeField"))->property("text").toString(), QString::number(maximum, 'f', 1));
    QQuickItem *slider = find(QStringLiteral("guidedBarAltitudeSlider"));
    QCOMPARE(slider->property("to").toDouble(), maximum);
    // A drag past the slider's end stops at the maximum too.
    const QPoint handle = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2)).toPoint();
    QTest::mousePress(_window.get(), Qt::LeftButton, Qt::NoModifier, handle);
    // The press is at the middle and the pointer moves a full width, so it ends half a width
    // beyond the right end.
    QTest::mouseMove(_window.get(), handle + QPoint(int(slider->width()), 0));
    QTest::mouseRelease(_window.get(), Qt::LeftButton, Qt::NoModifier, handle + QPoint(int(slider->width()), 0));
    QCOMPARE(controller()->property("altitude").toDouble(), maximum);
    QVERIFY(commands(kNavTakeoff).isEmpty());

    typeAltitude(QStringLiteral("25"));
    QCOMPARE(controller()->property("altitude").toDouble(), 25.0);
    screenshot(QStringLiteral("takeoff-waiting"));
    slideToConfirm();
    const QList<QJsonObject> sent = commands(kNavTakeoff);
    QCOMPARE(sent.size(), 1);
    // PX4 takes the takeoff altitude above mean sea level.
    QCOMPARE(sent.first().value("param7").toDouble(), kAmsl + 25.0);
}

void FlyViewGuidedXvfbTest::gotoLocationByMapClick()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewGuidedXvfbTest");
        return;
    }
    QVERIFY(showView());
    QVERIFY(flyPeer());
    // goal is what the map says lies under the clicked pixel; the waiting point, the command and
    // the target marker are all held against it.
    const QGeoCoordinate goal = clickMap(QPointF(120, 60));
    QVERIFY(goal.isValid());
    QTRY_VERIFY(shown(QStringLiteral("flyViewMapClick_goto")));
    screenshot(QStringLiteral("map-click-menu"));
    clickWhenShown(QStringLiteral("flyViewMapClick_goto"));
    QTRY_VERIFY(shown(QStringLiteral("guidedBarConfirm")));
    // The map shows the point while the action waits.
    QCOMPARE(find(QStringLiteral("flyViewMap"))->property("pendingGotoCoordinate").value<QGeoCoordinate>(), goal);
    QVERIFY(commands(kReposition).isEmpty());

    slideToConfirm();
    const QList<QJsonObject> sent = commands(kReposition);
    QCOMPARE(sent.size(), 1);
    // 1e-5 degrees of latitude is about 1.1 m, which leaves room for rounding on the way but not
    // for a different point.
    QVERIFY(std::abs(sent.first().value("param5").toDouble() - goal.latitude()) < 1e-5);
    QVERIFY(std::abs(sent.first().value("param6").toDouble() - goal.longitude()) < 1e-5);
    // Confirming clears the waiting point; the target marker below takes over from it.
    QVERIFY(!find(QStringLiteral("flyViewMap"))->property("pendingGotoCoordinate").value<QGeoCoordinate>().isValid());

    // Where the vehicle was sent stays marked while it goes there; gone once it is disarmed.
    QQuickItem *target = find(QStringLiteral("flyViewGotoTarget"));
    QVERIFY(target);
    QTRY_VERIFY(target->isVisible());
    QVERIFY(target->property("coordinate").value<QGeoCoordinate>().distanceTo(goal) < 0.01);
    QVERIFY(!find(QStringLiteral("flyViewPendingGoto"))->isVisible());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("goto-target"));
    _fixture->peer().command({{"do", "disarm"}});
    QVERIFY(_fixture->flushFromPeer());
    QTRY_VERIFY(!target->isVisible());
}

void FlyViewGuidedXvfbTest::gotoBeyondMaximumDistanceIsRefused()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewGuidedXvfbTest");
        return;
    }
    // Set before the window opens. The click below lands well beyond 20 m, while the vehicle is
    // armed and flying, so the distance is what gets the action refused.
    SettingsManager::instance()->flyViewSettings()->maxGoToLocationDistance()->setRawValue(20.0);
    QVERIFY(showView());
    QVERIFY(flyPeer());
    // About 150 m away at this zoom.
    (void) clickMap(QPointF(150, 0));
    QTRY_VERIFY(shown(QStringLiteral("flyViewMapClick_goto")));
    clickWhenShown(QStringLiteral("flyViewMapClick_goto"));
    // The menu still offers the far point and the bar still takes the slide; the refusal comes
    // after the confirmation.
    slideToConfirm();

    // The vehicle layer's refusal, in the window's message dialog.
    const auto refusalShown = [this] {
        // A popup is not a visual item, so find() over the window's items does not return it; the
        // window's objects are searched instead. The search is repeated on each try, since the
        // dialog may be created late.
        for (QObject *object : _window->findChildren<QObject *>()) {
            if (object->inherits("QQuickPopup") && object->property("opened").toBool()
                && object->property("text").toString().contains(QStringLiteral("New location is too far"))) {
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY(refusalShown());
    screenshot(QStringLiteral("goto-refused"));
    QVERIFY(commands(kReposition).isEmpty());
}

void FlyViewGuidedXvfbTest::offersFollowCapabilities_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("takeoff");
    QTest::addColumn<bool>("orbit");

    QTest::newRow("multirotor") << int(MAV_TYPE_QUADROTOR) << true << true;
    QTest::newRow("rover") << int(MAV_TYPE_GROUND_ROVER) << false << false;
}

void FlyViewGuidedXvfbTest::offersFollowCapabilities()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewGuidedXvfbTest");
        return;
    }
    QFETCH(int, type);
    QFETCH(bool, takeoff);
    QFETCH(bool, orbit);
    const bool rover = type == MAV_TYPE_GROUND_ROVER;

    QVERIFY(showView(MAV_TYPE(type)));
    QTRY_COMPARE(shown(QStringLiteral("flyViewAction_takeoff")), takeoff);
    // Moving: a multirotor in the air, a rover armed on the ground.
    QVERIFY(flyPeer(!rover));
    QTRY_VERIFY(!shown(QStringLiteral("flyViewAction_takeoff")));
    (void) clickMap(QPointF(80, -40));
    QTRY_VERIFY(shown(QStringLiteral("flyViewMapClick_goto")));
    // Compared only after the go-to entry is shown: the menu is open then, so a missing orbit
    // entry means that it is not offered.
    QCOMPARE(shown(QStringLiteral("flyViewMapClick_orbit")), orbit);
    // The data tag keeps the pictures of the rows apart: offers-multirotor and offers-rover.
    screenshot(QStringLiteral("offers-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
}

void FlyViewGuidedXvfbTest::videoBesideMapAndSwapped()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewGuidedXvfbTest");
        return;
    }
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    video->videoSource()->setRawValue(QStringLiteral("UDP h.264 Video Stream"));
    // The address needs the port of the sender, so the sender has to be running before the
    // settings are filled in.
    video->udpUrl()->setRawValue(QStringLiteral("0.0.0.0:%1").arg(sender.port()));
    video->streamEnabled()->setRawValue(true);
    QVERIFY(openWindow());
    // No video output (nor Qt Multimedia behind it) before the receivers are made.
    QVERIFY(!find(QStringLiteral("videoContent")));
    // What the application does once its window is up.
    VideoManager::instance()->init(_window.get());

    QQuickItem *view = find(QStringLiteral("mainView_fly"));
    QQuickItem *mapHolder = find(QStringLiteral("flyViewMapHolder"));
    QQuickItem *videoHolder = find(QStringLiteral("flyViewVideoHolder"));
    QQuickItem *pip = find(QStringLiteral("flyViewPipView"));
    QVERIFY(view && mapHolder && videoHolder && pip);
    QTRY_VERIFY(pip->isVisible() && videoHolder->isVisible());
    QTRY_VERIFY(find(QStringLiteral("videoContent")));
    // The map fills the view, the video sits in the small frame.
    QCOMPARE(mapHolder->width(), view->width());
    QVERIFY(videoHolder->width() < view->width() / 2);
    QCOMPARE(videoHolder->width(), pip->width());
    // For the picture: the map has answered for its tiles.
    QTRY_VERIFY(!find(QStringLiteral("flyViewMap"))->property("loading").toBool());
    screenshot(QStringLiteral("video-small"));

    XvfbRun::click(find(QStringLiteral("pipSwapArea")));
    // Only this comparison waits; once the video has the full width, the map has to be in the
    // small frame at the same time.
    QTRY_COMPARE(videoHolder->width(), view->width());
    QCOMPARE(mapHolder->width(), pip->width());
    QVERIFY(mapHolder->isVisible());
    screenshot(QStringLiteral("video-large"));
}

void FlyViewGuidedXvfbTest::checklistShownWhenSettingsAskForIt()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewGuidedXvfbTest");
        return;
    }
    Fact *useChecklist = SettingsManager::instance()->appSettings()->useChecklist();
    useChecklist->setRawValue(false);
    QVERIFY(openWindow());
    auto *popup = _window->findChild<QObject *>(QStringLiteral("flyViewChecklistPopup"));
    QVERIFY(popup);
    // Calling the same window function in both halves shows that the setting decides, not the
    // caller.
    QVERIFY(QMetaObject::invokeMethod(_window.get(), "showPreFlightChecklistIfNeeded"));
    // visible is checked as well as opened, because a popup in its opening transition is visible
    // but not yet opened.
    QVERIFY(!popup->property("opened").toBool() && !popup->property("visible").toBool());
    QVERIFY(!shown(QStringLiteral("flyViewAction_checklist")));

    useChecklist->setRawValue(true);
    QTRY_VERIFY(shown(QStringLiteral("flyViewAction_checklist")));
    QVERIFY(QMetaObject::invokeMethod(_window.get(), "showPreFlightChecklistIfNeeded"));
    QTRY_VERIFY(popup->property("opened").toBool());
    useChecklist->setRawValue(false);
}

// Q_OBJECT in a .cc file needs moc's output included below the class; without it the meta-object
// that lists the test slots is not built in.
OBK_REGISTER_TEST(FlyViewGuidedXvfbTest);
#include "FlyViewGuidedXvfbTest.moc"
