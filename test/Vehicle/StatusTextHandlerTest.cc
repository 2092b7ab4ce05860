/*
 * Sends STATUSTEXT messages from a scripted peer to a vehicle and follows them from the joining of
 * chunks to the formatted lines, the unread counts and the bounded list. In a chunked text a chunk
 * of less than 50 characters is the end, while a full one leaves the text open for another 1000
 * ms. The clock moves only when a test moves it, so the moment at which a text comes out can be
 * compared exactly. Counts and lines are kept apart: resetting the counts leaves the lines, and
 * clearing the messages empties both.
 */
#include "PeerVehicleFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "Utilities/Time/OBKClock.h"
#include "Vehicle/StatusTextHandler.h"
#include "Vehicle/StatusTextMessageList.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// A vehicle's STATUSTEXT messages from the scripted vehicle over UDP, on the manual clock: chunks
// joined per component, lost and late chunks, and the formatted list with its counts.
class StatusTextHandlerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reassembly_data();
    void reassembly();
    void formattedList();
    void countsAndReset_data();
    void countsAndReset();
    void listKeepsTheNewest();

private:
    void send(int compid, int severity, const QString &text, int id = 0, int chunkSeq = 0);

    std::unique_ptr<PeerVehicleFixture> _fixture;
    // The clock's reading once the vehicle is up; reassembly() records its times relative to it.
    qint64 _startMsecs = 0;
};

namespace {
// 50 characters fill the text field of a STATUSTEXT completely, so such a chunk does not show
// whether another one follows. Different letters make a swapped or misplaced chunk visible.
const QString kFull1(50, QLatin1Char('a'));
const QString kFull2(50, QLatin1Char('b'));
const QString kFull3(50, QLatin1Char('c'));
// Stands in the joined text where chunks are missing, in the middle or at the end.
const QString kMissing = QStringLiteral(" ... ");
} // namespace

void StatusTextHandlerTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    QString error;
    // A failure here keeps the test function from running without a vehicle.
    QVERIFY2(_fixture->start({}, &error, false, MAV_AUTOPILOT_ARDUPILOTMEGA), qPrintable(error));
    _startMsecs = OBKClock::nowMsecs();
}

void StatusTextHandlerTest::cleanup()
{
    _fixture.reset();
}

// An id of 0 marks a text that is complete in one message; with any other id, `chunkSeq` gives the
// place of the chunk, counted from 0.
void StatusTextHandlerTest::send(int compid, int severity, const QString &text, int id, int chunkSeq)
{
    _fixture->peer().command({{"do", "send"},
                              {"name", "STATUSTEXT"},
                              {"compid", compid},
                              {"fields", QJsonObject{{"severity", severity},
                                                     {"text", text},
                                                     {"id", id},
                                                     {"chunk_seq", chunkSeq}}}});
}


