/*
 * Takes the telemetry log through whole sessions and checks the files left in the temporary folder
 * and in the save folder. Each case gets a new save folder, protocol and link manager, wired to
 * settings and vehicle singletons that outlive it, so init resets the settings and cleanup insists
 * that no vehicle is left. Frames come from a scripted vehicle over TCP or are fed straight into a
 * test link. A first heartbeat opens the log, later traffic fills it, and the loss of the vehicle
 * closes it; then the saved files are read back.
 */
#include "CommsTestFrames.h"
#include "TestLinkManager.h"
#include "common/AppMessageRecorder.h"
#include "common/ScriptedVehicle.h"
#include "common/OBKTestMain.h"

#include "Comms/MAVLinkProtocol.h"
#include "Comms/TelemetryLog.h"
#include "OBKApplication.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Vehicle/MultiVehicleManager.h"
#include "mavlink_msg_heartbeat.h"
#include "mavlink_msg_setup_signing.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

#include <unistd.h>

using CommsTestFrames::Options;

// The telemetry log from the first heartbeat to the saved ".tlog": against a scripted vehicle
// that arms, goes silent and goes away; the settings that decide what is kept; the key of
// SETUP_SIGNING never on disk; and the recovery at start of what earlier runs left behind,
// never touching the logs of running instances or of other users.
class TelemetryLogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lifecycleAgainstArmingVehicle();
    void emptyLogDeleted();
    void secondLogInSameSecondSuffixed();
    void keptOrDeletedBySettings_data();
    void keptOrDeletedBySettings();
    void setupSigningNeverRecorded();
    void leftoverLogsRecoveredAtStart();

private:
    TestLink *connectedLink(TestLinkConfiguration::Transport transport = TestLinkConfiguration::NoSocket,
                                quint16 peerPort = 0);
    // Opens a log with one heartbeat, records a second one (armed or not) and lets the vehicle go.
    void runFedSession(bool armed);
    static QStringList savedLogs();
    static QStringList tempLogs();
    static QString telemetryFolder();
    static bool ownerOnly(const QString &path);

    // Both settings groups belong to the settings manager. They are fetched once and used by all
    // cases.
    AppSettings *_appSettings = nullptr;
    MavlinkSettings *_mavlinkSettings = nullptr;
    std::unique_ptr<QTemporaryDir> _saveDir;
    // Created before the link manager and destroyed after it, both in cleanup and by the order of
    // these members.
    std::unique_ptr<MAVLinkProtocol> _protocol;
    std::unique_ptr<TestLinkManager> _manager;
};

void TelemetryLogTest::initTestCase()
{
    SettingsManager::instance()->init();
    _appSettings = SettingsManager::instance()->appSettings();
    _mavlinkSettings = SettingsManager::instance()->mavlinkSettings();
}

void TelemetryLogTest::init()
{
    _saveDir = std::make_unique<QTemporaryDir>();
    _appSettings->savePath()->setRawValue(_saveDir->path());
    // The temporary directory starts empty, so this also proves that setting the save path creates
    // the telemetry folder.
    QVERIFY(QFileInfo::exists(telemetryFolder()));
    // The settings are shared by all cases and keep what the last one wrote, so each flag gets its
    // starting value here.
    _appSettings->disableAllPersistence()->setRawValue(false);
    _mavlinkSettings->telemetrySave()->setRawValue(true);
    _mavlinkSettings->telemetrySaveNotArmed()->setRawValue(false);

    _protocol = std::make_unique<MAVLinkProtocol>();
    _manager = std::make_unique<TestLinkManager>();
    // The protocol and the manager are new objects in each case, so the wiring is repeated after
    // both exist.
    OBKApplication::wireComms();
    MultiVehicleManager::instance()->init();
}

void TelemetryLogTest::cleanup()
{
    // Ending the links also ends their vehicles. The vehicle manager lives on, so a vehicle left
    // here would show up in the next case's counts.
    _manager->disconnectAll();
    QCOMPARE(MultiVehicleManager::instance()->vehicles()->count(), 0);
    _manager.reset();
    _protocol.reset();
    // A log left by a failed case would spoil later checks: keptOrDeletedBySettings expects an
    // empty folder, and the recovery case would take it for a lost log.
    for (const QString &path : tempLogs()) {
        QFile::remove(path);
    }
}

