#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

class Fact;

// The WiFi bridge's settings: texts packed four bytes to a parameter, baud rate, version, and its
// restart and factory-reset commands. The bridge is MAVLink component 240 of the vehicle.
class ESP8266ComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int componentID READ componentID CONSTANT)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString wifiIPAddress READ wifiIPAddress CONSTANT)
    Q_PROPERTY(QString wifiSSID READ wifiSSID WRITE setWifiSSID NOTIFY wifiSSIDChanged)
    Q_PROPERTY(QString wifiPassword READ wifiPassword WRITE setWifiPassword NOTIFY wifiPasswordChanged)
    Q_PROPERTY(QString wifiSSIDSta READ wifiSSIDSta WRITE setWifiSSIDSta NOTIFY wifiSSIDStaChanged)
    Q_PROPERTY(QString wifiPasswordSta READ wifiPasswordSta WRITE setWifiPasswordSta NOTIFY wifiPasswordStaChanged)
    Q_PROPERTY(QStringList wifiChannels READ wifiChannels CONSTANT)
    Q_PROPERTY(QStringList baudRates READ baudRates CONSTANT)
    Q_PROPERTY(int baudIndex READ baudIndex WRITE setBaudIndex NOTIFY baudIndexChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int statusPort READ statusPort CONSTANT)

public:
    static constexpr int kComponentId = 240;

    explicit ESP8266ComponentController(QObject *parent = nullptr);

    int componentID() const { return kComponentId; }
    QString version() const;
    QString wifiIPAddress();
    QString wifiSSID() const { return unpackText(_ssid); }
    QString wifiPassword() const { return unpackText(_password); }
    QString wifiSSIDSta() const { return unpackText(_ssidSta); }
    QString wifiPasswordSta() const { return unpackText(_passwordSta); }
    void setWifiSSID(const QString &text) { packText(_ssid, text); }
    void setWifiPassword(const QString &text) { packText(_password, text); }
    void setWifiSSIDSta(const QString &text) { packText(_ssidSta, text); }
    void setWifiPasswordSta(const QString &text) { packText(_passwordSta, text); }
    QStringList wifiChannels() const { return _channels; }
    QStringList baudRates() const { return _bauds; }
    int baudIndex() const;
    void setBaudIndex(int index);
    bool busy() const { return _pendingCommand != 0; }
    // The port of the bridge's HTTP status document (OBK_WIFI_BRIDGE_HTTP_PORT, else 80).
    static int statusPort();

    Q_INVOKABLE void restoreDefaults();
    Q_INVOKABLE void reboot();

    // Up to 16 bytes of UTF-8, byte i in byte i % 4 (least significant first) of word i / 4.
    static QList<quint32> packWords(const QString &text);
    // The words' bytes up to the first zero byte, at most 16.
    static QString unpackWords(const QList<quint32> &words);
    // "major.minor.patch" of a SW_VER value.
    static QString versionText(quint32 value);
    // The dotted address of WIFI_IPADDRESS, whose first octet is its least significant byte.
    static QString ipAddressText(quint32 value);
    static int baudIndexOf(int rate);
    static int baudOfIndex(int index);

signals:
    void versionChanged();
    void wifiSSIDChanged();
    void wifiPasswordChanged();
    void wifiSSIDStaChanged();
    void wifiPasswordStaChanged();
    void baudIndexChanged();
    void busyChanged();

private slots:
    void _mavCommandResult(int vehicleId, int component, int command, int result, int failureCode);

private:
    using Words = QList<QPointer<Fact>>;
    Words _lookUp(const QString &base, bool report);
    static QString unpackText(const Words &facts);
    static void packText(const Words &facts, const QString &text);

    const QStringList _channels;
    const QStringList _bauds;
    QString _ipAddress;
    int _pendingCommand = 0;
    QPointer<Fact> _baud;
    QPointer<Fact> _version;
    Words _ssid;
    Words _password;
    Words _ssidSta;
    Words _passwordSta;
};
