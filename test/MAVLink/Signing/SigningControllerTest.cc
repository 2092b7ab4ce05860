/*
 * Checks a signing controller by playing both ends of a link inside one process. vehicleFrame()
 * packs and signs frames on one MAVLink channel, deliver() parses the bytes on another, and the
 * frames the codec accepts go to the controller, whose state, signals and status text are then
 * compared. The channels, the key store and the clock are shared by the tests, so init() and
 * cleanup() reset them around each one. Time moves when a test advances the manual clock, which
 * makes time-outs exact to the millisecond. turnOn() is the common first step of tests that need a
 * link already signing.
 */
#include "MAVLinkTestSupport.h"
#include "common/OBKTestMain.h"

#include "MAVLink/MAVLinkText.h"
#include "MAVLink/Signing/MAVLinkSigningKeys.h"
#include "MAVLink/Signing/SigningChannel.h"
#include "MAVLink/Signing/SigningController.h"
#include "MAVLink/Signing/SigningKeyVault.h"
#include "MAVLinkLib.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QReadLocker>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// A link's signing controller fed with frames a vehicle signs on a channel of its own: the
// codec's verification statuses, which unsigned frames pass, the timestamps the link signs
// with, the enable/disable handshake and the recognition of stored keys.
class SigningControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void verificationStatus_data();
    void verificationStatus();
    void unsignedFramesPass_data();
    void unsignedFramesPass();
    void resumesAboveStoredTimestamp_data();
    void resumesAboveStoredTimestamp();
    void framesOfOneMillisecondGetConsecutiveTimestamps();
    void enableConfirmedBySignedHeartbeatOfTarget();
    void enableFails_data();
    void enableFails();
    void disableConfirmedByUnsignedHeartbeat();
    void disableNotConfirmedKeepsSigning();
    void refusals();
    void storedKeyRecognisedInSignedTraffic();

private:
    // Message types vehicleFrame() can build; the data tables carry them as int and the test casts
    // them back.
    enum Kind { Heartbeat, RadioStatus, StatusText, Attitude };
    // Vehicle and link need separate channels because MAVLink keeps sequence numbers, parser state
    // and signing settings per channel.
    static constexpr uint8_t vehicleChannel = MAVLINK_COMM_12;
    static constexpr uint8_t linkChannel = MAVLINK_COMM_11;
    // System id that enable and disable requests name as their target. Tests send from system 7 or
    // 9 when a frame must not count as the vehicle's answer.
    static constexpr uint8_t vehicleId = 1;

    // MAVLink signing keys are 32 bytes long; one repeated byte is enough to make two keys differ.
    static QByteArray key(char fill) { return QByteArray(32, fill); }
    // A frame as the vehicle sends it; signed with `signingKey` unless that is empty.
    QByteArray vehicleFrame(Kind kind, const QByteArray &signingKey, uint8_t sysid = vehicleId, uint8_t compid = 1,
                            const QString &text = QString(), uint8_t severity = 6);
    // Parses on the link's channel and hands every accepted frame to the controller.
    int deliver(const QByteArray &bytes);
    // The codec's result for the last signature it checked on the link's channel, or 0 when no
    // signing is installed there.
    uint8_t lastStatus() const;
    uint64_t channelTimestamp() const;
    void turnOn(const QByteArray &bytes);

    // The scope is given a raw pointer to the clock, so the clock is created before it and
    // destroyed after it.
    std::unique_ptr<OBKManualClock> _clock;
    std::unique_ptr<OBKClockScope> _clockScope;
    std::unique_ptr<SigningController> _controller;
    // Kept between vehicleFrame() calls because the codec raises the timestamp with each frame it
    // signs. Starting afresh per frame while the clock stands still would repeat a timestamp, and
    // the link would drop the second frame of a stream as a replay.
    mavlink_signing_t _vehicleSigning{};
    mavlink_signing_streams_t _vehicleStreams{};
};

// Runs once, ahead of the first init(). The swap has to come first because init() and cleanup()
// remove all keys, which must hit the list in memory.
void SigningControllerTest::initTestCase()
{
    // Keys in memory only: the test never reaches a credential store of the machine.
    MAVLinkSigningKeys::setVault(SigningKeyVault());
}

