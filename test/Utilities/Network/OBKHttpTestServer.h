#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>

// A real HTTP(S) server on 127.0.0.1 (scripted_http_server.py) for the
// network tests, on a port chosen by the system and reported by the server.
// Started once per test class: its routes keep no state a case could leak.
class OBKHttpTestServer
{
public:
    ~OBKHttpTestServer();

    // Plain HTTP, or HTTPS with the given certificate and key files.
    bool start(const QString &certFile = QString(), const QString &keyFile = QString());
    void stop();
    // Serves the files of `folder` under /static/; set before start().
    void setStaticRoot(const QString &folder);
    bool running() const { return _process.state() != QProcess::NotRunning; }

    quint16 port() const { return _port; }
    QString url(const QString &path) const;

private:
    QProcess _process;
    quint16 _port = 0;
    bool _tls = false;
};
