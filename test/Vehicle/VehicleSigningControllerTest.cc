#include "PeerVehicleFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "MAVLink/Signing/MAVLinkSigningKeys.h"
#include "MAVLink/Signing/SigningKeyVault.h"
#include "Comms/LinkInterface.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleSigningController.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Signing a vehicle's link against the scripted vehicle over UDP, which learns its key from
// SETUP_SIGNING (test/peers/lib/signing.js) and checks the program's signatures with
// node-mavlink. Time-outs run on the fixture's manual clock; the peer answers only when told,
// so nothing is in flight when the clock passes one.
class VehicleSigningControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void enableConfirmedBySignedHeartbeat();
    void vehicleThatNeverSignsTimesOut();
    void disableSendsZeroKeyUntilUnsignedHeartbeat();
    void enableWhilePendingRefusedOnce();
    void storedKeyOfSigningPeerRecognised();

private:
    bool startPeer(const QJsonObject &config = {});
    VehicleSigningController *signing() const { return _fixture->vehicle()->signingController(); }
    SigningStatus::State state() const { return signing()->signingStatus().state; }
    // The SETUP_SIGNING frames the peer received so far, once everything sent has reached it.
    QList<QJsonObject> setupsAtPeer();
    void peerHeartbeat();
    void enableAndConfirm();

    static void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static QStringList &logLines();
    static QMutex logMutex;
    static QtMessageHandler previousHandler;

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
    QString _keyHex;
};

QMutex VehicleSigningControllerTest::logMutex;
QtMessageHandler VehicleSigningControllerTest::previousHandler = nullptr;

QStringList &VehicleSigningControllerTest::logLines()
{
    static QStringList lines;
    return lines;
}

void VehicleSigningControllerTest::captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&logMutex);
        logLines().append(message);
    }
    // The test framework still sees every line (expected messages, failures on warnings).
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

void VehicleSigningControllerTest::initTestCase()
{
    // Keys in memory only: the test never reaches a credential store of the machine.
    MAVLinkSigningKeys::setVault(SigningKeyVault());
    QLoggingCategory::setFilterRules(QStringLiteral("MAVLink.*.debug=true\nVehicle.SigningController.debug=true\n"
                                                    "Comms.*.debug=true"));
}

void VehicleSigningControllerTest::init()
{
    {
        QMutexLocker locker(&logMutex);
        logLines().clear();
    }
    previousHandler = qInstallMessageHandler(&VehicleSigningControllerTest::captureLog);
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages = std::make_unique<AppMessageRecorder>();
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    keys->removeAllKeys();
    _keyHex = keys->generateRandomHexKey();
    QVERIFY(keys->addRawKey(QStringLiteral("field key"), _keyHex));
}

void VehicleSigningControllerTest::cleanup()
{
    _fixture.reset();
    _messages.reset();
    MAVLinkSigningKeys::instance()->removeAllKeys();
    qInstallMessageHandler(previousHandler);
    // No log line ever holds the key.
    QMutexLocker locker(&logMutex);
    for (const QString &line : std::as_const(logLines())) {
        QVERIFY2(!line.contains(_keyHex, Qt::CaseInsensitive), qPrintable(line));
    }
    QVERIFY(!logLines().isEmpty());
}

bool VehicleSigningControllerTest::startPeer(const QJsonObject &config)
{
    QString error;
    if (!_fixture->start(config, &error)) {
        qWarning() << error;
        return false;
    }
    // The UDP link sends SETUP_SIGNING only to the peer the vehicle's own frames came from.
    peerHeartbeat();
    if (!_fixture->flushFromPeer()) {
        return false;
    }
    // The vehicle follows its primary link's controller from the start.
    return _fixture->link()->signingController() != nullptr;
}

QList<QJsonObject> VehicleSigningControllerTest::setupsAtPeer()
{
    return _fixture->fieldsAtPeer(QStringLiteral("SETUP_SIGNING"));
}

void VehicleSigningControllerTest::peerHeartbeat()
{
    _fixture->peer().command({{"do", "send"},
                              {"name", "HEARTBEAT"},
                              {"fields", QJsonObject{{"type", 2}, {"autopilot", 12}, {"mavlink_version", 3}}}});
}

void VehicleSigningControllerTest::enableAndConfirm()
{
    QSignalSpy failed(signing(), &VehicleSigningController::signingFailed);
    signing()->enable(QStringLiteral("field key"));
    QCOMPARE(state(), SigningStatus::Enabling);
    QVERIFY(signing()->signingStatus().pending());

    // A pair at once, carrying the key and a time stamp.
    QList<QJsonObject> setups = setupsAtPeer();
    QCOMPARE(setups.size(), 2);
    QCOMPARE(setups[0], setups[1]);
    QByteArray key;
    for (const QJsonValue &byte : setups[0].value("secret_key").toArray()) {
        key.append(char(byte.toInt()));
    }
    QCOMPARE(QString::fromLatin1(key.toHex()), _keyHex);
    QVERIFY(setups[0].value("initial_timestamp").toString().toULongLong() > 0);
    QCOMPARE(setups[0].value("target_system").toInt(), 1);

    // Another pair every 1500 ms while the vehicle has not signed.
    _fixture->clock().advance(1500);
    QCOMPARE(setupsAtPeer().size(), 4);

    peerHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(state(), SigningStatus::On, 10000);
    QCOMPARE(signing()->signingStatus().keyName, QStringLiteral("field key"));
    QCOMPARE(failed.count(), 0);
}

