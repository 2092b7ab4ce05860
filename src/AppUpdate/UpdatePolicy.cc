/*
 * Decides whether a downloaded update policy may be believed. verifyPolicy works on the bytes
 * alone: it checks the envelope, the signature, the payload's shape and the channel, in that
 * order. acceptPolicy then compares the policy with the last one accepted on the same channel,
 * kept in QSettings, and checks its age; only an accepted policy changes that record.
 * artifactSha256 gives the digest for a package name. Callers must keep this order, since
 * acceptPolicy does not check the signature again.
 */
#include "UpdatePolicy.h"

#include "AppUpdate/UpdateTrustedKeys.h"
#include "AppUpdate/UpdateVersion.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>

#include <sodium.h>

OBK_LOGGING_CATEGORY(UpdatePolicyLog, "AppUpdate.UpdatePolicy")

namespace AppUpdate {

namespace {

constexpr int kPublicKeyBytes = 32;
constexpr int kSignatureBytes = 64;

// libsodium reads 64 signature bytes and 32 key bytes from bare pointers, so the caller must have
// checked both sizes, as verifyPolicy does. A failed sodium_init counts as a failed signature.
bool ed25519Verify(const QByteArray &payload, const QByteArray &signature, const QByteArray &publicKey)
{
    static_assert(crypto_sign_BYTES == kSignatureBytes && crypto_sign_PUBLICKEYBYTES == kPublicKeyBytes);
    // Safe to call from any thread and any number of times.
    if (sodium_init() < 0) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(payload.constData()),
                                       static_cast<unsigned long long>(payload.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

// Strict decoding: without AbortOnBase64DecodingErrors Qt would skip foreign characters. Empty
// text decodes without error to empty bytes, so the caller tests for that; out is left alone on
// failure.
bool decodeBase64(const QString &text, QByteArray &out)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding
                                                                             | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
        return false;
    }
    out = decoded.decoded;
    return true;
}

bool readString(const QJsonObject &object, const char *key, QString &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) {
        return false;
    }
    out = value.toString();
    return true;
}

QString settingsKey(const QString &channel, const char *suffix)
{
    return channel + QLatin1String(suffix);
}

bool refusedByRollback(const UpdatePolicy &policy, const QString &lastVersion, const QString &lastPublishedAt)
{
    // With no history there is nothing to compare with, and fetching the very same policy again
    // must keep working.
    if (lastVersion.isEmpty() || (policy.version == lastVersion && policy.publishedAt == lastPublishedAt)) {
        return false;
    }
    const QDateTime published = QDateTime::fromString(policy.publishedAt, Qt::ISODate);
    const QDateTime lastPublished = QDateTime::fromString(lastPublishedAt, Qt::ISODate);
    const bool bothValid = published.isValid() && lastPublished.isValid();
    // The date comes before the version: after 1.5.0 of 10 March, a 1.6.0 dated 1 March is refused
    // although its version is higher.
    if (bothValid && published < lastPublished) {
        return true;
    }
    const int order = compareVersions(policy.version, lastVersion);
    if (order != 0) {
        return order < 0;
    }
    // Same version again: only a strictly later, readable date passes. 12:00Z followed by
    // 14:00+02:00 on the same day is one instant in different text, so it is refused.
    return !(bothValid && published > lastPublished);
}

} // namespace

PolicyVerification verifyPolicy(const QByteArray &bytes, const QString &expectedChannel)
{
    PolicyVerification out;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        out.result = PolicyMalformedJson;
        return out;
    }
    const QJsonObject envelope = document.object();

    const QJsonValue schema = envelope.value(QLatin1String("schema"));
    if (!schema.isDouble() || schema.toInt(-1) != 1) {
        out.result = PolicyUnsupportedSchema;
        return out;
    }

    QString keyId;
    QString payloadText;
    QString signatureText;
    if (!readString(envelope, "key_id", keyId) || !readString(envelope, "payload", payloadText)
        || !readString(envelope, "signature", signatureText)) {
        out.result = PolicyMalformedEnvelope;
        return out;
    }

    // The key is looked up before the Base64 texts are decoded.
    QByteArray publicKey;
    bool keyFound = false;
    for (const TrustedKey &key : trustedKeys()) {
        if (key.keyId == keyId) {
            // fromHex skips characters that are not hex digits, so a damaged key can come out
            // short; the size test below catches that, for example 62 digits giving 31 bytes.
            publicKey = QByteArray::fromHex(key.publicKeyHex.toLatin1());
            keyFound = true;
            break;
        }
    }
    if (!keyFound || publicKey.size() != kPublicKeyBytes) {
        out.result = PolicyUntrustedKey;
        return out;
    }

    QByteArray payload;
    QByteArray signature;
    if (!decodeBase64(payloadText, payload) || !decodeBase64(signatureText, signature)
        || signature.size() != kSignatureBytes || payload.isEmpty()) {
        out.result = PolicyMalformedEnvelope;
        return out;
    }

    if (!ed25519Verify(payload, signature, publicKey)) {
        out.result = PolicyBadSignature;
        return out;
    }

    // Parses the very bytes that were verified. Nothing in the payload is interpreted before this
    // point.
    const QJsonDocument payloadDocument = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError || !payloadDocument.isObject()) {
        out.result = PolicyMalformedPayload;
        return out;
    }
    const QJsonObject body = payloadDocument.object();
    UpdatePolicy policy;
    if (!readString(body, "channel", policy.channel) || !readString(body, "version", policy.version)
        || !readString(body, "min_version", policy.minVersion) || !readString(body, "notes", policy.notes)
        || !readString(body, "published_at", policy.publishedAt) || policy.channel.isEmpty()
        || policy.version.isEmpty()) {
        out.result = PolicyMalformedPayload;
        return out;
    }
    const QJsonValue critical = body.value(QLatin1String("critical"));
    const QJsonValue artifacts = body.value(QLatin1String("artifacts"));
    if (!critical.isBool() || !artifacts.isArray()) {
        out.result = PolicyMalformedPayload;
        return out;
    }
    policy.critical = critical.toBool();
    const QJsonArray artifactArray = artifacts.toArray();
    // One bad entry refuses the whole policy, while an empty list is accepted and then vouches for
    // no package.
    for (const QJsonValue &element : artifactArray) {
        PolicyArtifact artifact;
        if (!element.isObject() || !readString(element.toObject(), "name", artifact.name)
            || !readString(element.toObject(), "sha256", artifact.sha256) || artifact.name.isEmpty()
            || artifact.sha256.isEmpty()) {
            out.result = PolicyMalformedPayload;
            return out;
        }
        policy.artifacts.append(artifact);
    }

    // A correctly signed policy for another channel must not steer this one, so the caller gets
    // the reason without the policy.
    if (policy.channel != expectedChannel) {
        out.result = PolicyChannelMismatch;
        return out;
    }
    out.result = PolicyOk;
    out.policy = policy;
    return out;
}

