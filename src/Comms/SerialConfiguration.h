/*
 * Offers a serial link's settings to C++ through getters and setters and to QML through properties
 * with change signals. SerialLink and SerialWorker hold the object by const pointer and read it
 * when they need a value, keeping no copies. The worker applies the line settings just after
 * opening the port, so a change to them reaches an open port only at the next connect. The port
 * name is also read at each availability check while the port is open.
 */
#pragma once

#include "Comms/LinkConfiguration.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtSerialPort/QSerialPort>

// "Comms.SerialLink", defined with the link: the configuration, worker and link log together.
OBK_DECLARE_LOGGING_CATEGORY(SerialLinkLog)

// The stored description of a serial link: the port (its system location) and line settings.
class SerialConfiguration : public LinkConfiguration
{
    Q_OBJECT
    Q_PROPERTY(int baud READ baud WRITE setBaud NOTIFY baudChanged)
    Q_PROPERTY(QSerialPort::DataBits dataBits READ dataBits WRITE setDataBits NOTIFY dataBitsChanged)
    Q_PROPERTY(QSerialPort::FlowControl flowControl READ flowControl WRITE setFlowControl NOTIFY flowControlChanged)
    Q_PROPERTY(QSerialPort::StopBits stopBits READ stopBits WRITE setStopBits NOTIFY stopBitsChanged)
    Q_PROPERTY(QSerialPort::Parity parity READ parity WRITE setParity NOTIFY parityChanged)
    Q_PROPERTY(QString portName READ portName WRITE setPortName NOTIFY portNameChanged)
    Q_PROPERTY(QString portDisplayName READ portDisplayName NOTIFY portDisplayNameChanged)
    Q_PROPERTY(bool usbDirect READ usbDirect WRITE setUsbDirect NOTIFY usbDirectChanged)
    Q_PROPERTY(bool dtrForceLow READ dtrForceLow WRITE setDtrForceLow NOTIFY dtrForceLowChanged)

public:
    SerialConfiguration(const QString &name, QObject *parent = nullptr);
    SerialConfiguration(const SerialConfiguration *copy, QObject *parent = nullptr);
    ~SerialConfiguration() override;

    int baud() const { return _baud; }
    void setBaud(int baud);
    QSerialPort::DataBits dataBits() const { return _dataBits; }
    void setDataBits(QSerialPort::DataBits dataBits);
    QSerialPort::FlowControl flowControl() const { return _flowControl; }
    void setFlowControl(QSerialPort::FlowControl flowControl);
    QSerialPort::StopBits stopBits() const { return _stopBits; }
    void setStopBits(QSerialPort::StopBits stopBits);
    QSerialPort::Parity parity() const { return _parity; }
    void setParity(QSerialPort::Parity parity);
    // The port's system location; blanks are trimmed and an empty text is ignored.
    QString portName() const { return _portName; }
    // Also replaces the display name by a lookup, so a caller that wants a particular display name
    // must set it after this call.
    void setPortName(const QString &name);
    QString portDisplayName() const { return _portDisplayName; }
    // The property has no WRITE accessor, so QML can read the display name but only C++ can set
    // it.
    void setPortDisplayName(const QString &name);
    // An autopilot on its own USB port (set by auto-connect); never saved.
    bool usbDirect() const { return _usbDirect; }
    // SerialLink::isSecureLink returns this flag as it stands. copyFrom carries it over, but
    // loadFromSettings does not touch it, so a newly loaded configuration has it false.
    void setUsbDirect(bool usbDirect);
    bool dtrForceLow() const { return _dtrForceLow; }
    // True makes the worker drop the DTR line after opening the port, false makes it raise the
    // line.
    void setDtrForceLow(bool dtrForceLow);

    // The short name of the present port at this system location; empty when none is.
    static QString displayNameForPort(const QString &portName);

    void copyFrom(const LinkConfiguration *source) override;
    LinkType linkType() const override { return TypeSerial; }
    // Needs the same root that was given to saveToSettings, since the keys are stored in a group
    // of that name.
    void loadFromSettings(QSettings &settings, const QString &root) override;
    void saveToSettings(QSettings &settings, const QString &root) const override;
    QString settingsURL() const override { return QStringLiteral("SerialSettings.qml"); }
    QString settingsTitle() const override;

signals:
    void baudChanged();
    void dataBitsChanged();
    void flowControlChanged();
    void stopBitsChanged();
    void parityChanged();
    // Goes out before the display name is looked up: a directly connected slot that reads
    // portDisplayName here still gets the old one, and portDisplayNameChanged follows if it
    // differs.
    void portNameChanged();
    void portDisplayNameChanged();
    void usbDirectChanged();
    void dtrForceLowChanged();

private:
    // The initial values here and below also stand in for keys missing from the settings when a
    // new object is loaded.
    int _baud = 57600;
    QSerialPort::DataBits _dataBits = QSerialPort::Data8;
    QSerialPort::FlowControl _flowControl = QSerialPort::NoFlowControl;
    QSerialPort::StopBits _stopBits = QSerialPort::OneStop;
    QSerialPort::Parity _parity = QSerialPort::NoParity;
    // Empty until a port is chosen; after that it cannot become empty again, because setPortName
    // ignores blank text.
    QString _portName;
    QString _portDisplayName;
    bool _usbDirect = false;
    bool _dtrForceLow = false;
};
