/*
 * Keeps the host and port of a TCP link, and copies, loads and saves them. The setters emit a
 * signal only on a real change, and copyFrom and loadFromSettings go through them.
 */
#include "TCPConfiguration.h"

#include <QtCore/QSettings>

TCPConfiguration::TCPConfiguration(const QString &name, QObject *parent) : LinkConfiguration(name, parent)
{
}

// Fills the fields directly, without the setters, so no signals are emitted; copy must not be
// null.
TCPConfiguration::TCPConfiguration(const TCPConfiguration *copy, QObject *parent)
    : LinkConfiguration(copy, parent), _host(copy->host()), _port(copy->port())
{
}

TCPConfiguration::~TCPConfiguration() = default;

QString TCPConfiguration::settingsTitle() const
{
    return tr("TCP Link Settings");
}

void TCPConfiguration::setHost(const QString &host)
{
    // Blank text is stored as an empty host, which TCPWorker::connectLink refuses with an error.
    const QString trimmed = host.trimmed();
    if (trimmed != _host) {
        _host = trimmed;
        emit hostChanged();
    }
}

void TCPConfiguration::setPort(quint16 port)
{
    if (port != _port) {
        _port = port;
        emit portChanged();
    }
}

void TCPConfiguration::copyFrom(const LinkConfiguration *source)
{
    LinkConfiguration::copyFrom(source);
    // A source of another link type leaves host and port untouched.
    if (const auto *tcpSource = qobject_cast<const TCPConfiguration *>(source)) {
        setHost(tcpSource->host());
        setPort(tcpSource->port());
    }
}

void TCPConfiguration::loadFromSettings(QSettings &settings, const QString &root)
{
    settings.beginGroup(root);
    // The current values are the defaults, so missing keys change nothing.
    setHost(settings.value(QStringLiteral("host"), _host).toString());
    setPort(static_cast<quint16>(settings.value(QStringLiteral("port"), _port).toUInt()));
    settings.endGroup();
}

void TCPConfiguration::saveToSettings(QSettings &settings, const QString &root) const
{
    settings.beginGroup(root);
    settings.setValue(QStringLiteral("host"), _host);
    settings.setValue(QStringLiteral("port"), _port);
    settings.endGroup();
}