// Order matters: the clock scope stands before the controller is built and before the vehicle's
// timestamp is read, so both ends start from the same manual time.
void SigningControllerTest::init()
{
    _clock = std::make_unique<OBKManualClock>();
    _clockScope = std::make_unique<OBKClockScope>(_clock.get());
    MAVLinkTestSupport::resetChannel(vehicleChannel);
    MAVLinkTestSupport::resetChannel(linkChannel);
    _controller = std::make_unique<SigningController>(mavlink_channel_t(linkChannel));
    _vehicleSigning = {};
    // Starts the vehicle level with the link. A first frame more than 60 s behind the link's
    // timestamp would be refused as stale.
    _vehicleSigning.timestamp = SigningChannel::currentTimestamp();
    MAVLinkSigningKeys::instance()->removeAllKeys();
}

// Takes things down in the reverse order of init(): the controller goes while its channel and
// clock still exist, and the scope goes before the clock it points to.
void SigningControllerTest::cleanup()
{
    _controller.reset();
    MAVLinkSigningKeys::instance()->removeAllKeys();
    MAVLinkTestSupport::resetChannel(vehicleChannel);
    MAVLinkTestSupport::resetChannel(linkChannel);
    _clockScope.reset();
    _clock.reset();
}

// Installs the vehicle's signing for the length of one pack call, so signed and unsigned frames,
// or frames under different keys, can follow each other freely. `signingKey` must be empty or hold
// at least 32 bytes, as that many are copied. `text` and `severity` matter for StatusText alone.
QByteArray SigningControllerTest::vehicleFrame(Kind kind, const QByteArray &signingKey, uint8_t sysid, uint8_t compid,
                                               const QString &text, uint8_t severity)
{
    if (signingKey.isEmpty()) {
        mavlink_set_channel_signing(vehicleChannel, nullptr, nullptr);
    } else {
        // Without this flag the codec would leave the packed frame unsigned even with a key
        // installed.
        _vehicleSigning.flags = MAVLINK_SIGNING_FLAG_SIGN_OUTGOING;
        memcpy(_vehicleSigning.secret_key, signingKey.constData(), 32);
        mavlink_set_channel_signing(vehicleChannel, &_vehicleSigning, &_vehicleStreams);
    }
    mavlink_message_t msg;
    switch (kind) {
    case Heartbeat:
        mavlink_msg_heartbeat_pack_chan(sysid, compid, vehicleChannel, &msg, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_PX4, 0, 0,
                                        MAV_STATE_STANDBY);
        break;
    case RadioStatus:
        // A radio reports under its own component id, 68 here, so `compid` is ignored for this
        // kind.
        mavlink_msg_radio_status_pack_chan(sysid, 68, vehicleChannel, &msg, 100, 90, 50, 0, 0, 0, 0);
        break;
    case StatusText: {
        // The STATUSTEXT text field is 50 characters wide.
        char buffer[50];
        MAVLinkText::write(buffer, text.isEmpty() ? QByteArray("hello") : text.toLatin1());
        mavlink_msg_statustext_pack_chan(sysid, compid, vehicleChannel, &msg, severity, buffer, 0, 0);
        break;
    }
    case Attitude:
        mavlink_msg_attitude_pack_chan(sysid, compid, vehicleChannel, &msg, 1000, 0.1f, 0.2f, 0.3f, 0, 0, 0);
        break;
    }
    // The frame is already complete, signature included, so the channel goes back to unsigned for
    // the next caller.
    mavlink_set_channel_signing(vehicleChannel, nullptr, nullptr);
    return MAVLinkTestSupport::frameBytes(msg);
}

int SigningControllerTest::deliver(const QByteArray &bytes)
{
    int accepted = 0;
    mavlink_parse_buffer(linkChannel, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                         [&](uint8_t framing, const mavlink_message_t &msg) {
                             // A frame with a failed signature also reaches this callback, with
                             // another framing value. Leaving it out of both the count and the
                             // controller makes the return value the number of frames that passed.
                             if (framing == MAVLINK_FRAMING_OK) {
                                 ++accepted;
                                 _controller->handleReceivedFrame(msg);
                             }
                         });
    return accepted;
}

