/*
 * Drives verifyPolicy, acceptPolicy and the version helpers with tables of rows, each pairing an
 * input with the exact result expected. One key pair, made in initTestCase and held in _signer,
 * signs the envelopes of the verification tests, so it has to be among the trusted keys while they
 * run. The tests also share the QSettings group "AppUpdate", which init empties before each row.
 * rfc8032Vectors trusts fixed keys for a while and puts the signer's key back at its end, which
 * later use of _signer depends on.
 */
#include "common/OBKTestMain.h"

#include "AppUpdate/UpdatePolicy.h"
#include "AppUpdate/UpdateTrustedKeys.h"
#include "AppUpdate/UpdateVersion.h"
#include "PolicySigner.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSettings>
#include <QtTest/QTest>

#include <memory>

using namespace AppUpdate;

using namespace UpdateTestData;

namespace {

// A fixed clock in UTC, passed to acceptPolicy as the present moment, so the rows about age give
// the same answer on whatever day they run. iso(kNow) is 2026-03-01T12:00:00Z.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Compact output puts no space after a colon and QJsonObject keeps its keys sorted, so equal
// objects give equal bytes. Signatures are made over these bytes, and the "schema 1.0" row
// searches them for "schema":1.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString iso(const QDateTime &time)
{
    return time.toString(Qt::ISODate);
}

} // namespace

// Signed update policies: the envelope, its Ed25519 signature with a key made
// at test time, the acceptance rules, and version ordering.
class UpdatePolicyTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase runs once before the tests, init before each
    // row, and a slot ending in _data fills the table of the function it is named after.
    void initTestCase();
    void init();
    void verification_data();
    void verification();
    void verifiedPolicyKeepsItsFields();
    void rfc8032Vectors_data();
    void rfc8032Vectors();
    void acceptance_data();
    void acceptance();
    void minimumVersionOnAcceptance();
    void versionOrder_data();
    void versionOrder();
    void versionValidity_data();
    void versionValidity();
    void minimumVersion_data();
    void minimumVersion();

private:
    // Null until initTestCase has run. The _data functions may sign with it because Qt Test calls
    // them later than initTestCase.
    std::unique_ptr<PolicySigner> _signer;
};

void UpdatePolicyTest::initTestCase()
{
    _signer = std::make_unique<PolicySigner>();
    // A failure here makes Qt Test skip the test functions, so no row runs with an unusable key.
    QVERIFY2(_signer->isValid(), "openssl could not make an Ed25519 key");
}

// acceptPolicy stores what it accepts, so without this a row would be judged against the one
// before. For example, "30 days old" offers 1.0.0 and would be refused against the 1.2.1 that the
// row above it leaves behind.
void UpdatePolicyTest::init()
{
    QSettings().remove(QStringLiteral("AppUpdate"));
}

