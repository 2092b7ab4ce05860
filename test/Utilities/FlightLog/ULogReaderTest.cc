/*
 * Counts the data messages of each topic in sample logs twice and compares the results. A node
 * script prints its counts as JSON; the reader gets the same file in chunks and reports to a
 * handler, which maps message ids to topic names and counts under those names. The test fails, and
 * is not skipped, when node is absent.
 */
#include "Utilities/FlightLog/ULogDataHandlerInterface.h"
#include "Utilities/FlightLog/ULogReader.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

#include <map>

// The ULog reader against an independent reader of the published format (the npm package
// @foxglove/ulog, run by node): the same topics with the same numbers of data messages.
class ULogReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void sameTopicsAndCounts_data();
    void sameTopicsAndCounts();
};

namespace {

// Gathers what the reader reports. The counts sit in a QVariantMap, whose keys are sorted, so its
// key list can be compared directly with the peer's.
class CountingHandler : public ULog::DataHandlerInterface
{
public:
    void addLoggedMessage(uint8_t multiId, uint16_t msgId, const std::string &name) override
    {
        const QString topic = QString::fromStdString(name);
        // Names must be spelled as the peer spells them: instance 0 is the plain topic, instance 1
        // of "gps" is "gps[1]".
        prefixes[msgId] = multiId == 0 ? topic : QStringLiteral("%1[%2]").arg(topic).arg(multiId);
        // A topic without data still gets an entry of 0, and a repeated subscription keeps the
        // count reached so far.
        counts.insert(prefixes[msgId], counts.value(prefixes[msgId], 0));
    }
    void data(const ULog::Data &data) override
    {
        const auto it = prefixes.find(data.msgId);
        // Data for an id that was not announced before is not counted.
        if (it != prefixes.end()) {
            counts[it->second] = counts.value(it->second).toInt() + 1;
        }
    }
    void error(const std::string &message, bool recoverable) override
    {
        // Recoverable errors do not fail the test; the counts have to agree all the same.
        if (!recoverable) {
            fatal = QString::fromStdString(message);
        }
    }

    std::map<uint16_t, QString> prefixes;
    QVariantMap counts;
    QString fatal;
};

} // namespace

void ULogReaderTest::sameTopicsAndCounts_data()
{
    QTest::addColumn<QString>("file");
    for (const char *name : {"sample_log_small.ulg", "sample_px4_events.ulg", "sample_appended_multiple.ulg",
                             "sample_logging_tagged_and_default_params.ulg"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void ULogReaderTest::sameTopicsAndCounts()
{
    QFETCH(QString, file);
    const QString path = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/px4-ulog/") + file;
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY2(!node.isEmpty(), "node is not installed (scripts/setup.sh installs it)");
    QProcess peer;
    // The script is named by a relative path, so node has to start in this directory.
    peer.setWorkingDirectory(QStringLiteral(OBK_TEST_SOURCE_DIR "/peers"));
    peer.start(node, {QStringLiteral("lib/ulog-summary.js"), path});
    QVERIFY(peer.waitForFinished(120000));
    QVERIFY2(peer.exitCode() == 0, peer.readAllStandardError().constData());
    const QVariantMap expected = QJsonDocument::fromJson(peer.readAllStandardOutput()).object().toVariantMap()
                                     .value(QStringLiteral("topics")).toMap();
    // Output that is not JSON also ends up as an empty map, which would match a reader that found
    // no topics.
    QVERIFY(!expected.isEmpty());

    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    auto handler = std::make_shared<CountingHandler>();
    ULog::Reader reader(handler);
    // The last chunk is shorter: 150000 bytes go in as 65536, 65536 and 18928.
    for (qsizetype at = 0; at < bytes.size(); at += 65536) {
        reader.readChunk(reinterpret_cast<const uint8_t *>(bytes.constData() + at),
                         static_cast<int>(std::min<qsizetype>(65536, bytes.size() - at)));
    }
    QCOMPARE(handler->fatal, QString());
    // The loop below looks only at expected topics, so a surplus topic shows up here.
    QCOMPARE(handler->counts.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QCOMPARE(handler->counts.value(it.key()).toInt(), it->toInt());
    }
}

OBK_REGISTER_TEST(ULogReaderTest);
#include "ULogReaderTest.moc"