uint8_t SigningControllerTest::lastStatus() const
{
    const mavlink_status_t *status = mavlink_get_channel_status(linkChannel);
    // The signing pointer can be swapped when signing is installed or removed, so both the null
    // test and the read happen under the channel's lock.
    QReadLocker locker(mavlink_get_channel_signing_lock(linkChannel));
    return status->signing ? status->signing->last_status : 0;
}

uint64_t SigningControllerTest::channelTimestamp() const
{
    const mavlink_status_t *status = mavlink_get_channel_status(linkChannel);
    QReadLocker locker(mavlink_get_channel_signing_lock(linkChannel));
    // In units of 10 us. The codec raises this value when a verified frame carries a later one, so
    // it can be ahead of the clock.
    return status->signing ? status->signing->timestamp : 0;
}

// Brings the link to On through the real handshake: the request returns no failure, then a
// heartbeat from the target signed with the same key confirms it. It also opens the first signing
// stream, system 1 component 1. A failed check here returns from this helper, not from the test
// that called it.
void SigningControllerTest::turnOn(const QByteArray &bytes)
{
    QVERIFY(!_controller->tryBeginEnable(vehicleId, QStringLiteral("k"), bytes));
    QCOMPARE(deliver(vehicleFrame(Heartbeat, bytes)), 1);
    QCOMPARE(_controller->state(), SigningStatus::On);
}

void SigningControllerTest::verificationStatus_data()
{
    // The numbers are the codec's signing status values: 1 verified, 2 bad signature, 4 too many
    // streams, 5 old timestamp, 6 replay.
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");
    QTest::newRow("good") << "good" << 1 << true << "OK";
    QTest::newRow("bad signature") << "wrong key" << 2 << false << "Bad Signature";
    QTest::newRow("17th stream") << "17 streams" << 4 << false << "Too Many Streams";
    QTest::newRow("new stream 70 s old") << "old" << 5 << false << "Stale Timestamp";
    QTest::newRow("repeated timestamp") << "replay" << 6 << false << "Replay Detected";
}

void SigningControllerTest::verificationStatus()
{
    QFETCH(QString, scenario);
    QFETCH(int, status);
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    // Attitude is used throughout because the link never lets it pass on its message type; its
    // signature alone decides.
    const QByteArray k = key('\x21');
    turnOn(k);

    QByteArray frame;
    if (scenario == QLatin1String("wrong key")) {
        frame = vehicleFrame(Attitude, key('\x22'));
    } else if (scenario == QLatin1String("17 streams")) {
        // The heartbeat above opened the first stream; 15 more components fill the table.
        for (uint8_t compid = 2; compid <= 16; ++compid) {
            // A stream is one combination of system, component and link id, so each new component
            // takes a slot: 1 from the heartbeat plus 15 here makes 16, the codec's limit.
            QCOMPARE(deliver(vehicleFrame(Attitude, k, vehicleId, compid)), 1);
        }
        frame = vehicleFrame(Attitude, k, vehicleId, 17);
    } else if (scenario == QLatin1String("old")) {
        // 7000000 units of 10 us are 70 s, past the 60 s the codec allows a new stream to lag.
        // Component 2 is needed: on component 1, whose stream exists, the same old timestamp would
        // count as a replay (6), not as stale (5).
        _vehicleSigning.timestamp = channelTimestamp() - 7000000;
        frame = vehicleFrame(Attitude, k, vehicleId, 2);
    } else if (scenario == QLatin1String("replay")) {
        frame = vehicleFrame(Attitude, k);
        // The same bytes are delivered again below. Their timestamp is then no later than the one
        // stored for the stream, which is what the codec calls a replay.
        QCOMPARE(deliver(frame), 1);
    } else {
        frame = vehicleFrame(Attitude, k);
    }
    // Created after turnOn() so that the signals of the handshake are not counted.
    QSignalSpy stateSpy(_controller.get(), &SigningController::stateChanged);
    QCOMPARE(deliver(frame) == 1, accepted);
    // Read before the radio frame is sent, so it shows the verdict on the frame under test.
    QCOMPARE(int(lastStatus()), status);
    // A dropped frame never reaches the controller: the next accepted one (a radio's unsigned
    // status) shows the change to the operator; an unchanged status does not signal.
    QCOMPARE(deliver(vehicleFrame(RadioStatus, QByteArray())), 1);
    // The handshake's heartbeat already left the status at 1, so a good frame changes nothing and
    // gives no signal, while each of the other results differs from 1 and gives one.
    QCOMPARE(stateSpy.count(), status == 1 ? 0 : 1);
    QCOMPARE(_controller->statusInfo().statusText, text);
}

