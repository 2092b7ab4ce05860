/*
 * Translates between the WiFi bridge's raw parameters and the values QML shows, and sends the
 * bridge's two commands. The constructor looks up the parameters once; text, baud and version
 * getters then decode the Facts at each call, and setters write raw values back. Change signals
 * are forwarded from the Facts, not emitted by the setters. A command is remembered in
 * _pendingCommand, which drives busy, until _mavCommandResult() sees the matching acceptance.
 */
#include "ESP8266ComponentController.h"

#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QtEndian>
#include <QtNetwork/QHostAddress>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(ESP8266ComponentControllerLog, "AutoPilotPlugins.ESP8266ComponentController")

namespace {
constexpr int kTextBytes = 16;
constexpr int kReboot = 1;
constexpr int kRestoreDefaults = 2;
// Same order as _bauds, because an index into one is used for the other.
constexpr int kBaudRates[] = {57600, 115200, 230400, 460800, 921600};
}

ESP8266ComponentController::ESP8266ComponentController(QObject *parent)
    : FactPanelController(parent)
    , _channels{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"),
                QStringLiteral("11")}
    , _bauds{QStringLiteral("57600"), QStringLiteral("115200"), QStringLiteral("230400"), QStringLiteral("460800"),
             QStringLiteral("921600")}
{
    _baud = getParameterFact(kComponentId, QStringLiteral("UART_BAUDRATE"));
    _version = getParameterFact(kComponentId, QStringLiteral("SW_VER"));
    _ssid = _lookUp(QStringLiteral("WIFI_SSID"), true);
    _password = _lookUp(QStringLiteral("WIFI_PASSWORD"), true);
    _ssidSta = _lookUp(QStringLiteral("WIFI_SSIDSTA"), false);
    _passwordSta = _lookUp(QStringLiteral("WIFI_PWDSTA"), false);

    // The setters write word 4 last, so its change marks a whole new text.
    if (_ssid.at(3)) {
        connect(_ssid.at(3), &Fact::valueChanged, this, &ESP8266ComponentController::wifiSSIDChanged);
    }
    if (_password.at(3)) {
        connect(_password.at(3), &Fact::valueChanged, this, &ESP8266ComponentController::wifiPasswordChanged);
    }
    if (_baud) {
        connect(_baud, &Fact::valueChanged, this, &ESP8266ComponentController::baudIndexChanged);
    }
    if (_version) {
        connect(_version, &Fact::valueChanged, this, &ESP8266ComponentController::versionChanged);
    }
    if (_vehicle) {
        connect(_vehicle, &Vehicle::mavCommandResult, this, &ESP8266ComponentController::_mavCommandResult);
    }
}

// Returns four entries in word order, null where a parameter was not found, so at(0) to at(3) are
// valid on the result. With report false, a parameter that does not exist is not asked for at all.
ESP8266ComponentController::Words ESP8266ComponentController::_lookUp(const QString &base, bool report)
{
    Words facts;
    for (int i = 1; i <= 4; ++i) {
        const QString name = base + QString::number(i);
        facts.append(parameterExists(kComponentId, name) || report ? getParameterFact(kComponentId, name, report) : nullptr);
    }
    return facts;
}

QList<quint32> ESP8266ComponentController::packWords(const QString &text)
{
    // The limit counts UTF-8 bytes, not characters: "é" uses two of the 16.
    const QByteArray bytes = text.toUtf8().left(kTextBytes);
    QList<quint32> words(4, 0);
    for (int i = 0; i < bytes.size(); ++i) {
        // "Abc" (0x41, 0x62, 0x63) gives 0x00636241 in word 0 and zeros in the rest. The cast to
        // quint8 keeps bytes above 0x7f from being sign-extended over their neighbours.
        words[i / 4] |= quint32(quint8(bytes.at(i))) << (8 * (i % 4));
    }
    return words;
}

QString ESP8266ComponentController::unpackWords(const QList<quint32> &words)
{
    QByteArray bytes;
    // Also accepts fewer than four words, which unpackText() passes when a parameter is missing.
    for (int i = 0; i < kTextBytes && i / 4 < words.size(); ++i) {
        const char byte = char((words.at(i / 4) >> (8 * (i % 4))) & 0xff);
        if (byte == 0) {
            break;
        }
        bytes.append(byte);
    }
    return QString::fromUtf8(bytes);
}

QString ESP8266ComponentController::unpackText(const Words &facts)
{
    QList<quint32> words;
    for (const QPointer<Fact> &fact : facts) {
        // A missing word ends the text where it starts.
        words.append(fact ? fact->rawValue().toUInt() : 0);
        if (!fact) {
            break;
        }
    }
    return unpackWords(words);
}

void ESP8266ComponentController::packText(const Words &facts, const QString &text)
{
    // Without the first word unpackText() would read an empty text whatever the others held, so
    // nothing is written.
    if (!facts.at(0)) {
        return;
    }
    const QList<quint32> words = packWords(text);
    // Writes all four words, zeros included, so that a shorter text leaves no tail of the old one.
    // The ascending order matters to the change signals, which hang on the last word.
    for (int i = 0; i < 4; ++i) {
        if (facts.at(i)) {
            facts.at(i)->setRawValue(words.at(i));
        }
    }
}