QString TelemetryLogTest::telemetryFolder()
{
    // Asked for anew on each call, because the save path changes with every case.
    return SettingsManager::instance()->appSettings()->telemetrySavePath();
}

QStringList TelemetryLogTest::savedLogs()
{
    QStringList names = QDir(telemetryFolder()).entryList({QStringLiteral("*.tlog")}, QDir::Files);
    // Gives the tests a fixed order to compare with. "14-03-27.1.tlog" comes before
    // "14-03-27.tlog", because after the common dot '1' sorts before 't'.
    names.sort();
    return names;
}

QStringList TelemetryLogTest::tempLogs()
{
    const QDir dir(OBKFileHelper::privateTempDir());
    QStringList paths;
    for (const QString &name : dir.entryList({QStringLiteral("*.mavlink")}, QDir::Files)) {
        paths.append(dir.filePath(name));
    }
    return paths;
}

bool TelemetryLogTest::ownerOnly(const QString &path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
    // No bit for group or others may be set, and the owner must be able to read: mode 0600 passes,
    // 0640 fails on the group's read bit.
    return (permissions & others) == 0 && (permissions & QFileDevice::ReadOwner);
}

// Returns null if the manager cannot create the link or if it is not connected within five
// seconds, so callers check the result before using it. The caller does not own the link.
TestLink *TelemetryLogTest::connectedLink(TestLinkConfiguration::Transport transport, quint16 peerPort)
{
    // Handed over to the manager by addConfiguration. The pointer is used afterwards to find the
    // link that belongs to it.
    auto *config = new TestLinkConfiguration(QStringLiteral("Vehicle link"));
    config->transport = transport;
    config->peerPort = peerPort;
    if (!_manager->createConnectedLink(_manager->addConfiguration(config))) {
        return nullptr;
    }
    TestLink *link = TestLinkManager::testLink(config);
    // Connecting may still be under way when the call returns; qWaitFor keeps the event loop
    // running until it is done.
    return QTest::qWaitFor([link] { return link->isConnected(); }, 5000) ? link : nullptr;
}

void TelemetryLogTest::runFedSession(bool armed)
{
    TestLink *link = connectedLink();
    QVERIFY(link);
    Options options;
    // This heartbeat opens the log but is not written to it, so a session needs a second one to
    // have any content.
    link->feed(CommsTestFrames::heartbeat(options));
    QVERIFY(_protocol->telemetryLog()->isOpen());
    options.seq = 1;
    // The only recorded frame, and so the one that decides whether the session counts as armed.
    link->feed(CommsTestFrames::heartbeat(options, armed ? MAV_MODE_FLAG_SAFETY_ARMED : 0));
    QCOMPARE(MultiVehicleManager::instance()->vehicles()->count(), 1);
    // Removes the vehicle and closes the log before it returns: the checks below run without an
    // event loop in between.
    _manager->disconnectLink(link);
    QCOMPARE(MultiVehicleManager::instance()->vehicles()->count(), 0);
    QVERIFY(!_protocol->telemetryLog()->isOpen());
}

