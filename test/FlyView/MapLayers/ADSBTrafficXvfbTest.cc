/*
 * Drives the main window by clicks to switch on the ADS-B connection and checks that a reported
 * aircraft reaches the map. The test plays the traffic server itself: it listens on a local port,
 * writes that port to the settings, and waits for the program to connect once the check box is
 * clicked. It then sends two SBS-1 lines over that connection and reads the result from the
 * aircraft's item and label. The order matters, since the feed socket exists only after the
 * settings page has enabled the connection.
 */
#include "FlyViewWindow.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "ADSB/ADSBVehicleManager.h"
#include "FactSystem/Fact.h"
#include "MapEngine/OBKTiledMapItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/ADSBVehicleManagerSettings.h"
#include "Settings/SettingsManager.h"

#include <QtNetwork/QTcpServer>
#include <QtPositioning/QGeoCoordinate>
#include <QtNetwork/QTcpSocket>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace {

// An upper limit of 20 seconds for each single wait; a wait ends as soon as its condition holds.
constexpr int kTrafficWaitMs = 20000;

// A type-3 (position) SBS-1 line.
QByteArray positionLine(const QString &icao, double latitude, double longitude, int feet)
{
    // The list starts as 22 empty strings, so unset fields still give their commas and the
    // positions stay right. Indexes count from zero: values[4] is the fifth field, the aircraft's
    // hex address.
    QStringList values(22);
    values[0] = QStringLiteral("MSG");
    values[1] = QStringLiteral("3");
    values[4] = icao;
    values[11] = QString::number(feet);
    values[14] = QString::number(latitude, 'f', 6);
    values[15] = QString::number(longitude, 'f', 6);
    values[19] = QStringLiteral("0");
    return (values.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toLatin1();
}

QByteArray callsignLine(const QString &icao, const QString &callsign)
{
    // This message type carries no position; the shared address ties the callsign to the aircraft
    // from positionLine().
    QStringList values(22);
    values[0] = QStringLiteral("MSG");
    values[1] = QStringLiteral("1");
    values[4] = icao;
    values[10] = callsign;
    return (values.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toLatin1();
}

} // namespace

// ADS-B traffic as the operator meets it in the program's main window on a real X server: the
// server is switched on from the "ADSB Server" settings page, the NTRIP page is there too, and
// the aircraft a test SBS-1 server reports appear on the Fly view's map with altitude and callsign.
class ADSBTrafficXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FlyViewWindow::prepareProcess(envFlag); }
    void aircraftFromSettingsToMap();

private:
    static constexpr const char *envFlag = "OBK_ADSB_TRAFFIC_ON_DISPLAY";
};