// Most rows spoil one thing in a good envelope, at one of two levels: withEnvelope alters the
// wrapper around a payload already signed, while signedPayload alters the payload and signs it
// afresh. The rows therefore also fix which check answers first.
void UpdatePolicyTest::verification_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QJsonObject good = PolicySigner::payload(kStable, "1.1.0", iso(kNow));
    const QByteArray goodBytes = json(good);
    const QByteArray signature = _signer->sign(goodBytes);
    const QString keyId = _signer->keyId();
    QJsonObject envelope = QJsonDocument::fromJson(_signer->envelope(goodBytes)).object();
    // Changes one field and keeps the others, the signature included. QJsonValue::Undefined means
    // that the field is to be absent, which is how the "missing" rows are made.
    auto withEnvelope = [&](const char *key, const QJsonValue &value) {
        QJsonObject changed = envelope;
        if (value.isUndefined()) {
            changed.remove(QLatin1String(key));
        } else {
            changed.insert(QLatin1String(key), value);
        }
        return json(changed);
    };
    // Signs after the change, so the signature holds and a refusal comes from the rules on the
    // payload. The same change inside a finished envelope would stop at bad-signature, as in the
    // "payload byte changed" row.
    auto signedPayload = [&](const char *key, const QJsonValue &value) {
        QJsonObject changed = good;
        if (value.isUndefined()) {
            changed.remove(QLatin1String(key));
        } else {
            changed.insert(QLatin1String(key), value);
        }
        return _signer->envelope(json(changed));
    };

    QTest::newRow("valid") << _signer->envelope(goodBytes) << "ok";
    // Edited as text because QJsonDocument would write the number 1.0 as 1. JSON has a single
    // number type, so 1.0 has to count as schema 1, while 1.5 and 2 do not.
    QTest::newRow("schema 1.0") << json(envelope).replace("\"schema\":1", "\"schema\":1.0") << "ok";
    QTest::newRow("empty artifacts") << signedPayload("artifacts", QJsonArray()) << "ok";
    QTest::newRow("not json") << QByteArray("{\"schema\":") << "malformed-json";
    QTest::newRow("array top level") << QByteArray("[{\"schema\":1}]") << "malformed-json";
    QTest::newRow("schema as text") << withEnvelope("schema", "1") << "unsupported-schema";
    QTest::newRow("schema 2") << withEnvelope("schema", 2) << "unsupported-schema";
    QTest::newRow("schema 1.5") << withEnvelope("schema", 1.5) << "unsupported-schema";
    QTest::newRow("schema missing") << withEnvelope("schema", QJsonValue::Undefined) << "unsupported-schema";
    QTest::newRow("key id missing") << withEnvelope("key_id", QJsonValue::Undefined) << "malformed-envelope";
    QTest::newRow("signature a number") << withEnvelope("signature", 5) << "malformed-envelope";
    // Wrong in three ways at once: an unknown key id, and neither payload nor signature in base64.
    // The expected answer means that the key id is judged before a decoding failure is reported.
    QTest::newRow("unknown key beats bad base64")
        << json(QJsonObject{{"schema", 1}, {"key_id", "12345678"}, {"payload", "!!not base64!!"}, {"signature", "*"}})
        << "untrusted-key";
    QTest::newRow("key id case differs") << withEnvelope("key_id", keyId.toUpper()) << "untrusted-key";
    // The "!" is outside the base64 alphabet. QByteArray::fromBase64 skips such characters by
    // default, so this row holds the verifier to strict decoding.
    QTest::newRow("payload bad base64") << withEnvelope("payload", "e30=!") << "malformed-envelope";
    // An Ed25519 signature is 64 bytes long. One byte short or one over is a fault of form, so it
    // must be reported as a malformed envelope and not as a signature that failed.
    QTest::newRow("63-byte signature") << PolicySigner::wrap(keyId, goodBytes, signature.left(63))
                                       << "malformed-envelope";
    QTest::newRow("65-byte signature") << PolicySigner::wrap(keyId, goodBytes, signature + 'x')
                                       << "malformed-envelope";
    QTest::newRow("empty payload") << PolicySigner::wrap(keyId, QByteArray(), signature) << "malformed-envelope";
    QByteArray tampered = goodBytes;
    // The first 1.1.0 in the payload becomes 1.2.0. The text is still valid JSON of the same
    // length, so the signature check is what has to refuse it.
    tampered[tampered.indexOf("1.1.0") + 2] = '2';
    QTest::newRow("payload byte changed") << PolicySigner::wrap(keyId, tampered, signature) << "bad-signature";
    QByteArray otherSignature = signature;
    // Flipping one bit keeps the length at 64, so this signature passes the size check and fails
    // in the verification proper.
    otherSignature[10] = char(otherSignature.at(10) ^ 0x01);
    QTest::newRow("signature bit flipped") << PolicySigner::wrap(keyId, goodBytes, otherSignature) << "bad-signature";
    // Here the signature is good and the content is not: first text that is no JSON, then JSON
    // whose top level is an array instead of an object.
    QTest::newRow("signed text not json") << _signer->envelope("release 1.1.0") << "malformed-payload";
    QTest::newRow("signed array") << _signer->envelope("[]") << "malformed-payload";
    QTest::newRow("critical as text") << signedPayload("critical", "true") << "malformed-payload";
    QTest::newRow("min_version missing") << signedPayload("min_version", QJsonValue::Undefined) << "malformed-payload";
    QTest::newRow("version empty") << signedPayload("version", "") << "malformed-payload";
    QTest::newRow("channel empty") << signedPayload("channel", "") << "malformed-payload";
    QTest::newRow("artifacts an object") << signedPayload("artifacts", QJsonObject()) << "malformed-payload";
    // An empty list of artifacts is valid, but an entry that is listed needs a digest, and an
    // empty string does not count as one.
    QTest::newRow("artifact without digest")
        << signedPayload("artifacts", QJsonArray{QJsonObject{{"name", "a.tar.zst"}, {"sha256", ""}}})
        << "malformed-payload";
    QTest::newRow("artifact not an object") << signedPayload("artifacts", QJsonArray{"a.tar.zst"})
                                            << "malformed-payload";
    // The signature is good in both channel rows, so the channel name alone keeps a dev policy off
    // stable. It is compared with case.
    QTest::newRow("dev policy on stable") << signedPayload("channel", kDev) << "channel-mismatch";
    QTest::newRow("channel case differs") << signedPayload("channel", kStable.toUpper()) << "channel-mismatch";
}