void TelemetryLogTest::lifecycleAgainstArmingVehicle()
{
    // The bytes 0xA0 to 0xBF (0xA0 + 31), a run that is easy to find in a file and unlikely to
    // occur by chance.
    const QJsonArray key = [] {
        QJsonArray bytes;
        for (int i = 0; i < 32; ++i) {
            bytes.append(0xA0 + i);
        }
        return bytes;
    }();
    ScriptedVehicle vehicle;
    QString error;
    // Addressed to 255/190, the ids that the ground station's own frames carry below, and sent
    // shortly after the vehicle arms at 200.
    const QJsonObject setupSigning{{"at", 250},
                                   {"do", "send"},
                                   {"name", "SETUP_SIGNING"},
                                   {"fields", QJsonObject{{"target_system", 255},
                                                          {"target_component", 190},
                                                          {"secret_key", key},
                                                          {"initial_timestamp", "1000"}}}};
    QVERIFY2(vehicle.start({{"transport", "tcp"},
                            {"heartbeatMs", 100},
                            {"actions", QJsonArray{QJsonObject{{"at", 200}, {"do", "arm"}}, setupSigning}}},
                           &error),
             qPrintable(error));
    // Rounded down to the millisecond, so a record made within the same millisecond is not earlier
    // than this.
    const qint64 startUs = QDateTime::currentMSecsSinceEpoch() * 1000;

    bool armedSeen = false;
    // Shows that the vehicle's SETUP_SIGNING really reached the protocol. Without it, its absence
    // from the log would prove nothing.
    bool vehicleSetupSigningSeen = false;
    (void) connect(_protocol.get(), &MAVLinkProtocol::messageReceived, this,
                   [&](LinkInterface *, const mavlink_message_t &message) {
                       // Both flags stay set once they are true, whatever messages follow.
                       armedSeen |= message.msgid == MAVLINK_MSG_ID_HEARTBEAT
                                    && (mavlink_msg_heartbeat_get_base_mode(&message) & MAV_MODE_FLAG_SAFETY_ARMED);
                       vehicleSetupSigningSeen |= message.msgid == MAVLINK_MSG_ID_SETUP_SIGNING;
                   });

    TestLink *link = connectedLink(TestLinkConfiguration::Tcp, vehicle.port());
    QVERIFY(link);
    QTRY_VERIFY_WITH_TIMEOUT(_protocol->telemetryLog()->isOpen(), 5000);

    // The temporary log: in the program's own folder, the user's alone, held with a lock.
    const QString tempPath = _protocol->telemetryLog()->tempLogPath();
    // Both sides are made absolute, so that a different spelling of the same folder does not
    // matter.
    QCOMPARE(QFileInfo(tempPath).absolutePath(), QFileInfo(OBKFileHelper::privateTempDir()).absoluteFilePath());
    QVERIFY(QFileInfo(tempPath).fileName().startsWith(QStringLiteral("FlightData")));
    QVERIFY(tempPath.endsWith(QStringLiteral(".mavlink")));
    QVERIFY(ownerOnly(tempPath));
    QVERIFY(QFileInfo::exists(TelemetryLog::lockFilePath(tempPath)));

    // What the ground station sends is recorded too, except its own SETUP_SIGNING.
    mavlink_message_t gcsHeartbeat;
    (void) mavlink_msg_heartbeat_pack_chan(255, 190, link->mavlinkChannel(), &gcsHeartbeat, MAV_TYPE_GCS,
                                           MAV_AUTOPILOT_INVALID, 0, 0, MAV_STATE_ACTIVE);
    link->writeMessage(gcsHeartbeat);
    mavlink_message_t gcsSetupSigning;
    uint8_t secret[32];
    for (uint8_t i = 0; i < 32; ++i) {
        // The same bytes as in the vehicle's key, so one search of the saved file covers the key
        // from either side.
        secret[i] = uint8_t(0xA0 + i);
    }
    (void) mavlink_msg_setup_signing_pack_chan(255, 190, link->mavlinkChannel(), &gcsSetupSigning, 1, 1, secret, 1000);
    link->writeMessage(gcsSetupSigning);
    // Waits until the vehicle has received the frame: it was really sent, and only the log leaves
    // it out.
    QVERIFY(!vehicle.waitForEvent(QStringLiteral("message"), {{"name", "SETUP_SIGNING"}}).isEmpty());

    // Arming has to be seen before the vehicle goes, because with telemetrySaveNotArmed off an
    // unarmed session would not be saved.
    QTRY_VERIFY_WITH_TIMEOUT(armedSeen && vehicleSetupSigningSeen, 10000);
    // The vehicle goes silent and then away when the test says so, not at fixed times: a slow
    // station (sanitizers, a loaded machine) must not find the connection gone before it wrote.
    // Silence alone keeps the vehicle, and the log stays open until the vehicle goes.
    vehicle.command({{"do", "silent"}});
    QVERIFY(_protocol->telemetryLog()->isOpen());
    QCOMPARE(MultiVehicleManager::instance()->vehicles()->count(), 1);
    // Nothing is saved while the log is still open.
    QCOMPARE(savedLogs().count(), 0);

    vehicle.command({{"do", "close"}});
    QTRY_COMPARE_WITH_TIMEOUT(savedLogs().count(), 1, 10000);
    const QString savedPath = QDir(telemetryFolder()).filePath(savedLogs().first());
    // A flight log holds the vehicle's track: the saved copy is readable by its owner only.
    QVERIFY(ownerOnly(savedPath));
    QVERIFY(!QFileInfo::exists(tempPath));
    QVERIFY(!QFileInfo::exists(TelemetryLog::lockFilePath(tempPath)));

    QFile saved(savedPath);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // Searches the raw bytes as well, which would find the key even in a part of the file that the
    // parser does not return as a record.
    QVERIFY(!bytes.contains(QByteArray(reinterpret_cast<const char *>(secret), sizeof(secret))));
    const QList<CommsTestFrames::LogRecord> records = CommsTestFrames::parseTelemetryLog(bytes);
    // Without a minimum number of records the loop below could pass on an empty list.
    QVERIFY(records.count() > 3);
    const qint64 endUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    bool armedRecorded = false;
    bool sentRecorded = false;
    for (const CommsTestFrames::LogRecord &record : records) {
        // Also checks the unit: a timestamp in milliseconds would lie far below the start time in
        // microseconds.
        QVERIFY(record.timestampUs >= quint64(startUs) && record.timestampUs <= quint64(endUs));
        QVERIFY(record.message.msgid != MAVLINK_MSG_ID_SETUP_SIGNING);
        if (record.message.msgid == MAVLINK_MSG_ID_HEARTBEAT) {
            // Frames of both directions share one file and are told apart by system id: 1 is the
            // vehicle, 255 the ground station.
            armedRecorded |= record.message.sysid == 1
                             && (mavlink_msg_heartbeat_get_base_mode(&record.message) & MAV_MODE_FLAG_SAFETY_ARMED);
            sentRecorded |= record.message.sysid == 255;
        }
    }
    QVERIFY(armedRecorded);
    QVERIFY(sentRecorded);
}