void SigningControllerTest::unsignedFramesPass_data()
{
    // `pending` chooses between a link waiting for the vehicle's confirmation and one that already
    // signs. While waiting, heartbeat and status text must pass unsigned too, since they carry the
    // vehicle's confirmation or refusal.
    QTest::addColumn<bool>("pending");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("passes");
    QTest::newRow("signing: radio status") << false << int(RadioStatus) << true;
    QTest::newRow("signing: heartbeat") << false << int(Heartbeat) << false;
    QTest::newRow("signing: status text") << false << int(StatusText) << false;
    QTest::newRow("signing: attitude") << false << int(Attitude) << false;
    QTest::newRow("pending: radio status") << true << int(RadioStatus) << true;
    QTest::newRow("pending: heartbeat") << true << int(Heartbeat) << true;
    QTest::newRow("pending: status text") << true << int(StatusText) << true;
    QTest::newRow("pending: attitude") << true << int(Attitude) << false;
}

void SigningControllerTest::unsignedFramesPass()
{
    QFETCH(bool, pending);
    QFETCH(int, kind);
    QFETCH(bool, passes);
    if (pending) {
        QVERIFY(!_controller->tryBeginEnable(vehicleId, QStringLiteral("k"), key('\x31')));
    } else {
        turnOn(key('\x31'));
    }
    // Another system's unsigned frames, so that nothing ends the pending change.
    QCOMPARE(deliver(vehicleFrame(Kind(kind), QByteArray(), 9)) == 1, passes);
}

void SigningControllerTest::resumesAboveStoredTimestamp_data()
{
    // The start value is the later of the current time and the stored timestamp plus the margin.
    QTest::addColumn<qint64>("storedOffset");
    QTest::addColumn<qint64>("expectedOffset");
    const qint64 margin = qint64(SigningChannel::resumeMarginUnits);
    // Offsets from the current timestamp, in 10 us units.
    QTest::newRow("stored 10 min ahead") << qint64(60000000) << qint64(60000000) + margin;
    // Ten minutes back plus the margin is still in the past, so the current time wins. This row
    // needs a margin below 60000000 units.
    QTest::newRow("stored 10 min behind") << qint64(-60000000) << qint64(0);
    // Here the margin reaches past the present: the start is 3000000 units (30 s) short of a full
    // margin ahead. The row needs a margin above 3000000 units.
    QTest::newRow("stored 30 s behind") << qint64(-3000000) << margin - 3000000;
}

void SigningControllerTest::resumesAboveStoredTimestamp()
{
    QFETCH(qint64, storedOffset);
    QFETCH(qint64, expectedOffset);
    // The manual clock stands still during the test, so this value still holds when the record is
    // compared.
    const uint64_t now = SigningChannel::currentTimestamp();
    // Works on the vehicle's channel to leave the one the controller holds alone.
    SigningChannel channel{mavlink_channel_t(vehicleChannel)};
    QVERIFY(channel.init(key('\x41'), &SigningChannel::acceptUnsignedWhenSigning, uint64_t(qint64(now) + storedOffset),
                         QStringLiteral("k"), true));
    QCOMPARE(channel.record.timestamp, uint64_t(qint64(now) + expectedOffset));
    // An empty key with no callback must be accepted as well. It comes last because the comparison
    // above needs the record of the first call.
    QVERIFY(channel.init({}, nullptr, 0, QString(), false));
}

