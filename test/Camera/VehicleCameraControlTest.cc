/*
 * Fills MAVLink structs by hand, passes them to the handle...() methods of a camera control that
 * has no vehicle, and checks its getters and change signals. Each test makes its own camera with
 * bareCamera() and calls the handlers directly, with no link in between. The table-driven tests
 * take their rows from the ..._data() slot of the same name. What outlives a camera is
 * process-wide: the stored settings, the save path and the default locale. init() resets these
 * before every test and every row, after initTestCase() has set up the settings manager once.
 */
#include "Camera/OBKVideoStreamInfo.h"
#include "Camera/VehicleCameraControl.h"
#include "MAVLinkLib.h"
#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "common/OBKTestMain.h"

#include <QtCore/QLocale>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <cstring>
#include <limits>

// A MAVLink camera control without a vehicle, fed its messages by hand: what it keeps and shows
// of CAMERA_INFORMATION and the status reports, the persisted photo and thermal values, the derived
// capture states, its video streams and the tracking it draws.
class VehicleCameraControlTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test; init() runs again before each test function
    // and each row of a table.
    void initTestCase();
    void init();
    void freshCamera();
    // Qt Test runs a ..._data() slot to fill the table for the slot named without the suffix; it
    // is not a test itself, and the names have to match.
    void texts_data();
    void texts();
    void persistedValues();
    void captureStates_data();
    void captureStates();
    void cameraSettingsReport();
    void streamInformation();
    void trackingReports_data();
    void trackingReports();

private:
    // The directory is deleted together with this object, so it is a member: it has to last
    // through the test, until the next init() replaces it.
    std::unique_ptr<QTemporaryDir> _saveDir;
};

namespace {

// MAVLink's value for a zoom or focus level that is not known. It compares unequal even to itself,
// so it serves as input here and not as an expected value.
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

// Makes a camera as if it had announced itself with the given capability flags and firmware
// version. The defaults describe a camera that takes stills and reports no firmware.
std::unique_ptr<VehicleCameraControl> bareCamera(uint32_t flags = CAMERA_CAP_FLAGS_CAPTURE_IMAGE,
                                              uint32_t firmware = 0)
{
    // Zeroed first, so what is not set below reads as absent, the address of a camera definition
    // file included. The struct is local: the pointer given to the constructor is good only during
    // that call.
    mavlink_camera_information_t info{};
    // MAVLink declares these names as byte arrays, hence the casts. Both texts are short enough to
    // fit with their terminator.
    std::strcpy(reinterpret_cast<char *>(info.vendor_name), "Acme");
    std::strcpy(reinterpret_cast<char *>(info.model_name), "Cam1");
    info.flags = flags;
    info.firmware_version = firmware;
    // The null pointer is the missing vehicle; 100 is the component id that freshCamera() reads
    // back.
    return std::make_unique<VehicleCameraControl>(&info, nullptr, 100);
}

// Coordinates and radius are left at zero for the caller to fill. As the rows below use it, mode 1
// is a point and mode 2 a rectangle.
mavlink_camera_tracking_image_status_t trackingReport(uint8_t status, uint8_t mode, uint8_t targetData)
{
    mavlink_camera_tracking_image_status_t report{};
    report.tracking_status = status;
    report.tracking_mode = mode;
    report.target_data = targetData;
    return report;
}

} // namespace

void VehicleCameraControlTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void VehicleCameraControlTest::init()
{
    // Without this, the thermal and photo values written by one test would be the starting values
    // of the next test's camera.
    QSettings().clear();
    // Interval captures save stills under the save folder: a fresh one each time.
    _saveDir = std::make_unique<QTemporaryDir>();
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_saveDir->path());
    // The default locale belongs to the whole process and texts() switches it to C for some rows,
    // so it is put back before each one. US English groups digits, as in "1,023".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// With the stored settings cleared by init() and no report handled yet, these are the values a