void TelemetryLogTest::emptyLogDeleted()
{
    // One heartbeat opens the log but is not itself recorded; the vehicle is gone before more.
    ScriptedVehicle vehicle;
    QString error;
    // With 60000 ms between heartbeats no second one can come before the connection closes at 300,
    // so the log stays empty.
    QVERIFY2(vehicle.start({{"transport", "tcp"},
                            {"heartbeatMs", 60000},
                            {"actions", QJsonArray{QJsonObject{{"at", 300}, {"do", "close"}}}}},
                           &error),
             qPrintable(error));
    TestLink *link = connectedLink(TestLinkConfiguration::Tcp, vehicle.port());
    QVERIFY(link);
    QTRY_VERIFY_WITH_TIMEOUT(_protocol->telemetryLog()->isOpen(), 5000);
    // Noted while the log is open, for the checks after it has been closed.
    const QString tempPath = _protocol->telemetryLog()->tempLogPath();

    QTRY_VERIFY_WITH_TIMEOUT(!_protocol->telemetryLog()->isOpen(), 5000);
    QVERIFY(savedLogs().isEmpty());
    QVERIFY(!QFileInfo::exists(tempPath));
    QVERIFY(!QFileInfo::exists(TelemetryLog::lockFilePath(tempPath)));
}

void TelemetryLogTest::secondLogInSameSecondSuffixed()
{
    const QDateTime fixed(QDate(2025, 6, 1), QTime(14, 3, 27));
    // The name of a saved log comes from this clock. Held still, it makes both sessions ask for
    // the same name.
    _protocol->telemetryLog()->setClock([fixed] { return fixed; });
    runFedSession(true);
    // The name is taken by now, so this log gets ".1" before its extension and the first one is
    // not overwritten.
    runFedSession(true);
    QCOMPARE(savedLogs(), QStringList({QStringLiteral("2025-06-01 14-03-27.1.tlog"),
                                       QStringLiteral("2025-06-01 14-03-27.tlog")}));
}

