/*
 * Shows the program's main window on an X display and checks the camera panel in it against a
 * scripted camera. Where `onDisplay` says no, a case hands itself to `XvfbRun` and returns; its
 * body runs where the answer is yes. There `showView` builds from the bottom up: scripted camera,
 * active vehicle, then the window. The cases find QML items by name, click or read them, and
 * compare them with the camera object or with the commands the peer received. `cleanup` takes the
 * same three parts down from the top after each case.
 */
#include "CameraPeer.h"

#include "API/OBKCorePlugin.h"
#include "Camera/OBKCameraManager.h"
#include "Camera/VehicleCameraControl.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Vehicle/Vehicle.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QSettings>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// The photo and video panel in the program's main window on a real X server, with the scripted
// vehicle's camera over UDP: the photo count follows the vehicle's trigger points, the record time
// runs on while the camera is polled, and the settings dialog, opened from the panel, sets the
// thermal view.
class PhotoVideoControlXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void photoCountFollowsTriggerPoints();
    void recordTimeRunsThroughStatusPolls();
    void thermalModeFromTheSettingsDialog();
    void resetAndFormatAskFirst();
    void shutterOfAVideoOnlyCameraReadsDisabled();
    void buttonsFollowModeAndCapture_data();
    void buttonsFollowModeAndCapture();

private:
    // Used both to ask whether this process is the one on the display and to start that one, so
    // each case must pass the same flag to both calls.
    static constexpr const char *envFlag = "OBK_PHOTO_VIDEO_CONTROL_ON_DISPLAY";

    // A camera with a main and a thermal stream, listed, its streams known; the window on it.
    // `flags`: the camera's capability flags (images, video stream and modes by default);
    // `extra` replaces parts of the scripted camera's set-up.
    bool showView(int flags = 2 | 256, const QJsonObject &extra = {});
    // Searches the item tree afresh at each call, so a case can poll it while QML is still
    // creating the item. It may be called only after `showView` has set `_window`.
    QQuickItem *find(const QString &name) const { return XvfbRun::find(_window->contentItem(), name); }
    // A missing item and a hidden one both give false, so a check of `!shown(...)` passes in
    // either case.
    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // Writes into the directory that `initTestCase` creates. The result of the save is not looked
    // at: the picture does not decide a case.
    void screenshot(const QString &name) const
    {
        _window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/camera-%1.png").arg(name));
    }

    // Members are destroyed in reverse order, so the window goes before its engine and the engine
    // before the peer with its vehicle, the order `cleanup` keeps too.
    std::unique_ptr<CameraPeer> _peer;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
};

void PhotoVideoControlXvfbTest::initTestCase()
{
    if (XvfbRun::onDisplay(envFlag)) {
        // On another platform plugin, such as offscreen, the window would not be on the X server
        // at all, so the run stops here.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // `cleanup` destroys the window between cases; Qt must not take the loss of the last
        // window as a request to quit.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // The settings store is chosen before the settings manager is initialised, so that what it
        // reads and writes is already the ini file.
        SettingsTestHelpers::useIniSettingsFile();
        SettingsManager::instance()->init();
        // Marked as shown so that this prompt does not open over the panel that the cases click.
        SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(OBKCorePlugin::initialSetupPromptId());
        QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
        return;
    }
    XvfbRun::requireXvfb();
}

void PhotoVideoControlXvfbTest::cleanup()
{
    // The QML goes first, while the objects it is bound to still exist. The active vehicle is then
    // cleared before the peer it came from is destroyed. Where the case was handed over, the
    // pointers are null and the resets do nothing.
    _window.reset();
    _engine.reset();
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
}

