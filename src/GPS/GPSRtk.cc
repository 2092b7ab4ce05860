/*
 * Starts and stops the provider thread and turns its reports into fact values. connectGPS first
 * releases any earlier provider, then copies the settings, wires the signals and starts the new
 * thread. disconnectGPS sets the stop flag and waits a limited time; a thread that has not ended
 * by then is detached, deletes itself when finished, and holds back the start of its successor.
 * Since reports may already be queued when a provider is let go, the slots check the sender before
 * touching the facts.
 */
#include "GPSRtk.h"

#include "GPS/NTRIPManager.h"
#include "GPS/RTCM/RTCMMavlink.h"
#include "GPSProvider.h"
#include "GPSRTKFactGroup.h"
#include "Settings/RTKSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Platform/ShutdownWatchdog.h"

OBK_LOGGING_CATEGORY(GPSRtkLog, "GPS.GPSRtk")

namespace {
// The longest time that disconnectGPS() blocks its caller.
constexpr unsigned long kStopWaitMs = 2000;
} // namespace

GPSRtk::GPSRtk(QObject *parent) : QObject(parent), _factGroup(new GPSRTKFactGroup(this))
{
    // The provider emits from its own thread, and queued signals can carry only types known to the
    // meta-object system.
    qRegisterMetaType<satellite_info_s>("satellite_info_s");
    qRegisterMetaType<sensor_gps_s>("sensor_gps_s");
    qRegisterMetaType<GPSConnectionError>("GPSConnectionError");
    qRegisterMetaType<GPSSurveyInStatus>("GPSSurveyInStatus");
}

GPSRtk::~GPSRtk()
{
    // The thread must be stopped or detached before the child objects go, because destroying a
    // running QThread is fatal.
    disconnectGPS();
}

std::pair<GPSType, int> GPSRtk::typeForBoardName(QStringView boardName)
{
    // Matching ignores case and accepts the word anywhere in the name, so "Septentrio USB" gives
    // Septentrio with id 2. A name matching none of the three, an empty one included, falls
    // through to UBlox with id 4.
    if (boardName.contains(u"trimble", Qt::CaseInsensitive)) {
        return {GPSType::Ashtech, 1};
    }
    if (boardName.contains(u"septentrio", Qt::CaseInsensitive)) {
        return {GPSType::Septentrio, 2};
    }
    if (boardName.contains(u"femtomes", Qt::CaseInsensitive)) {
        return {GPSType::Femtomes, 3};
    }
    return {GPSType::UBlox, 4};
}

void GPSRtk::connectGPS(const QString &device, QStringView boardName)
{
    RTKSettings *settings = SettingsManager::instance()->rtkSettings();
    const auto [type, manufacturer] = typeForBoardName(boardName);
    settings->baseReceiverManufacturers()->setRawValue(manufacturer);
    qCDebug(GPSRtkLog) << "Connecting GPS device" << device;
    qCDebug(GPSRtkLog) << "manufacturer id" << manufacturer;

    disconnectGPS();
    // A new flag object is needed. Writing false to the old one would tell a provider that is
    // still stopping to carry on.
    _stopFlag = std::make_shared<std::atomic<bool>>(false);
    _factGroup->lastError()->setRawValue(0);

    GPSReceiverConfig config;
    // Only the raw value 1 selects the fixed position.
    config.useFixedBasePosition = settings->useFixedBasePosition()->rawValue().toInt() == 1;
    config.surveyInAccuracyLimit = settings->surveyInAccuracyLimit()->rawValue().toDouble();
    config.surveyInMinObservationDuration = settings->surveyInMinObservationDuration()->rawValue().toInt();
    config.fixedBasePositionLatitude = settings->fixedBasePositionLatitude()->rawValue().toDouble();
    config.fixedBasePositionLongitude = settings->fixedBasePositionLongitude()->rawValue().toDouble();
    config.fixedBasePositionAltitude = settings->fixedBasePositionAltitude()->rawValue().toFloat();
    config.fixedBasePositionAccuracy = settings->fixedBasePositionAccuracy()->rawValue().toFloat();
    config.headingOffset = 5.0f;

    _provider = new GPSProvider(device, type, config, _stopFlag, this);
    // Set before the start, because run() reads the interval without a lock.
    _provider->setRetryIntervalMs(_retryIntervalMs);

    RTCMMavlink *rtcm = NTRIPManager::instance() ? NTRIPManager::instance()->rtcmMavlink() : nullptr;
    // Using rtcm as the context object runs the functor in that object's thread and drops the
    // connection when it is destroyed.
    if (rtcm) {
        // A functor: the queued string-based form cannot turn a QByteArray into a QByteArrayView.
        (void) connect(_provider, &GPSProvider::RTCMDataUpdate, rtcm,
                       [rtcm](const QByteArray &frame) { rtcm->RTCMDataUpdate(QByteArrayView(frame)); });
    } else {
        qCWarning(GPSRtkLog) << "Shared RTCMMavlink unavailable; serial RTK corrections will not be forwarded";
    }

    (void) connect(_provider, &GPSProvider::satelliteInfoUpdate, this, &GPSRtk::_satelliteInfoUpdate);
    (void) connect(_provider, &GPSProvider::sensorGpsUpdate, this, &GPSRtk::_sensorGpsUpdate);
    (void) connect(_provider, &GPSProvider::surveyInStatus, this, &GPSRtk::_onGPSSurveyInStatus);
    (void) connect(_provider, &GPSProvider::connectionError, this, &GPSRtk::_onGPSConnectionError);
    (void) connect(_provider, &QThread::finished, this, &GPSRtk::_onGPSDisconnect);

    _factGroup->connected()->setRawValue(true);
    // With no earlier thread still running, the port is free and the provider can start at once.
    if (!_lingering || _lingering->isFinished()) {
        (void) QMetaObject::invokeMethod(_provider, "start");
        return;
    }
    qCWarning(GPSRtkLog) << "Previous GPS thread still running; the next one starts when it ends";
    GPSProvider *next = _provider;
    // Two paths can call this, the queued signal and the direct check below. The test on the
    // thread's state lets the second call do nothing, even if the new thread has already run and
    // ended.
    const auto startNext = [next] {
        if (!next->isRunning() && !next->isFinished()) {
            next->start();
        }
    };
    (void) connect(_lingering, &QThread::finished, next, startNext, Qt::QueuedConnection);
    // It may have ended before the connection was made.
    if (_lingering->isFinished()) {
        startNext();
    }
}