void TelemetryLogTest::keptOrDeletedBySettings_data()
{
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("saveNotArmed");
    QTest::addColumn<bool>("save");
    // False in each row: with persistence disabled no log opens at all, which runFedSession would
    // report as a failure. setupSigningNeverRecorded covers that setting.
    QTest::addColumn<bool>("persistenceDisabled");
    QTest::addColumn<bool>("telemetryFolderGone");
    QTest::addColumn<bool>("saveFolderGone");
    QTest::addColumn<bool>("kept");
    // What the operator is told, when the log opens and again when it is saved; %1 is the
    // telemetry folder.
    QTest::addColumn<QString>("told");

    QTest::newRow("armed") << true << false << true << false << false << false << true << QString();
    QTest::newRow("never armed") << false << false << true << false << false << false << false << QString();
    QTest::newRow("never armed, saved anyway") << false << true << true << false << false << false << true << QString();
    // Armed, and with unarmed sessions wanted too, yet nothing is kept: telemetrySave being off
    // outweighs both.
    QTest::newRow("saving off") << true << true << false << false << false << false << false << QString();
    // An armed session that would be kept, so the missing folder is the only reason for losing it.
    // The same holds for the next row.
    QTest::newRow("telemetry folder gone")
        << true << false << true << false << true << false << false
        << QStringLiteral("Unable to save telemetry log. Telemetry save directory \"%1\" does not exist.");
    QTest::newRow("no save folder") << true << false << true << false << false << true << false
                                    << QStringLiteral("Unable to save telemetry log. Application save directory is not set.");
}

void TelemetryLogTest::keptOrDeletedBySettings()
{
    QFETCH(bool, armed);
    QFETCH(bool, saveNotArmed);
    QFETCH(bool, save);
    QFETCH(bool, persistenceDisabled);
    QFETCH(bool, telemetryFolderGone);
    QFETCH(bool, saveFolderGone);
    QFETCH(bool, kept);
    QFETCH(QString, told);

    _mavlinkSettings->telemetrySaveNotArmed()->setRawValue(saveNotArmed);
    _mavlinkSettings->telemetrySave()->setRawValue(save);
    _appSettings->disableAllPersistence()->setRawValue(persistenceDisabled);
    // Taken before the folders are removed, because the expected message quotes this path.
    const QString folder = telemetryFolder();
    if (telemetryFolderGone) {
        QVERIFY(QDir(folder).removeRecursively());
    }
    if (saveFolderGone) {
        QVERIFY(_saveDir->remove());
    }
    // Has to exist before the session, since messages appear both when the log opens and when it
    // closes.
    AppMessageRecorder recorder;
    runFedSession(armed);
    // The temporary file goes in each of these cases, even when there was nowhere to save it.
    QVERIFY(tempLogs().isEmpty());
    // With a folder removed there is nothing to list, and the messages carry the check instead.
    if (!telemetryFolderGone && !saveFolderGone) {
        QCOMPARE(savedLogs().count(), kept ? 1 : 0);
    }
    // arg() prints a warning when the text has no place marker, so it is called only for the text
    // that has one.
    const QString text = told.contains(QLatin1String("%1")) ? told.arg(folder) : told;
    QCOMPARE(recorder.texts(), text.isEmpty() ? QStringList() : QStringList({text, text}));
}

void TelemetryLogTest::setupSigningNeverRecorded()
{
    // With persistence off not even a temporary log is opened.
    _appSettings->disableAllPersistence()->setRawValue(true);
    TestLink *link = connectedLink();
    QVERIFY(link);
    link->feed(CommsTestFrames::heartbeat());
    QVERIFY(!_protocol->telemetryLog()->isOpen());
    QVERIFY(tempLogs().isEmpty());
    // The vehicle exists already, yet its next heartbeat opens the log: a log can start in the
    // middle of a session once the setting allows it.
    _appSettings->disableAllPersistence()->setRawValue(false);

    Options options;
    options.seq = 1;
    link->feed(CommsTestFrames::heartbeat(options));
    QVERIFY(_protocol->telemetryLog()->isOpen());

    // Received, signed or not.
    options.seq = 2;
    const QByteArray received = CommsTestFrames::setupSigning(options);
    options.seq = 3;
    // Signing sets a flag in the frame's header and appends a signature, so the message has to be
    // recognised in both forms.
    options.signingKey = QByteArray(32, '\x11');
    const QByteArray receivedSigned = CommsTestFrames::setupSigning(options);
    // Both frames arrive in one piece, so the second has to be left out as well as the first.
    link->feed(received + receivedSigned);

    // Sent, alone or inside a block of frames.
    Options gcs;
    gcs.sysid = 255;
    gcs.compid = 190;
    const QByteArray sentHeartbeat = CommsTestFrames::heartbeat(gcs, 0, MAV_AUTOPILOT_INVALID, MAV_TYPE_GCS);
    gcs.seq = 1;
    const QByteArray sentSetup = CommsTestFrames::setupSigning(gcs);
    // The frame to leave out lies between two others, so both the part before it and the part
    // after it have to be kept.
    const QByteArray block = sentHeartbeat + sentSetup + sentHeartbeat;
    // The new vehicle was greeted with the ground station's HEARTBEAT already.
    const qsizetype writtenBefore = link->written.count();
    link->writeRawBytesThreadSafe(block.constData(), int(block.size()));
    link->writeRawBytesThreadSafe(sentSetup.constData(), int(sentSetup.size()));
    // Both writes reached the link, including the one that is only a SETUP_SIGNING: the filter
    // concerns the log, not what is sent.
    QCOMPARE(link->written.count(), writtenBefore + 2);

    options.seq = 4;
    options.signingKey.clear();
    // Arms the vehicle so that the log is kept, and adds the second of the two expected records.
    link->feed(CommsTestFrames::heartbeat(options, MAV_MODE_FLAG_SAFETY_ARMED));
    _manager->disconnectLink(link);
    QCOMPARE(savedLogs().count(), 1);

    QFile saved(QDir(telemetryFolder()).filePath(savedLogs().first()));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QByteArray secret;
    for (int i = 0; i < 32; ++i) {
        secret.append(char(0xA0 + i));
    }
    QVERIFY(!bytes.contains(secret));
    // The rest of the sent block stays as it was written, in one record.
    QVERIFY(bytes.contains(sentHeartbeat + sentHeartbeat));
    // Records: the block and the armed heartbeat (the heartbeat that opened the log is not in it).
    QCOMPARE(bytes.size(), qsizetype(2 * 8 + 3 * sentHeartbeat.size()));
}

