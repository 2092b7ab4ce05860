/*
 * Exercises the video settings on a freshly restarted settings manager. Tests describe a source as
 * a map of type, address and STUN server, apply it, and then compare the facts it should have
 * changed, the signals sent, the history and the map read back. Others write to the store
 * directly, to see how unusable stored values are treated. The last test swaps static hooks and
 * the process-wide message handler, and has to put both back before it compares anything.
 */
#include "FactSystem/SettingsFact.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/VideoSettings.h"

#include "common/OBKTestMain.h"

#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The video source choice: the offered list, the stored choice kept inside it,
// manual sources applied in one step with their history, and whether a stream is
// configured. No camera is attached on the machines the tests run on, and the
// video manager is its stand-in, which reports no stream of its own.
class VideoSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void freshDefaults();
    void applyRtspSource();
    void applyingAgainKeepsOneHistoryEntry();
    void historyKeepsFiveNewestFirst();
    void applyPerType_data();
    void applyPerType();
    void emptySourceDisablesVideo();
    void rejectedSources_data();
    void rejectedSources();
    void invalidHistoryEntriesDropped();
    void removeHistoryEntry();
    void storedSourceNotOfferedIsRepaired();
    void streamConfiguredFollowsAddress();
    void videoManagerStreamCounts_data();
    void videoManagerStreamCounts();

private:
    // Asks the manager on every call, so that after a restart inside a test, as in
    // storedSourceNotOfferedIsRepaired(), the current settings object is used and not an earlier
    // pointer.
    static VideoSettings *_settings() { return SettingsManager::instance()->videoSettings(); }
    // All three keys are present even when their text is empty. The comparisons with
    // manualSource() and the history rely on this, since a map without a key does not equal a map
    // holding an empty string under it.
    static QVariantMap _source(const QString &type, const QString &address, const QString &stun = QString())
    {
        return {{QStringLiteral("type"), type}, {QStringLiteral("address"), address}, {QStringLiteral("stunServer"), stun}};
    }
};

void VideoSettingsTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
}

void VideoSettingsTest::init()
{
    // Cleared first, so that the restarted manager finds no value from the previous test or data
    // row.
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
}

void VideoSettingsTest::freshDefaults()
{
    VideoSettings *settings = _settings();
    QCOMPARE(settings->videoSource()->rawValue().toString(), QStringLiteral("Video Stream Disabled"));
    QVERIFY(!settings->streamConfigured());
    // While video is disabled the manual source is a map without keys, not one with three empty
    // strings. Applying such an empty map is also how video is turned off, see
    // emptySourceDisablesVideo().
    QCOMPARE(settings->manualSource(), QVariantMap());
    QVERIFY(settings->webrtcAvailable());

    const QVariantList sources = settings->availableVideoSources();
    QCOMPARE(sources.count(), 10);
    // The type is what source maps use, the label is the text kept in videoSource: applying "rtsp"
    // stores "RTSP Video Stream".
    QCOMPARE(sources.first().toMap().value(QStringLiteral("type")).toString(), QStringLiteral("rtsp"));
    QCOMPARE(sources.first().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("RTSP Video Stream"));
    QCOMPARE(sources.last().toMap().value(QStringLiteral("type")).toString(), QStringLiteral("preset.herelink-hotspot"));

    const QVariantList decoders = settings->forceVideoDecoder()->enumValues();
    QCOMPARE(decoders.count(), 7);
    // The values 5 and 7 are not offered, so the values have a gap and a position in this list
    // cannot stand in for the value itself.
    QVERIFY(!decoders.contains(QVariant(5u)) && !decoders.contains(QVariant(7u)));
    QCOMPARE(settings->videoSource()->enumStrings().first(), QStringLiteral("Video Stream Disabled"));
}