// Returns false instead of checking with `QVERIFY`, which leaves the function it stands in with a
// plain return; the callers wrap the call in `QVERIFY` to end the case.
bool PhotoVideoControlXvfbTest::showView(int flags, const QJsonObject &extra)
{
    // The inner `flags` are stream flags and hide the camera's capability flags. In MAVLink the
    // stream flag 2 means thermal, so "ir" becomes the thermal stream. The number in `uri` follows
    // the id: stream 1 gets "5601", stream 2 "5602".
    const auto stream = [](int id, const QString &name, int flags) {
        return QJsonObject{{"stream_id", id}, {"count", 2},           {"type", 1},           {"flags", flags},
                           {"name", name},    {"uri", QString::number(5600 + id)}, {"resolution_h", 640},
                           {"resolution_v", 480}};
    };
    _peer = std::make_unique<CameraPeer>();
    QString error;
    QJsonObject camera{
        {"information", QJsonObject{{"vendor_name", "Acme"}, {"model_name", "Cam1"}, {"flags", flags}}},
        {"settings", QJsonObject{{"mode_id", 0}}},
        {"storage", QJsonObject{{"storage_id", 1}, {"storage_count", 1}, {"status", 2}, {"total_capacity", 1000},
                                {"available_capacity", 500}}},
        {"streams", QJsonArray{stream(1, QStringLiteral("main"), 0), stream(2, QStringLiteral("ir"), 2)}}};
    // A key in `extra` replaces the whole default object under that key; nothing is merged.
    // Passing "information", for example, would drop the `flags` argument.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        camera.insert(it.key(), it.value());
    }
    // `error` is filled by `start` alone, so a warning with an empty text points to the discovery
    // or the step after it.
    if (!_peer->start(camera, &error) || !_peer->discover() || !_peer->step(1500)) {
        qWarning() << "camera did not start" << error;
        return false;
    }
    // With the default streams the thermal one is the second of two, so finding it shows that both
    // descriptions have been asked for and received.
    if (!_peer->camera() || !_peer->camera()->thermalStreamInstance()) {
        return false;
    }
    // The vehicle is active before the window exists, so the panel is created with a camera
    // already there.
    OBKTest::setActiveVehicleNow(_peer->vehicle());
    _window.reset(XvfbRun::createMainWindow(_engine));
    if (!_window) {
        return false;
    }
    _window->resize(1280, 800);
    // An exposed window proves nothing about its content, so the fly view must be found in it too.
    return QTest::qWaitForWindowExposed(_window.get(), OBKTest::peerStartMs) && find(QStringLiteral("mainView_fly"));
}

void PhotoVideoControlXvfbTest::photoCountFollowsTriggerPoints()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "PhotoVideoControlXvfbTest");
        return;
    }
    QVERIFY(showView());
    QTRY_VERIFY(shown(QStringLiteral("cameraPhotoCount")));
    // The count is padded to five digits, at zero as well.
    QCOMPARE(find(QStringLiteral("cameraPhotoCount"))->property("text").toString(), QStringLiteral("00000"));
    // The same message goes out 42 times with one and the same position, so the count also shows
    // that equal positions are not merged. MAVLink gives `lat` and `lon` in 1e-7 degrees and `alt`
    // in millimetres: 47.3977 degrees north, 500 m.
    _peer->command({{"do", "send"},
                    {"name", "CAMERA_IMAGE_CAPTURED"},
                    {"count", 42},
                    {"fields", QJsonObject{{"lat", 473977000}, {"lon", 85456000}, {"alt", 500000},
                                           {"capture_result", 1}}}});
    // The vehicle's list is checked before the text, which tells a lost message from a panel that
    // did not update.
    QTRY_COMPARE(_peer->vehicle()->cameraTriggerPoints()->count(), 42);
    QTRY_COMPARE(find(QStringLiteral("cameraPhotoCount"))->property("text").toString(), QStringLiteral("00042"));
    // The property changes before the picture does; without a new frame the screenshot could still
    // show the old count.
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("photo-count"));
}

