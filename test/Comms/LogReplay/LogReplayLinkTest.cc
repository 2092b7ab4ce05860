/*
 * Plays telemetry logs through a test link manager and checks what reaches the protocol, the
 * link's signals and the manager. A log is an 8-byte time stamp followed by one MAVLink frame,
 * repeated. Each test gets a fresh protocol and manager, starts a replay, then steers the link's
 * worker with queued slot calls and watches the link through signal spies. Waits need a running
 * event loop, because the worker scans and plays on its own thread. Refused logs must also end
 * with the link dropped and its channel released.
 */
#include "Comms/CommsTestFrames.h"
#include "Comms/TestLinkManager.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "Comms/LogReplayLink.h"
#include "Comms/LogReplayLinkController.h"
#include "Comms/LogReplayWorker.h"
#include "Comms/MAVLinkProtocol.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// A telemetry log played back through the link manager into the receive path: the sample
// flight of the shared data folder and logs written by the test (little-endian stamps, a cut
// last frame, a single entry, a paced short log).
class LogReplayLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sampleFlightPlays_data();
    void sampleFlightPlays();
    void cutLastFrameEndsAtLastWholeFrame();
    void scanLeavesOtherLinksParsersAlone();
    void refusedLogsDropTheLink_data();
    void refusedLogsDropTheLink();
    void seekPausesAndPlayResumesThere();
    void speedTwoPlaysInHalfTheTime();

private:
    static QString samplePath();
    // The sample with every time stamp in the other byte order.
    QString littleEndianCopy();
    QString writeLog(const QList<quint64> &stampsUs);
    LogReplayLink *start(const QString &path);
    void invoke(const char *slot, double value);
    void invoke(const char *slot);

    QTemporaryDir _dir;
    // Declared before the manager so that implicit destruction also takes the manager down first,
    // the same order cleanup() uses.
    std::unique_ptr<MAVLinkProtocol> _protocol;
    std::unique_ptr<TestLinkManager> _manager;
    // Borrowed from the manager, which may delete the link once it reports being down, so it must
    // not be used after a disconnect without a guard.
    LogReplayLink *_link = nullptr;
    // Number of frames in the sample file. It belongs to that file, as do the 98 seconds expected
    // below, so replacing the sample means changing both.
    static constexpr int sampleFrames = 11328;
};

void LogReplayLinkTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void LogReplayLinkTest::init()
{
    _protocol = std::make_unique<MAVLinkProtocol>();
    _manager = std::make_unique<TestLinkManager>();
}

// Links go first, while manager and protocol still exist to handle their closing; the manager goes
// before the protocol. The link pointer is only cleared here, never followed, since the link may
// already be gone.
void LogReplayLinkTest::cleanup()
{
    _manager->disconnectAll();
    _manager.reset();
    _protocol.reset();
    _link = nullptr;
}

QString LogReplayLinkTest::samplePath()
{
    return OBKTest::autopilotDataPath(QStringLiteral("samples/mavlink-tlog/copter-4.7-sitl-flight.tlog"));
}

