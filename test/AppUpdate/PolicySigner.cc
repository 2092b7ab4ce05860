/*
 * Runs the openssl command to make an Ed25519 key pair, registers the public half as a trusted
 * update key, and wraps signed payloads as policy files. Keys, payloads and signatures pass
 * between the two processes as files in the signer's temporary folder.
 */
#include "PolicySigner.h"

#include "AppUpdate/UpdateTrustedKeys.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

namespace {

// True only for a normal exit with code 0 within 60 seconds; a missing openssl also gives false.
bool runOpenssl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

PolicySigner::PolicySigner()
{
    const QString key = _dir.filePath(QStringLiteral("key.pem"));
    const QString pub = _dir.filePath(QStringLiteral("pub.der"));
    // The second command reads the key file written by the first. If either fails, the public key
    // stays empty, isValid() is false and no key is registered.
    if (!runOpenssl({"genpkey", "-algorithm", "ed25519", "-out", key})
        || !runOpenssl({"pkey", "-in", key, "-pubout", "-outform", "DER", "-out", pub})) {
        return;
    }
    // The DER form ends with the raw 32-byte public key.
    const QByteArray der = readAll(pub);
    if (der.size() < 32) {
        return;
    }
    // An Ed25519 public key in DER takes 44 bytes: the last 32 are kept, giving 64 hex digits.
    _publicKeyHex = QString::fromLatin1(der.right(32).toHex());
    AppUpdate::setTestTrustedKeys({{keyId(), _publicKeyHex}});
}

PolicySigner::~PolicySigner()
{
    // Sets an empty table whichever key is in it, so the next signer has to be made after this one
    // is gone.
    AppUpdate::setTestTrustedKeys({});
}

QByteArray PolicySigner::sign(const QByteArray &payload) const
{
    const QString in = _dir.filePath(QStringLiteral("payload.bin"));
    const QString out = _dir.filePath(QStringLiteral("signature.bin"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(payload) != payload.size()) {
        return {};
    }
    // Closing writes out the buffered bytes before openssl opens the file.
    file.close();
    // Each call uses the same output name, so the previous signature is removed first.
    QFile::remove(out);
    if (!runOpenssl({"pkeyutl", "-sign", "-rawin", "-inkey", _dir.filePath(QStringLiteral("key.pem")), "-in", in,
                     "-out", out})) {
        return {};
    }
    return readAll(out);
}

// If signing fails, the result is still a well-formed envelope, but with an empty signature.
QByteArray PolicySigner::envelope(const QByteArray &payload) const
{
    return wrap(keyId(), payload, sign(payload));
}

// Base64 keeps the payload byte for byte inside the outer JSON, which the signature depends on.
// Nothing is checked here, so a test can pair a payload with any key id or signature.
QByteArray PolicySigner::wrap(const QString &keyId, const QByteArray &payload, const QByteArray &signature)
{
    const QJsonObject envelope{{"schema", 1},
                               {"key_id", keyId},
                               {"payload", QString::fromLatin1(payload.toBase64())},
                               {"signature", QString::fromLatin1(signature.toBase64())}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

QJsonObject PolicySigner::payload(const QString &channel, const QString &version, const QString &publishedAt)
{
    return QJsonObject{{"channel", channel},
                       {"version", version},
                       {"min_version", ""},
                       {"notes", "Fixes."},
                       {"published_at", publishedAt},
                       {"critical", false},
                       {"artifacts", QJsonArray{QJsonObject{{"name", "orbisk-" + version + "-full.tar.zst"},
                                                            {"sha256", QString(64, QLatin1Char('a'))}}}}};
}