// camera starts from. persistedValues() depends on them: it picks values that differ from these.
void VehicleCameraControlTest::freshCamera()
{
    auto camera = bareCamera();
    QCOMPARE(camera->cameraMode(), MavlinkCameraControlInterface::CAM_MODE_UNDEFINED);
    QCOMPARE(camera->photoCaptureMode(), MavlinkCameraControlInterface::PHOTO_CAPTURE_SINGLE);
    QCOMPARE(camera->photoLapse(), 1.0);
    QCOMPARE(camera->photoLapseCount(), 0);
    QCOMPARE(camera->thermalMode(), MavlinkCameraControlInterface::THERMAL_BLEND);
    QCOMPARE(camera->thermalOpacity(), 85.0);
    QCOMPARE(camera->storageStatus(), MavlinkCameraControlInterface::STORAGE_NOT_SUPPORTED);
    // -1 stands for a charge not reported yet; texts() shows that it gives an empty text.
    QCOMPARE(camera->batteryRemaining(), -1);
    QVERIFY(camera->isBasic());
    QVERIFY(camera->paramComplete());
    QCOMPARE(camera->compID(), 100);

    const QStringList names{"CAM_MODE_UNDEFINED", "CAM_MODE_PHOTO", "CAM_MODE_VIDEO", "CAM_MODE_SURVEY", "Unknown"};
    // Modes start at -1, so the index is one higher: -1 finds "CAM_MODE_UNDEFINED" at 0, and 3,
    // the first value past the known modes, finds "Unknown" at 4.
    for (int mode = -1; mode <= 3; ++mode) {
        QCOMPARE(cameraModeName(mode), names.at(mode + 1));
    }
    QCOMPARE(cameraModeName(5), QStringLiteral("Unknown"));
}

// The kind selects the branch in texts(). A double holds every 32-bit integer exactly, so one
// value column can carry packed versions, sizes and percentages alike.
void VehicleCameraControlTest::texts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("firmware 0") << "firmware" << 0.0 << "";
    // The version is packed with its first number in the lowest byte: 0x00030201 reads 1, 2, 3.
    // The top byte is the fourth number and is left out when zero; with 4 there, the text becomes
    // 1.2.3.4.
    QTest::newRow("firmware 1.2.3") << "firmware" << double(0x00030201) << "1.2.3";
    QTest::newRow("firmware 1.2.3.4") << "firmware" << double(0x04030201) << "1.2.3.4";
    QTest::newRow("1023 MiB") << "storage" << 1023.0 << "1023 MB";
    // The units change at the exact power of 1024: 1023 stays in MB, 1024 becomes 1.0 GB, and 1024
    // * 1024 = 1048576 becomes 1.00 TB. The number of decimals differs between GB and TB.
    QTest::newRow("1024 MiB") << "storage" << 1024.0 << "1.0 GB";
    QTest::newRow("1048576 MiB") << "storage" << 1048576.0 << "1.00 TB";
    QTest::newRow("1023 MiB, grouped") << "storage in English" << 1023.0 << "1,023 MB";
    QTest::newRow("1048576 MiB, grouped") << "storage in English" << 1048576.0 << "1.00 TB";
    QTest::newRow("no battery") << "battery" << -1.0 << "";
    QTest::newRow("battery 50") << "battery" << 50.0 << "50 %";
}

// Each kind takes its own path: firmware is read from the announcement, storage and battery from a
// report handled afterwards.
void VehicleCameraControlTest::texts()
{
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(QString, text);

    if (kind == QLatin1String("firmware")) {
        QCOMPARE(bareCamera(CAMERA_CAP_FLAGS_CAPTURE_IMAGE, uint32_t(value))->firmwareVersion(), text);
        return;
    }
    auto camera = bareCamera();
    // The prefix catches both storage kinds; the exact comparison inside then moves only the plain
    // one to the C locale. The other keeps the US English set by init().
    if (kind.startsWith(QLatin1String("storage"))) {
        // The sizes follow the default locale: the C locale does not group digits.
        if (kind == QLatin1String("storage")) {
            QLocale::setDefault(QLocale::c());
        }
        mavlink_storage_information_t storage{};
        storage.status = STORAGE_STATUS_READY;
        // The total is twice the free space, so a text made from the wrong field would not match:
        // for 1023 free the total is 2046.
        storage.total_capacity = float(value) * 2;
        storage.available_capacity = float(value);
        camera->handleStorageInformation(storage);
        QCOMPARE(camera->storageStatus(), MavlinkCameraControlInterface::STORAGE_READY);
        QCOMPARE(camera->storageFreeStr(), text);
        return;
    }
    mavlink_battery_status_t battery{};
    // In the row with -1 there is no earlier figure to keep, so the text stays empty after both
    // reports. In the row with 50, the second report must leave "50 %" standing.
    battery.battery_remaining = int8_t(value);
    camera->handleBatteryStatus(battery);
    QCOMPARE(camera->batteryRemainingStr(), text);
    // A report without a figure keeps the last one.
    battery.battery_remaining = -1;
    camera->handleBatteryStatus(battery);
    QCOMPARE(camera->batteryRemainingStr(), text);
}