void StatusTextHandlerTest::reassembly_data()
{
    // Steps: {"at", "compid", "id", "seq", "text"}; expected: {"at", "compid", "text"} in order.
    QTest::addColumn<QJsonArray>("steps");
    QTest::addColumn<QJsonArray>("expected");

    // With id 0 even a full field is complete: the text comes out at 0 ms, with no wait and no
    // mark for a missing end.
    QTest::newRow("unchunked 50 characters at once")
        << QJsonArray{QJsonObject{{"at", 0}, {"compid", 1}, {"id", 0}, {"seq", 0}, {"text", kFull1}}}
        << QJsonArray{QJsonObject{{"at", 0}, {"compid", 1}, {"text", kFull1}}};
    // Chunk 2 never comes, so the mark stands between chunks 1 and 3. "c3" is short and ends the
    // text at once. The prefixes replace two letters each, which keeps the first two chunks at 50
    // characters.
    QTest::newRow("chunks 0, 1, 3 of id 7")
        << QJsonArray{QJsonObject{{"at", 0}, {"compid", 1}, {"id", 7}, {"seq", 0}, {"text", "c0" + kFull1.mid(2)}},
                      QJsonObject{{"at", 0}, {"compid", 1}, {"id", 7}, {"seq", 1}, {"text", "c1" + kFull2.mid(2)}},
                      QJsonObject{{"at", 0}, {"compid", 1}, {"id", 7}, {"seq", 3}, {"text", "c3"}}}
        << QJsonArray{QJsonObject{{"at", 0}, {"compid", 1},
                                  {"text", "c0" + kFull1.mid(2) + "c1" + kFull2.mid(2) + kMissing + "c3"}}};
    // The wait counts from the chunk's arrival: 200 + 1000 = 1200. Nothing shows that the text was
    // complete, so it ends with the mark.
    QTest::newRow("a lone full chunk ends 1000 ms after it")
        << QJsonArray{QJsonObject{{"at", 200}, {"compid", 1}, {"id", 7}, {"seq", 0}, {"text", kFull1}}}
        << QJsonArray{QJsonObject{{"at", 1200}, {"compid", 1}, {"text", kFull1 + kMissing}}};
    // The pending text comes out at 100 ms, not at its time-out of 1000, and ahead of the text
    // that pushed it out.
    QTest::newRow("a new id abandons the pending text")
        << QJsonArray{QJsonObject{{"at", 0}, {"compid", 1}, {"id", 7}, {"seq", 0}, {"text", kFull1}},
                      QJsonObject{{"at", 100}, {"compid", 1}, {"id", 0}, {"seq", 0}, {"text", "next"}}}
        << QJsonArray{QJsonObject{{"at", 100}, {"compid", 1}, {"text", kFull1 + kMissing}},
                      QJsonObject{{"at", 100}, {"compid", 1}, {"text", "next"}}};
    // Another component completing its text must not hold back the first one's time-out.
    QTest::newRow("each component times out on its own")
        << QJsonArray{QJsonObject{{"at", 0}, {"compid", 1}, {"id", 7}, {"seq", 0}, {"text", kFull1}},
                      QJsonObject{{"at", 400}, {"compid", 2}, {"id", 9}, {"seq", 0}, {"text", kFull2}},
                      QJsonObject{{"at", 600}, {"compid", 2}, {"id", 9}, {"seq", 1}, {"text", "end"}}}
        << QJsonArray{QJsonObject{{"at", 600}, {"compid", 2}, {"text", kFull2 + "end"}},
                      QJsonObject{{"at", 1000}, {"compid", 1}, {"text", kFull1 + kMissing}}};
    // Both components use id 7, so the id alone cannot tell their chunks apart. The second full
    // chunk of component 2 starts the wait anew: its text comes out at 800 + 1000 = 1800 ms, not
    // at 1000.
    QTest::newRow("interleaved components keep their chunks apart")
        << QJsonArray{QJsonObject{{"at", 0}, {"compid", 1}, {"id", 7}, {"seq", 0}, {"text", kFull1}},
                      QJsonObject{{"at", 0}, {"compid", 2}, {"id", 7}, {"seq", 0}, {"text", kFull2}},
                      QJsonObject{{"at", 0}, {"compid", 1}, {"id", 7}, {"seq", 1}, {"text", "one"}},
                      QJsonObject{{"at", 800}, {"compid", 2}, {"id", 7}, {"seq", 1}, {"text", kFull3}}}
        << QJsonArray{QJsonObject{{"at", 0}, {"compid", 1}, {"text", kFull1 + "one"}},
                      QJsonObject{{"at", 1800}, {"compid", 2}, {"text", kFull2 + kFull3 + kMissing}}};
}

void StatusTextHandlerTest::reassembly()
{
    QFETCH(QJsonArray, steps);
    QFETCH(QJsonArray, expected);

    QJsonArray received;
    (void)connect(_fixture->vehicle()->statusTextHandler(), &StatusTextHandler::textMessageReceived, this,
                  [this, &received](MAV_COMPONENT compId, MAV_SEVERITY, const QString &text, const QString &description) {
                      // A failing QVERIFY leaves only this lambda. The text is then not recorded,
                      // and the final comparison fails as well.
                      QVERIFY(description.isEmpty());
                      received.append(QJsonObject{
                          {"at", OBKClock::nowMsecs() - _startMsecs}, {"compid", int(compId)}, {"text", text}});
                  });

    for (const QJsonValue &value : std::as_const(steps)) {
        const QJsonObject step = value.toObject();
        // "at" counts from the start of the test, not from the step before, so the rows list their
        // steps in order of time. Steps with the same time are sent without the clock moving
        // between them.
        QVERIFY(_fixture->runTo(step.value("at").toInteger()));
        send(step.value("compid").toInt(), MAV_SEVERITY_INFO, step.value("text").toString(), step.value("id").toInt(),
             step.value("seq").toInt());
    }
    // The clock stops at each time-out on the way, so each text is stamped with its own moment.
    QVERIFY(_fixture->runTo(3000));
    // The 3000 ms lie well past the latest expected text, at 1800, so a text that came out twice
    // or too late would be in the array. The order counts too.
    QCOMPARE(received, expected);
}