void VideoSettingsTest::applyRtspSource()
{
    VideoSettings *settings = _settings();
    // Set beforehand so that the empty server found below proves that applying an RTSP source
    // clears it.
    settings->whepStunServer()->setRawValue(QStringLiteral("stun:stun.example.com:3478"));
    // The spies are attached after the STUN server is set, so signals from that change are not
    // counted.
    QSignalSpy manualSpy(settings, &VideoSettings::manualSourceChanged);
    QSignalSpy historySpy(settings, &VideoSettings::videoSourceHistoryChanged);
    QSignalSpy appliedSpy(settings, &VideoSettings::manualSourceApplied);

    const QVariantMap source = _source(QStringLiteral("rtsp"), QStringLiteral("rtsp://192.168.0.10:8554/live"));
    QVERIFY(settings->isVideoSourceValid(source));
    QVERIFY(settings->applyManualSource(source));

    QCOMPARE(settings->rtspUrl()->rawValue().toString(), QStringLiteral("rtsp://192.168.0.10:8554/live"));
    QCOMPARE(settings->videoSource()->rawValue().toString(), QStringLiteral("RTSP Video Stream"));
    QCOMPARE(settings->whepStunServer()->rawValue().toString(), QString());
    QCOMPARE(settings->videoSourceHistory(), QVariantList{source});
    // One signal, although the address, the source and the STUN server all change. Listeners are
    // told once about the finished change and not once per fact.
    QCOMPARE(manualSpy.count(), 1);
    QCOMPARE(historySpy.count(), 1);
    QCOMPARE(appliedSpy.count(), 1);
    QCOMPARE(appliedSpy.first().first().toMap(), source);
    QCOMPARE(settings->manualSource(), source);
    QVERIFY(settings->streamConfigured());
}

void VideoSettingsTest::applyingAgainKeepsOneHistoryEntry()
{
    VideoSettings *settings = _settings();
    QVERIFY(settings->applyManualSource(_source(QStringLiteral("rtsp"), QStringLiteral("rtsp://cam.local/a"))));
    // A second source goes in between, so the repeated one has to move back to the front and
    // cannot simply have stayed there.
    QVERIFY(settings->applyManualSource(_source(QStringLiteral("udp-h264"), QStringLiteral("0.0.0.0:5600"))));
    // Blanks around the address do not make it a different source: this replaces the first entry,
    // leaving two. The history still keeps the text as given, blanks included.
    QVERIFY(settings->applyManualSource(_source(QStringLiteral("rtsp"), QStringLiteral("  rtsp://cam.local/a "))));

    const QVariantList history = settings->videoSourceHistory();
    QCOMPARE(history.count(), 2);
    QCOMPARE(history.first().toMap().value(QStringLiteral("address")).toString(), QStringLiteral("  rtsp://cam.local/a "));
    QCOMPARE(history.last().toMap().value(QStringLiteral("type")).toString(), QStringLiteral("udp-h264"));
}

void VideoSettingsTest::historyKeepsFiveNewestFirst()
{
    VideoSettings *settings = _settings();
    // Six sources go in, ports 5601 to 5606, and five are kept. The oldest, 5601, drops off the
    // end, which leaves 5606 first and 5602 last.
    for (int port = 5601; port <= 5606; ++port) {
        QVERIFY(settings->applyManualSource(_source(QStringLiteral("udp-h265"), QStringLiteral("0.0.0.0:%1").arg(port))));
    }
    const QVariantList history = settings->videoSourceHistory();
    QCOMPARE(history.count(), 5);
    QCOMPARE(history.first().toMap().value(QStringLiteral("address")).toString(), QStringLiteral("0.0.0.0:5606"));
    QCOMPARE(history.last().toMap().value(QStringLiteral("address")).toString(), QStringLiteral("0.0.0.0:5602"));
}

