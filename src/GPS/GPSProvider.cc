/*
 * Runs one receiver on its own thread: open the port, configure the receiver, then receive until
 * the stop flag is set or the port fails. A receiver that falls silent is configured again over
 * the same open port. Positions and satellites are emitted from the result bits of receive() or
 * from driver callbacks, and RTCM frames and survey-in reports from callbacks alone.
 */
#include "GPSProvider.h"

#include "Driver/GPSDriver.h"
#include "SerialGPSTransport.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtSerialPort/QSerialPort>

OBK_LOGGING_CATEGORY(GPSProviderLog, "GPS.GPSProvider")

namespace {
constexpr unsigned kReceiveTimeoutMs = 1200;
// Three idle calls in a row, about 3.6 s if each uses its full timeout, lead back to configure().
constexpr int kIdleCallsBeforeReconfigure = 3;
} // namespace

GPSProvider::GPSProvider(const QString &device, GPSType type, const GPSReceiverConfig &config,
                         std::shared_ptr<std::atomic<bool>> stopFlag, QObject *parent)
    : QThread(parent), _device(device), _type(type), _config(config), _stopFlag(std::move(stopFlag))
{
    qCDebug(GPSProviderLog) << QStringLiteral("Survey in accuracy: %1 | duration: %2")
                                   .arg(config.surveyInAccuracyLimit)
                                   .arg(config.surveyInMinObservationDuration);
}

GPSProvider::~GPSProvider() = default;

void GPSProvider::run()
{
    const std::atomic<bool> &stop = *_stopFlag;
    // Built here rather than in the constructor, so that the thread using the port also creates
    // and destroys it.
    SerialGPSTransport transport(_device, _stopFlag.get(), _retryIntervalMs);
    if (!transport.open()) {
        // An open abandoned because of a stop request is not reported as a failure.
        if (!stop.load()) {
            emit connectionError(GPSConnectionError::FailedToOpen);
        }
        return;
    }

    // Set by callbacks that run during receive(), so that a receiver sending only corrections or
    // survey-in reports does not count as idle. It is captured by reference and must outlive the
    // driver.
    bool activity = false;
    GPSDriver::Callbacks callbacks;
    callbacks.onPosition = [this](const sensor_gps_s &record) { emit sensorGpsUpdate(record); };
    callbacks.onSatelliteInfo = [this](const satellite_info_s &record) { emit satelliteInfoUpdate(record); };
    callbacks.onRTCMData = [this, &activity](const QByteArray &frame) {
        activity = true;
        emit RTCMDataUpdate(frame);
    };
    callbacks.onSurveyInStatus = [this, &activity](const GPSSurveyInStatus &status) {
        activity = true;
        qCDebug(GPSProviderLog) << QStringLiteral("Survey-in: %1s accuracy: %2mm valid: %3 active: %4")
                                       .arg(status.duration)
                                       .arg(status.meanAccuracy)
                                       .arg(status.valid)
                                       .arg(status.active);
        emit surveyInStatus(status);
    };
    GPSDriver driver(_type, &transport, _config, std::move(callbacks));

    bool rejectionReported = false;
    while (!stop.load()) {
        if (!driver.configure()) {
            if (stop.load()) {
                break;
            }
            // A rejected configuration is retried without end but reported once, until a success
            // arms the report again.
            if (!rejectionReported) {
                rejectionReported = true;
                emit connectionError(GPSConnectionError::ConfigurationRejected);
            }
            QThread::msleep(static_cast<unsigned long>(_retryIntervalMs));
            continue;
        }
        rejectionReported = false;

        // Values from before the reconfiguration must not show up in the next position report.
        driver.position() = sensor_gps_s{};
        int idleCalls = 0;
        while (idleCalls < kIdleCallsBeforeReconfigure && !stop.load()) {
            activity = false;
            const int result = driver.receive(kReceiveTimeoutMs);
            if (result > 0) {
                if (result & 1) {
                    emit sensorGpsUpdate(driver.position());
                }
                if (result & 2) {
                    emit satelliteInfoUpdate(driver.satelliteInfo());
                }
            }
            // A negative result counts as idle like 0, so read errors also leave this loop after
            // three calls, and the port error below decides what follows.
            if (result > 0 || activity) {
                idleCalls = 0;
            } else {
                ++idleCalls;
            }
        }
        if (stop.load()) {
            break;
        }
        const int error = transport.portError();
        // A timeout only means that the receiver was quiet, so the loop configures it again. Other
        // port errors end the thread.
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
            emit connectionError(GPSConnectionError::DeviceError);
            break;
        }
    }
    qCDebug(GPSProviderLog) << "Exiting GPS thread";
}