void VehicleSigningControllerTest::enableConfirmedBySignedHeartbeat()
{
    QVERIFY(startPeer());
    enableAndConfirm();

    // The program now signs, and the vehicle's key verifies it.
    QVERIFY(_fixture->flushToPeer());
    const QJsonObject marker = _fixture->peer().events(QStringLiteral("message"), {{"name", "NAMED_VALUE_INT"}}).last();
    QVERIFY(marker.value("signed").toBool());
    QVERIFY(marker.value("signatureMatches").toBool());
    // No more set-ups once confirmed.
    _fixture->clock().advance(6000);
    QCOMPARE(setupsAtPeer().size(), 4);
    QVERIFY(MAVLinkSigningKeys::instance()->isKeyInUse(QStringLiteral("field key")));
    QVERIFY(_messages->texts().isEmpty());
}

void VehicleSigningControllerTest::vehicleThatNeverSignsTimesOut()
{
    QVERIFY(startPeer({{"signing", QJsonObject{{"adopt", false}}}}));
    QSignalSpy failed(signing(), &VehicleSigningController::signingFailed);
    signing()->enable(QStringLiteral("field key"));
    for (int pairs = 2; pairs <= 4; ++pairs) {
        _fixture->clock().advance(1500);
        QCOMPARE(setupsAtPeer().size(), pairs * 2);
    }
    _fixture->clock().advance(500);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<SigningFailure>().reason, SigningFailure::Timeout);
    QCOMPARE(_messages->texts(), QStringList{QStringLiteral("Signing setup not confirmed by vehicle (timeout)")});
    QCOMPARE(state(), SigningStatus::Off);
    _fixture->clock().advance(3000);
    QCOMPARE(setupsAtPeer().size(), 8);
}

void VehicleSigningControllerTest::disableSendsZeroKeyUntilUnsignedHeartbeat()
{
    QVERIFY(startPeer());
    enableAndConfirm();
    signing()->disable();
    QCOMPARE(state(), SigningStatus::Disabling);
    QList<QJsonObject> setups = setupsAtPeer();
    QCOMPARE(setups.size(), 6);
    for (const QJsonObject &setup : setups.mid(4)) {
        QCOMPARE(setup.value("initial_timestamp").toString(), QStringLiteral("0"));
        for (const QJsonValue &byte : setup.value("secret_key").toArray()) {
            QCOMPARE(byte.toInt(), 0);
        }
    }
    // Still signed: the vehicle signs until it takes the zero key.
    const QJsonObject last =
        _fixture->peer().events(QStringLiteral("message"), {{"name", "SETUP_SIGNING"}}).last();
    QVERIFY(last.value("signatureMatches").toBool());
    _fixture->clock().advance(1500);
    QCOMPARE(setupsAtPeer().size(), 8);

    QSignalSpy failed(signing(), &VehicleSigningController::signingFailed);
    peerHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(state(), SigningStatus::Off, 10000);
    QCOMPARE(signing()->signingStatus().keyName, QString());
    QVERIFY(_fixture->flushToPeer());
    QVERIFY(!_fixture->peer().events(QStringLiteral("message"), {{"name", "NAMED_VALUE_INT"}}).last().value("signed").toBool());
    _fixture->clock().advance(6000);
    QCOMPARE(failed.count(), 0);
    QVERIFY(!MAVLinkSigningKeys::instance()->isKeyInUse(QStringLiteral("field key")));
}

void VehicleSigningControllerTest::enableWhilePendingRefusedOnce()
{
    QVERIFY(startPeer());
    QSignalSpy failed(signing(), &VehicleSigningController::signingFailed);
    signing()->enable(QStringLiteral("field key"));
    signing()->enable(QStringLiteral("field key"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<SigningFailure>().reason, SigningFailure::VehicleUnreachable);
    QCOMPARE(_messages->texts(), QStringList{QStringLiteral("Signing operation already pending")});
    QCOMPARE(setupsAtPeer().size(), 2);
    // A name not stored sends nothing and tells nothing.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("enable: unknown signing key"));
    signing()->enable(QStringLiteral("nobody"));
    QCOMPARE(setupsAtPeer().size(), 2);
    QCOMPARE(_messages->texts().size(), 1);
}

void VehicleSigningControllerTest::storedKeyOfSigningPeerRecognised()
{
    // The peer's first heartbeat, signed with the stored key, is what the link recognises.
    QVERIFY(startPeer({{"sign", QJsonObject{{"key", _keyHex}, {"linkId", 0}}}}));
    QTRY_COMPARE_WITH_TIMEOUT(state(), SigningStatus::On, 10000);
    QCOMPARE(signing()->signingStatus().keyName, QStringLiteral("field key"));
    QVERIFY(_fixture->flushToPeer());
    QVERIFY(_fixture->peer().events(QStringLiteral("message"), {{"name", "NAMED_VALUE_INT"}}).last().value("signatureMatches").toBool());
    QVERIFY(_fixture->peer().events(QStringLiteral("setupSigning")).isEmpty());
}

OBK_REGISTER_TEST(VehicleSigningControllerTest);
#include "VehicleSigningControllerTest.moc"