// The first camera is destroyed at the end of the inner block, before the second is made, so what
// the second one shows has outlived the first.
void VehicleCameraControlTest::persistedValues()
{
    {
        auto camera = bareCamera();
        QSignalSpy opacityChanged(camera.get(), &VehicleCameraControl::thermalOpacityChanged);
        // Out of range: the value is limited to 100 before it is kept and written to the settings.
        camera->setThermalOpacity(150);
        QCOMPARE(camera->thermalOpacity(), 100.0);
        QCOMPARE(QSettings().value(QStringLiteral("ThermalOpacity")).toDouble(), 100.0);
        // Within a tenth of a percent: neither stored, nor written, nor signalled.
        camera->setThermalOpacity(99.95);
        QCOMPARE(camera->thermalOpacity(), 100.0);
        // The one signal is from the step to 100; the spy was in place for both calls.
        QCOMPARE(opacityChanged.count(), 1);

        QSignalSpy modeChanged(camera.get(), &VehicleCameraControl::thermalModeChanged);
        // THERMAL_BLEND is already the mode of a fresh camera, yet the signal comes. Unlike the
        // opacity, the mode is signalled even when it is set to the value it has.
        camera->setThermalMode(MavlinkCameraControlInterface::THERMAL_BLEND);
        QCOMPARE(modeChanged.count(), 1);
        // Each value from here on differs from the default checked in freshCamera(), so a value
        // that was not stored would show up as that default below.
        camera->setThermalMode(MavlinkCameraControlInterface::THERMAL_PIP);
        camera->setPhotoCaptureMode(MavlinkCameraControlInterface::PHOTO_CAPTURE_TIMELAPSE);
        camera->setPhotoLapse(2.5);
        camera->setPhotoLapseCount(10);
    }
    // Shared by every camera, read when a camera is made.
    auto camera = bareCamera();
    QCOMPARE(camera->thermalMode(), MavlinkCameraControlInterface::THERMAL_PIP);
    QCOMPARE(camera->thermalOpacity(), 100.0);
    QCOMPARE(camera->photoCaptureMode(), MavlinkCameraControlInterface::PHOTO_CAPTURE_TIMELAPSE);
    QCOMPARE(camera->photoLapse(), 2.5);
    QCOMPARE(camera->photoLapseCount(), 10);
}

