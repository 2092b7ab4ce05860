#pragma once

#include "Comms/LinkConfiguration.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

// "Comms.TCPLink", defined with the link: the configuration, worker and link log together.
OBK_DECLARE_LOGGING_CATEGORY(TCPLinkLog)

// The stored description of a TCP link: the server's host name or address and its port.
class TCPConfiguration : public LinkConfiguration
{
    Q_OBJECT
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(quint16 port READ port WRITE setPort NOTIFY portChanged)

public:
    TCPConfiguration(const QString &name, QObject *parent = nullptr);
    TCPConfiguration(const TCPConfiguration *copy, QObject *parent = nullptr);
    ~TCPConfiguration() override;

    QString host() const { return _host; }
    void setHost(const QString &host);
    quint16 port() const { return _port; }
    void setPort(quint16 port);

    void copyFrom(const LinkConfiguration *source) override;
    LinkType linkType() const override { return TypeTcp; }
    void loadFromSettings(QSettings &settings, const QString &root) override;
    void saveToSettings(QSettings &settings, const QString &root) const override;
    QString settingsURL() const override { return QStringLiteral("TcpSettings.qml"); }
    QString settingsTitle() const override;

signals:
    void hostChanged();
    void portChanged();

private:
    QString _host;
    quint16 _port = 5760;
};