void StatusTextHandlerTest::formattedList()
{
    // Set up before the first text is sent, so that it catches the message shown for the critical
    // one.
    AppMessageRecorder messages;
    Vehicle *vehicle = _fixture->vehicle();
    QSignalSpy lines(vehicle, &Vehicle::newFormattedMessage);

    send(1, MAV_SEVERITY_INFO, QStringLiteral("<b>x</b>"));
    send(1, MAV_SEVERITY_WARNING, QStringLiteral("two\nlines"));
    // The second component shows up here. The two lines before it stay as they are, without a
    // component.
    send(2, MAV_SEVERITY_CRITICAL, QStringLiteral("three"));
    // 9 lies outside the severities 0 to 7: the line gets an empty label and the style of a normal
    // text, and is not dropped.
    send(1, 9, QStringLiteral("four"));
    QTRY_COMPARE_WITH_TIMEOUT(lines.count(), 4, 10000);

    // The time of day is matched by its form only, hh:mm:ss.zzz, and is put in for the %1 of each
    // pattern.
    const QString time = QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d");
    const QStringList expected{
        // The vehicle's text is shown literally, never as markup.
        QStringLiteral("^<font style=\"<#N>\">\\[%1 \\] Info: &lt;b&gt;x&lt;/b&gt;</font><br/>$"),
        QStringLiteral("^<font style=\"<#I>\">\\[%1 \\] Warning: two<br/>lines</font><br/>$"),
        // From the second component on, every line names its component.
        QStringLiteral("^<font style=\"<#E>\">\\[%1 COMP:2\\] Critical: three</font><br/>$"),
        QStringLiteral("^<font style=\"<#N>\">\\[%1 COMP:1\\] : four</font><br/>$"),
    };
    QString newestFirst;
    for (int i = 0; i < expected.size(); ++i) {
        const QString line = lines.at(i).at(0).toString();
        QVERIFY2(QRegularExpression(expected.at(i).arg(time)).match(line).hasMatch(), qPrintable(line));
        newestFirst.prepend(line);
    }
    // The whole text is the lines joined newest first with nothing between them, since each line
    // brings its own line break.
    QCOMPARE(vehicle->formattedMessages(), newestFirst);
    // The error-level text is shown as a critical message, as the vehicle sent it.
    QCOMPARE(messages.texts(OBKAppMessages::Kind::CriticalVehicle), QStringList{QStringLiteral("three")});
}

void StatusTextHandlerTest::countsAndReset_data()
{
    QTest::addColumn<QList<int>>("severities");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("afterErrorReset");
    QTest::addColumn<QString>("typeAfterErrorReset");

    // Severities 0 and 3 are errors, so 6 - 2 = 4 remain. The worst of what is left, the 4,
    // decides the type: warning.
    QTest::newRow("errors, a warning, normal") << QList<int>{0, 3, 4, 6, 7, 6} << 6 << 4 << "warning";
    QTest::newRow("errors and normal") << QList<int>{2, 1, 6, 7, 6} << 5 << 3 << "normal";
    QTest::newRow("errors only") << QList<int>{0, 3} << 2 << 0 << "none";
    // A notice, 5, is no error: the reset takes nothing away and the type stays.
    QTest::newRow("notice counts as warning") << QList<int>{5} << 1 << 1 << "warning";
}

void StatusTextHandlerTest::countsAndReset()
{
    QFETCH(QList<int>, severities);
    QFETCH(int, count);
    QFETCH(int, afterErrorReset);
    QFETCH(QString, typeAfterErrorReset);
    AppMessageRecorder messages;

    Vehicle *vehicle = _fixture->vehicle();
    for (int severity : std::as_const(severities)) {
        send(1, severity, QStringLiteral("text %1").arg(severity));
    }
    QTRY_COMPARE_WITH_TIMEOUT(int(vehicle->messageCount()), count, 10000);
    // Lower numbers are more severe, and 3 is MAV_SEVERITY_ERROR, so 0 to 3 are error-level.
    const bool anyError = std::any_of(severities.cbegin(), severities.cend(), [](int s) { return s <= 3; });
    QCOMPARE(vehicle->messageTypeError(), anyError);

    // Created after the texts have come in, so it counts only what the reset emits. Without an
    // error there is nothing to reset and no signal.
    QSignalSpy countChanged(vehicle, &Vehicle::messageCountChanged);
    vehicle->resetErrorLevelMessages();
    QCOMPARE(int(vehicle->messageCount()), afterErrorReset);
    QCOMPARE(countChanged.count(), anyError ? 1 : 0);
    const QMap<QString, bool> types{{"none", vehicle->messageTypeNone()},
                                    {"normal", vehicle->messageTypeNormal()},
                                    {"warning", vehicle->messageTypeWarning()},
                                    {"error", vehicle->messageTypeError()}};
    // keys(true) returns the name of every flag that is set, so the comparison with a single name
    // also proves that the other three are off.
    QCOMPARE(types.keys(true), QStringList{typeAfterErrorReset});
    // Read or not, the lines stay.
    QCOMPARE(vehicle->formattedMessages().count(QStringLiteral("<br/>")), severities.size());

    // Unlike clearMessages(), this sets only the counts and the type back.
    vehicle->statusTextHandler()->resetAllMessages();
    QCOMPARE(vehicle->messageCount(), 0u);
    QVERIFY(vehicle->messageTypeNone());
    QCOMPARE(vehicle->formattedMessages().count(QStringLiteral("<br/>")), severities.size());
}

