/*
 * Turns the lines of an SBS-1 text feed into aircraft reports and emits them as a signal. The
 * socket's readyRead drives the path: whole lines are taken from its buffer, decoded to text and
 * handed to a static parser that judges each line by itself. A report holds just the fields of its
 * message type, marked in availableFlags, so a receiver has to merge several reports to get the
 * full state of an aircraft. Connect to the signals before calling init, which starts the
 * connection.
 */
#include "ADSBTCPLink.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtNetwork/QTcpSocket>

OBK_LOGGING_CATEGORY(ADSBTCPLinkLog, "ADSB.ADSBTCPLink")

ADSBTCPLink::ADSBTCPLink(const QString &hostAddress, quint16 port)
    : _hostAddress(hostAddress)
    , _port(port)
    , _socket(new QTcpSocket(this))
{
    (void) connect(_socket, &QIODevice::readyRead, this, &ADSBTCPLink::_readBytes);
    (void) connect(_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        qCDebug(ADSBTCPLinkLog) << error << _socket->errorString();
        emit errorOccurred(_socket->errorString(), false);
    });
    // The category is tested once, during construction, so switching debug output on later does
    // not add these state messages to an existing link.
    if (ADSBTCPLinkLog().isDebugEnabled()) {
        (void) connect(_socket, &QAbstractSocket::stateChanged, this, [](QAbstractSocket::SocketState state) {
            switch (state) {
            case QAbstractSocket::UnconnectedState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket disconnected";
                break;
            case QAbstractSocket::ConnectingState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket connecting...";
                break;
            case QAbstractSocket::ConnectedState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket connected";
                break;
            case QAbstractSocket::ClosingState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket closing...";
                break;
            default:
                break;
            }
        });
    }
}

// Connecting is asynchronous: true means the attempt has begun, not that the host answered. A
// failure arrives later through errorOccurred.
bool ADSBTCPLink::init()
{
    if (_hostAddress.isEmpty()) {
        return false;
    }
    _socket->connectToHost(_hostAddress, _port);
    return true;
}

void ADSBTCPLink::_readBytes()
{
    // One readyRead can stand for several lines or for part of one, so the loop takes the complete
    // lines and leaves an unfinished tail in the socket for the next signal. A line over the limit
    // comes out in pieces, and a piece that does not start with MSG is rejected by the parser.
    while (_socket->canReadLine()) {
        const QByteArray line = _socket->readLine(kMaxLineBytes);
        _parseLine(QString::fromLocal8Bit(line));
    }
    // A "line" that never ends is not SBS-1: drop it instead of buffering without bound.
    if (_socket->bytesAvailable() > kMaxLineBytes) {
        qCDebug(ADSBTCPLinkLog) << "Dropping" << _socket->bytesAvailable() << "bytes without a line end";
        (void) _socket->readAll();
    }
}

void ADSBTCPLink::_parseLine(const QString &line)
{
    ADSB::VehicleInfo_t info;
    if (parseLine(line, &info)) {
        emit adsbVehicleUpdate(info);
    }
}

bool ADSBTCPLink::parseLine(const QString &line, ADSB::VehicleInfo_t *info)
{
    // The type digit is the character at index 4, as in "MSG,3,", so five characters must be there
    // before it is read.
    if (line.size() <= 4 || !line.startsWith(QLatin1String("MSG"))) {
        return false;
    }
    const QChar typeChar = line.at(4);
    const int type = typeChar.isDigit() ? typeChar.digitValue() : -1;
    if (type < 0) {
        qCDebug(ADSBTCPLinkLog) << "ADSB Invalid message type" << -1;
        return false;
    }
    // Turned down before the costlier split; types 1, 3, 4, 5 and 6 go on to the switch.
    if (type == 2 || type == 7 || type == 8 || type == 9 || type == 0) {
        return false;
    }
    qCDebug(ADSBTCPLinkLog) << "ADSB SBS-1" << line;
    const QStringList values = line.split(QLatin1Char(','));
    if (values.size() < 5) {
        return false;
    }
    bool ok = false;
    // The address is hexadecimal text: "4CA2D6" gives 5022422.
    const uint icao = values.at(4).toUInt(&ok, 16);
    if (!ok) {
        return false;
    }
    *info = ADSB::VehicleInfo_t();
    // From here on *info has been overwritten, so a caller may use it only after a true return.
    info->icaoAddress = icao;
    switch (type) {
    case 1:
    case 5:
    case 6: {
        if (values.size() < 11) {
            return false;
        }
        // readLine keeps the line end, which trimming removes when the callsign is the last field.
        // A callsign of blanks counts as none, so it cannot replace a known one.
        const QString callsign = values.at(10).trimmed();
        if (callsign.isEmpty()) {
            return false;
        }
        info->callsign = callsign;
        info->availableFlags = ADSB::CallsignAvailable;
        return true;
    }
    case 3: {
        if (values.size() < 20) {
            return false;
        }
        QString altitudeText = values.at(11);
        if (altitudeText.endsWith(QLatin1Char('H'))) {
            altitudeText.chop(1);
        }
        bool altOk = false;
        bool latOk = false;
        bool lonOk = false;
        bool alertOk = false;
        const int altitudeFeet = altitudeText.toInt(&altOk, 10);
        const double latitude = values.at(14).toDouble(&latOk);
        const double longitude = values.at(15).toDouble(&lonOk);
        const int alert = values.at(19).trimmed().toInt(&alertOk, 10);
        // The three flags are set together below, so one unreadable field drops the whole line.
        if (!altOk || !latOk || !lonOk || !alertOk) {
            return false;
        }
        // Both coordinates at zero count as no position; a point on the equator such as 0, 30
        // still passes.
        if (qAbs(latitude) < 1e-12 && qAbs(longitude) < 1e-12) {
            return false;
        }
        // Feet become metres: 10000 gives 3048.
        info->location = QGeoCoordinate(latitude, longitude, altitudeFeet * 0.3048);
        info->alert = alert == 1;
        info->availableFlags = ADSB::LocationAvailable | ADSB::AltitudeAvailable | ADSB::AlertAvailable;
        return true;
    }
    case 4: {
        if (values.size() < 14) {
            return false;
        }
        bool headingOk = false;
        bool speedOk = false;
        const double heading = values.at(13).toDouble(&headingOk);
        const double speed = values.at(12).toDouble(&speedOk);
        if (!headingOk || !speedOk) {
            return false;
        }
        info->heading = heading;
        // Knots become metres per second: 100 gives 51.4444.
        info->velocity = speed * 0.514444;
        info->availableFlags = ADSB::HeadingAvailable | ADSB::VelocityAvailable;
        // The climb rate is optional: without a readable one, heading and speed are still
        // reported. Feet per minute become metres per second, so 1000 gives 5.08.
        if (values.size() >= 17) {
            bool rateOk = false;
            const double rate = values.at(16).toDouble(&rateOk);
            if (rateOk) {
                info->verticalVel = rate * 0.00508;
                info->availableFlags |= ADSB::VerticalVelAvailable;
            }
        }
        return true;
    }
    default:
        return false;
    }
}