// Modes are 0 photo, 1 video and 2 survey. Image status is 0 idle, 1 single shot, 2 interval set
// but between shots, 3 interval shooting; video status 1 is recording. The expected enum values
// travel as int, to match the int columns fetched in captureStates().
void VehicleCameraControlTest::captureStates_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("imageStatus");
    QTest::addColumn<int>("videoStatus");
    QTest::addColumn<int>("photos");
    QTest::addColumn<int>("video");

    using I = MavlinkCameraControlInterface;
    const int stills = CAMERA_CAP_FLAGS_CAPTURE_IMAGE;
    const int both = CAMERA_CAP_FLAGS_CAPTURE_IMAGE | CAMERA_CAP_FLAGS_CAPTURE_VIDEO;
    const int modes = both | CAMERA_CAP_FLAGS_HAS_MODES;
    QTest::newRow("idle") << both << 0 << 0 << 0 << int(I::CapturePhotosStateIdle) << int(I::CaptureVideoStateIdle);
    // A photo under way disables video although the camera can do both and does not announce
    // modes.
    QTest::newRow("single photo") << both << 0 << 1 << 0 << int(I::CapturePhotosStateCapturingSinglePhoto)
                                  << int(I::CaptureVideoStateDisabled);
    // An interval waiting for its next shot counts as capturing, the same as one that is shooting.
    QTest::newRow("interval idle") << both << 0 << 2 << 0 << int(I::CapturePhotosStateCapturingMultiplePhotos)
                                   << int(I::CaptureVideoStateDisabled);
    QTest::newRow("interval capturing") << both << 0 << 3 << 0 << int(I::CapturePhotosStateCapturingMultiplePhotos)
                                        << int(I::CaptureVideoStateDisabled);
    // 7 is outside the values MAVLink defines: a status that is not understood disables both sides
    // rather than passing for idle.
    QTest::newRow("unknown image status") << both << 0 << 7 << 0 << int(I::CapturePhotosStateDisabled)
                                          << int(I::CaptureVideoStateDisabled);
    // Recording does not block stills: the photo side remains idle, not disabled.
    QTest::newRow("recording") << both << 1 << 0 << 1 << int(I::CapturePhotosStateIdle)
                               << int(I::CaptureVideoStateCapturing);
    QTest::newRow("no video capture") << stills << 0 << 0 << 0 << int(I::CapturePhotosStateIdle)
                                      << int(I::CaptureVideoStateDisabled);
    // The mode matters for video only when the camera announces modes. The "idle" row has the same
    // mode 0 without that flag and allows video; here modes 0 and 2 disable it and only mode 1
    // leaves it idle. Photos are idle in all three.
    QTest::newRow("modes: photo mode") << modes << 0 << 0 << 0 << int(I::CapturePhotosStateIdle)
                                       << int(I::CaptureVideoStateDisabled);
    QTest::newRow("modes: survey mode") << modes << 2 << 0 << 0 << int(I::CapturePhotosStateIdle)
                                        << int(I::CaptureVideoStateDisabled);
    QTest::newRow("modes: video mode") << modes << 1 << 0 << 0 << int(I::CapturePhotosStateIdle)
                                       << int(I::CaptureVideoStateIdle);
    // Neither capture flag is set, yet both states are idle. Compare "no video capture", where a
    // camera with stills alone has video disabled.
    QTest::newRow("video stream only") << int(CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM) << 0 << 0 << 0
                                       << int(I::CapturePhotosStateIdle) << int(I::CaptureVideoStateIdle);
}

// The states depend on three inputs: the capability flags given at construction, the mode from the
// settings report and the activity from the capture status report. Both reports are therefore
// handled before either state is read.
void VehicleCameraControlTest::captureStates()
{
    QFETCH(int, flags);
    QFETCH(int, mode);
    QFETCH(int, imageStatus);
    QFETCH(int, videoStatus);
    QFETCH(int, photos);
    QFETCH(int, video);

    auto camera = bareCamera(uint32_t(flags));
    mavlink_camera_settings_t settings{};
    settings.mode_id = uint8_t(mode);
    // Levels that are not numbers are passed over, so this report carries nothing but the mode.
    settings.zoomLevel = kNotANumber;
    settings.focusLevel = kNotANumber;
    camera->handleCameraSettings(settings);
    mavlink_camera_capture_status_t status{};
    status.image_status = uint8_t(imageStatus);
    status.video_status = uint8_t(videoStatus);
    camera->handleCameraCaptureStatus(status);
    QCOMPARE(int(camera->capturePhotosState()), photos);
    QCOMPARE(int(camera->captureVideoState()), video);
}

// One struct is sent twice with changes in between, while the three spies count over both reports.
void VehicleCameraControlTest::cameraSettingsReport()
{
    auto camera = bareCamera(CAMERA_CAP_FLAGS_CAPTURE_IMAGE | CAMERA_CAP_FLAGS_HAS_BASIC_ZOOM);
    QSignalSpy modeChanged(camera.get(), &VehicleCameraControl::cameraModeChanged);
    QSignalSpy zoomChanged(camera.get(), &VehicleCameraControl::zoomLevelChanged);
    QSignalSpy focusChanged(camera.get(), &VehicleCameraControl::focusLevelChanged);
    mavlink_camera_settings_t settings{};
    settings.mode_id = CAMERA_MODE_VIDEO;
    settings.zoomLevel = 40;
    settings.focusLevel = 60;
    camera->handleCameraSettings(settings);
    QCOMPARE(camera->cameraMode(), MavlinkCameraControlInterface::CAM_MODE_VIDEO);
    QCOMPARE(camera->zoomLevel(), 40.0);
    QCOMPARE(camera->focusLevel(), 60.0);

    // Levels that are not numbers are passed over; the same mode again changes nothing.
    settings.zoomLevel = kNotANumber;
    // Infinity next to NaN: a level has to be finite to be taken, it is not enough that it is not
    // NaN.
    settings.focusLevel = std::numeric_limits<float>::infinity();
    camera->handleCameraSettings(settings);
    QCOMPARE(camera->zoomLevel(), 40.0);
    QCOMPARE(camera->focusLevel(), 60.0);
    // Still one signal each: the second report repeated the video mode, and its two levels were
    // passed over.
    QCOMPARE(modeChanged.count(), 1);
    QCOMPARE(zoomChanged.count(), 1);
    QCOMPARE(focusChanged.count(), 1);

    // Asking for a level does not change the shown one: only the camera's report does.
    camera->setZoomLevel(150);
    QCOMPARE(camera->zoomLevel(), 40.0);
}

