#include "PeerVehicleFixture.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "FactSystem/Fact.h"
#include "Vehicle/MAVLinkLogFiles.h"
#include "Vehicle/MAVLinkLogManager.h"
#include "Vehicle/MAVLinkLogProcessor.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>

namespace {
const QString kStreamSample = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/px4-ulog/sample_log_small.ulg");
constexpr int kULogHeaderSize = 16;
constexpr int kStreamChunk = 249;
// An upper bound only: a whole log acked chunk by chunk takes long on a busy machine under the sanitizers.
constexpr int kStreamWaitMs = 120000;

QByteArray readStreamedFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The offsets at which the ULog messages after the file header start, and whether they chain to
// the file's end exactly; the durations of the dropout messages met on the way.
struct ULogWalk
{
    QList<qsizetype> starts;
    QList<int> dropoutMsecs;
    bool reachesEnd = false;
};

ULogWalk walkULog(const QByteArray &bytes)
{
    ULogWalk result;
    qsizetype offset = kULogHeaderSize;
    while (offset + 3 <= bytes.size()) {
        result.starts.append(offset);
        const qsizetype size = qFromLittleEndian<quint16>(bytes.constData() + offset);
        if (bytes.at(offset + 2) == 'O' && size == 2 && offset + 5 <= bytes.size()) {
            result.dropoutMsecs.append(qFromLittleEndian<quint16>(bytes.constData() + offset + 3));
        }
        offset += 3 + size;
    }
    result.reachesEnd = offset == bytes.size();
    return result;
}

// The stream's byte offset where packet `index` begins: the header travels alone in packet 0.
qsizetype streamPacketOffset(int index)
{
    return index == 0 ? 0 : kULogHeaderSize + qsizetype(index - 1) * kStreamChunk;
}
}

// A PX4 vehicle's log streamed by the scripted vehicle over UDP into a file: byte for byte
// without loss, with a dropout and a clean cut where packets were lost, its name on a fixed
// clock, and a refused start.
class MAVLinkLogStreamingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void streamedLog_data();
    void streamedLog();
    void nameOnFixedClockAndSecondStart();
    void deniedStartRemovesFile();
    void armingStartsAndDisarmingStops();
    void overlongMessageIsDroppedAndResynchronised();

private:
    bool startPeer(const QJsonObject &logStreaming);
    MAVLinkLogManager *manager() const { return _fixture->vehicle()->mavlinkLogManager(); }
    QString logDirectory() const { return QDir(_saveDir->path()).filePath(QStringLiteral("Logs")); }
    QStringList logsOnDisk() const { return QDir(logDirectory()).entryList({QStringLiteral("*.ulg")}, QDir::Files); }

    std::unique_ptr<QTemporaryDir> _saveDir;
    std::unique_ptr<PeerVehicleFixture> _fixture;
};

void MAVLinkLogStreamingTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void MAVLinkLogStreamingTest::init()
{
    _saveDir = std::make_unique<QTemporaryDir>();
    QVERIFY(_saveDir->isValid());
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_saveDir->path());
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void MAVLinkLogStreamingTest::cleanup()
{
    _fixture.reset();
    _saveDir.reset();
}