// The clock does not move between the frames. A millisecond spans 100 timestamp units, so a signer
// that took the time afresh for each frame would give all three the same timestamp and the vehicle
// would drop two.
void SigningControllerTest::framesOfOneMillisecondGetConsecutiveTimestamps()
{
    turnOn(key('\x51'));
    QList<uint64_t> stamps;
    for (int i = 0; i < 3; ++i) {
        mavlink_message_t msg;
        mavlink_msg_heartbeat_pack_chan(255, 190, linkChannel, &msg, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID, 0, 0, 0);
        _controller->signOutgoingMessage(msg);
        // Starts at zero because the signature holds a 48-bit timestamp: byte 0 is the link id,
        // bytes 1 to 6 the timestamp, lowest byte first, and the hash follows.
        uint64_t stamp = 0;
        memcpy(&stamp, &msg.signature[1], 6);
        stamps.append(stamp);
        // The vehicle, holding the key, accepts each frame.
        mavlink_signing_t signing{};
        memcpy(signing.secret_key, key('\x51').constData(), 32);
        // An empty stream table for each frame means this checks the key and hash; the order of
        // the timestamps is checked after the loop.
        mavlink_signing_streams_t streams{};
        QVERIFY(mavlink_signature_check(&signing, &streams, &msg));
    }
    QVERIFY(stamps[0] >= SigningChannel::currentTimestamp());
    QCOMPARE(stamps[1], stamps[0] + 1);
    QCOMPARE(stamps[2], stamps[1] + 1);
}

void SigningControllerTest::enableConfirmedBySignedHeartbeatOfTarget()
{
    const QByteArray k = key('\x61');
    QSignalSpy confirmed(_controller.get(), &SigningController::signingConfirmed);
    QSignalSpy failed(_controller.get(), &SigningController::signingFailed);
    // An empty result means the request was started; a refused one returns the failure directly.
    QVERIFY(!_controller->tryBeginEnable(vehicleId, QStringLiteral("field key"), k));
    QCOMPARE(_controller->state(), SigningStatus::Enabling);
    QCOMPARE(_controller->statusInfo().statusText, QStringLiteral("Configuring…"));

    // The link does not sign yet.
    mavlink_message_t out;
    mavlink_msg_heartbeat_pack_chan(255, 190, linkChannel, &out, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID, 0, 0, 0);
    _controller->signOutgoingMessage(out);
    // Signing now could cut the link off from a vehicle that has not taken the key yet.
    QCOMPARE(out.incompat_flags & MAVLINK_IFLAG_SIGNED, 0);

    // Another system's signed heartbeat neither confirms nor warns.
    QCOMPARE(deliver(vehicleFrame(Heartbeat, k, 7)), 1);
    QCOMPARE(_controller->state(), SigningStatus::Enabling);
    QCOMPARE(deliver(vehicleFrame(Heartbeat, k)), 1);
    QCOMPARE(_controller->state(), SigningStatus::On);
    QCOMPARE(confirmed.count(), 1);
    // The signal carries the name given to the request, not the key.
    QCOMPARE(confirmed.at(0).at(0).toString(), QStringLiteral("field key"));
    QCOMPARE(failed.count(), 0);
    const SigningStatus status = _controller->statusInfo();
    QVERIFY(status.enabled);
    QCOMPARE(status.keyName, QStringLiteral("field key"));
    QCOMPARE(status.statusText, QStringLiteral("OK"));
    // One stream for system 7 and one for the vehicle: the frame that did not confirm still took a
    // slot.
    QCOMPARE(status.streamCount, 2);

    // Packs again to get a fresh unsigned header; the flag tested below can then come only from a
    // link that signs.
    mavlink_msg_heartbeat_pack_chan(255, 190, linkChannel, &out, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID, 0, 0, 0);
    _controller->signOutgoingMessage(out);
    QCOMPARE(out.incompat_flags & MAVLINK_IFLAG_SIGNED, MAVLINK_IFLAG_SIGNED);
    // The time-out of the finished operation fires no failure.
    _clock->advance(10000);
    QCOMPARE(failed.count(), 0);
}

void SigningControllerTest::enableFails_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("detail");
    // `detail` is compared word for word, so the tables fix the exact text the failure carries.
    QTest::newRow("time-out") << "timeout" << int(SigningFailure::Timeout)
                              << "Signing setup not confirmed by vehicle (timeout)";
    QTest::newRow("refused by status text") << "refusal" << int(SigningFailure::InitFailed)
                                            << "Vehicle rejected signing change: SIGNING not allowed";
    QTest::newRow("cancelled") << "cancel" << int(SigningFailure::VehicleUnreachable)
                               << "Signing operation cancelled — primary link changed before vehicle confirmation";
}

