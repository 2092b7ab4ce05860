/*
 * Turns calls into JSON commands for the peer's child process and searches the events it reports.
 * route(), routeRaw() and emitEvent() all go through command(), which waits for the peer's "done",
 * so whatever a test does next meets the new script. start() has to come first, as both URLs are
 * built from the port and from the TLS choice made there.
 */
#include "SarvoPeer.h"

#include <QtCore/QJsonArray>

SarvoPeer::SarvoPeer(QObject *parent)
    : QObject(parent)
{
    // The process handling is the scripted vehicle's; only the script it runs is another one.
    _script.setScript(QStringLiteral("sarvo.js"));
}

bool SarvoPeer::start(QString *error, const QString &tlsCert, const QString &tlsKey)
{
    QJsonObject config;
    // An empty certificate means plain http and ws. _tls is kept because the URLs must name the
    // scheme the peer speaks.
    if (!tlsCert.isEmpty()) {
        config.insert(QStringLiteral("tls"), QJsonObject{{QStringLiteral("cert"), tlsCert}, {QStringLiteral("key"), tlsKey}});
        _tls = true;
    }
    return _script.start(config, error);
}

QUrl SarvoPeer::apiUrl() const
{
    // The closing slash matters when a relative path is resolved against this URL: without it,
    // "towers/" would replace "v1" and give /api/towers/.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/api/v1/").arg(_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port()));
}

QUrl SarvoPeer::socketUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/socket.io/?EIO=4&transport=websocket")
                    .arg(_tls ? QStringLiteral("wss") : QStringLiteral("ws"))
                    .arg(port()));
}

void SarvoPeer::command(const QJsonObject &command)
{
    _script.command(command);
    (void)_script.waitForEvent(QStringLiteral("done"), {{QStringLiteral("do"), command.value(QStringLiteral("do"))}});
}

void SarvoPeer::route(const QString &method, const QString &path, int status, const QJsonValue &body,
                      const QJsonObject &headers)
{
    QJsonObject command{{QStringLiteral("do"), QStringLiteral("route")}, {QStringLiteral("method"), method},
                        {QStringLiteral("path"), path}, {QStringLiteral("status"), status},
                        {QStringLiteral("headers"), headers}};
    // An undefined body leaves the key out, while a null body is sent as JSON null.
    if (!body.isUndefined()) {
        command.insert(QStringLiteral("body"), body);
    }
    // The local object hides the method of the same name, hence this->.
    this->command(command);
}

void SarvoPeer::routeRaw(const QString &method, const QString &path, int status, const QString &raw)
{
    command({{QStringLiteral("do"), QStringLiteral("route")}, {QStringLiteral("method"), method},
             {QStringLiteral("path"), path}, {QStringLiteral("status"), status}, {QStringLiteral("raw"), raw}});
}

void SarvoPeer::emitEvent(const QString &event, const QJsonArray &args)
{
    command({{QStringLiteral("do"), QStringLiteral("emit")}, {QStringLiteral("event"), event}, {QStringLiteral("args"), args}});
}

QString SarvoPeer::waitForFrame(const QString &prefix, int timeoutMs)
{
    const QJsonObject frame = _script.waitForEvent(
        [&](const QJsonObject &candidate) {
            return candidate.value(QStringLiteral("event")).toString() == QLatin1String("frame")
                && candidate.value(QStringLiteral("text")).toString().startsWith(prefix);
        },
        timeoutMs);
    // With no text in the result this is an empty string, which is why callers test it with
    // isEmpty().
    return frame.value(QStringLiteral("text")).toString();
}

QString SarvoPeer::waitForFrameWith(const QString &text, int timeoutMs)
{
    const QJsonObject frame = _script.waitForEvent(
        [&](const QJsonObject &candidate) {
            return candidate.value(QStringLiteral("event")).toString() == QLatin1String("frame")
                && candidate.value(QStringLiteral("text")).toString().contains(text);
        },
        timeoutMs);
    return frame.value(QStringLiteral("text")).toString();
}

QStringList SarvoPeer::frames() const
{
    QStringList texts;
    for (const QJsonObject &frame : events(QStringLiteral("frame"))) {
        texts << frame.value(QStringLiteral("text")).toString();
    }
    return texts;
}