QString ESP8266ComponentController::versionText(quint32 value)
{
    // Major in the top byte, minor in the next, patch in the low 16 bits: 0x01020003 gives
    // "1.2.3".
    return QStringLiteral("%1.%2.%3").arg(value >> 24).arg((value >> 16) & 255).arg(value & 65535);
}

QString ESP8266ComponentController::version() const
{
    return _version ? versionText(_version->rawValue().toUInt()) : QString();
}

QString ESP8266ComponentController::ipAddressText(quint32 value)
{
    // QHostAddress expects the first octet in the most significant byte: 0x0104A8C0 is swapped to
    // 0xC0A80401, which is 192.168.4.1.
    return QHostAddress(qbswap(value)).toString();
}

QString ESP8266ComponentController::wifiIPAddress()
{
    // Worked out at the first call and then kept, in line with the CONSTANT property. The default
    // stands if the parameter is absent.
    if (_ipAddress.isEmpty()) {
        _ipAddress = QStringLiteral("192.168.4.1");
        if (parameterExists(kComponentId, QStringLiteral("WIFI_IPADDRESS"))) {
            Fact *address = getParameterFact(kComponentId, QStringLiteral("WIFI_IPADDRESS"), false);
            if (address) {
                _ipAddress = ipAddressText(address->rawValue().toUInt());
            }
        }
    }
    return _ipAddress;
}

int ESP8266ComponentController::baudIndexOf(int rate)
{
    // Only the first four rates need comparing: 921600 and any rate outside the table give 4.
    for (int i = 0; i < 4; ++i) {
        if (kBaudRates[i] == rate) {
            return i;
        }
    }
    return 4;
}

int ESP8266ComponentController::baudOfIndex(int index)
{
    // Clamped, so an index outside the table cannot read past its ends: -1 gives 57600.
    return kBaudRates[qBound(0, index, 4)];
}

int ESP8266ComponentController::baudIndex() const
{
    return _baud ? baudIndexOf(_baud->rawValue().toInt()) : 4;
}

void ESP8266ComponentController::setBaudIndex(int index)
{
    // Choosing the rate already shown causes no parameter write.
    if (index < 0 || index == baudIndex() || !_baud) {
        return;
    }
    _baud->setRawValue(baudOfIndex(index));
}

int ESP8266ComponentController::statusPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("OBK_WIFI_BRIDGE_HTTP_PORT", &ok);
    // An unset or non-numeric variable, zero, or a number above 65535 falls back to 80.
    return ok && port > 0 && port <= 65535 ? port : 80;
}

void ESP8266ComponentController::restoreDefaults()
{
    if (!_vehicle) {
        return;
    }
    // Recorded before sending, so that the result handler can match the answer to this request.
    _pendingCommand = kRestoreDefaults;
    emit busyChanged();
    // In MAVLink, 2 as the first parameter of this command resets parameters to their defaults.
    _vehicle->sendCommandLong(kComponentId, MAV_CMD_PREFLIGHT_STORAGE, true, 2.0f);
}

void ESP8266ComponentController::reboot()
{
    if (!_vehicle) {
        return;
    }
    _pendingCommand = kReboot;
    emit busyChanged();
    // The leading 0 leaves the autopilot running; the 1 in second place asks the companion side,
    // here the bridge, to restart.
    _vehicle->sendCommandLong(kComponentId, MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, true, 0.0f, 1.0f);
}

void ESP8266ComponentController::_mavCommandResult(int vehicleId, int component, int command, int result, int failureCode)
{
    Q_UNUSED(vehicleId)
    Q_UNUSED(failureCode)
    if (component != kComponentId) {
        return;
    }
    if (result != MAV_RESULT_ACCEPTED) {
        qCWarning(ESP8266ComponentControllerLog) << "ESP8266ComponentController command" << command << "rejected.";
        return;
    }
    const bool matches = (command == MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN && _pendingCommand == kReboot)
                         || (command == MAV_CMD_PREFLIGHT_STORAGE && _pendingCommand == kRestoreDefaults);
    // An accepted reboot does not end a pending restore, nor the reverse, and with nothing pending
    // no result matches.
    if (!matches) {
        return;
    }
    // Cleared before the signal, so that busy() already reads false when QML asks again.
    _pendingCommand = 0;
    emit busyChanged();
    qCDebug(ESP8266ComponentControllerLog) << "_commandAck for" << command;
    if (command == MAV_CMD_PREFLIGHT_STORAGE && _vehicle && _vehicle->parameterManager()) {
        // The reset changed values on the bridge, so its parameters are loaded anew; a reboot
        // needs no such reload.
        _vehicle->parameterManager()->refreshAllParameters(kComponentId);
    }
}

static void obkRegisterESP8266ComponentControllerQmlType()
{
    qmlRegisterType<ESP8266ComponentController>("OBK", 1, 0, "ESP8266ComponentController");
}
// Runs when the application object is constructed, so the type is registered before QML loaded
// after that point needs it.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterESP8266ComponentControllerQmlType)