void UpdatePolicyTest::verification()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    const PolicyVerification verification = verifyPolicy(bytes, kStable);
    QCOMPARE(policyResultName(verification.result), expected);
    // A refusal must hand back an empty policy, even where the payload parsed, as in the channel
    // rows. A caller that overlooks the result then finds no version to act on.
    if (verification.result != PolicyOk) {
        QVERIFY(verification.policy.version.isEmpty());
    }
}

void UpdatePolicyTest::verifiedPolicyKeepsItsFields()
{
    QJsonObject payload = PolicySigner::payload(kStable, "2.0.0-rc.1", "2026-02-28T10:00:00Z");
    payload["min_version"] = "1.5.0";
    payload["critical"] = true;
    payload["notes"] = "Line one.\nLine two.";
    // The names are out of alphabetical order, one occurs twice, and the digests differ in case,
    // so the checks below would notice sorting, merging or a change of case. The size in one entry
    // must not upset the parsing.
    payload["artifacts"] = QJsonArray{QJsonObject{{"name", "b.tar.zst"}, {"sha256", "BB"}, {"size", 4}},
                                      QJsonObject{{"name", "a.tar.zst"}, {"sha256", "aa"}},
                                      QJsonObject{{"name", "b.tar.zst"}, {"sha256", "second"}}};
    // A field the parser does not know is passed over, so a policy that gains fields still
    // verifies.
    payload["extra"] = "ignored";

    const PolicyVerification verification = verifyPolicy(_signer->envelope(json(payload)), kStable);
    QCOMPARE(verification.result, int(PolicyOk));
    const UpdatePolicy &policy = verification.policy;
    QCOMPARE(policy.channel, kStable);
    QCOMPARE(policy.version, "2.0.0-rc.1");
    QCOMPARE(policy.minVersion, "1.5.0");
    QCOMPARE(policy.notes, "Line one.\nLine two.");
    QCOMPARE(policy.publishedAt, "2026-02-28T10:00:00Z");
    QVERIFY(policy.critical);
    // Both entries named b.tar.zst stay in the list and a.tar.zst stays between them. Duplicates
    // are settled at lookup, not while parsing.
    QCOMPARE(policy.artifacts.size(), 3);
    QCOMPARE(policy.artifacts.at(1).name, "a.tar.zst");
    // The first artifact of a name wins; names compare exactly.
    QCOMPARE(artifactSha256(policy, "b.tar.zst"), "BB");
    // A name that matches nothing gives an empty string, so callers have to test for that.
    QCOMPARE(artifactSha256(policy, "A.tar.zst"), QString());
    QCOMPARE(policyResultName(42), "unknown");
}

