/*
 * Exchanges JSON with a Node script so that MAVLink frames can be encoded and decoded by
 * node-mavlink. The two request builders make the objects a caller collects into an array, and run
 * sends that array to one process and blocks until it exits.
 */
#include "NodeMAVLinkPeer.h"

#include "common/OBKTestHelpers.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

// The error pointer must not be null. It is written only on failure, so an empty result alone does
// not tell a failure from an empty answer.
QJsonArray NodeMAVLinkPeer::run(const QJsonArray &requests, QString *error)
{
    const QString peers = OBKTest::peersDir();
    if (!QFileInfo::exists(peers + QStringLiteral("/node_modules/node-mavlink"))) {
        *error = QStringLiteral("node-mavlink is not installed in %1 (run scripts/setup.sh)").arg(peers);
        return {};
    }
    QProcess node;
    node.setWorkingDirectory(peers);
    node.start(QStringLiteral("node"), {QDir(peers).filePath(QStringLiteral("mavlink-codec.js"))});
    // One batch per run, so node's start-up dominates: on a loaded machine it takes long.
    if (!node.waitForStarted(OBKTest::peerStartMs)) {
        *error = QStringLiteral("node did not start: %1").arg(node.errorString());
        return {};
    }
    node.write(QJsonDocument(requests).toJson(QJsonDocument::Compact));
    // Marks the end of input for node once the pending bytes are written.
    node.closeWriteChannel();
    // The wait has its own time limit, separate from the start. On a timeout the return destroys
    // the local QProcess, which kills a node still running.
    if (!node.waitForFinished(OBKTest::peerStartMs) || node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0) {
        *error = QStringLiteral("node failed: %1").arg(QString::fromUtf8(node.readAllStandardError()));
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument answers = QJsonDocument::fromJson(node.readAllStandardOutput(), &parseError);
    if (!answers.isArray()) {
        *error = QStringLiteral("node answered no JSON array: %1").arg(parseError.errorString());
        return {};
    }
    return answers.array();
}

QJsonObject NodeMAVLinkPeer::encodeRequest(const QString &name, const QJsonObject &fields, int seq, int sysid, int compid)
{
    return QJsonObject{{QStringLiteral("op"), QStringLiteral("encode")},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("fields"), fields},
                       {QStringLiteral("seq"), seq},
                       {QStringLiteral("sysid"), sysid},
                       {QStringLiteral("compid"), compid}};
}

QJsonObject NodeMAVLinkPeer::decodeRequest(const QByteArray &bytes, const QByteArray &key)
{
    QJsonObject request{{QStringLiteral("op"), QStringLiteral("decode")},
                        {QStringLiteral("hex"), QString::fromLatin1(bytes.toHex())}};
    // Without a key the field is left out of the request, not sent as an empty string.
    if (!key.isEmpty()) {
        request.insert(QStringLiteral("key"), QString::fromLatin1(key.toHex()));
    }
    return request;
}
