#include "Sarvo/SarvoApiClient.h"
#include "Sarvo/SarvoSocketClient.h"
#include "Sarvo/SarvoVideoProvider.h"
#include "SarvoPeer.h"

#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Starting a tower's main video against the service's stand-in: publisher command, its events,
// the media server's status and the token, with the provider's waits on a manual clock.
class SarvoVideoProviderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startReachesStream();
    void streamNeverReady();

private:
    void startUntilReadyWait();
    bool advanceLive(int ms);
    void mediaStatus(const QString &status);

    std::unique_ptr<OBKManualClock> _clock;
    std::unique_ptr<OBKClockScope> _scope;
    std::unique_ptr<LogLineRecorder> _log;
    SarvoPeer *_peer = nullptr;
    SarvoApiClient *_api = nullptr;
    SarvoSocketClient *_socket = nullptr;
    SarvoVideoProvider *_video = nullptr;
};

void SarvoVideoProviderTest::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("Sarvo.debug=true"));
    _log = std::make_unique<LogLineRecorder>(QStringLiteral("Sarvo"));
    _clock = std::make_unique<OBKManualClock>();
    _scope = std::make_unique<OBKClockScope>(_clock.get());
    _peer = new SarvoPeer(this);
    QString error;
    QVERIFY2(_peer->start(&error), qPrintable(error));
    mediaStatus(QStringLiteral("idle"));
    const QJsonObject video{{"video_sources", QJsonArray{"cam0"}}, {"bitrate", 2000}, {"mode", "h264"}, {"port_num", "5600"}};
    _peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200,
                 QJsonObject{{"status", "ok"},
                             {"data", QJsonArray{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"settings", QJsonObject{{"video", video}}}}}}});
    _peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/M1/get-video-token"), 200,
                 QJsonObject{{"status", "ok"}, {"video_token", "tok"}});
    _api = new SarvoApiClient(_peer->apiUrl(), this);
    _socket = new SarvoSocketClient(_peer->socketUrl(), QStringLiteral("o1"), this);
    _video = new SarvoVideoProvider(_api, _socket, QUrl(QStringLiteral("rtsp://127.0.0.1:8554")),
                                    QUrl(QStringLiteral("wheps://127.0.0.1:8889")), QStringLiteral("M1"), QStringLiteral("T1"), this);
    _video->setViewPermitted(true);
    _video->setOperatePermitted(true);
    _socket->connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(_socket->state(), SarvoSocketClient::Connected, 10000);
}

void SarvoVideoProviderTest::cleanup()
{
    delete _video;
    delete _socket;
    delete _api;
    delete _peer;
    _scope.reset();
    _clock.reset();
    _log.reset();
    QLoggingCategory::setFilterRules(QString());
}

void SarvoVideoProviderTest::mediaStatus(const QString &status)
{
    _peer->command({{"do", "route"}, {"method", "GET"}, {"path", "/api/v1/media/streams/T1"}, {"status", 200}, {"replace", true},
                    {"body", QJsonObject{{"mediaStreams", QJsonArray{QJsonObject{{"stream_id", "T1_-_-_cam2"}, {"stream_status", "ready"}},
                                                                     QJsonObject{{"stream_id", "T1"}, {"stream_status", status}}}}}}});
}

bool SarvoVideoProviderTest::advanceLive(int ms)
{
    QSignalSpy acked(_socket, &SarvoSocketClient::applicationPingAcknowledged);
    for (; ms >= 1000; ms -= 1000) {
        const qsizetype before = acked.count();
        _clock->advance(1000);
        if (!QTest::qWaitFor([&] { return acked.count() > before; }, 10000)) {
            return false;
        }
    }
    _clock->advance(ms);
    return true;
}

void SarvoVideoProviderTest::startUntilReadyWait()
{
    _video->enableVideo();
    QCOMPARE(_video->state(), SarvoVideoProvider::Starting);
    const QString frame = _peer->waitForFrame(QStringLiteral(R"(42)"));
    QString init = frame;
    while (!init.isEmpty() && !init.contains(QStringLiteral("towers:hw_control"))) {
        init = _peer->waitForFrame(QStringLiteral("42"));
    }
    const QJsonObject payload = QJsonDocument::fromJson(init.mid(init.indexOf(QLatin1Char('['))).toUtf8()).array().at(1).toObject();
    QCOMPARE(payload.value("cmd").toString(), QStringLiteral("init_vtx"));
    QCOMPARE(payload.value("config").toObject().value("port_num").toString(), QStringLiteral("5600"));
    QCOMPARE(payload.value("config").toObject().value("smart_compression"), QJsonValue(QJsonValue::Null));
    _peer->emitEvent(QStringLiteral("towers:video_publish_started"), {QJsonObject{{"tower_id", "T1"}}});
    _peer->emitEvent(QStringLiteral("towers:state"),
                     {QJsonObject{{"tower_id", "T1"}, {"stream_id", "T1"}, {"state", QJsonObject{{"videoModule", QJsonObject{{"isOn", true}}}}}}});
    // The stream is polled while the media server does not call it ready.
    QVERIFY(QTest::qWaitFor([&] { return _peer->events(QStringLiteral("request")).size() >= 3; }, 10000));
    QCOMPARE(_peer->events(QStringLiteral("request")).last().value("path").toString(), QStringLiteral("/api/v1/media/streams/T1"));
}

void SarvoVideoProviderTest::startReachesStream()
{
    startUntilReadyWait();
    mediaStatus(QStringLiteral("ready"));
    QVERIFY(advanceLive(1000));
    QTRY_COMPARE_WITH_TIMEOUT(_video->state(), SarvoVideoProvider::Ready, 10000);
    QCOMPARE(int(_video->state()), 1);
    QCOMPARE(_video->streamUrl().toString(QUrl::FullyEncoded), QStringLiteral("rtsp://127.0.0.1:8554/T1?vt=tok"));
    _video->setTransport(SarvoVideoProvider::Whep);
    QCOMPARE(_video->streamUrl().toString(QUrl::FullyEncoded), QStringLiteral("wheps://127.0.0.1:8889/T1/whep?vt=tok"));
    for (const QString &line : _log->lines()) {
        QVERIFY2(!line.contains(QStringLiteral("tok\"")) && !line.contains(QStringLiteral("vt=tok")), qPrintable(line));
    }
}

void SarvoVideoProviderTest::streamNeverReady()
{
    startUntilReadyWait();
    // The stand-in pings like a server so that the session outlives the minute.
    for (const int chunk : {20000, 20000, 19000}) {
        _peer->command({{"do", "ping"}});
        QVERIFY(!_peer->waitForFrame(QStringLiteral("3")).isEmpty());
        QVERIFY(advanceLive(chunk));
    }
    QCOMPARE(_video->state(), SarvoVideoProvider::Starting);
    QVERIFY(advanceLive(1000));
    QTRY_COMPARE_WITH_TIMEOUT(_video->state(), SarvoVideoProvider::Error, 10000);
    QCOMPARE(_video->streamError(), QStringLiteral("stream ready timed out"));
    QVERIFY(_log->contains(QStringLiteral("\"errorType\":\"timeout_stream_ready\"")));
}

OBK_REGISTER_TEST(SarvoVideoProviderTest);
#include "SarvoVideoProviderTest.moc"
