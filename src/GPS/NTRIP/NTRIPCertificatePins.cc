/*
 * Keeps certificate digests in QSettings under one group and decides whether a presented digest is
 * acceptable; acceptOrPin() builds on pin() and setPin(), so reading and writing must both name
 * the entry through key().
 */
#include "NTRIPCertificatePins.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QSettings>

OBK_LOGGING_CATEGORY(NTRIPCertificatePinsLog, "GPS.NTRIPCertificatePins")

namespace {

const QString kGroup = QStringLiteral("NTRIPCertificatePins");

// Host names may hold characters QSettings treats as separators: the key is hex.
QString key(const QString &host, quint16 port)
{
    // Lower-casing makes host names match whatever their case: "A" and "a" on port 1 both become
    // "a:1", stored as 613a31.
    return QString::fromLatin1(QStringLiteral("%1:%2").arg(host.toLower()).arg(port).toUtf8().toHex());
}

} // namespace

namespace NTRIPCertificatePins {

QByteArray pin(const QString &host, quint16 port)
{
    QSettings settings;
    settings.beginGroup(kGroup);
    return QByteArray::fromHex(settings.value(key(host, port)).toByteArray());
}

void setPin(const QString &host, quint16 port, const QByteArray &sha256)
{
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(key(host, port), sha256.toHex());
    qCDebug(NTRIPCertificatePinsLog) << "Pinned certificate for" << host << port << sha256.toHex();
}

void forgetAll()
{
    QSettings settings;
    settings.remove(kGroup);
    qCDebug(NTRIPCertificatePinsLog) << "Forgot every pinned certificate";
}

bool acceptOrPin(const QString &host, quint16 port, const QByteArray &sha256)
{
    // An empty digest has to be refused first: once stored, it would read back as no pin at all.
    if (sha256.isEmpty()) {
        return false;
    }
    const QByteArray pinned = pin(host, port);
    if (pinned.isEmpty()) {
        setPin(host, port, sha256);
        return true;
    }
    return pinned == sha256;
}

} // namespace NTRIPCertificatePins