void PhotoVideoControlXvfbTest::recordTimeRunsThroughStatusPolls()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "PhotoVideoControlXvfbTest");
        return;
    }
    // 1 adds video capture to image capture (2) and the video stream (256), so pressing record
    // starts a recording in the camera itself.
    QVERIFY(showView(1 | 2 | 256));
    // From now on the camera answers every poll that it records.
    _peer->command({{"do", "camera"}, {"captureStatus", QJsonObject{{"image_status", 0}, {"video_status", 1}}}});
    // Waits until the peer confirms the new set-up. If the click came first, a poll could still be
    // answered with "not recording".
    QVERIFY(!_peer->fixture().peer().waitForEvent(QStringLiteral("cameraSet")).isEmpty());
    QTRY_VERIFY(shown(QStringLiteral("cameraRecordButton")) && find(QStringLiteral("cameraRecordButton"))->isEnabled());
    // A click needs the item's position on the screen, which is settled once a frame with the
    // finished layout has been shown.
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    XvfbRun::click(find(QStringLiteral("cameraRecordButton")));
    QVERIFY(_peer->settle());
    QTRY_COMPARE(_peer->camera()->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateCapturing);

    // Polled after 1 s and 6 s; the time shown counts from the start.
    QVERIFY(_peer->step(7000));
    // If a poll that reports the recording restarted the clock, the one at 6 s would leave about
    // one second of the 7 on show.
    QTRY_COMPARE(find(QStringLiteral("cameraRecordTime"))->property("text").toString(), QStringLiteral("00:00:06"));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("record-time"));
}