// Published RFC 8032 vectors check the verifier against signatures that _signer had no part in.
// The columns are hex text: the test decodes message and signature, but passes the public key on
// as hex.
void UpdatePolicyTest::rfc8032Vectors_data()
{
    QTest::addColumn<QByteArray>("publicKey");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("signature");

    QTest::newRow("test 2") << QByteArray("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c")
                            << QByteArray("72")
                            << QByteArray("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
                                          "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    QTest::newRow("test 3") << QByteArray("fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025")
                            << QByteArray("af82")
                            << QByteArray("6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
                                          "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a");
}

void UpdatePolicyTest::rfc8032Vectors()
{
    QFETCH(QByteArray, publicKey);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, signature);

    // The id is an arbitrary label, but wrap below has to use the same one, or the answer would be
    // untrusted-key.
    setTestTrustedKeys({{"rfc08032", QString::fromLatin1(publicKey)}});
    const QByteArray payload = QByteArray::fromHex(message);
    QByteArray sig = QByteArray::fromHex(signature);
    // The signature holds, so verification gets as far as the payload, which is not JSON.
    QCOMPARE(policyResultName(verifyPolicy(PolicySigner::wrap("rfc08032", payload, sig), kStable).result),
             "malformed-payload");
    // Changes the last signature byte, 0x00 to 0x40 in "test 2" and 0x0a to 0x4a in "test 3". The
    // answer must move to bad-signature, which shows that the malformed-payload above came after a
    // real check.
    sig[63] = char(sig.at(63) ^ 0x40);
    QCOMPARE(policyResultName(verifyPolicy(PolicySigner::wrap("rfc08032", payload, sig), kStable).result),
             "bad-signature");
    // Envelopes from _signer verify again only once its own key is back among the trusted ones.
    setTestTrustedKeys({{_signer->keyId(), _signer->publicKeyHex()}});
}

// A row holds the policy stored as last accepted, the policy offered, and the full text of the
// refusal. An empty lastVersion means nothing is stored, and an empty reason means the offer is
// accepted.
void UpdatePolicyTest::acceptance_data()
{
    QTest::addColumn<QString>("lastVersion");
    QTest::addColumn<QString>("lastPublishedAt");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("publishedAt");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("stale");

    // Two days before kNow, 2026-02-27T12:00:00Z, so the rows about order stay well inside the
    // 30-day limit.
    const QString t = iso(kNow.addDays(-2));
    const QString refused = QStringLiteral("policy %1 (%2) does not supersede the last accepted %3 (%4)");
    QTest::newRow("nothing stored") << "" << "" << "1.0.0" << t << "" << false;
    QTest::newRow("same policy again") << "1.2.0" << t << "1.2.0" << t << "" << false;
    QTest::newRow("same version a second later") << "1.2.0" << t << "1.2.0" << iso(kNow.addDays(-2).addSecs(1)) << ""
                                                 << false;
    const QString earlier = iso(kNow.addDays(-2).addSecs(-1));
    QTest::newRow("same version earlier") << "1.2.0" << t << "1.2.0" << earlier
                                          << refused.arg("1.2.0", earlier, "1.2.0", t) << false;
    const QString later = iso(kNow.addDays(-1));
    QTest::newRow("lower version later") << "1.2.0" << t << "1.1.9" << later << refused.arg("1.1.9", later, "1.2.0", t)
                                         << false;
    // Neither version nor date may go back. 1.3.0 is refused for being published one second before
    // the stored policy, just as 1.1.9 above is refused although it came a day later.
    QTest::newRow("higher version earlier") << "1.2.0" << t << "1.3.0" << earlier
                                            << refused.arg("1.3.0", earlier, "1.2.0", t) << false;
    QTest::newRow("higher version later") << "1.2.0" << t << "1.3.0" << later << "" << false;
    QTest::newRow("pre-release of the same core is lower") << "1.2.0" << t << "1.2.0-rc.1" << later
                                                           << refused.arg("1.2.0-rc.1", later, "1.2.0", t) << false;
    // With an unreadable stored date, an equal version cannot be shown to be newer and is refused.
    // In the next row 1.2.1 is accepted on its version alone, and its readable date then replaces
    // "yesterday".
    QTest::newRow("stored date unparsable, same version") << "1.2.0" << "yesterday" << "1.2.0" << later
                                                          << refused.arg("1.2.0", later, "1.2.0", "yesterday") << false;
    QTest::newRow("stored date unparsable, higher version") << "1.2.0" << "yesterday" << "1.2.1" << later << ""
                                                            << false;
    // The limit includes the 30th day: 2026-01-30T12:00:00Z is exactly 30 days before kNow and
    // passes, while a day earlier is stale.
    QTest::newRow("30 days old") << "" << "" << "1.0.0" << iso(kNow.addDays(-30)) << "" << false;
    const QString old = iso(kNow.addDays(-31));
    QTest::newRow("31 days old") << "" << "" << "1.0.0" << old
                                 << QStringLiteral("policy published %1 is older than 30 days").arg(old) << true;
    // The offer equals the stored policy, which is accepted when fresh, so this shows that age is
    // judged for a known policy too.
    QTest::newRow("seen again but stale") << "1.0.0" << old << "1.0.0" << old
                                          << QStringLiteral("policy published %1 is older than 30 days").arg(old)
                                          << true;
    QTest::newRow("published tomorrow") << "" << "" << "1.0.0" << iso(kNow.addDays(1)) << "" << false;
    // Refused for its form. The stale flag stays false because an unreadable date has no age.
    QTest::newRow("date not ISO 8601") << "" << "" << "1.0.0" << "1 March 2026"
                                       << "policy published_at is not ISO 8601: 1 March 2026" << false;
}

