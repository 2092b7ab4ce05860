/*
 * Pins down when a VideoSourceSpec of type, address and STUN server is valid, and how it is turned
 * into a variant map and back. Validity is a table of rows fed to one comparison; the stored form
 * is checked once from an empty map and once from a partly filled one.
 */
#include "Settings/VideoSource.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// Which video sources are well formed, as the video settings rely on it.
class VideoSourceTest : public QObject
{
    Q_OBJECT

private slots:
    void validity_data();
    void validity();
    void storedForm();
};

void VideoSourceTest::validity_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stunServer");
    QTest::addColumn<bool>("valid");

    QTest::newRow("all empty") << "" << "" << "" << false;
    // Case matters in the type but not in the URL scheme, as the next row shows.
    QTest::newRow("type in capitals") << "RTSP" << "rtsp://cam.local/live" << "" << false;
    QTest::newRow("rtsp scheme in capitals") << "rtsp" << "RTSP://cam.local/live" << "" << true;
    QTest::newRow("rtsp with blanks around") << "rtsp" << "  rtsp://cam.local:8554/live " << "" << true;
    QTest::newRow("rtsp without port") << "rtsp" << "rtsps://cam.local/live" << "" << true;
    // A missing port is accepted for rtsp, but an explicit 0 is not.
    QTest::newRow("rtsp port 0") << "rtsp" << "rtsp://cam.local:0/live" << "" << false;
    QTest::newRow("rtsp without host") << "rtsp" << "rtsp:///live" << "" << false;
    // A STUN server makes an rtsp source invalid, while a whep source takes one without its text
    // being checked.
    QTest::newRow("rtsp with STUN server") << "rtsp" << "rtsp://cam.local/live" << "stun:s.example.com" << false;
    QTest::newRow("whep with any STUN text") << "whep" << "https://m.example.com/cam/whep" << "not a url" << true;
    QTest::newRow("whep wrong scheme") << "whep" << "rtsp://m.example.com/cam" << "" << false;
    // The udp, mpegts and tcp types take a plain host:port: no scheme, no path, no user, and
    // neither half left out.
    QTest::newRow("udp host and port") << "udp-h264" << "0.0.0.0:5600" << "" << true;
    QTest::newRow("udp without port") << "udp-h264" << "0.0.0.0" << "" << false;
    QTest::newRow("udp without host") << "udp-h265" << ":5600" << "" << false;
    QTest::newRow("udp with path") << "mpegts" << "0.0.0.0:5600/stream" << "" << false;
    QTest::newRow("udp with user") << "udp-h264" << "me@0.0.0.0:5600" << "" << false;
    QTest::newRow("tcp") << "tcp-mpeg" << "192.168.1.2:5600" << "" << true;
    QTest::newRow("bare port") << "tcp-mpeg" << "5600" << "" << false;
    QTest::newRow("camera") << "uvc" << "HD Pro Webcam C920" << "" << true;
    QTest::newRow("camera without name") << "uvc" << "" << "" << false;
    // A preset stands on its type alone, so giving it an address makes it invalid.
    QTest::newRow("preset") << "preset.herelink-airunit" << "" << "" << true;
    QTest::newRow("preset with address") << "preset.3dr-solo" << "10.1.1.1:5600" << "" << false;
}

void VideoSourceTest::validity()
{
    QFETCH(QString, type);
    QFETCH(QString, address);
    QFETCH(QString, stunServer);
    QFETCH(bool, valid);

    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE((VideoSourceSpec{type, address, stunServer}.isValid()), valid);
}

void VideoSourceTest::storedForm()
{
    const VideoSourceSpec empty = VideoSourceSpec::fromVariantMap(QVariantMap());
    QVERIFY(empty.type.isEmpty() && empty.address.isEmpty() && empty.stunServer.isEmpty());
    const QVariantMap map = empty.toVariantMap();
    // QVariantMap keeps its keys sorted, hence the alphabetical order. All three keys are written
    // even when their values are empty.
    QCOMPARE(map.keys(), (QStringList{"address", "stunServer", "type"}));
    QCOMPARE(map.value(QStringLiteral("type")).toString(), QString());

    // The input lacks stunServer and has a key the spec doesn't know.
    const VideoSourceSpec spec = VideoSourceSpec::fromVariantMap(
        {{"type", "whep"}, {"address", "https://m.example.com/whep"}, {"other", 1}});
    QCOMPARE(spec.toVariantMap().value(QStringLiteral("address")).toString(), QStringLiteral("https://m.example.com/whep"));
    // Three again, but not the same three: "other" is dropped and stunServer is added.
    QCOMPARE(spec.toVariantMap().count(), 3);
}

OBK_REGISTER_TEST(VideoSourceTest);
#include "VideoSourceTest.moc"