void VideoSettingsTest::applyPerType_data()
{
    QTest::addColumn<QVariantMap>("source");
    QTest::addColumn<QString>("videoSource");
    // Names the property that must receive the address. An empty name marks a source that has no
    // address.
    QTest::addColumn<QByteArray>("urlFact");
    QTest::addColumn<QString>("stunServer");

    // The one row with a STUN server; it must replace the older server that applyPerType() sets
    // first.
    QTest::newRow("whep keeps its STUN server")
        << _source(QStringLiteral("whep"), QStringLiteral("https://media.example.com:8889/cam/whep"),
                   QStringLiteral("stun:stun.example.com:3478"))
        << "WebRTC Video Stream" << QByteArray("whepUrl") << "stun:stun.example.com:3478";
    QTest::newRow("mpegts shares the UDP address")
        << _source(QStringLiteral("mpegts"), QStringLiteral("0.0.0.0:5700")) << "MPEG-TS Video Stream"
        << QByteArray("udpUrl") << QString();
    QTest::newRow("tcp") << _source(QStringLiteral("tcp-mpeg"), QStringLiteral("192.168.1.2:5600"))
                         << "TCP-MPEG2 Video Stream" << QByteArray("tcpUrl") << QString();
    QTest::newRow("preset leaves every address") << _source(QStringLiteral("preset.parrot-discovery"), QString())
                                                 << "Parrot Discovery" << QByteArray() << QString();
}

void VideoSettingsTest::applyPerType()
{
    QFETCH(QVariantMap, source);
    QFETCH(QString, videoSource);
    QFETCH(QByteArray, urlFact);
    QFETCH(QString, stunServer);

    VideoSettings *settings = _settings();
    // Neither outcome can come from a fresh default: the WHEP row must overwrite this server with
    // its own, and the other rows must clear it.
    settings->whepStunServer()->setRawValue(QStringLiteral("stun:old.example.com:3478"));
    const QString udpBefore = settings->udpUrl()->rawValue().toString();
    QVERIFY(settings->applyManualSource(source));

    QCOMPARE(settings->videoSource()->rawValue().toString(), videoSource);
    QCOMPARE(settings->whepStunServer()->rawValue().toString(), stunServer);
    // A preset must not touch the stored addresses: the UDP one keeps the value read before the
    // call, and the RTSP one stays empty, as it was at the start.
    if (urlFact.isEmpty()) {
        QCOMPARE(settings->udpUrl()->rawValue().toString(), udpBefore);
        QCOMPARE(settings->rtspUrl()->rawValue().toString(), QString());
    } else {
        // The fact is looked up by name at run time, so a misspelled urlFact in the table gives a
        // null pointer here and not a compile error.
        const Fact *url = settings->property(urlFact.constData()).value<Fact *>();
        QCOMPARE(url->rawValue().toString(), source.value(QStringLiteral("address")).toString());
    }
    // The source read back must equal the one applied in all three keys; for the preset that means
    // an empty address and an empty STUN server.
    QCOMPARE(settings->manualSource(), source);
}

void VideoSettingsTest::emptySourceDisablesVideo()
{
    VideoSettings *settings = _settings();
    // WHEP is applied first because it sets the STUN server as well as the source, so disabling
    // has both to clear.
    QVERIFY(settings->applyManualSource(_source(QStringLiteral("whep"), QStringLiteral("https://m.example.com/whep"),
                                                QStringLiteral("stun:s.example.com:3478"))));
    // Attached after the first source was applied, so the first signal recorded is the one for the
    // empty map.
    QSignalSpy appliedSpy(settings, &VideoSettings::manualSourceApplied);
    QSignalSpy historySpy(settings, &VideoSettings::videoSourceHistoryChanged);

    QVERIFY(settings->applyManualSource(QVariantMap()));
    QCOMPARE(settings->videoSource()->rawValue().toString(), QStringLiteral("Video Stream Disabled"));
    QCOMPARE(settings->whepStunServer()->rawValue().toString(), QString());
    QCOMPARE(appliedSpy.first().first().toMap(), QVariantMap());
    // Disabling video is announced as applied but is not recorded as a source, and the WHEP entry
    // stays in the history.
    QCOMPARE(historySpy.count(), 0);
    QCOMPARE(settings->videoSourceHistory().count(), 1);
}

