#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

namespace AppUpdate {

struct PolicyArtifact
{
    QString name;
    QString sha256;
};

// The verified payload of a signed update policy; an empty one stands for no policy.
struct UpdatePolicy
{
    QString channel;
    QString version;
    bool critical = false;
    QString minVersion;
    QString notes;
    QString publishedAt;
    QList<PolicyArtifact> artifacts;
};

enum PolicyVerifyResult {
    PolicyOk = 0,
    PolicyMalformedJson = 1,
    PolicyUnsupportedSchema = 2,
    PolicyMalformedEnvelope = 3,
    PolicyUntrustedKey = 4,
    PolicyBadSignature = 5,
    PolicyMalformedPayload = 6,
    PolicyChannelMismatch = 7,
};

struct PolicyVerification
{
    int result = PolicyMalformedJson;
    UpdatePolicy policy;
};

struct PolicyAcceptance
{
    bool accepted = false;
    // Why the policy was refused; empty when accepted.
    QString reason;
    // The refusal was for age alone.
    bool stale = false;
    // On acceptance: the running version is at least the policy's minimum.
    bool minVersionSatisfied = true;
};

// Days after which a policy is too old to trust.
inline constexpr int kPolicyMaxAgeDays = 30;

PolicyVerification verifyPolicy(const QByteArray &bytes, const QString &expectedChannel);
QString policyResultName(int result);
// Anti-rollback against the channel's last accepted policy, then freshness
// against `now`; on acceptance the channel's last accepted values advance.
PolicyAcceptance acceptPolicy(const UpdatePolicy &policy, const QString &channel, const QDateTime &now,
                              const QString &runningVersion);
QString artifactSha256(const UpdatePolicy &policy, const QString &name);

} // namespace AppUpdate