// The three rows share everything up to 1 ms before the time-out, which shows that none of the
// harmless frames ends the operation early. Each then ends it in its own way and must leave the
// link as it was before the request.
void SigningControllerTest::enableFails()
{
    QFETCH(QString, how);
    QFETCH(int, reason);
    QFETCH(QString, detail);
    const QByteArray k = key('\x71');
    QSignalSpy failed(_controller.get(), &SigningController::signingFailed);
    QVERIFY(!_controller->tryBeginEnable(vehicleId, QStringLiteral("k"), k));
    // A warning that mentions signing is no refusal; a heartbeat signed with another key
    // does not confirm.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("pending-enable HEARTBEAT signature did not verify"));
    // The frame is accepted in spite of its wrong signature, because heartbeats pass while a
    // change is pending. The controller has to check the signature itself, and the expected
    // warning shows that it did.
    QCOMPARE(deliver(vehicleFrame(Heartbeat, key('\x72'))), 1);
    QCOMPARE(deliver(vehicleFrame(StatusText, QByteArray(), vehicleId, 1, QStringLiteral("signing soon"), 4)), 1);
    _clock->advance(4999);
    QCOMPARE(failed.count(), 0);
    // Registered before the call that logs. QTest also fails the test if an announced message
    // never comes, so this checks that the failure is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("signing operation failed"));
    if (how == QLatin1String("timeout")) {
        // 4999 + 1 makes exactly 5000 ms.
        _clock->advance(1);
    } else if (how == QLatin1String("refusal")) {
        // Severity 3 is an error, where the harmless text above had 4, a warning.
        QCOMPARE(deliver(vehicleFrame(StatusText, QByteArray(), vehicleId, 1, QStringLiteral("SIGNING not allowed"), 3)), 1);
    } else {
        // No text is passed, yet the failure must carry the wording given in the table.
        _controller->cancel(QString());
    }
    QCOMPARE(failed.count(), 1);
    const SigningFailure failure = failed.at(0).at(0).value<SigningFailure>();
    QCOMPARE(int(failure.reason), reason);
    QCOMPARE(failure.detail, detail);
    QCOMPARE(_controller->state(), SigningStatus::Off);
    QCOMPARE(_controller->statusInfo().keyName, QString());
    // A failed enable must take the tentative key off the channel again, or the codec would go on
    // dropping the vehicle's unsigned frames.
    QCOMPARE(mavlink_get_channel_status(linkChannel)->signing, nullptr);
}

void SigningControllerTest::disableConfirmedByUnsignedHeartbeat()
{
    const QByteArray k = key('\x81');
    turnOn(k);
    QSignalSpy confirmed(_controller.get(), &SigningController::signingConfirmed);
    QVERIFY(!_controller->tryBeginDisable(vehicleId));
    QCOMPARE(_controller->state(), SigningStatus::Disabling);
    // A pending disable still counts as enabled: the key stays in use until the vehicle answers.
    QVERIFY(_controller->statusInfo().enabled);
    // Still signing until the vehicle shows the change.
    mavlink_message_t out;
    mavlink_msg_heartbeat_pack_chan(255, 190, linkChannel, &out, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID, 0, 0, 0);
    _controller->signOutgoingMessage(out);
    QCOMPARE(out.incompat_flags & MAVLINK_IFLAG_SIGNED, MAVLINK_IFLAG_SIGNED);
    // Accepted because a pending change lets heartbeats pass unsigned; a link in plain On state
    // would drop this very frame.
    QCOMPARE(deliver(vehicleFrame(Heartbeat, QByteArray())), 1);
    QCOMPARE(_controller->state(), SigningStatus::Off);
    QCOMPARE(confirmed.count(), 1);
    // An empty name is how the same signal reports that signing was turned off.
    QCOMPARE(confirmed.at(0).at(0).toString(), QString());
    QCOMPARE(_controller->statusInfo().statusText, QStringLiteral("Off"));
}

void SigningControllerTest::disableNotConfirmedKeepsSigning()
{
    turnOn(key('\x91'));
    QSignalSpy failed(_controller.get(), &SigningController::signingFailed);
    QVERIFY(!_controller->tryBeginDisable(vehicleId));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("signing operation failed"));
    _clock->advance(5000);
    QCOMPARE(failed.count(), 1);
    const SigningFailure failure = failed.at(0).at(0).value<SigningFailure>();
    // The same 5 s wait ends with another reason than for enable, which reports Timeout, and the
    // state returns to On, not Off.
    QCOMPARE(failure.reason, SigningFailure::VehicleUnreachable);
    QCOMPARE(failure.detail, QStringLiteral("Signing disable not confirmed — vehicle is unreachable or still requires "
                                            "signed messages. Local signing remains enabled."));
    QCOMPARE(_controller->state(), SigningStatus::On);
    // Back to the normal rule: an unsigned heartbeat is dropped again.
    QCOMPARE(deliver(vehicleFrame(Heartbeat, QByteArray())), 0);
}

