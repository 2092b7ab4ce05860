#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

// Python's http.server on 127.0.0.1 standing in for both the repository API and the file host of
// the frame parameter files: the API's answer for a file is a JSON document at its API path. It
// also stands in for the WiFi bridge's status document.
class FrameParamsServer
{
public:
    ~FrameParamsServer();

    bool start();
    QString origin() const;
    quint16 port() const { return _port; }
    // The API answer for `name` (as the page asks for it) pointing at `downloadUrl`.
    bool putApiAnswer(const QString &name, const QString &downloadUrl);
    // A file served at origin() + "/" + `path`, replaced whole.
    bool putFile(const QString &path, const QByteArray &contents);
    // Points the program at this server (OBK_FRAME_PARAMS_API_URL and OBK_FRAME_PARAMS_FILE_HOST).
    void useForFrameParams() const;

private:
    QTemporaryDir _root;
    QProcess _server;
    quint16 _port = 0;
};
