/*
 * Checks the list of a tower's further video streams, first as a bare model with no socket and
 * then joined to a socket client that talks to a local peer playing the service. In the joined
 * test commands go out as frames and events come back into the rows, so running state, address and
 * error text are read through the model's roles. That test is one long sequence, and each step
 * starts from what the step before it left. The address builder is also checked alone against a
 * table of base addresses.
 */
#include "Sarvo/SarvoAdditionalVideoStreams.h"
#include "Sarvo/SarvoMediaUrl.h"
#include "Sarvo/SarvoSocketClient.h"
#include "SarvoPeer.h"

#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// A tower's further video streams: rows from its record, switched by socket events against the
// service's stand-in, and the address each publishing stream is played from.
class SarvoAdditionalVideoStreamsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void seedDropsDuplicates();
    void followsTheTower();
    void mediaUrl_data();
    void mediaUrl();
};

using Streams = SarvoAdditionalVideoStreams;

void SarvoAdditionalVideoStreamsTest::cleanup()
{
    // Filter rules are process-wide and this runs after each test, even one that stopped at a
    // failed check, so debug output never carries over into the next test.
    QLoggingCategory::setFilterRules(QString());
}

void SarvoAdditionalVideoStreamsTest::seedDropsDuplicates()
{
    QLoggingCategory::setFilterRules(QStringLiteral("Sarvo.debug=true"));
    LogLineRecorder log(QStringLiteral("Sarvo"));
    Streams streams(nullptr, QUrl(QStringLiteral("rtsp://h:8554/live")), QStringLiteral("T1"));
    // Five entries leave two rows: the second "a" is a duplicate, one object has no id, and 5 is
    // no object. The first entry with an id wins, so row 0 stays "Front" and enabled. A missing
    // "enabled" reads as false.
    streams.seed({QJsonObject{{"id", "a"}, {"name", "Front"}, {"enabled", true}}, QJsonObject{{"id", "b"}},
                  QJsonObject{{"id", "a"}, {"name", "Again"}}, QJsonObject{{"name", "no id"}}, 5});
    QCOMPARE(streams.rowCount(), 2);
    QCOMPARE(streams.data(streams.index(0), Streams::NameRole).toString(), QStringLiteral("Front"));
    QCOMPARE(streams.data(streams.index(0), Streams::EnabledRole).toBool(), true);
    QCOMPARE(streams.data(streams.index(1), Streams::StreamIdRole).toString(), QStringLiteral("b"));
    QCOMPARE(streams.data(streams.index(1), Streams::EnabledRole).toBool(), false);
    QCOMPARE(log.count(QStringLiteral("duplicate_stream_id")), 1);
    // An empty id matches no row, although an entry without an id was in the list.
    QCOMPARE(streams.indexOf(QString()), -1);
}