void UpdatePolicyTest::acceptance()
{
    QFETCH(QString, lastVersion);
    QFETCH(QString, lastPublishedAt);
    QFETCH(QString, version);
    QFETCH(QString, publishedAt);
    QFETCH(QString, reason);
    QFETCH(bool, stale);

    QSettings settings;
    settings.beginGroup("AppUpdate");
    if (!lastVersion.isEmpty()) {
        settings.setValue(kStable + "/lastAcceptedVersion", lastVersion);
        settings.setValue(kStable + "/lastAcceptedPublishedAt", lastPublishedAt);
        // Lower than the 1.0.0 offered below, so an accepted row shows that the stored minimum is
        // replaced together with version and date.
        settings.setValue(kStable + "/lastAcceptedMinVersion", "0.9.0");
    }
    // Another channel's values play no part.
    settings.setValue(kDev + "/lastAcceptedVersion", "99.0.0");
    // At 99.0.0 and kNow the dev values outrank the versions offered, so reading the wrong channel
    // would turn the accepted rows into refusals.
    settings.setValue(kDev + "/lastAcceptedPublishedAt", iso(kNow));

    UpdatePolicy policy;
    policy.channel = kStable;
    policy.version = version;
    policy.publishedAt = publishedAt;
    policy.minVersion = "1.0.0";
    const PolicyAcceptance acceptance = acceptPolicy(policy, kStable, kNow, "1.0.0");
    QCOMPARE(acceptance.reason, reason);
    QCOMPARE(acceptance.accepted, reason.isEmpty());
    QCOMPARE(acceptance.stale, stale);

    // Picks up values written through another QSettings object before they are read back.
    settings.sync();
    if (acceptance.accepted) {
        QCOMPARE(settings.value(kStable + "/lastAcceptedVersion").toString(), version);
        QCOMPARE(settings.value(kStable + "/lastAcceptedPublishedAt").toString(), publishedAt);
        QCOMPARE(settings.value(kStable + "/lastAcceptedMinVersion").toString(), "1.0.0");
    } else {
        // A refusal must leave the record as it was, or a refused lower version would become the
        // new mark to beat. With nothing stored, both sides are empty strings.
        QCOMPARE(settings.value(kStable + "/lastAcceptedVersion").toString(), lastVersion);
        QCOMPARE(settings.value(kStable + "/lastAcceptedPublishedAt").toString(), lastPublishedAt);
    }
    QCOMPARE(settings.value(kDev + "/lastAcceptedVersion").toString(), "99.0.0");
}

// The minimum version is reported beside acceptance and does not decide it: 1.9.9 is below 2.0.0,
// yet the policy is accepted. The second call offers a policy the first has already stored, which
// is no refusal, and 2.0.0 meets the minimum exactly.
void UpdatePolicyTest::minimumVersionOnAcceptance()
{
    UpdatePolicy policy;
    policy.channel = kStable;
    policy.version = "2.1.0";
    policy.publishedAt = iso(kNow);
    policy.minVersion = "2.0.0";
    const PolicyAcceptance below = acceptPolicy(policy, kStable, kNow, "1.9.9");
    QVERIFY(below.accepted);
    QVERIFY(!below.minVersionSatisfied);
    QVERIFY(acceptPolicy(policy, kStable, kNow, "2.0.0").minVersionSatisfied);
}