void VehicleCameraControlTest::streamInformation()
{
    auto camera = bareCamera(CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM);
    QSignalSpy labelsChanged(camera.get(), &VehicleCameraControl::streamLabelsChanged);
    mavlink_video_stream_information_t info{};
    // The camera says that it has one stream and describes that one, so the stream can be fetched
    // as soon as the message is handled.
    info.stream_id = 1;
    info.count = 1;
    info.resolution_h = 1920;
    info.resolution_v = 1080;
    info.framerate = 30;
    std::strcpy(info.name, "main");
    // A name and an address that fill their fields have no terminator.
    std::memset(info.uri, 'u', sizeof(info.uri));
    camera->handleVideoStreamInformation(info);
    // This pointer is used to the end of the test, which relies on later messages updating the
    // same object instead of replacing it.
    OBKVideoStreamInfo *stream = camera->currentStreamInstance();
    QVERIFY(stream);
    // The full length shows that reading stopped at the end of the field: it neither ran on in
    // search of a terminator nor dropped the last character.
    QCOMPARE(stream->uri().size(), qsizetype(sizeof(info.uri)));
    QVERIFY(qAbs(stream->aspectRatio() - 1920.0 / 1080.0) < 1e-12);

    // A second description of a known stream keeps the first.
    std::strcpy(info.name, "other");
    // The changed count must not add a stream or reopen the list either.
    info.count = 2;
    camera->handleVideoStreamInformation(info);
    QCOMPARE(camera->streams()->count(), 1);
    QCOMPARE(camera->streamLabels(), QStringList{QStringLiteral("main")});
    QCOMPARE(labelsChanged.count(), 1);

    // The status takes what changed, and says so only then.
    QSignalSpy infoChanged(stream, &OBKVideoStreamInfo::infoChanged);
    // The same size and rate as in the description, and flags at zero in both: nothing differs, so
    // no signal is expected.
    mavlink_video_stream_status_t status{};
    status.stream_id = 1;
    status.resolution_h = 1920;
    status.resolution_v = 1080;
    status.framerate = 30;
    camera->handleVideoStreamStatus(status);
    QCOMPARE(infoChanged.count(), 0);
    // Size and flags change together here and still make one signal. A height of zero cannot be
    // divided by, and the aspect ratio falls back to 1.0.
    status.resolution_h = 0;
    status.resolution_v = 0;
    status.flags = OBKVideoStreamInfo::RunningFlag;
    camera->handleVideoStreamStatus(status);
    QCOMPARE(infoChanged.count(), 1);
    QVERIFY(stream->isActive());
    QCOMPARE(stream->aspectRatio(), 1.0);
}