bool MAVLinkLogStreamingTest::startPeer(const QJsonObject &logStreaming)
{
    QString error;
    if (!_fixture->start({{"logStreaming", logStreaming}}, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void MAVLinkLogStreamingTest::streamedLog_data()
{
    QTest::addColumn<int>("firstSeq");
    QTest::addColumn<int>("firstLost");
    QTest::addColumn<int>("lostCount");
    QTest::addColumn<int>("dropoutMsecs");
    QTest::addColumn<bool>("endByDestroying");
    QTest::addColumn<bool>("acked");

    QTest::newRow("no loss") << 0 << -1 << 0 << 0 << false << true;
    QTest::newRow("plain LOGGING_DATA, no loss") << 0 << -1 << 0 << 0 << false << false;
    QTest::newRow("65535 then 0 is no loss") << 65530 << -1 << 0 << 0 << false << true;
    // The stream's last message ends with its last packet: closing the manager still writes it.
    QTest::newRow("no loss, manager goes while recording") << 0 << -1 << 0 << 0 << true << true;
    QTest::newRow("10, 11, 14") << 10 << 12 << 2 << 20 << false << true;
    QTest::newRow("plain LOGGING_DATA, 10, 11, 14") << 10 << 12 << 2 << 20 << false << false;
    QTest::newRow("40 lost count as 25") << 100 << 140 << 40 << 250 << false << true;
    QTest::newRow("65534 then 1 lost two") << 65530 << 65535 << 2 << 20 << false << true;
}

void MAVLinkLogStreamingTest::streamedLog()
{
    QFETCH(int, firstSeq);
    QFETCH(int, firstLost);
    QFETCH(int, lostCount);
    QFETCH(int, dropoutMsecs);
    QFETCH(bool, endByDestroying);
    QFETCH(bool, acked);

    QByteArray original = readStreamedFile(kStreamSample);
    QVERIFY(original.size() > 100 * kStreamChunk);
    QString sourcePath = kStreamSample;
    if (!acked) {
        // Nothing paces plain LOGGING_DATA: the log is cut, at a message boundary, to what the
        // socket's buffer holds at once, so that a busy machine loses nothing on the way.
        const QList<qsizetype> starts = walkULog(original).starts;
        original.truncate(*std::lower_bound(starts.cbegin(), starts.cend(), qsizetype(60 * kStreamChunk)));
        sourcePath = _saveDir->filePath(QStringLiteral("plain-source.ulg"));
        QFile file(sourcePath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
    }
    QJsonArray drop;
    for (int i = 0; i < lostCount; ++i) {
        drop.append((firstLost + i) % 65536);
    }
    QVERIFY(startPeer({{"file", sourcePath}, {"firstSeq", firstSeq}, {"drop", drop}, {"chunk", kStreamChunk},
                       {"acked", acked}}));

    manager()->startLogging();
    QVERIFY(manager()->logRunning());
    QCOMPARE(manager()->logFiles()->count(), 1);
    const QString path = QDir(logDirectory()).filePath(manager()->logFiles()->value<MAVLinkLogFiles *>(0)->name() + ".ulg");
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("logStreamed"), {}, kStreamWaitMs).isEmpty());
    QVERIFY(_fixture->flushFromPeer());

    if (endByDestroying) {
        _fixture.reset();
    } else {
        manager()->stopLogging();
        QVERIFY(!manager()->logRunning());
        QVERIFY(!manager()->logFiles()->value<MAVLinkLogFiles *>(0)->writing());
        QCOMPARE(manager()->logFiles()->value<MAVLinkLogFiles *>(0)->size(), uint(QFileInfo(path).size()));
    }

    const QByteArray written = readStreamedFile(path);
    const ULogWalk result = walkULog(written);
    QVERIFY(result.reachesEnd);
    QCOMPARE(written.left(kULogHeaderSize), original.left(kULogHeaderSize));
    if (lostCount == 0) {
        QCOMPARE(written.size(), original.size());
        QVERIFY(written == original);
        return;
    }

    // Everything up to the message the loss cut, one dropout, then everything from the first
    // message that starts after the loss.
    const ULogWalk source = walkULog(original);
    QCOMPARE(result.dropoutMsecs.size(), source.dropoutMsecs.size() + 1);
    QVERIFY(result.dropoutMsecs.contains(dropoutMsecs));
    const QList<qsizetype> starts = source.starts;
    const int lostIndex = (firstLost - firstSeq + 65536) % 65536;
    const qsizetype lostFrom = streamPacketOffset(lostIndex);
    const qsizetype resumeFrom = streamPacketOffset(lostIndex + lostCount);
    const qsizetype cut = *std::prev(std::upper_bound(starts.cbegin(), starts.cend(), lostFrom));
    const qsizetype resume = *std::lower_bound(starts.cbegin(), starts.cend(), resumeFrom);
    QVERIFY(cut < lostFrom);
    QByteArray dropout(5, '\0');
    qToLittleEndian<quint16>(2, dropout.data());
    dropout[2] = 'O';
    qToLittleEndian<quint16>(quint16(dropoutMsecs), dropout.data() + 3);
    const QByteArray expected = original.left(cut) + dropout + original.mid(resume);
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written == expected);
}

void MAVLinkLogStreamingTest::nameOnFixedClockAndSecondStart()
{
    QVERIFY(startPeer({}));
    MAVLinkLogManager *logs = manager();
    QSignalSpy filesChanged(logs, &MAVLinkLogManager::logFilesChanged);
    {
        OBKManualClock wallClock(0, QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12, 345)).toUTC());
        OBKClockScope scope(&wallClock);
        logs->startLogging();
        QCOMPARE(logsOnDisk(), QStringList{QStringLiteral("001-2024-05-06-10-11-12-345.ulg")});
        QCOMPARE(logs->logFiles()->value<MAVLinkLogFiles *>(0)->name(), QStringLiteral("001-2024-05-06-10-11-12-345"));
        QVERIFY(logs->logFiles()->value<MAVLinkLogFiles *>(0)->writing());

        // A start while recording (arming after a manual start) abandons the first file: it
        // stays listed, no longer marked as being written. The second start command is refused
        // by the queue while the first is pending; that refusal leaves the new file alone.
        wallClock.advance(1000);
        logs->startLogging();
    }
    QCOMPARE(filesChanged.count(), 2);
    QCOMPARE(logs->logFiles()->count(), 2);
    const auto *first = logs->logFiles()->value<MAVLinkLogFiles *>(0);
    const auto *second = logs->logFiles()->value<MAVLinkLogFiles *>(1);
    QCOMPARE(second->name(), QStringLiteral("001-2024-05-06-10-11-13-345"));
    QVERIFY(!first->writing());
    QVERIFY(second->writing());
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("logStart"), {{"result", 0}}).isEmpty());
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(logs->logRunning());
    QCOMPARE(logs->logFiles()->count(), 2);
    QVERIFY(logs->canStartLog());
}

