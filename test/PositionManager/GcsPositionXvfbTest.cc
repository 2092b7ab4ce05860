#include "common/MainWindowFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "Comms/UdpIODevice.h"
#include "PositionManager/OBKPositionManager.h"

#include <QtNetwork/QUdpSocket>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// What the operator sees of the ground station's position: the "GCS Position" group of the Remote
// ID page, reached from the main window by clicks, hidden while the station has no position and
// filled by an NMEA receiver streaming over UDP.
class GcsPositionXvfbTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

public:
    GcsPositionXvfbTest() : MainWindowFixture(envFlag, "GcsPositionXvfbTest", "gcs-position") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { (void) setUpWindowCase(); }
    void cleanup();
    void nmeaOverUdpFillsGcsPosition();

private:
    static constexpr const char *envFlag = "OBK_GCS_POSITION_ON_DISPLAY";
    QString text(const QString &row) const;
};

void GcsPositionXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    OBKPositionManager::instance()->setNmeaSourceDevice(nullptr);
    closeWindow();
}

QString GcsPositionXvfbTest::text(const QString &row) const
{
    QQuickItem *item = find(row);
    const QList<QQuickItem *> labels = item ? item->childItems() : QList<QQuickItem *>();
    QStringList texts;
    for (const QQuickItem *label : labels) {
        texts.append(label->property("text").toString());
    }
    return texts.join(QLatin1Char('|'));
}

void GcsPositionXvfbTest::nmeaOverUdpFillsGcsPosition()
{
    if (!onDisplay()) {
        return;
    }
    // The receiver's stream arrives on a UDP socket handed to the position manager, as
    // auto-connect hands over its NMEA socket.
    UdpIODevice station;
    QVERIFY(station.bind(QHostAddress::LocalHost, 0));
    OBKPositionManager::instance()->setNmeaSourceDevice(&station);

    QVERIFY(openWindow());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QVERIFY(clickShown(QStringLiteral("settingsButton_Remote ID")));
    QVERIFY(shown(QStringLiteral("settingsPage_RemoteID")));
    QQuickItem *group = find(QStringLiteral("settingsGroup_GCSPosition"));
    QVERIFY(group);
    QVERIFY(!group->isVisible());

    // HDOP 1.0 at the receiver's 5.1 m range error: 10.2 m.
    QUdpSocket receiver;
    const QByteArray sentences =
        OBKTest::nmeaSentence("GPGGA,101112.00,4807.038,N,01131.000,E,1,08,1.0,545.4,M,46.9,M,,")
        + OBKTest::nmeaSentence("GPRMC,101112.00,A,4807.038,N,01131.000,E,0.0,84.4,060524,,,A");
    QCOMPARE(receiver.writeDatagram(sentences, QHostAddress::LocalHost, station.localPort()), sentences.size());
    QVERIFY(shown(QStringLiteral("settingsGroup_GCSPosition")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("gcsLatitude")), QStringLiteral("Latitude|48.1173000"), kWaitMs);
    QCOMPARE(text(QStringLiteral("gcsLongitude")), QStringLiteral("Longitude|11.5166667"));
    QCOMPARE(text(QStringLiteral("gcsHdop")), QStringLiteral("HDOP|10.2 m"));
    // The page's own entry for the group shows it alone.
    QVERIFY(clickShown(QStringLiteral("settingsSection_Remote ID_5")));
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("settingsGroup_Region")) ||
                             !find(QStringLiteral("settingsGroup_Region"))->isVisible(), kWaitMs);
    QVERIFY(shown(QStringLiteral("gcsHdop")));
    screenshot(QStringLiteral("remote-id-page"));
}

OBK_REGISTER_TEST(GcsPositionXvfbTest);
#include "GcsPositionXvfbTest.moc"