// Coordinates are fractions of the image, from 0 to 1. The last five columns are what the control
// should then offer for drawing; for a report that is not drawn they are false, a zero point, a
// zero radius and an empty rectangle.
void VehicleCameraControlTest::trackingReports_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("targetData");
    QTest::addColumn<QList<float>>("fields"); // point x, y, radius, top x, top y, bottom x, bottom y
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("point");
    QTest::addColumn<QPointF>("drawnPoint");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QRectF>("rect");

    // 0.25 and 0.75 are exact in float, so they are unchanged when widened to double for the
    // comparison. The radius of zero is replaced by 0.05 in the row below.
    const QList<float> point{0.25f, 0.75f, 0.0f, 0, 0, 0, 0};
    QTest::newRow("point without radius") << true << 1 << 1 << 0 << point << true << true << QPointF(0.25, 0.75)
                                          << 0.05 << QRectF();
    // Every field is limited to 0..1: x 1.5 becomes 1, y -0.5 becomes 0 and the radius 2 becomes
    // 1.
    QTest::newRow("point out of range") << true << 1 << 1 << 0 << QList<float>{1.5f, -0.5f, 2.0f, 0, 0, 0, 0} << true
                                        << true << QPointF(1.0, 0.0) << 1.0 << QRectF();
    // With target data 2 the camera has already drawn the mark into its picture, and with 1 it
    // sends the target within the image data. In both cases nothing is drawn here, though the
    // status is active.
    QTest::newRow("rendered by the camera") << true << 1 << 1 << 2 << point << false << false << QPointF() << 0.0
                                            << QRectF();
    QTest::newRow("embedded by the camera") << true << 1 << 1 << 1 << point << false << false << QPointF() << 0.0
                                            << QRectF();
    QTest::newRow("tracking switched off") << false << 1 << 1 << 0 << point << false << false << QPointF() << 0.0
                                           << QRectF();
    QTest::newRow("not active") << true << 0 << 1 << 0 << point << false << false << QPointF() << 0.0 << QRectF();
    // The "top" corner (0.75, 0.875) lies below and to the right of the "bottom" one (0.25,
    // 0.125). The smaller coordinates become the origin and the size stays positive: 0.5 by 0.75.
    QTest::newRow("rectangle corners swapped")
        << true << 1 << 2 << 0 << QList<float>{0, 0, 0, 0.75f, 0.875f, 0.25f, 0.125f} << true << false << QPointF() << 0.0
        << QRectF(0.25, 0.125, 0.5, 0.75);
    // The corners are limited before the size is taken: (-1, 0.5) becomes (0, 0.5) and (0.5, 3)
    // becomes (0.5, 1), which leaves 0.5 by 0.5. Taken from the raw corners, the size would be 1.5
    // by 2.5.
    QTest::newRow("rectangle out of range")
        << true << 1 << 2 << 0 << QList<float>{0, 0, 0, -1.0f, 0.5f, 0.5f, 3.0f} << true << false << QPointF() << 0.0
        << QRectF(0.0, 0.5, 0.5, 0.5);
}

void VehicleCameraControlTest::trackingReports()
{
    QFETCH(bool, enabled);
    QFETCH(int, status);
    QFETCH(int, mode);
    QFETCH(int, targetData);
    QFETCH(QList<float>, fields);
    QFETCH(bool, active);
    QFETCH(bool, point);
    QFETCH(QPointF, drawnPoint);
    QFETCH(double, radius);
    QFETCH(QRectF, rect);

    auto camera = bareCamera(CAMERA_CAP_FLAGS_CAPTURE_IMAGE | CAMERA_CAP_FLAGS_HAS_TRACKING_POINT);
    // On for the first report whatever the row says, since a report is not drawn while tracking is
    // off. The row's own setting follows once something is drawn.
    camera->setTrackingEnabled(true);
    // Something drawn before, so that a report that is not drawn must clear it.
    mavlink_camera_tracking_image_status_t before = trackingReport(1, 2, 0);
    before.rec_bottom_x = 0.5f;
    before.rec_bottom_y = 0.5f;
    camera->handleTrackingImageStatus(before);
    // Makes sure that there is something to clear; otherwise the rows that expect nothing drawn
    // could pass on a camera that had drawn nothing at all.
    QVERIFY(camera->trackingImageIsActive());
    camera->setTrackingEnabled(enabled);

    mavlink_camera_tracking_image_status_t report = trackingReport(uint8_t(status), uint8_t(mode), uint8_t(targetData));
    report.point_x = fields.at(0);
    report.point_y = fields.at(1);
    report.radius = fields.at(2);
    report.rec_top_x = fields.at(3);
    report.rec_top_y = fields.at(4);
    report.rec_bottom_x = fields.at(5);
    report.rec_bottom_y = fields.at(6);
    camera->handleTrackingImageStatus(report);
    QCOMPARE(camera->trackingImageIsActive(), active);
    QCOMPARE(camera->trackingImageIsPoint(), point);
    QCOMPARE(camera->trackingImagePoint(), drawnPoint);
    QCOMPARE(camera->trackingImageRadius(), radius);
    QCOMPARE(camera->trackingImageRect(), rect);
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cc file: its
// generated code has to be compiled where the class is visible.
OBK_REGISTER_TEST(VehicleCameraControlTest);
#include "VehicleCameraControlTest.moc"
