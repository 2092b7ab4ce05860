/*
 * Drives the real main window through an RTK survey-in with a scripted receiver behind a
 * pseudo-terminal pair. The program opens one end as its serial device and a Python script answers
 * on the other, so the case controls when the survey ends by writing to the script's standard
 * input. The page is then polled by item name until it shows the expected texts. Off the display
 * the case and its cleanup return at once.
 */
#include "common/MainWindowFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "GPS/GPSManager.h"
#include "GPS/GPSRtk.h"
#include "Settings/RTKSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The RTK base station in the main window: with no vehicle, its indicator appears in the tool
// bar once a receiver (the scripted u-blox one, on a socat pseudo-terminal pair) is connected,
// and its page follows the survey-in until corrections stream.
class RTKGPSIndicatorXvfbTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

public:
    RTKGPSIndicatorXvfbTest() : MainWindowFixture(envFlag, "RTKGPSIndicatorXvfbTest", "rtk-gps") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { (void) setUpWindowCase(); }
    void cleanup();
    void surveyInThenStreaming();

private:
    static constexpr const char *envFlag = "OBK_RTK_GPS_ON_DISPLAY";
    // Looks the item up anew on each call and gives an empty text while it does not exist, so a
    // polling comparison can start before the page is built.
    QString text(const QString &name) const { return find(name) ? find(name)->property("text").toString() : QString(); }

    std::unique_ptr<QTemporaryDir> _dir;
    QProcess _socat;
    QProcess _receiver;
};

void RTKGPSIndicatorXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    // The program lets go of the device first, while the receiver and socat still run; the
    // directory with the device links goes last. This also runs after a failed check, and killing
    // a process that never started does nothing.
    GPSManager::instance()->gpsRtk()->disconnectGPS();
    closeWindow();
    _receiver.kill();
    (void)_receiver.waitForFinished(5000);
    _socat.kill();
    (void)_socat.waitForFinished(5000);
    _dir.reset();
}

void RTKGPSIndicatorXvfbTest::surveyInThenStreaming()
{
    if (!onDisplay()) {
        return;
    }
    // With 0 the base does not use a fixed position, so it has to survey in, which is what the
    // page is checked for.
    SettingsManager::instance()->rtkSettings()->useFixedBasePosition()->setRawValue(0);
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // The first 8 hex digits of a random UUID give each run its own device name.
    const QString station = _dir->filePath(QStringLiteral("ttyObkRtk%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
    const QString receiverEnd = _dir->filePath(QStringLiteral("receiver"));
    QString error;
    QVERIFY2(OBKTest::startPtyPair(_socat, station, receiverEnd, &error), qPrintable(error));
    // The survey-in lasts until the test has seen the page while it runs, however slow the
    // program is to show it.
    _receiver.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-u"), OBKTest::peersDir() + QStringLiteral("/ubx_receiver.py"), QStringLiteral("--port"),
                     receiverEnd, QStringLiteral("--survey-steps"), QStringLiteral("3"), QStringLiteral("--survey-until-told"),
                     QStringLiteral("--rtcm-count"), QStringLiteral("100")});
    // The script must have its end open before the program connects. The -u option keeps Python
    // from buffering its output, so the line arrives as soon as it is printed.
    QVERIFY2(!OBKTest::waitForPeerLine(_receiver, "ready", OBKTest::peerStartMs, &error).isEmpty(), qPrintable(error));

    QVERIFY(openWindow());
    QQuickItem *indicator = find(QStringLiteral("rtkGpsIndicator"));
    QVERIFY(indicator);
    // The item exists from the start and is only hidden while no receiver is connected.
    QVERIFY(!indicator->isVisible());
    GPSManager::instance()->gpsRtk()->connectGPS(station, u"U-blox RTK GPS");
    QVERIFY(clickShown(QStringLiteral("rtkGpsIndicator")));
    QVERIFY(shown(QStringLiteral("rtkGpsStatus")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("rtkGpsState")), QStringLiteral("Survey-in Active"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("rtkGpsAccuracy"))->property("labelText").toString(),
                              QStringLiteral("Current Accuracy"), kWaitMs);
    QVERIFY(find(QStringLiteral("rtkGpsAccuracy"))->isVisible());
    screenshot(QStringLiteral("survey-in"));
    // Checked again after the screenshot, so the picture is known to show the survey-in and not a
    // later state.
    QCOMPARE(text(QStringLiteral("rtkGpsState")), QStringLiteral("Survey-in Active"));
    _receiver.write("finish survey\n");
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("rtkGpsState")), QStringLiteral("RTK Streaming"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("rtkGpsSatellites"))->property("valueText").toString(),
                              QStringLiteral("10"), kWaitMs);
    // No polling here: the label depends on the state, which has already changed to streaming.
    QCOMPARE(find(QStringLiteral("rtkGpsAccuracy"))->property("labelText").toString(), QStringLiteral("Accuracy"));
    screenshot(QStringLiteral("streaming"));
}

OBK_REGISTER_TEST(RTKGPSIndicatorXvfbTest);
#include "RTKGPSIndicatorXvfbTest.moc"