void MAVLinkLogStreamingTest::deniedStartRemovesFile()
{
    QVERIFY(startPeer({{"start", "deny"}}));
    MAVLinkLogManager *logs = manager();
    QSignalSpy canStart(logs, &MAVLinkLogManager::canStartLogChanged);
    logs->startLogging();
    QCOMPARE(logsOnDisk().size(), 1);
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("logStart"), {{"result", 2}}).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!logs->logRunning(), kStreamWaitMs);

    QVERIFY(!logs->canStartLog());
    QCOMPARE(canStart.count(), 1);
    QVERIFY(logsOnDisk().isEmpty());
    QCOMPARE(logs->logFiles()->count(), 0);

    // Later starts (arming with automatic start included) send nothing and make no file.
    logs->setEnableAutoStart(true);
    logs->startLogging();
    emit _fixture->vehicle()->armedChanged(true);
    QVERIFY(logsOnDisk().isEmpty());
    QCOMPARE(_fixture->commandsAtPeer(MAV_CMD_LOGGING_START).size(), 1);
    logs->setEnableAutoStart(false);
}

// With automatic start on, arming the vehicle starts a log and disarming ends it.
void MAVLinkLogStreamingTest::armingStartsAndDisarmingStops()
{
    QVERIFY(startPeer({{"file", kStreamSample}, {"chunk", kStreamChunk}}));
    manager()->setEnableAutoStart(true);

    _fixture->peer().command({{"do", "arm"}});
    QTRY_VERIFY_WITH_TIMEOUT(manager()->logRunning(), kStreamWaitMs);
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("logStreamed"), {}, kStreamWaitMs).isEmpty());
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(manager()->logFiles()->count(), 1);

    _fixture->peer().command({{"do", "disarm"}});
    QTRY_VERIFY_WITH_TIMEOUT(!manager()->logRunning(), kStreamWaitMs);
    const auto *file = manager()->logFiles()->value<MAVLinkLogFiles *>(0);
    QVERIFY(!file->writing());
    const QByteArray written = readStreamedFile(QDir(logDirectory()).filePath(file->name() + ".ulg"));
    QVERIFY(written == readStreamedFile(kStreamSample));
}


// A vehicle that opens a message and then sends packets that start none: the processor holds at
// most one ULog message, drops the overlong one with one warning, and writes the valid stream that
// follows byte for byte.
void MAVLinkLogStreamingTest::overlongMessageIsDroppedAndResynchronised()
{
    const QByteArray sample = readStreamedFile(kStreamSample);
    QVERIFY(sample.size() > kULogHeaderSize + 10 * kStreamChunk);
    const QString path = _saveDir->filePath(QStringLiteral("hostile.ulg"));
    LogLineRecorder log(QStringLiteral("Vehicle.MAVLinkLogManager"));
    MAVLinkLogProcessor processor;
    QVERIFY(processor.create(path));

    uint16_t sequence = 0;
    QVERIFY(processor.processStreamData(sequence++, 255, sample.left(kULogHeaderSize)));
    QByteArray opening(kStreamChunk, 'd');
    qToLittleEndian<quint16>(65535, opening.data());
    opening[2] = 'D';
    QVERIFY(processor.processStreamData(sequence++, 0, opening));
    const QByteArray filler(kStreamChunk, 'x');
    qsizetype mostPending = 0;
    for (int i = 0; i < 100000; ++i) {
        QVERIFY(processor.processStreamData(sequence++, 255, filler));
        mostPending = std::max(mostPending, processor.pendingBytes());
    }
    QVERIFY2(mostPending < 70 * 1024, qPrintable(QString::number(mostPending)));
    QCOMPARE(log.count(QStringLiteral("Log stream message longer than any ULog message")), 1);

    // The sample's messages after its header, cut into packets that say where a message starts.
    const QList<qsizetype> starts = walkULog(sample).starts;
    for (qsizetype offset = kULogHeaderSize; offset < sample.size(); offset += kStreamChunk) {
        const auto start = std::lower_bound(starts.cbegin(), starts.cend(), offset);
        const uint8_t first = start != starts.cend() && *start < offset + kStreamChunk ? uint8_t(*start - offset) : 255;
        QVERIFY(processor.processStreamData(sequence++, first, sample.mid(offset, kStreamChunk)));
        QVERIFY(processor.pendingBytes() < 70 * 1024);
    }
    processor.close();
    QVERIFY(readStreamedFile(path) == sample);
    QCOMPARE(log.count(QStringLiteral("Log stream message longer than any ULog message")), 1);
}

OBK_REGISTER_TEST(MAVLinkLogStreamingTest);
#include "MAVLinkLogStreamingTest.moc"