void ADSBTrafficXvfbTest::aircraftFromSettingsToMap()
{
    // Without the flag the case is handed over to run on a display and ends here, so the code
    // below runs only where a window can open.
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "ADSBTrafficXvfbTest");
        return;
    }
    QTcpServer server;
    // Port 0 lets the system pick a free port, so the server must listen before its port is
    // written to the settings.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    ADSBVehicleManagerSettings *settings = SettingsManager::instance()->adsbVehicleManagerSettings();
    settings->adsbServerHostAddress()->setRawValue(QStringLiteral("127.0.0.1"));
    settings->adsbServerPort()->setRawValue(QString::number(server.serverPort()));

    FlyViewWindow fly;
    QVERIFY(fly.open());
    const auto shownAndClicked = [&](const QString &name) {
        QQuickItem *item = nullptr;
        // The item is looked up again on each poll, because a page may create it only after the
        // previous click. On timeout the warning names the item, which the failing QVERIFY alone
        // would not explain.
        if (!QTest::qWaitFor([&] { return (item = fly.find(name)) && item->isVisible(); }, kTrafficWaitMs)) {
            qWarning() << "not shown:" << name;
            return false;
        }
        XvfbRun::click(item);
        return true;
    };

    // Settings, from the main tool bar.
    QVERIFY(shownAndClicked(QStringLiteral("viewSelectButton")));
    QVERIFY(shownAndClicked(QStringLiteral("selectView_settings")));
    QVERIFY(shownAndClicked(QStringLiteral("settingsButton_NTRIP/RTK")));
    QTRY_VERIFY_WITH_TIMEOUT(fly.find(QStringLiteral("settingsPage_NTRIPRTK")), kTrafficWaitMs);
    QVERIFY(fly.find(QStringLiteral("settingsGroup_RTCMUdpInput")));
    QVERIFY(fly.find(QStringLiteral("ntripConnectButton")));
    fly.screenshot(QStringLiteral("ntrip-settings"));

    QVERIFY(shownAndClicked(QStringLiteral("settingsButton_ADSB Server")));
    QTRY_VERIFY_WITH_TIMEOUT(fly.find(QStringLiteral("settingsPage_ADSBServer")), kTrafficWaitMs);
    QVERIFY(shownAndClicked(QStringLiteral("settingsCheckBox_adsbServerConnectEnabled")));
    // Reads the setting itself, which shows that the click reached it and did not merely change
    // the check box.
    QTRY_VERIFY_WITH_TIMEOUT(settings->adsbServerConnectEnabled()->rawValue().toBool(), kTrafficWaitMs);
    fly.screenshot(QStringLiteral("adsb-settings"));
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), kTrafficWaitMs);
    // The socket is a child of the server, which deletes it, so it is not deleted here.
    QTcpSocket *feed = server.nextPendingConnection();

    // Back to the Fly view; an aircraft near the map's centre.
    QVERIFY(shownAndClicked(QStringLiteral("toolDrawerLogoButton")));
    QVERIFY(shownAndClicked(QStringLiteral("selectView_fly")));
    // The aircraft is placed relative to the current centre: 0.0005 degrees of latitude is about
    // 55 m.
    const QGeoCoordinate centre = fly.map()->property("center").value<QGeoCoordinate>();
    QVERIFY(centre.isValid());
    (void) feed->write(positionLine(QStringLiteral("4CA2D6"), centre.latitude() + 0.0005, centre.longitude() + 0.0005, 2500));
    (void) feed->write(callsignLine(QStringLiteral("4CA2D6"), QStringLiteral("SWR123")));
    // write() only queues the bytes; this wait pushes them out to the socket.
    QVERIFY(feed->waitForBytesWritten(kTrafficWaitMs));

    // The address is formatted in decimal, so the item sought is flyViewAdsbVehicle_5022422.
    const QString itemName = QStringLiteral("flyViewAdsbVehicle_%1").arg(0x4CA2D6);
    QTRY_VERIFY_WITH_TIMEOUT(fly.find(itemName) && fly.find(itemName)->isVisible(), kTrafficWaitMs);
    QQuickItem *aircraft = fly.find(itemName);
    // Searched inside this aircraft's item, so another aircraft's label cannot match.
    QQuickItem *label = XvfbRun::find(aircraft, QStringLiteral("adsbAircraftLabel"));
    QVERIFY(label);
    // The callsign came in the same second as the position: it shows with the next second.
    QTRY_VERIFY_WITH_TIMEOUT(label->property("text").toString().contains(QLatin1String("SWR123")), kTrafficWaitMs);
    QVERIFY(label->property("text").toString().contains(QLatin1String("762")) // 2500 ft in metres
            || label->property("text").toString().contains(QLatin1String("2500")));
    // An item can be visible and still lie outside the window, so its centre is checked as well.
    const QPointF at = FlyViewWindow::centreOf(aircraft);
    QVERIFY(fly.window()->contentItem()->contains(at));
    fly.screenshot(QStringLiteral("adsb-traffic-on-map"));
    QVERIFY2(fly.qmlProblems().isEmpty(), qPrintable(fly.qmlProblems().join(QLatin1Char('\n'))));

    // Switched off while the server and the window both still exist; at the end of the scope the
    // window goes first and the server last.
    settings->adsbServerConnectEnabled()->setRawValue(false);
}

OBK_REGISTER_TEST(ADSBTrafficXvfbTest);
#include "ADSBTrafficXvfbTest.moc"
