/*
 * Ties a SerialConfiguration to a SerialWorker: the constructor starts the worker on a named
 * thread and the destructor stops it. Errors are passed on as communicationError, with the link's
 * name and port added to the text.
 */
#include "SerialLink.h"

#include "Comms/SerialConfiguration.h"
#include "Comms/SerialWorker.h"

OBK_LOGGING_CATEGORY(SerialLinkLog, "Comms.SerialLink")

SerialLink::SerialLink(const SharedLinkConfigurationPtr &config, QObject *parent)
    : ThreadedLink(config, parent), _serialConfig(qobject_cast<const SerialConfiguration *>(config.get()))
{
    qRegisterMetaType<QSerialPort::SerialPortError>("QSerialPort::SerialPortError");
    // The worker keeps this raw pointer, so the configuration must outlive it and must be a
    // SerialConfiguration, as the cast gives null for other types.
    _startWorker(new SerialWorker(_serialConfig), QStringLiteral("Serial_%1").arg(config->name()));
}

SerialLink::~SerialLink()
{
    if (!_stopWorker(3000)) {
        qCWarning(SerialLinkLog) << "Failed to wait for Serial Thread to close";
    }
}

bool SerialLink::isSecureLink() const
{
    return _serialConfig->usbDirect();
}

void SerialLink::_onErrorOccurred(const QString &errorString)
{
    qCWarning(SerialLinkLog) << "Communication error:" << errorString;
    emit communicationError(tr("Serial Link Error"), tr("Link %1: (Port: %2) %3")
                                                         .arg(_serialConfig->name(), _serialConfig->portName(), errorString));
}