void SarvoAdditionalVideoStreamsTest::followsTheTower()
{
    SarvoPeer peer;
    QString error;
    QVERIFY2(peer.start(&error), qPrintable(error));
    SarvoSocketClient socket(peer.socketUrl(), QStringLiteral("o1"));
    Streams streams(&socket, QUrl(QStringLiteral("rtsp://h:8554/live")), QStringLiteral("T1"));
    streams.seed({QJsonObject{{"id", "cam2"}, {"enabled", true}}});
    streams.setOperatePermitted(true);
    socket.connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), SarvoSocketClient::Connected, 10000);

    streams.startStream(QStringLiteral("cam2"));
    QVERIFY(!peer.waitForFrame(QStringLiteral(R"(42["tower:play_additional_video",{"stream_id":"cam2","tower_id":"T1"}])")).isEmpty());
    const QModelIndex row = streams.index(0);
    // The first record is for tower T9 and the second names no tower. The row must end with the
    // token of the third, which names T1.
    peer.emitEvent(QStringLiteral("tower:additional_video_is_publishing"),
                   {QJsonObject{{"tower_id", "T9"}, {"stream_id", "cam2"}, {"stream_video_token", "other"}},
                    QJsonObject{{"stream_id", "cam2"}, {"stream_video_token", "other"}},
                    QJsonObject{{"tower_id", "T1"}, {"stream_id", "cam2"}, {"stream_video_token", "t/k n"}}});
    QTRY_VERIFY_WITH_TIMEOUT(streams.data(row, Streams::RunningRole).toBool(), 10000);
    // The path segment joins tower and stream id, and the token "t/k n" becomes t%2Fk%20n. The
    // encoded form is compared because QUrl's default text shows %20 as a space.
    QCOMPARE(streams.data(row, Streams::MediaUrlRole).toUrl().toString(QUrl::FullyEncoded),
             QStringLiteral("rtsp://h:8554/live/T1_-_-_cam2?vt=t%2Fk%20n"));
    // A new list from the tower renames a stream it still has and keeps what is known of it.
    streams.seed({QJsonObject{{"id", "cam1"}, {"name", "Belly"}}, QJsonObject{{"id", "cam2"}, {"name", "Mast"}, {"enabled", true}}});
    // cam1 now stands in front, so cam2 has moved from row 0 to row 1. Running state and address
    // must follow the id and not the row number.
    QCOMPARE(streams.data(streams.index(1), Streams::NameRole).toString(), QStringLiteral("Mast"));
    QVERIFY(streams.data(streams.index(1), Streams::RunningRole).toBool());
    QCOMPARE(streams.data(streams.index(1), Streams::MediaUrlRole).toUrl().toString(QUrl::FullyEncoded),
             QStringLiteral("rtsp://h:8554/live/T1_-_-_cam2?vt=t%2Fk%20n"));
    QVERIFY(!streams.data(streams.index(0), Streams::RunningRole).toBool());
    // Brings cam2 back to row 0. The plain QModelIndex in row is not updated by the model, so the
    // checks below need the stream in its first place again.
    streams.seed({QJsonObject{{"id", "cam2"}, {"name", "Mast"}, {"enabled", true}}});

    // A play error may come without tower id.
    peer.emitEvent(QStringLiteral("towers:additional_video_play_error"),
                   {QJsonObject{{"stream_id", "cam2"}, {"error_message", "decoder lost"}}});
    QTRY_COMPARE_WITH_TIMEOUT(streams.data(row, Streams::ErrorMessageRole).toString(), QStringLiteral("decoder lost"), 10000);
    // A command sent again clears it.
    streams.startStream(QStringLiteral("cam2"));
    // Compared without waiting: the old error goes as the command is issued, not when an answer
    // comes.
    QCOMPARE(streams.data(row, Streams::ErrorMessageRole).toString(), QString());

    peer.emitEvent(QStringLiteral("tower:additional_video_stopped"), {QJsonObject{{"tower_id", "T1"}, {"stream_id", "cam2"}}});
    QTRY_VERIFY_WITH_TIMEOUT(!streams.data(row, Streams::RunningRole).toBool(), 10000);
    // A stopped stream has no address, so the role gives an empty QUrl.
    QCOMPARE(streams.data(row, Streams::MediaUrlRole).toUrl(), QUrl());

    peer.command({{"do", "drop"}});
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), SarvoSocketClient::Reconnecting, 10000);
    // With the connection down, the failure to send shows in the row's error text as soon as the
    // call returns.
    streams.startStream(QStringLiteral("cam2"));
    QCOMPARE(streams.data(row, Streams::ErrorMessageRole).toString(),
             QStringLiteral("Failed to send the additional video stream command"));
}

void SarvoAdditionalVideoStreamsTest::mediaUrl_data()
{
    QTest::addColumn<QUrl>("base");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");

    // A base without a path gains the slash before the name, while "/live/" below does not get a
    // second one.
    QTest::newRow("empty path") << QUrl(QStringLiteral("rtsp://127.0.0.1:8554")) << "T1" << "" << "rtsp://127.0.0.1:8554/T1?vt=tok";
    QTest::newRow("path with slash") << QUrl(QStringLiteral("rtsp://h/live/")) << "T1" << "" << "rtsp://h/live/T1?vt=tok";
    QTest::newRow("old token replaced") << QUrl(QStringLiteral("rtsp://h/?vt=old&x=1")) << "T1" << ""
                                        << "rtsp://h/T1?x=1&vt=tok";
    // The "/" inside the name is escaped to %2F to keep it one path segment, but the suffix keeps
    // its slash and adds a segment of its own.
    QTest::newRow("whep") << QUrl(QStringLiteral("wheps://h:8889/media")) << "a/b" << "/whep" << "wheps://h:8889/media/a%2Fb/whep?vt=tok";
}

void SarvoAdditionalVideoStreamsTest::mediaUrl()
{
    QFETCH(QUrl, base);
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    QCOMPARE(SarvoMediaUrl::build(base, name, QStringLiteral("tok"), suffix).toString(QUrl::FullyEncoded), expected);
}

OBK_REGISTER_TEST(SarvoAdditionalVideoStreamsTest);
#include "SarvoAdditionalVideoStreamsTest.moc"