void PhotoVideoControlXvfbTest::thermalModeFromTheSettingsDialog()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "PhotoVideoControlXvfbTest");
        return;
    }
    QVERIFY(showView());
    VehicleCameraControl *camera = _peer->camera();
    // Blend is set directly on the camera so that the dialog opens with the opacity control, whose
    // disappearance is checked at the end.
    camera->setThermalMode(MavlinkCameraControlInterface::THERMAL_BLEND);
    QTRY_VERIFY(shown(QStringLiteral("cameraSettingsButton")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    XvfbRun::click(find(QStringLiteral("cameraSettingsButton")));
    QTRY_VERIFY(shown(QStringLiteral("cameraThermalModeCombo")));
    QVERIFY(shown(QStringLiteral("cameraBlendOpacity")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    XvfbRun::click(find(QStringLiteral("cameraThermalModeCombo")));
    // The list of the combo box has to be open before it can take the keys.
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    // "Picture In Picture" is the last entry.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(_window.get(), Qt::Key_Down);
    }
    QTest::keyClick(_window.get(), Qt::Key_Return);
    QTRY_COMPARE(camera->thermalMode(), MavlinkCameraControlInterface::THERMAL_PIP);
    // The choice is also written to the settings at once, as the number of the mode.
    QCOMPARE(QSettings().value(QStringLiteral("ThermalMode")).toUInt(), 3u);
    QTRY_VERIFY(!shown(QStringLiteral("cameraBlendOpacity")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("thermal-pip"));
}

void PhotoVideoControlXvfbTest::resetAndFormatAskFirst()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "PhotoVideoControlXvfbTest");
        return;
    }
    QVERIFY(showView());
    // The storage is asked for two seconds after the camera is set up.
    QVERIFY(_peer->step(1000));
    // The first 1500 ms passed in `showView`, so the clock now stands at 2500 ms, past the
    // request. The status changes when the report arrives, and the format button is looked for
    // after that.
    QTRY_VERIFY(_peer->camera()->storageStatus() != MavlinkCameraControlInterface::STORAGE_NOT_SUPPORTED);
    QTRY_VERIFY(shown(QStringLiteral("cameraSettingsButton")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    XvfbRun::click(find(QStringLiteral("cameraSettingsButton")));
    QTRY_VERIFY(shown(QStringLiteral("cameraFormatButton")));

    // Each asks first; only Yes sends the command to the camera.
    // The settings dialog's own Close button shares the message dialog's name: the choice is found
    // by its text.
    const auto answer = [this](const QString &button, const QString &choice) {
        if (!OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs) || !find(button)) {
            return false;
        }
        XvfbRun::click(find(button));
        // A function and not a pointer: the question does not exist yet when this is written, and
        // its buttons go when it closes. Each poll therefore searches again.
        const auto dialogButton = [&] {
            return XvfbRun::findVisible(_window->contentItem(),
                                        choice == QStringLiteral("Yes") ? QStringLiteral("popupDialog_acceptButton")
                                                                        : QStringLiteral("popupDialog_rejectButton"),
                                        choice);
        };
        if (choice == QStringLiteral("Yes")) {
            if (!QTest::qWaitFor([&] { return dialogButton() != nullptr; }, OBKTest::peerStartMs)) {
                return false;
            }
            // Taken before the answer, while the question is still open; the file is named after
            // the button that raised it.
            screenshot(button);
        }
        if (!XvfbRun::clickWhenStill(_window.get(), dialogButton, OBKTest::peerStartMs)) {
            return false;
        }
        // The next call must not find the button of this question, so it has to be gone first.
        return QTest::qWaitFor([&] { return dialogButton() == nullptr; }, OBKTest::peerStartMs);
    };
    constexpr int kResetSettings = 529;
    constexpr int kStorageFormat = 526;
    QVERIFY(answer(QStringLiteral("cameraResetButton"), QStringLiteral("No")));
    QVERIFY(answer(QStringLiteral("cameraFormatButton"), QStringLiteral("No")));
    QVERIFY(_peer->settle());
    // Component 100 is the camera. The `settle` before this matters: without it a command still on
    // its way would pass as one never sent.
    QVERIFY(_peer->commands(100, kResetSettings).isEmpty());
    QVERIFY(_peer->commands(100, kStorageFormat).isEmpty());

    QVERIFY(answer(QStringLiteral("cameraResetButton"), QStringLiteral("Yes")));
    // A format waits until the camera has answered the reset.
    QVERIFY(_peer->settle());
    QVERIFY(answer(QStringLiteral("cameraFormatButton"), QStringLiteral("Yes")));
    QVERIFY(_peer->settle());
    // Counts from the start of the case, so exactly one also covers the round answered with No.
    QCOMPARE(_peer->commands(100, kResetSettings).size(), 1);
    const QList<QJsonObject> format = _peer->commands(100, kStorageFormat);
    QCOMPARE(format.size(), 1);
    // In the MAVLink format command `param2` set to 1 asks for the formatting itself.
    QCOMPARE(format.first().value("param2").toDouble(), 1.0);
}

void PhotoVideoControlXvfbTest::shutterOfAVideoOnlyCameraReadsDisabled()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "PhotoVideoControlXvfbTest");
        return;
    }
    // Video and a video stream, no photos: the shutter shows; while the camera reports no photo
    // state it cannot be pressed.
    QVERIFY(showView(1 | 256));
    QTRY_VERIFY(shown(QStringLiteral("cameraShutterButton")));
    QQuickItem *shutter = find(QStringLiteral("cameraShutterButton"));
    // The text colour, as the idle record time shows it before the photo state goes.
    QTRY_VERIFY(shutter->isEnabled());
    // Read while the shutter is still enabled, so the later comparison is with the normal colour.
    // Waiting for the enabled state first also makes the disabling a real change.
    const QColor textColour = find(QStringLiteral("cameraRecordTime"))->property("color").value<QColor>();
    // MAVLink defines `image_status` 0 to 3; 7 lies outside, so no photo state follows from it.
    // The message is sent unasked, not as an answer to a poll.
    _peer->command({{"do", "send"},
                    {"name", "CAMERA_CAPTURE_STATUS"},
                    {"compid", 100},
                    {"fields", QJsonObject{{"image_status", 7}}}});
    QVERIFY(_peer->settle());
    QTRY_VERIFY(!shutter->isEnabled());
    // Its mark stays the round one of a shutter at rest: the small square is how "stop" looks
    // (it was drawn so while disabled).
    QQuickItem *mark = find(QStringLiteral("cameraShutterMark"));
    QVERIFY(mark);
    // A round mark is three quarters of the button wide with a radius of half its own width: on a
    // button 40 wide, 30 and 15.
    QCOMPARE(mark->width(), shutter->width() * 0.75);
    QCOMPARE(mark->property("radius").toReal(), mark->width() / 2);
    QCOMPARE(find(QStringLiteral("cameraPhotoCount"))->property("color").value<QColor>(), textColour);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("shutter-disabled"));
}

