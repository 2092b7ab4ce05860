#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Self-signed caster certificates the user has accepted, one SHA-256 digest per host and port,
// kept in the settings file. The first certificate seen is trusted; a different one later is not.
namespace NTRIPCertificatePins {

// The pinned digest, or empty.
QByteArray pin(const QString &host, quint16 port);
void setPin(const QString &host, quint16 port, const QByteArray &sha256);
void forgetAll();
// True when `sha256` is the pinned digest, or when nothing was pinned yet (it is pinned now).
bool acceptOrPin(const QString &host, quint16 port, const QByteArray &sha256);

} // namespace NTRIPCertificatePins