// A vehicle sending texts without end: the list keeps the newest, newest first, counts the rest,
// and Clear Messages empties it, the text the page shows included.
void StatusTextHandlerTest::listKeepsTheNewest()
{
    constexpr int kMax = StatusTextMessageList::kMaxMessages;
    // Three more than fit: the texts are numbered 0 to kSent - 1, so 0, 1 and 2 must go and text 3
    // is the oldest one kept.
    constexpr int kSent = kMax + 3;
    Vehicle *vehicle = _fixture->vehicle();
    StatusTextMessageList *list = vehicle->formattedMessageList();
    QSignalSpy lines(vehicle, &Vehicle::newFormattedMessage);
    QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);
    _fixture->peer().command({{"do", "flood"}, {"name", "STATUSTEXT"}, {"count", kSent}, {"rateHz", 20000},
                              {"fields", QJsonObject{{"severity", MAV_SEVERITY_INFO}}}, {"indexed", QJsonObject{{"text", "text "}}}});
    // The signal comes once for each text, also for those that push an older one out, so this
    // count can reach kSent while the list stays at kMax.
    QTRY_COMPARE_WITH_TIMEOUT(lines.count(), kSent, 30000);

    QCOMPARE(list->rowCount(), kMax);
    QCOMPARE(list->count(), kMax);
    QCOMPARE(list->dropped(), kSent - kMax);
    QCOMPARE(inserted.count(), kSent);
    // The second argument of rowsInserted() is the first new row. Each text has to be inserted
    // alone at row 0, since that is what keeps the list newest first.
    QVERIFY(std::all_of(inserted.cbegin(), inserted.cend(), [](const QList<QVariant> &rows) { return rows.at(1).toInt() == 0; }));
    const auto row = [list](int i) { return list->data(list->index(i), StatusTextMessageList::TextRole).toString(); };
    // The "<" belongs to the closing tag right after the number and keeps "text 3" from matching
    // "text 30".
    QVERIFY2(row(0).contains(QStringLiteral("text %1<").arg(kSent - 1)), qPrintable(row(0)));
    QVERIFY2(row(kMax - 1).contains(QStringLiteral("text %1<").arg(kSent - kMax)), qPrintable(row(kMax - 1)));
    QCOMPARE(row(0), lines.last().at(0).toString());
    const QString all = vehicle->formattedMessages();
    // The joined text is bounded in the same way as the list and begins and ends with the same
    // lines.
    QCOMPARE(all.count(QStringLiteral("<br/>")), kMax);
    QVERIFY(all.startsWith(row(0)));
    QVERIFY(all.endsWith(row(kMax - 1)));
    // The unread count is of every text that came.
    QCOMPARE(int(vehicle->messageCount()), kSent);

    // Clearing must announce the emptied text once, or a view bound to it would go on showing the
    // old lines.
    QSignalSpy shownText(vehicle, &Vehicle::formattedMessagesChanged);
    vehicle->clearMessages();
    QCOMPARE(list->count(), 0);
    // The number of dropped texts starts again from 0 together with the list.
    QCOMPARE(list->dropped(), 0);
    QCOMPARE(vehicle->formattedMessages(), QString());
    QCOMPARE(shownText.count(), 1);
    QCOMPARE(vehicle->messageCount(), 0u);
    // The list goes on taking texts after it was cleared, and the new one pushes nothing out.
    send(1, MAV_SEVERITY_INFO, QStringLiteral("after"));
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
    QCOMPARE(list->dropped(), 0);
}

OBK_REGISTER_TEST(StatusTextHandlerTest);
#include "StatusTextHandlerTest.moc"