void UpdatePolicyTest::versionOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");

    QTest::newRow("release over its pre-release") << "1.2.3" << "1.2.3-rc.1" << 1;
    QTest::newRow("rc.2 over rc.1") << "1.2.3-rc.2" << "1.2.3-rc.1" << 1;
    // Compared as text, rc.10 would come before rc.2; as numbers, 10 is over 2.
    QTest::newRow("numeric identifiers compare as numbers") << "1.2.3-rc.10" << "1.2.3-rc.2" << 1;
    QTest::newRow("text identifier over number") << "1.2.3-alpha" << "1.2.3-1" << 1;
    QTest::newRow("more identifiers") << "1.2.3-rc.1.1" << "1.2.3-rc.1" << 1;
    // "B" is 66 and "a" is 97, so Beta comes first. Ignoring case would give the opposite order.
    QTest::newRow("text identifiers by code unit") << "1.2.3-Beta" << "1.2.3-alpha" << -1;
    QTest::newRow("build metadata ignored") << "1.2.3+build7" << "1.2.3" << 0;
    QTest::newRow("components as numbers") << "10.0.0-rc.1" << "2.0.0" << 1;
    QTest::newRow("minor decides") << "1.10.0" << "1.9.99" << 1;
    QTest::newRow("patch decides") << "1.2.3" << "1.2.4" << -1;
    QTest::newRow("equal") << "3.0.0-rc.1" << "3.0.0-rc.1" << 0;
}

void UpdatePolicyTest::versionOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);

    QCOMPARE(compareVersions(a, b), order);
    // Swapping the arguments must flip the sign, so each row tests both directions, and results
    // must be exactly 1, 0 or -1.
    QCOMPARE(compareVersions(b, a), -order);
}

void UpdatePolicyTest::versionValidity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "1.2.3" << true;
    QTest::newRow("pre-release and build") << "1.2.3-rc.1+b.5" << true;
    QTest::newRow("two parts") << "1.2" << false;
    QTest::newRow("four parts") << "1.2.3.4" << false;
    QTest::newRow("empty pre-release") << "1.2.3-" << false;
    QTest::newRow("leading v") << "v1.2.3" << false;
    QTest::newRow("blank around") << " 1.2.3" << false;
    QTest::newRow("negative") << "1.-2.3" << false;
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number holds. It must
    // be refused, not wrapped round to 0.
    QTest::newRow("past 32 bits") << "1.2.4294967296" << false;
    QTest::newRow("empty") << "" << false;
}

void UpdatePolicyTest::versionValidity()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);

    QCOMPARE(parseVersion(text).valid, valid);
}

void UpdatePolicyTest::minimumVersion_data()
{
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("running");
    QTest::addColumn<bool>("satisfied");

    QTest::newRow("no minimum") << "" << "0.1.0" << true;
    // A version that cannot be read, on either side, counts as satisfied, so a garbled minimum or
    // a build called "dev" is not treated as too old.
    QTest::newRow("minimum unparsable") << "two" << "0.1.0" << true;
    QTest::newRow("running unparsable") << "2.0.0" << "dev" << true;
    QTest::newRow("equal") << "2.0.0" << "2.0.0" << true;
    // A pre-release comes before its release, so 2.0.0-rc.3 does not meet a minimum of 2.0.0.
    QTest::newRow("below") << "2.0.0" << "2.0.0-rc.3" << false;
    QTest::newRow("above") << "2.0.0" << "2.0.1" << true;
}

void UpdatePolicyTest::minimumVersion()
{
    QFETCH(QString, minimum);
    QFETCH(QString, running);
    QFETCH(bool, satisfied);

    QCOMPARE(satisfiesMinVersion(minimum, running), satisfied);
}

OBK_REGISTER_TEST(UpdatePolicyTest);
#include "UpdatePolicyTest.moc"
