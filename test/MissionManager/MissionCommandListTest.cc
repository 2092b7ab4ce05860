/*
 * Writes small MavCmdInfo files into a temporary directory, loads each through the
 * MissionCommandList constructor, and compares the ids listed, the ids found and the lines logged
 * with what is expected. loadFile_data() fills the table and Qt Test runs loadFile() once per row,
 * so a new kind of bad file needs only a row. Loading happens while the list is constructed, so
 * the log recorder has to exist before the list does.
 */
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "MissionManager/MissionCommandList.h"
#include "MissionManager/MissionCommandUIInfo.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// Whole MavCmdInfo files: what a bad file or a bad entry leaves behind, and which of two entries
// for one id is found.
class MissionCommandListTest : public QObject
{
    Q_OBJECT

private slots:
    void loadFile_data();
    void loadFile();
    void laterEntryForAnIdWins();
    void noFileName();
};

namespace {

// Pastes `entries` in unchecked, so a row can also pass something that is no array: file(kDelay)
// yields "mavCmdInfo": {"id": 112, ...}, which is what the "entries not an array" row needs.
QByteArray file(const QByteArray &entries, const QByteArray &header = R"("version": 1, "fileType": "MavCmdInfo")")
{
    return "{" + header + ", \"mavCmdInfo\": " + entries + "}";
}

const QByteArray kDelay = R"({"id": 112, "rawName": "MAV_CMD_CONDITION_DELAY"})";
const QByteArray kJump = R"({"id": 177, "rawName": "MAV_CMD_DO_JUMP"})";

} // namespace

void MissionCommandListTest::loadFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("base");
    QTest::addColumn<QList<int>>("commandIds");
    QTest::addColumn<QList<int>>("found");
    QTest::addColumn<QString>("warning");

    // The jump (177) stands before the delay (112) in the file, yet 112 is expected first:
    // commandIds() is sorted by id and does not keep file order.
    QTest::newRow("two entries, ids ascending") << file("[" + kJump + ", " + kDelay + "]") << true
                                                << QList<int>{112, 177} << QList<int>{112, 177} << QString();
    QTest::newRow("empty list") << file("[]") << false << QList<int>{} << QList<int>{} << QString();
    QTest::newRow("not JSON") << QByteArray("{\"version\": ") << true << QList<int>{} << QList<int>{}
                              << QStringLiteral("Internal Error: Unable to parse json file");
    QTest::newRow("wrong file type") << file("[" + kDelay + "]", R"("version": 1, "fileType": "FactMetaData")")
                                     << true << QList<int>{} << QList<int>{}
                                     << QStringLiteral("Incorrect file type key expected:MavCmdInfo actual:FactMetaData");
    QTest::newRow("version 0") << file("[" + kDelay + "]", R"("version": 0, "fileType": "MavCmdInfo")") << true
                               << QList<int>{} << QList<int>{}
                               << QStringLiteral("File version 0 is no longer supported");
    // With the version 0 row this brackets the one accepted version: 0 is too old, 2 too new, and
    // each has its own text.
    QTest::newRow("version 2") << file("[" + kDelay + "]", R"("version": 2, "fileType": "MavCmdInfo")") << true
                               << QList<int>{} << QList<int>{}
                               << QStringLiteral("File version 2 is newer than current supported version 1");
    QTest::newRow("entries not an array") << file(kDelay) << true << QList<int>{} << QList<int>{}
                                          << QStringLiteral("mavCmdInfo not array");
    // A stop keeps what loaded before it findable, but the merge takes nothing from the list.
    QTest::newRow("element not an object") << file("[" + kDelay + ", 5, " + kJump + "]") << true
                                           << QList<int>{} << QList<int>{112}
                                           << QStringLiteral("mavCmdArray should contain objects");
    QTest::newRow("bad entry stops the file")
        << file("[" + kDelay + R"(, {"id": 16, "rawName": "MAV_CMD_NAV_WAYPOINT", "friendlyEdit": true}, )" + kJump + "]")
        << true << QList<int>{} << QList<int>{112}
        << QStringLiteral("MAV_CMD_NAV_WAYPOINT Missing friendlyName for friendly edit");
    // The same entry loads in a base file; here only `base` being false turns its rawName into an
    // error.
    QTest::newRow("full entry in an override file") << file("[" + kDelay + "]") << false << QList<int>{}
                                                    << QList<int>{}
                                                    << QStringLiteral("Only the full object should specify rawName");
}

void MissionCommandListTest::loadFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, base);
    QFETCH(QList<int>, commandIds);
    QFETCH(QList<int>, found);
    QFETCH(QString, warning);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile out(dir.filePath(QStringLiteral("MavCmdInfo.json")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    // Closing flushes the buffered bytes to disk. The list opens the file by name, so without this
    // it could read an incomplete file.
    out.close();

    const LogLineRecorder log(QStringLiteral("MissionManager.MissionCommandList"));
    const MissionCommandList list(out.fileName(), base);
    QCOMPARE(list.commandIds(), commandIds);
    // These are the ids used in the rows. 16 belongs to the entry that is refused and is never in
    // `found`, so a half-read entry must not become findable.
    for (int command : {16, 112, 177}) {
        QCOMPARE(list.getUIInfo(command) != nullptr, found.contains(command));
    }
    if (warning.isEmpty()) {
        QCOMPARE(log.linesAtLeast(QtWarningMsg), QStringList());
    } else {
        QVERIFY2(log.contains(warning), qPrintable(log.lines().join(QLatin1Char('\n'))));
        // Exactly one warning per bad file: the first fault ends the load, and it must not be
        // reported again on the way out.
        QCOMPARE(log.linesAtLeast(QtWarningMsg).size(), 1);
    }
}

// The two entries differ in their description alone, which is how the test tells which one was
// kept. The id itself must be listed once.
void MissionCommandListTest::laterEntryForAnIdWins()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile out(dir.filePath(QStringLiteral("MavCmdInfo.json")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file(R"([{"id": 176, "rawName": "MAV_CMD_DO_SET_MODE", "description": "first"},
                       {"id": 176, "rawName": "MAV_CMD_DO_SET_MODE", "description": "second"}])"));
    out.close();

    const MissionCommandList list(out.fileName(), true);
    QCOMPARE(list.commandIds(), QList<int>{176});
    QCOMPARE(list.getUIInfo(176)->description(), QStringLiteral("second"));
}

// An empty name gives an empty list and, unlike a bad file, not one log line at any level.
void MissionCommandListTest::noFileName()
{
    const LogLineRecorder log(QStringLiteral("MissionManager.MissionCommandList"));
    const MissionCommandList list(QString(), true);
    QVERIFY(list.commandIds().isEmpty());
    QVERIFY(log.lines().isEmpty());
}

OBK_REGISTER_TEST(MissionCommandListTest);
#include "MissionCommandListTest.moc"