QString policyResultName(int result)
{
    switch (result) {
    case PolicyOk:
        return QStringLiteral("ok");
    case PolicyMalformedJson:
        return QStringLiteral("malformed-json");
    case PolicyUnsupportedSchema:
        return QStringLiteral("unsupported-schema");
    case PolicyMalformedEnvelope:
        return QStringLiteral("malformed-envelope");
    case PolicyUntrustedKey:
        return QStringLiteral("untrusted-key");
    case PolicyBadSignature:
        return QStringLiteral("bad-signature");
    case PolicyMalformedPayload:
        return QStringLiteral("malformed-payload");
    case PolicyChannelMismatch:
        return QStringLiteral("channel-mismatch");
    default:
        return QStringLiteral("unknown");
    }
}

PolicyAcceptance acceptPolicy(const UpdatePolicy &policy, const QString &channel, const QDateTime &now,
                              const QString &runningVersion)
{
    PolicyAcceptance out;
    QSettings settings;
    settings.beginGroup(QStringLiteral("AppUpdate"));
    const QString lastVersion = settings.value(settingsKey(channel, "/lastAcceptedVersion")).toString();
    const QString lastPublishedAt = settings.value(settingsKey(channel, "/lastAcceptedPublishedAt")).toString();

    if (refusedByRollback(policy, lastVersion, lastPublishedAt)) {
        out.reason = QStringLiteral("policy %1 (%2) does not supersede the last accepted %3 (%4)")
                         .arg(policy.version, policy.publishedAt, lastVersion, lastPublishedAt);
        return out;
    }

    const QDateTime published = QDateTime::fromString(policy.publishedAt, Qt::ISODate);
    // The rollback test can let a higher version with an unreadable date through. daysTo gives 0
    // for an invalid date, so without this test it would pass as fresh.
    if (!published.isValid()) {
        out.reason = QStringLiteral("policy published_at is not ISO 8601: %1").arg(policy.publishedAt);
        return out;
    }
    // daysTo counts calendar days: with UTC dates, a policy published on 1 March is good through
    // 31 March (30) and stale on 1 April (31).
    if (published.daysTo(now.toUTC()) > kPolicyMaxAgeDays) {
        out.reason = QStringLiteral("policy published %1 is older than %2 days").arg(policy.publishedAt).arg(kPolicyMaxAgeDays);
        out.stale = true;
        return out;
    }

    // Written only after the tests above have passed, so a refused policy cannot move the record
    // that later ones are compared with.
    settings.setValue(settingsKey(channel, "/lastAcceptedVersion"), policy.version);
    settings.setValue(settingsKey(channel, "/lastAcceptedPublishedAt"), policy.publishedAt);
    settings.setValue(settingsKey(channel, "/lastAcceptedMinVersion"), policy.minVersion);
    out.accepted = true;
    // A running version below the minimum does not undo acceptance: minimum 2.0 with 1.9 running
    // gives accepted true and minVersionSatisfied false.
    out.minVersionSatisfied = satisfiesMinVersion(policy.minVersion, runningVersion);
    return out;
}

// The name must match exactly and the first entry wins. verifyPolicy refuses empty digests, so for
// a verified policy an empty result means the name is not listed.
QString artifactSha256(const UpdatePolicy &policy, const QString &name)
{
    for (const PolicyArtifact &artifact : policy.artifacts) {
        if (artifact.name == name) {
            return artifact.sha256;
        }
    }
    return {};
}

} // namespace AppUpdate
