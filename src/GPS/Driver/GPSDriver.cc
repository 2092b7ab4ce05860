#include "GPSDriver.h"

#include "GPS/GPSTransport.h"
#include "GPSDriverAshtech.h"
#include "GPSDriverFemto.h"
#include "GPSDriverSBF.h"
#include "GPSDriverUBX.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <cstring>

OBK_LOGGING_CATEGORY(GPSDriverLog, "GPS.GPSDriver")

GPSDriver::GPSDriver(GPSType type, GPSTransport *transport, const GPSReceiverConfig &config, Callbacks callbacks)
    : _type(type), _transport(transport), _config(config), _callbacks(std::move(callbacks))
{
}

GPSDriver::~GPSDriver() = default;

bool GPSDriver::configure()
{
    unsigned baudrate = _type == GPSType::Ashtech ? 115200 : 0;
    _driver.reset();

    switch (_type) {
    case GPSType::UBlox:
        _driver = std::make_unique<GPSDriverUBX>(GPSDriverUBX::Interface::UART, &GPSDriver::callbackEntry, this,
                                                 &_position, &_satelliteInfo, GPSDriverUBX::Options{});
        break;
    case GPSType::Ashtech:
        _driver = std::make_unique<GPSDriverAshtech>(&GPSDriver::callbackEntry, this, &_position, &_satelliteInfo, 0.0f);
        break;
    case GPSType::Septentrio:
        _driver = std::make_unique<GPSDriverSBF>(&GPSDriver::callbackEntry, this, &_position, &_satelliteInfo, 7,
                                                 _config.headingOffset, 0.0f);
        break;
    case GPSType::Femtomes:
        _driver = std::make_unique<GPSDriverFemto>(&GPSDriver::callbackEntry, this, &_position, &_satelliteInfo, 0.0f);
        break;
    default:
        qCWarning(GPSDriverLog) << "Unsupported GPS type:" << static_cast<int>(_type);
        return false;
    }

    if (_config.useFixedBasePosition) {
        _driver->setBasePosition(_config.fixedBasePositionLatitude, _config.fixedBasePositionLongitude,
                                 _config.fixedBasePositionAltitude, _config.fixedBasePositionAccuracy * 1000.0f);
    } else {
        _driver->setSurveyInSpecs(static_cast<uint32_t>(_config.surveyInAccuracyLimit * 10000),
                                  static_cast<uint32_t>(_config.surveyInMinObservationDuration));
    }

    GPSDriverConfig driverConfig;
    driverConfig.outputMode = GPSOutputMode::rtcmOnly;
    if (_driver->configure(baudrate, driverConfig) != 0) {
        qCWarning(GPSDriverLog) << "Driver configuration failed for type" << static_cast<int>(_type);
        _driver.reset();
        return false;
    }
    return true;
}

int GPSDriver::receive(unsigned timeoutMs)
{
    return _driver ? _driver->receive(timeoutMs) : 0;
}

int GPSDriver::callbackEntry(GPSCallbackType type, void *data1, int data2, void *user)
{
    auto *self = static_cast<GPSDriver *>(user);
    switch (type) {
    case GPSCallbackType::readData: {
        int timeoutMs = 0;
        std::memcpy(&timeoutMs, data1, sizeof(int));
        return self->_transport->read(static_cast<uint8_t *>(data1), data2, timeoutMs);
    }
    case GPSCallbackType::writeData:
        return self->_transport->write(static_cast<const uint8_t *>(data1), data2);
    case GPSCallbackType::setBaudRate:
        return self->_transport->setBaudrate(data2) ? 0 : -1;
    case GPSCallbackType::rtcmMessage:
        if (self->_callbacks.onRTCMData) {
            self->_callbacks.onRTCMData(QByteArray(static_cast<const char *>(data1), data2));
        }
        return 0;
    case GPSCallbackType::surveyInReport:
        if (data1 && self->_callbacks.onSurveyInStatus) {
            const auto *report = static_cast<const SurveyInReport *>(data1);
            GPSSurveyInStatus status;
            status.latitude = report->latitudeDeg;
            status.longitude = report->longitudeDeg;
            status.altitude = report->altitudeM;
            status.meanAccuracy = report->meanAccuracyMm;
            status.duration = report->durationS;
            status.valid = report->flags & 0x01;
            status.active = (report->flags & 0x02) != 0;
            self->_callbacks.onSurveyInStatus(status);
        }
        return 0;
    default:
        return 0;
    }
}
