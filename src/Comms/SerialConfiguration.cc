/*
 * Holds the port and line settings of a serial link, and copies, loads and saves them. Changes go
 * through the setters and so through setField, which emits the field's signal only when the value
 * differs; copying and loading reuse the setters and notify in the same way. Setting the port name
 * also looks up a display name, so both copyFrom and loadFromSettings set the port name first and
 * the stored display name after it.
 */
#include "SerialConfiguration.h"

#include "Comms/OBKSerialPortInfo.h"

#include <QtCore/QSettings>

namespace SerialConfigurationDetail {
// The signal comes in as a member pointer and is called through ->*. The field is stored before
// the signal goes out, so a slot that reads it back sees the new value. Setting an equal value
// does nothing, which keeps a two-way binding from looping.
template <typename T, typename Signal>
void setField(SerialConfiguration *config, T &field, const T &value, Signal changed)
{
    if (field != value) {
        field = value;
        emit(config->*changed)();
    }
}
} // namespace SerialConfigurationDetail

SerialConfiguration::SerialConfiguration(const QString &name, QObject *parent) : LinkConfiguration(name, parent)
{
}

SerialConfiguration::SerialConfiguration(const SerialConfiguration *copy, QObject *parent)
    : LinkConfiguration(copy, parent)
{
    // Inside a constructor this virtual call runs this class's copyFrom, even when the object
    // being built is of a derived class.
    copyFrom(copy);
}

SerialConfiguration::~SerialConfiguration() = default;

QString SerialConfiguration::settingsTitle() const
{
    return tr("Serial Link Settings");
}

void SerialConfiguration::setBaud(int baud)
{
    SerialConfigurationDetail::setField(this, _baud, baud, &SerialConfiguration::baudChanged);
}

void SerialConfiguration::setDataBits(QSerialPort::DataBits dataBits)
{
    SerialConfigurationDetail::setField(this, _dataBits, dataBits, &SerialConfiguration::dataBitsChanged);
}

void SerialConfiguration::setFlowControl(QSerialPort::FlowControl flowControl)
{
    SerialConfigurationDetail::setField(this, _flowControl, flowControl, &SerialConfiguration::flowControlChanged);
}

void SerialConfiguration::setStopBits(QSerialPort::StopBits stopBits)
{
    SerialConfigurationDetail::setField(this, _stopBits, stopBits, &SerialConfiguration::stopBitsChanged);
}

void SerialConfiguration::setParity(QSerialPort::Parity parity)
{
    SerialConfigurationDetail::setField(this, _parity, parity, &SerialConfiguration::parityChanged);
}

void SerialConfiguration::setPortName(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Blank text leaves both the previous port and its display name in place.
    if (trimmed.isEmpty()) {
        return;
    }
    SerialConfigurationDetail::setField(this, _portName, trimmed, &SerialConfiguration::portNameChanged);
    // Runs even when the port name is unchanged, so setting the same port again refreshes the
    // display name. The name becomes empty if the port is not present now.
    setPortDisplayName(displayNameForPort(trimmed));
}

void SerialConfiguration::setPortDisplayName(const QString &name)
{
    SerialConfigurationDetail::setField(this, _portDisplayName, name, &SerialConfiguration::portDisplayNameChanged);
}

void SerialConfiguration::setUsbDirect(bool usbDirect)
{
    SerialConfigurationDetail::setField(this, _usbDirect, usbDirect, &SerialConfiguration::usbDirectChanged);
}

void SerialConfiguration::setDtrForceLow(bool dtrForceLow)
{
    SerialConfigurationDetail::setField(this, _dtrForceLow, dtrForceLow, &SerialConfiguration::dtrForceLowChanged);
}

QString SerialConfiguration::displayNameForPort(const QString &portName)
{
    // Asks for the current port list on each call and takes the first match. The comparison is
    // with the full location, so on Linux "/dev/ttyACM0" matches while the short "ttyACM0" does
    // not.
    for (const OBKSerialPortInfo::PortData &port : OBKSerialPortInfo::availablePortData()) {
        if (port.systemLocation == portName) {
            return port.portName;
        }
    }
    return QString();
}

void SerialConfiguration::copyFrom(const LinkConfiguration *source)
{
    LinkConfiguration::copyFrom(source);
    const auto *serialSource = qobject_cast<const SerialConfiguration *>(source);
    // A source of another link type has given its base class part by now; the serial fields stay
    // as they were.
    if (serialSource == nullptr) {
        return;
    }
    setBaud(serialSource->baud());
    setDataBits(serialSource->dataBits());
    setFlowControl(serialSource->flowControl());
    setStopBits(serialSource->stopBits());
    setParity(serialSource->parity());
    setPortName(serialSource->portName());
    // Has to follow setPortName, whose lookup has just replaced the display name, with an empty
    // one if the port is absent.
    setPortDisplayName(serialSource->portDisplayName());
    setUsbDirect(serialSource->usbDirect());
    setDtrForceLow(serialSource->dtrForceLow());
}

void SerialConfiguration::loadFromSettings(QSettings &settings, const QString &root)
{
    settings.beginGroup(root);
    // The current value is the default for its key, here and below, so a key that is absent from
    // the settings leaves its field unchanged.
    setBaud(settings.value(QStringLiteral("baud"), _baud).toInt());
    setDataBits(static_cast<QSerialPort::DataBits>(settings.value(QStringLiteral("dataBits"), static_cast<int>(_dataBits)).toInt()));
    setFlowControl(
        static_cast<QSerialPort::FlowControl>(settings.value(QStringLiteral("flowControl"), static_cast<int>(_flowControl)).toInt()));
    setStopBits(static_cast<QSerialPort::StopBits>(settings.value(QStringLiteral("stopBits"), static_cast<int>(_stopBits)).toInt()));
    setParity(static_cast<QSerialPort::Parity>(settings.value(QStringLiteral("parity"), static_cast<int>(_parity)).toInt()));
    setPortName(settings.value(QStringLiteral("portName"), _portName).toString());
    // The default is read after setPortName has run, so without a saved display name the one just
    // looked up stays. A saved one replaces it, even if it is empty.
    setPortDisplayName(settings.value(QStringLiteral("portDisplayName"), _portDisplayName).toString());
    setDtrForceLow(settings.value(QStringLiteral("dtrForceLow"), _dtrForceLow).toBool());
    settings.endGroup();
}

void SerialConfiguration::saveToSettings(QSettings &settings, const QString &root) const
{
    // The group and keys must match those in loadFromSettings, or a saved value would be passed
    // over on the next load. Enums are written as their integer values, Data8 as 8, for example,
    // because the loader reads them with toInt.
    settings.beginGroup(root);
    settings.setValue(QStringLiteral("baud"), _baud);
    settings.setValue(QStringLiteral("dataBits"), static_cast<int>(_dataBits));
    settings.setValue(QStringLiteral("flowControl"), static_cast<int>(_flowControl));
    settings.setValue(QStringLiteral("stopBits"), static_cast<int>(_stopBits));
    settings.setValue(QStringLiteral("parity"), static_cast<int>(_parity));
    settings.setValue(QStringLiteral("portName"), _portName);
    settings.setValue(QStringLiteral("portDisplayName"), _portDisplayName);
    settings.setValue(QStringLiteral("dtrForceLow"), _dtrForceLow);
    settings.endGroup();
}