void VideoSettingsTest::rejectedSources_data()
{
    QTest::addColumn<QVariantMap>("source");
    // An empty map is accepted and turns video off, but an empty type next to an address is
    // refused.
    QTest::newRow("empty type with an address") << _source(QString(), QStringLiteral("rtsp://cam.local/a"));
    QTest::newRow("camera not attached") << _source(QStringLiteral("uvc"), QStringLiteral("USB Camera"));
    // Contrast with "preset.herelink-hotspot", which freshDefaults() finds among the offered
    // sources.
    QTest::newRow("type not offered") << _source(QStringLiteral("preset.herelink-airunit"), QString());
    QTest::newRow("unknown type") << _source(QStringLiteral("srt"), QStringLiteral("srt://cam.local:9000"));
    // With three slashes the host part of the URL is empty and "/live" is the path.
    QTest::newRow("rtsp without host") << _source(QStringLiteral("rtsp"), QStringLiteral("rtsp:///live"));
    // A STUN server on an RTSP source makes the whole source invalid; it is not silently dropped.
    QTest::newRow("rtsp with STUN server")
        << _source(QStringLiteral("rtsp"), QStringLiteral("rtsp://cam.local/a"), QStringLiteral("stun:s.example.com"));
    QTest::newRow("udp without port") << _source(QStringLiteral("udp-h264"), QStringLiteral("0.0.0.0"));
}

void VideoSettingsTest::rejectedSources()
{
    QFETCH(QVariantMap, source);

    VideoSettings *settings = _settings();
    QSignalSpy manualSpy(settings, &VideoSettings::manualSourceChanged);
    QSignalSpy appliedSpy(settings, &VideoSettings::manualSourceApplied);
    // The check and the apply call must agree, and a refusal must leave no trace in the source,
    // the address, the history or the signals.
    QVERIFY(!settings->isVideoSourceValid(source));
    QVERIFY(!settings->applyManualSource(source));
    QCOMPARE(settings->videoSource()->rawValue().toString(), QStringLiteral("Video Stream Disabled"));
    QCOMPARE(settings->rtspUrl()->rawValue().toString(), QString());
    QVERIFY(settings->videoSourceHistory().isEmpty());
    QCOMPARE(manualSpy.count(), 0);
    QCOMPARE(appliedSpy.count(), 0);
}

void VideoSettingsTest::invalidHistoryEntriesDropped()
{
    // Of the three stored entries only the middle one survives. The first is a map whose address
    // is no usable RTSP URL, the last is not a map at all, and neither may cost the valid entry
    // its place.
    QSettings().setValue(QStringLiteral("Video/manualVideoSourceHistory"),
                         QVariantList{_source(QStringLiteral("rtsp"), QStringLiteral("not a url")),
                                      _source(QStringLiteral("udp-h264"), QStringLiteral("0.0.0.0:5600")),
                                      QStringLiteral("not a map")});
    const QVariantList history = _settings()->videoSourceHistory();
    QCOMPARE(history, QVariantList{_source(QStringLiteral("udp-h264"), QStringLiteral("0.0.0.0:5600"))});
}

void VideoSettingsTest::removeHistoryEntry()
{
    VideoSettings *settings = _settings();
    QVERIFY(settings->applyManualSource(_source(QStringLiteral("udp-h264"), QStringLiteral("0.0.0.0:5600"))));
    QVERIFY(settings->applyManualSource(_source(QStringLiteral("udp-h264"), QStringLiteral("0.0.0.0:5601"))));
    QSignalSpy historySpy(settings, &VideoSettings::videoSourceHistoryChanged);

    // Two entries occupy the indexes 0 and 1, so 2 is just past the end and -1 just before the
    // start. Both calls are ignored and send no signal.
    settings->removeVideoSourceHistory(2);
    settings->removeVideoSourceHistory(-1);
    QCOMPARE(historySpy.count(), 0);

    // Index 0 is the newest entry, port 5601, so port 5600 is the one that remains.
    settings->removeVideoSourceHistory(0);
    QCOMPARE(historySpy.count(), 1);
    QCOMPARE(settings->videoSourceHistory(), QVariantList{_source(QStringLiteral("udp-h264"), QStringLiteral("0.0.0.0:5600"))});
}