// `mode` is the MAVLink camera mode: 0 photo, 1 video, 2 survey. `sent` is the one command the
// press must cause, 0 if it must cause none.
void PhotoVideoControlXvfbTest::buttonsFollowModeAndCapture_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("imageStatus");
    QTest::addColumn<int>("videoStatus");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("sent");

    constexpr int kStartCapture = 2000;
    constexpr int kStopCapture = 2001;
    // Survey mode is a photo mode: the shutter, not the record button.
    QTest::newRow("survey mode takes a photo") << 2 << 0 << 0 << "cameraShutterButton" << kStartCapture;
    // Image status 3 is a running interval capture, so the same button now stops it; status 1 in
    // the next row is a single photo, during which a press must send nothing.
    QTest::newRow("time lapse stops") << 0 << 3 << 0 << "cameraShutterButton" << kStopCapture;
    QTest::newRow("single photo under way") << 0 << 1 << 0 << "cameraShutterButton" << 0;
    QTest::newRow("recording keeps video mode") << 1 << 0 << 1 << "cameraPhotoModeButton" << 0;
}

void PhotoVideoControlXvfbTest::buttonsFollowModeAndCapture()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "PhotoVideoControlXvfbTest");
        return;
    }
    QFETCH(int, mode);
    QFETCH(int, imageStatus);
    QFETCH(int, videoStatus);
    QFETCH(QString, button);
    QFETCH(int, sent);

    // 4 gives the camera modes, which the mode buttons need. "settings" replaces the default one,
    // "captureStatus" is added to the set-up.
    QVERIFY(showView(1 | 2 | 4 | 256,
                     {{"settings", QJsonObject{{"mode_id", mode}}},
                      {"captureStatus", QJsonObject{{"image_status", imageStatus}, {"video_status", videoStatus}}}}));
    const bool photoMode = mode != 1;
    QTRY_VERIFY(shown(photoMode ? QStringLiteral("cameraShutterButton") : QStringLiteral("cameraRecordButton")));
    QVERIFY(!shown(photoMode ? QStringLiteral("cameraRecordButton") : QStringLiteral("cameraShutterButton")));
    MavlinkCameraControlInterface *camera = _peer->camera();
    // A press before the first capture status arrives would meet a disabled button. The survey row
    // has no special state to wait for below, so this is its only wait.
    QTRY_VERIFY(camera->capturePhotosState() != MavlinkCameraControlInterface::CapturePhotosStateDisabled ||
                camera->captureVideoState() == MavlinkCameraControlInterface::CaptureVideoStateCapturing);
    if (imageStatus == 3) {
        QTRY_COMPARE(camera->capturePhotosState(), MavlinkCameraControlInterface::CapturePhotosStateCapturingMultiplePhotos);
    } else if (imageStatus == 1) {
        QTRY_COMPARE(camera->capturePhotosState(), MavlinkCameraControlInterface::CapturePhotosStateCapturingSinglePhoto);
    } else if (videoStatus == 1) {
        QTRY_COMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateCapturing);
    }
    QVERIFY(_peer->settle());
    // Start capture, stop capture and set mode. The last catches a photo mode button that switches
    // the mode during a recording.
    const QList<int> watched{2000, 2001, 530};
    QList<qsizetype> before;
    for (const int command : watched) {
        // Counted before the click, so that commands from the start-up do not count as an effect
        // of the press.
        before.append(_peer->commands(100, command).size());
    }
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("buttons-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    XvfbRun::click(find(button));
    QVERIFY(_peer->settle());
    // Gives a command sent with a short delay the chance to show up.
    QVERIFY(_peer->step(100));
    for (int i = 0; i < watched.size(); ++i) {
        // For `sent` 2000 the differences must be 1, 0, 0; for `sent` 0 they must be 0, 0, 0. An
        // extra command therefore fails the row as much as a missing one.
        QCOMPARE(_peer->commands(100, watched.at(i)).size() - before.at(i), watched.at(i) == sent ? 1 : 0);
    }
}

OBK_REGISTER_TEST(PhotoVideoControlXvfbTest);
#include "PhotoVideoControlXvfbTest.moc"