void GPSRtk::disconnectGPS()
{
    // A repeated call, or one before any connect, has nothing to stop.
    if (!_provider) {
        return;
    }
    // The flag must be set before the wait, since run() ends on seeing it.
    _stopFlag->store(true);
    GPSProvider *provider = _provider;
    // Cleared before the wait, so that a report from this provider no longer matches _provider in
    // the slots.
    _provider = nullptr;
    // Its queued reports, finished included, must not reach the facts of the next receiver.
    provider->disconnect(this);
    _factGroup->connected()->setRawValue(false);
    // The wait also succeeds at once for a provider that was never started because it was waiting
    // for its predecessor.
    if (provider->wait(kStopWaitMs)) {
        provider->deleteLater();
        return;
    }
    qCWarning(GPSRtkLog) << "GPS thread did not exit in time; deferring cleanup to finished()";
    // Should the program end first, it must neither wait for the thread nor destroy what it uses.
    ShutdownWatchdog::noteAbandoned();
    // The thread's corrections must not reach vehicles beside the next receiver's.
    (void) disconnect(provider, &GPSProvider::RTCMDataUpdate, nullptr, nullptr);
    // As a child it would be deleted together with this object, possibly while its thread still
    // runs. From here on its finished signal takes care of the deletion.
    provider->setParent(nullptr);
    (void) connect(provider, &QThread::finished, provider, &QObject::deleteLater);
    // connectGPS() looks at this to delay the next start until the port has been released.
    _lingering = provider;
}

bool GPSRtk::_fromOldProvider() const
{
    // Reports a provider queued before it was let go.
    return sender() && sender() != _provider.data();
}

bool GPSRtk::providerRunning() const
{
    // A provider waiting for its lingering predecessor counts as running: it is about to.
    return _provider && (_provider->isRunning() || (_lingering && _lingering->isRunning()));
}

void GPSRtk::_satelliteInfoUpdate(const satellite_info_s &message)
{
    if (_fromOldProvider()) {
        return;
    }
    // The reported count is capped so that the loop stays within the satellite array.
    const int count = std::min<int>(message.count, satellite_info_s::SAT_INFO_MAX_SATELLITES);
    int used = 0;
    for (int i = 0; i < count; ++i) {
        if (message.used[i]) {
            ++used;
        }
    }
    qCDebug(GPSRtkLog) << QStringLiteral("%1 in view, %2 used").arg(count).arg(used);
    _factGroup->numSatellites()->setRawValue(count);
    _factGroup->numSatellitesUsed()->setRawValue(used);
}

void GPSRtk::_sensorGpsUpdate(const sensor_gps_s &message)
{
    if (_fromOldProvider()) {
        return;
    }
    // Position fixes are only logged; the position facts are filled from survey-in reports.
    qCDebug(GPSRtkLog) << QStringLiteral("alt=%1, long=%2, lat=%3")
                              .arg(message.altitude_msl_m)
                              .arg(message.longitude_deg)
                              .arg(message.latitude_deg);
}

void GPSRtk::_onGPSConnect()
{
    if (_fromOldProvider()) {
        return;
    }
    _factGroup->connected()->setRawValue(true);
}

void GPSRtk::_onGPSDisconnect()
{
    if (_fromOldProvider()) {
        return;
    }
    // Reached whenever the current thread ends by itself, such as after a failed open. lastError
    // is left alone, so the cause stays visible.
    _factGroup->connected()->setRawValue(false);
}

void GPSRtk::_onGPSConnectionError(GPSConnectionError error)
{
    if (_fromOldProvider()) {
        return;
    }
    switch (error) {
    case GPSConnectionError::FailedToOpen:
        qCWarning(GPSRtkLog) << "Failed to open GPS serial device";
        break;
    case GPSConnectionError::ConfigurationRejected:
        qCWarning(GPSRtkLog) << "GPS receiver did not accept configuration";
        break;
    case GPSConnectionError::DeviceError:
        qCWarning(GPSRtkLog) << "GPS device error, connection lost";
        break;
    default:
        break;
    }
    // The value stays until another error replaces it or the next connectGPS() sets it to 0.
    _factGroup->lastError()->setRawValue(static_cast<int>(error));
}

void GPSRtk::_onGPSSurveyInStatus(const GPSSurveyInStatus &status)
{
    if (_fromOldProvider()) {
        return;
    }
    _factGroup->currentDuration()->setRawValue(status.duration);
    // Millimetres to metres: 2500 becomes 2.5.
    _factGroup->currentAccuracy()->setRawValue(status.meanAccuracy / 1000.0);
    _factGroup->currentLatitude()->setRawValue(status.latitude);
    _factGroup->currentLongitude()->setRawValue(status.longitude);
    _factGroup->currentAltitude()->setRawValue(status.altitude);
    _factGroup->valid()->setRawValue(status.valid);
    _factGroup->active()->setRawValue(status.active);
}