void VideoSettingsTest::storedSourceNotOfferedIsRepaired()
{
    // A camera chosen in an earlier run that is not attached now.
    QSettings().setValue(QStringLiteral("Video/videoSource"), QStringLiteral("HD Pro Webcam C920"));
    SettingsTestHelpers::restartSettingsManager();
    QCOMPARE(_settings()->videoSource()->rawValue().toString(), QStringLiteral("Video Stream Disabled"));
    // Looks into the store as well as the fact: the repaired choice must have been written back,
    // not merely substituted while reading.
    QCOMPARE(QSettings().value(QStringLiteral("Video/videoSource")).toString(), QStringLiteral("Video Stream Disabled"));
}

void VideoSettingsTest::streamConfiguredFollowsAddress()
{
    VideoSettings *settings = _settings();
    // RTSP needs an address, and after init() its address is empty, so the choice alone does not
    // make a stream configured.
    settings->videoSource()->setRawValue(QStringLiteral("RTSP Video Stream"));
    QVERIFY(!settings->streamConfigured());

    QSignalSpy configuredSpy(settings, &VideoSettings::streamConfiguredChanged);
    settings->rtspUrl()->setRawValue(QStringLiteral("rtsp://cam.local/live?vt=secret"));
    // How many signals are sent is left open; what counts is that the last one reports true.
    QVERIFY(!configuredSpy.isEmpty());
    QCOMPARE(configuredSpy.last().first().toBool(), true);

    // The RTSP address from above is still set, yet the two choices differ: Herelink Hotspot
    // counts as configured and Parrot Discovery does not. An address left over from another source
    // must not make a stream configured.
    settings->videoSource()->setRawValue(QStringLiteral("Herelink Hotspot"));
    QVERIFY(settings->streamConfigured());
    settings->videoSource()->setRawValue(QStringLiteral("Parrot Discovery"));
    QVERIFY(!settings->streamConfigured());
}

void VideoSettingsTest::videoManagerStreamCounts_data()
{
    QTest::addColumn<bool>("autoConfigured");
    QTest::addColumn<bool>("resolved");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("autoLogged");

    QTest::newRow("neither") << false << false << false << false;
    // Both this row and the next give a configured stream; the log line tells them apart, as only
    // auto-configuration writes it.
    QTest::newRow("auto-configured") << true << false << true << true;
    QTest::newRow("resolved") << false << true << true << false;
}

// The video manager's own stream counts before the chosen source, which here has no address.
void VideoSettingsTest::videoManagerStreamCounts()
{
    QFETCH(bool, autoConfigured);
    QFETCH(bool, resolved);
    QFETCH(bool, configured);
    QFETCH(bool, autoLogged);

    VideoSettings *settings = _settings();
    settings->videoSource()->setRawValue(QStringLiteral("RTSP Video Stream"));
    // These hooks are static and so apply beyond this one settings object. The lambdas hold copies
    // of the flags and do not refer to this function's locals.
    VideoSettings::setVideoSide({.localCameras = {},
                                 .autoStreamConfigured = [autoConfigured] { return autoConfigured; },
                                 .streamConfigured = [resolved] { return resolved; },
                                 .redact = {}});
    // Lets the category's debug lines through; while they are filtered out, the line looked for
    // below cannot reach the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("Settings.VideoSettings.debug=true"));
    QStringList logged;
    // qInstallMessageHandler() takes a plain function pointer, and a lambda converts to one only
    // without captures. The static pointer is the handler's way to the local list, and it is set
    // again on each call because every row has a new list.
    static QStringList *sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        sink->append(text);
    });
    const bool result = settings->streamConfigured();
    // Handler, filter rules and hooks are all put back before the first QCOMPARE. A failing
    // QCOMPARE returns at once and would leave the handler appending to a list that no longer
    // exists.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    VideoSettings::setVideoSide({});

    QCOMPARE(result, configured);
    // contains() compares whole entries, so the logged text must be exactly this, without a
    // prefix.
    QCOMPARE(logged.contains(QStringLiteral("Stream auto configured")), autoLogged);
}

OBK_REGISTER_TEST(VideoSettingsTest);
#include "VideoSettingsTest.moc"