// Returns an empty path when the sample cannot be read or the copy cannot be written in full,
// which the caller notices because no such file exists.
QString LogReplayLinkTest::littleEndianCopy()
{
    QFile sample(samplePath());
    if (!sample.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QByteArray bytes = sample.readAll();
    // Walk the entries: stamp, then one frame whose length byte gives its size.
    qsizetype pos = 0;
    while (pos + 8 < bytes.size()) {
        uchar *stamp = reinterpret_cast<uchar *>(bytes.data() + pos);
        // The value is read completely before it is written back, so converting in place is fine.
        qToLittleEndian(qFromBigEndian<quint64>(stamp), stamp);
        const uint8_t magic = uint8_t(bytes.at(pos + 8));
        const uint8_t length = uint8_t(bytes.at(pos + 9));
        // Only MAVLink 2 has the flags byte at this place; in a MAVLink 1 frame the same offset
        // holds the sequence number, so the magic has to be tested first.
        const bool isSigned = magic == MAVLINK_STX && (uint8_t(bytes.at(pos + 10)) & MAVLINK_IFLAG_SIGNED);
        // Stamp, header with checksum, payload and optional signature. An unsigned MAVLink 2 frame
        // with 9 payload bytes advances by 8 + 12 + 9 = 29, a signed one by 42. Nothing searches
        // for the next magic byte, so one wrong size would misplace all later stamps.
        pos += 8 + (magic == MAVLINK_STX ? 12 : 8) + length + (isSigned ? 13 : 0);
    }
    const QString path = _dir.filePath(QStringLiteral("little-endian.tlog"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        return QString();
    }
    return path;
}

// Writes one heartbeat per stamp, stamps in big-endian order and in the order given, so a caller
// can also produce logs whose time stands still or runs backwards.
QString LogReplayLinkTest::writeLog(const QList<quint64> &stampsUs)
{
    // Shared by all calls, because the directory lives as long as the test object and a reused
    // name would overwrite an earlier log.
    static int count = 0;
    const QString path = _dir.filePath(QStringLiteral("log%1.tlog").arg(++count));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        return QString();
    }
    uint8_t seq = 0;
    for (const quint64 stamp : stampsUs) {
        uchar bytes[8];
        qToBigEndian(stamp, bytes);
        out.write(reinterpret_cast<const char *>(bytes), 8);
        CommsTestFrames::Options options;
        options.seq = seq++;
        out.write(CommsTestFrames::heartbeat(options));
    }
    return path;
}

LogReplayLink *LogReplayLinkTest::start(const QString &path)
{
    _link = _manager->startLogReplay(path);
    return _link;
}

// Queued because the worker runs on another thread; calls made one after the other therefore run
// in that order. The slot is found by name at run time and must take a double, otherwise the check
// here fails.
void LogReplayLinkTest::invoke(const char *slot, double value)
{
    QVERIFY(QMetaObject::invokeMethod(_link->worker(), slot, Qt::QueuedConnection, Q_ARG(double, value)));
}

void LogReplayLinkTest::invoke(const char *slot)
{
    QVERIFY(QMetaObject::invokeMethod(_link->worker(), slot, Qt::QueuedConnection));
}

void LogReplayLinkTest::sampleFlightPlays_data()
{
    QTest::addColumn<bool>("littleEndian");
    QTest::newRow("as logged (big-endian stamps)") << false;
    QTest::newRow("little-endian stamps") << true;
}

void LogReplayLinkTest::sampleFlightPlays()
{
    QFETCH(bool, littleEndian);
    const QString path = littleEndian ? littleEndianCopy() : samplePath();
    QVERIFY(QFile::exists(path));
    QSignalSpy heartbeats(_protocol.get(), &MAVLinkProtocol::vehicleHeartbeatInfo);
    QVERIFY(start(path));
    LogReplayLinkController controller;
    controller.setLink(_link);
    QSignalSpy stats(_link, &LogReplayLink::logFileStats);
    QSignalSpy atEnd(_link, &LogReplayLink::playbackAtEnd);
    QSignalSpy bytes(_link, &LinkInterface::bytesReceived);
    // The spies are attached after the start, so this relies on the scan's result being delivered
    // from the event loop and not during start().
    QVERIFY(stats.wait(30000));
    QCOMPARE(stats.at(0).at(0).value<uint32_t>(), uint32_t(98));
    QCOMPARE(controller.totalTime(), QStringLiteral("01m:38s"));
    QTRY_VERIFY_WITH_TIMEOUT(controller.isPlaying(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_link->isConnected(), 10000);
    // Vehicle 1 is heard, and connecting is suspended while the log plays.
    QTRY_VERIFY_WITH_TIMEOUT(!heartbeats.isEmpty(), 30000);
    QCOMPARE(heartbeats.at(0).at(1).toInt(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(_manager->connectionsSuspended(), 10000);
    QCOMPARE(_manager->suspendReason(), QStringLiteral("Connect not allowed during Flight Data replay."));

    // At this factor the 98 seconds of log need about 0.1 ms of pacing, so the rest of the flight
    // runs as fast as it can be read and delivered.
    invoke("setPlaybackSpeed", 1.0e6);
    QVERIFY(atEnd.wait(60000));
    // One bytesReceived per log entry, counted over the whole pass, including the part played at
    // normal speed.
    QTRY_COMPARE_WITH_TIMEOUT(bytes.count(), sampleFrames, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_manager->connectionsSuspended(), 10000);
    QVERIFY(!controller.isPlaying());

    // Playing after the end starts again at the first entry.
    invoke("play");
    QVERIFY(atEnd.wait(60000));
    QTRY_COMPARE_WITH_TIMEOUT(bytes.count(), 2 * sampleFrames, 10000);
    // Index sampleFrames is the first emission of the second pass, so equal bytes show that it
    // began with the first entry again.
    QCOMPARE(bytes.at(sampleFrames).at(1).toByteArray(), bytes.at(0).at(1).toByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isPlaying(), 10000);
    // A closed link leaves the controller empty, ready for the next log.
    _link->disconnect();
    QTRY_COMPARE_WITH_TIMEOUT(controller.link(), nullptr, 10000);
    QCOMPARE(controller.totalTime(), QString());
}

void LogReplayLinkTest::cutLastFrameEndsAtLastWholeFrame()
{
    QFile sample(samplePath());
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray all = sample.readAll();
    const QString path = _dir.filePath(QStringLiteral("cut.tlog"));
    QFile cut(path);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Even the shortest MAVLink frame is longer than 5 bytes, so the cut falls inside the last
    // frame and leaves its stamp whole.
    cut.write(all.left(all.size() - 5));
    cut.close();

    // An expected message that never appears fails the test, so this also checks that the warning
    // is given.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Ignoring trailing bytes at end of log file"));
    QVERIFY(start(path));
    QSignalSpy stats(_link, &LogReplayLink::logFileStats);
    QSignalSpy atEnd(_link, &LogReplayLink::playbackAtEnd);
    QSignalSpy bytes(_link, &LinkInterface::bytesReceived);
    QVERIFY(stats.wait(30000));
    // Without the last entry the log ends at an earlier or equal stamp, so the duration can shrink
    // but not grow.
    QVERIFY(stats.at(0).at(0).value<uint32_t>() <= 98);
    invoke("setPlaybackSpeed", 1.0e6);
    QVERIFY(atEnd.wait(60000));
    QTRY_COMPARE_WITH_TIMEOUT(bytes.count(), sampleFrames - 1, 10000);
    // Playback starts with the log's first frame, whatever the scan ended on.
    QCOMPARE(bytes.first().at(1).toByteArray(), all.mid(8, bytes.first().at(1).toByteArray().size()));
}

void LogReplayLinkTest::scanLeavesOtherLinksParsersAlone()
{
    // The links' parsers, each halfway through a frame when the replay starts and scans its file
    // on its own thread.
    const QByteArray frame = CommsTestFrames::heartbeat({});
    const qsizetype half = frame.size() / 2;
    mavlink_message_t message;
    mavlink_status_t status;
    // The parser state is kept per channel inside the MAVLink library, so one message and one
    // status variable can serve as output for all channels.
    for (uint8_t channel = 0; channel < MAVLINK_COMM_NUM_BUFFERS; ++channel) {
        mavlink_reset_channel_status(channel);
        for (qsizetype i = 0; i < half; ++i) {
            (void) mavlink_parse_char(channel, uint8_t(frame.at(i)), &message, &status);
        }
    }

    QVERIFY(start(writeLog({0, 100000, 200000})));
    QSignalSpy stats(_link, &LogReplayLink::logFileStats);
    QVERIFY(stats.wait(30000));

    // The scan used the first channel's parser, whoever held it, and reset it.
    for (uint8_t channel = 0; channel < MAVLINK_COMM_NUM_BUFFERS; ++channel) {
        // The replay link's own channel is left out, since its half frame need not survive.
        if (channel == _link->mavlinkChannel()) {
            continue;
        }
        // Only the second half is fed here. The last byte can complete a frame only if the channel
        // still holds the first half untouched.
        uint8_t result = MAVLINK_FRAMING_INCOMPLETE;
        for (qsizetype i = half; i < frame.size(); ++i) {
            result = mavlink_parse_char(channel, uint8_t(frame.at(i)), &message, &status);
        }
        QVERIFY2(result == MAVLINK_FRAMING_OK, qPrintable(QStringLiteral("channel %1").arg(channel)));
    }
}

void LogReplayLinkTest::refusedLogsDropTheLink_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("one entry") << "one entry" << "The log file '%1' is corrupt or empty.";
    // The stamps are equal and then fall, so no entry lies later than the first and the log has no
    // duration to play.
    QTest::newRow("stamps never increase") << "flat" << "The log file '%1' is corrupt or empty.";
    // Only the start of the message is compared, as the system's own error text follows it.
    QTest::newRow("missing file") << "missing" << "Unable to open log file: '%1', error: ";
    QTest::newRow("vehicle connected") << "vehicle" << "You must close all connections prior to replaying a log.";
}

void LogReplayLinkTest::refusedLogsDropTheLink()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QString path;
    if (kind == QLatin1String("one entry")) {
        path = writeLog({1700000000000000});
    } else if (kind == QLatin1String("flat")) {
        path = writeLog({1700000000000000, 1700000000000000, 1600000000000000});
    } else if (kind == QLatin1String("missing")) {
        path = _dir.filePath(QStringLiteral("not-there.tlog"));
    } else {
        path = samplePath();
        // Set before the start, because the refusal depends on the vehicle count found when the
        // replay connects.
        _manager->setVehicleCount(1);
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error:"));
    QVERIFY(start(path));
    // Read now, as the link may no longer exist when its channel is checked at the end.
    const uint8_t channel = _link->mavlinkChannel();
    QSignalSpy errors(_link, &LinkInterface::communicationError);
    QSignalSpy disconnected(_link, &LinkInterface::disconnected);
    // A replay that never started still reports its end, so that the manager drops the link and
    // its channel; it may delete the link while it reports being down.
    const QPointer<LogReplayLink> guard(_link);
    // From here on only the spies, the saved channel and the manager are used; the spies keep
    // their recorded arguments after the link is deleted.
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull() || disconnected.count() == 1, 30000);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Log Replay Link Error"));
    QVERIFY(errors.at(0).at(1).toString().contains(error.contains(QLatin1String("%1")) ? error.arg(path) : error));
    // The manager dropped the link: its channel is free again.
    QTRY_VERIFY_WITH_TIMEOUT(!(_manager->usedChannelMask() & (1u << channel)), 10000);
    QVERIFY(!_manager->connectionsSuspended());
}

void LogReplayLinkTest::seekPausesAndPlayResumesThere()
{
    QVERIFY(start(samplePath()));
    QSignalSpy started(_link, &LogReplayLink::playbackStarted);
    QSignalSpy paused(_link, &LogReplayLink::playbackPaused);
    QSignalSpy playhead(_link, &LogReplayLink::currentLogTimeSecs);
    QSignalSpy percent(_link, &LogReplayLink::playbackPercentCompleteChanged);
    QVERIFY(started.wait(30000));
    // The argument is a percentage: 50 % of 98 seconds is 49 seconds, and the checks below allow
    // about 5 seconds either way.
    invoke("movePlayhead", 50.0);
    QVERIFY(paused.wait(30000));
    // Positions reported from the start of the log, before the seek took effect, are passed over
    // by waiting for at least 40 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!playhead.isEmpty() && playhead.last().at(0).value<uint32_t>() >= 40, 10000);
    const uint32_t secs = playhead.last().at(0).value<uint32_t>();
    QVERIFY2(secs >= 44 && secs <= 54, qPrintable(QString::number(secs)));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(percent.last().at(0).toDouble() - 50.0) < 6.0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_manager->connectionsSuspended(), 10000);

    // Drops the values from before the resume, so that the first one seen below shows where
    // playing went on and not where it first began.
    percent.clear();
    invoke("play");
    QVERIFY(started.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(!percent.isEmpty(), 10000);
    QVERIFY(percent.first().at(0).toDouble() >= 44.0);
}

void LogReplayLinkTest::speedTwoPlaysInHalfTheTime()
{
    // Four seconds of log, an entry every 200 ms.
    QList<quint64> stamps;
    // 21 entries have 20 gaps of 200 ms, which makes 4 seconds, or 2 seconds at double speed.
    for (int i = 0; i <= 20; ++i) {
        stamps.append(1700000000000000ull + quint64(i) * 200000);
    }
    QVERIFY(start(writeLog(stamps)));
    // Queued directly after the start, so that practically the whole log is paced at the new
    // speed.
    invoke("setPlaybackSpeed", 2.0);
    QSignalSpy atEnd(_link, &LogReplayLink::playbackAtEnd);
    QSignalSpy bytes(_link, &LinkInterface::bytesReceived);
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(atEnd.wait(60000));
    // Never early; at speed 1 it would take 4 s.
    QVERIFY2(elapsed.elapsed() >= 1800, qPrintable(QString::number(elapsed.elapsed())));
    // Staying below the 4 seconds of normal speed is what proves the factor was applied; the wide
    // margin tolerates a slow machine.
    QVERIFY2(elapsed.elapsed() < 3900, qPrintable(QString::number(elapsed.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(bytes.count(), 21, 10000);
}

OBK_REGISTER_TEST(LogReplayLinkTest);
#include "LogReplayLinkTest.moc"