void TelemetryLogTest::leftoverLogsRecoveredAtStart()
{
    const QDir tempDir(OBKFileHelper::privateTempDir());
    // One record with a zero timestamp. The files below hold one, two or three of them, so a saved
    // copy can be recognised by its size.
    const QByteArray record = QByteArray(8, '\0') + CommsTestFrames::heartbeat();
    const auto writeFile = [&tempDir](const QString &name, const QByteArray &content) {
        QFile file(tempDir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    };

    // A lock of another process, made the way QLockFile makes it, and old: age makes no lock stale.
    const auto writeLock = [&tempDir](const QString &logName, qint64 pid) {
        QByteArray content;
        {
            QLockFile probe(tempDir.filePath(QStringLiteral("probe.lock")));
            // The lock has to be held while its file is read, because QLockFile removes the file
            // when it lets go. Copying a real one keeps the layout of the Qt in use.
            QVERIFY(probe.tryLock(0));
            QFile probeFile(tempDir.filePath(QStringLiteral("probe.lock")));
            QVERIFY(probeFile.open(QIODevice::ReadOnly));
            content = probeFile.readAll();
        }
        QList<QByteArray> lines = content.split('\n');
        QVERIFY(lines.size() >= 3);
        // The first line of a QLockFile file is the process id and the second the program name;
        // the remaining lines are kept.
        lines[0] = QByteArray::number(pid);
        // QLockFile also compares the name with that of the running process. Any other name than
        // "sleep" would make the live lock look stale, as if the id had been reused.
        lines[1] = "sleep";
        QFile lock(TelemetryLog::lockFilePath(tempDir.filePath(logName)));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QVERIFY(lock.write(lines.join('\n')) > 0);
        // Two hours back, far beyond the 30 seconds after which QLockFile by default takes a lock
        // for stale.
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
    };

    // Plays another running instance, so it has to live until the first recovery is done.
    QProcess runningInstance;
    runningInstance.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(runningInstance.waitForStarted());
    QProcess endedInstance;
    endedInstance.start(QStringLiteral("sleep"), {QStringLiteral("0")});
    QVERIFY(endedInstance.waitForStarted());
    // Read before waiting for the end, because processId() returns 0 once the process has
    // finished.
    const qint64 endedPid = endedInstance.processId();
    QVERIFY(endedInstance.waitForFinished());

    writeFile(QStringLiteral("FlightDataCrash1.mavlink"), record);
    // An empty leftover is removed without a saved copy, which is why it does not appear among the
    // sizes below.
    writeFile(QStringLiteral("FlightDataEmpty1.mavlink"), QByteArray());
    writeFile(QStringLiteral("FlightDataLive01.mavlink"), record + record);
    writeLock(QStringLiteral("FlightDataLive01.mavlink"), runningInstance.processId());
    writeFile(QStringLiteral("FlightDataDead01.mavlink"), record + record + record);
    writeLock(QStringLiteral("FlightDataDead01.mavlink"), endedPid);
    // Only root can give a file to another user. Run as anyone else, the test leaves out this file
    // together with its expected warnings and its list entry.
    const bool canChown = ::geteuid() == 0;
    if (canChown) {
        writeFile(QStringLiteral("FlightDataOther1.mavlink"), record);
        QCOMPARE(::chown(QFile::encodeName(tempDir.filePath(QStringLiteral("FlightDataOther1.mavlink"))).constData(),
                         65534, 65534),
                 0);
    }
    // This instance's own open log is not a leftover either.
    TestLink *link = connectedLink();
    QVERIFY(link);
    link->feed(CommsTestFrames::heartbeat());
    const QString ownLog = _protocol->telemetryLog()->tempLogPath();

    _mavlinkSettings->telemetrySave()->setRawValue(false); // recovery saves whatever the settings say
    const QRegularExpression otherUser(QStringLiteral("Ignoring telemetry log of another user"));
    if (canChown) {
        // Covers a single message and has to be set before the call that prints it, so it is
        // repeated before each later call. The test also fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, otherUser);
    }
    _protocol->checkForLostLogFiles();

    QStringList left = tempDir.entryList({QStringLiteral("*.mavlink")}, QDir::Files);
    left.sort();
    QStringList expected = {QStringLiteral("FlightDataLive01.mavlink"), QFileInfo(ownLog).fileName()};
    if (canChown) {
        expected.append(QStringLiteral("FlightDataOther1.mavlink"));
    }
    // The name of the own log is not known beforehand, so its place in the list is left to the
    // sort.
    expected.sort();
    QCOMPARE(left, expected);
    // The lock of a running instance has to survive as well as its log; that of the ended one goes
    // with its log.
    QVERIFY(QFileInfo::exists(TelemetryLog::lockFilePath(tempDir.filePath(QStringLiteral("FlightDataLive01.mavlink")))));
    QVERIFY(!QFileInfo::exists(TelemetryLog::lockFilePath(tempDir.filePath(QStringLiteral("FlightDataDead01.mavlink")))));
    QStringList sizes;
    for (const QString &name : savedLogs()) {
        // The size in records tells which log was saved: 1 is FlightDataCrash1 and 3 is
        // FlightDataDead01. A 2 would be the log of the running instance.
        sizes.append(QString::number(QFileInfo(QDir(telemetryFolder()).filePath(name)).size() / record.size()));
        QVERIFY(ownerOnly(QDir(telemetryFolder()).filePath(name)));
    }
    sizes.sort();
    QCOMPARE(sizes, QStringList({QStringLiteral("1"), QStringLiteral("3")}));

    // Once the other instance has ended, its log is a leftover like any other.
    runningInstance.kill();
    // A killed process keeps its id until its parent has collected it, and would still look alive
    // without this wait.
    QVERIFY(runningInstance.waitForFinished());
    if (canChown) {
        QTest::ignoreMessage(QtWarningMsg, otherUser);
    }
    _protocol->checkForLostLogFiles();
    // The two logs saved before plus FlightDataLive01; the log of the other user is passed over
    // again.
    QCOMPARE(savedLogs().count(), 3);
    QVERIFY(!QFileInfo::exists(tempDir.filePath(QStringLiteral("FlightDataLive01.mavlink"))));
    QVERIFY(_protocol->telemetryLog()->isOpen());

    // Deleting the temporary logs spares those in use, this instance's own among them.
    writeFile(QStringLiteral("FlightDataCrash2.mavlink"), record);
    if (canChown) {
        QTest::ignoreMessage(QtWarningMsg, otherUser);
    }
    _protocol->deleteTempLogFiles();
    QVERIFY(!QFileInfo::exists(tempDir.filePath(QStringLiteral("FlightDataCrash2.mavlink"))));
    // The own log is still open, so it has to survive a deletion that takes the unlocked file
    // beside it.
    QVERIFY(QFileInfo::exists(ownLog));
    if (canChown) {
        QVERIFY(QFile::remove(tempDir.filePath(QStringLiteral("FlightDataOther1.mavlink"))));
    }
}

OBK_REGISTER_TEST(TelemetryLogTest);
#include "TelemetryLogTest.moc"
