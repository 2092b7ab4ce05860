#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

// A throw-away Ed25519 key made by openssl at test time: it signs policy
// payloads and is trusted through the test key table while it lives.
class PolicySigner
{
public:
    PolicySigner();
    ~PolicySigner();

    bool isValid() const { return !_publicKeyHex.isEmpty(); }
    QString keyId() const { return QStringLiteral("0badc0de"); }
    QString publicKeyHex() const { return _publicKeyHex; }
    // The private key in PEM, for tools that sign with openssl themselves.
    QString keyPath() const { return _dir.filePath(QStringLiteral("key.pem")); }

    QByteArray sign(const QByteArray &payload) const;
    // A complete policy file: the payload signed and wrapped.
    QByteArray envelope(const QByteArray &payload) const;
    static QByteArray wrap(const QString &keyId, const QByteArray &payload, const QByteArray &signature);

    // A valid payload; tests change members to make the case they need.
    static QJsonObject payload(const QString &channel, const QString &version, const QString &publishedAt);

private:
    QTemporaryDir _dir;
    QString _publicKeyHex;
};

// What the update tests share besides the key.
namespace UpdateTestData {
inline const QString kStable = QStringLiteral("linux-stable");
inline const QString kDev = QStringLiteral("linux-dev");

inline QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
} // namespace UpdateTestData