// Requests refused on the spot return their failure to the caller. The first part has no operation
// running, the second has one that must survive.
void SigningControllerTest::refusals()
{
    QSignalSpy stateSpy(_controller.get(), &SigningController::stateChanged);
    std::optional<SigningFailure> failure = _controller->tryBeginDisable(vehicleId);
    QVERIFY(failure);
    QCOMPARE(failure->detail, QStringLiteral("Channel not signing — cannot disable"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("key too short: 16 bytes"));
    failure = _controller->tryBeginEnable(vehicleId, QStringLiteral("k"), QByteArray(16, 'x'));
    QVERIFY(failure);
    QCOMPARE(failure->reason, SigningFailure::InitFailed);
    QCOMPARE(failure->detail, QStringLiteral("Failed to install signing for pending verification"));
    // Neither refusal may signal a change, since the state never left Off.
    QCOMPARE(stateSpy.count(), 0);

    QVERIFY(!_controller->tryBeginEnable(vehicleId, QStringLiteral("k"), key('\xa1')));
    // Pass 0 tries a second enable with another key, pass 1 a disable; both meet the same pending
    // operation.
    for (int i = 0; i < 2; ++i) {
        failure = i == 0 ? _controller->tryBeginEnable(vehicleId, QStringLiteral("k"), key('\xa2'))
                         : _controller->tryBeginDisable(vehicleId);
        QVERIFY(failure);
        QCOMPARE(failure->reason, SigningFailure::VehicleUnreachable);
        QCOMPARE(failure->detail, QStringLiteral("Signing operation already pending"));
    }
    QCOMPARE(_controller->state(), SigningStatus::Enabling);
}

void SigningControllerTest::storedKeyRecognisedInSignedTraffic()
{
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    const QString hex = QString::fromLatin1(key('\xb1').toHex());
    // A key that matches none of the traffic, so detection has a candidate that must be turned
    // down.
    QVERIFY(keys->addRawKey(QStringLiteral("other"), QString::fromLatin1(key('\xb0').toHex())));
    QSignalSpy detected(_controller.get(), &SigningController::keyAutoDetected);

    // Traffic under a key the store does not hold: dropped from detection for 2 s.
    const QByteArray unknown = vehicleFrame(Heartbeat, key('\xb2'));
    // With no signing installed on the link the codec checks no signature, so signed frames are
    // accepted under whatever key.
    QCOMPARE(deliver(unknown), 1);
    QCOMPARE(detected.count(), 0);
    QVERIFY(keys->addRawKey(QStringLiteral("field"), hex));
    QCOMPARE(deliver(vehicleFrame(Heartbeat, key('\xb1'))), 1);
    // The matching key is stored by now, but the clock has not moved since the failed attempt, so
    // the back-off still holds and no key is tried.
    QCOMPARE(detected.count(), 0);
    QCOMPARE(_controller->state(), SigningStatus::Off);

    // Moves exactly to the end of the back-off; the next signed heartbeat must then be examined
    // again.
    _clock->advance(MAVLinkSigningKeys::detectionBackoffMs);
    QCOMPARE(deliver(vehicleFrame(Heartbeat, key('\xb1'))), 1);
    QCOMPARE(detected.count(), 1);
    QCOMPARE(detected.at(0).at(0).toString(), QStringLiteral("field"));
    QCOMPARE(_controller->state(), SigningStatus::On);
    // Signs at once, no handshake.
    mavlink_message_t out;
    mavlink_msg_heartbeat_pack_chan(255, 190, linkChannel, &out, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID, 0, 0, 0);
    _controller->signOutgoingMessage(out);
    QCOMPARE(out.incompat_flags & MAVLINK_IFLAG_SIGNED, MAVLINK_IFLAG_SIGNED);
}

OBK_REGISTER_TEST(SigningControllerTest);
#include "SigningControllerTest.moc"
