#include "FlyViewWindow.h"

#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cmath>

namespace {
constexpr int kInstrumentWaitMs = 20000;
const QGeoCoordinate kInstrumentHere(47.3977420, 8.5455940);

// The widget's item of that object name, however deep; null when there is none.
QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    return root ? XvfbRun::find(root, name) : nullptr;
}
} // namespace

// The instrument panel of the Fly view in the program's main window on a real X server, with a
// scripted vehicle over UDP: the widget the Fly View settings name is the one loaded, and its
// compass follows the vehicle's attitude, heading up or north up as set, with the bearing home on
// its rim when asked for.
class InstrumentWidgetsXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FlyViewWindow::prepareProcess(envFlag); }
    void widgetFollowsHeading_data();
    void widgetFollowsHeading();

private:
    static constexpr const char *envFlag = "OBK_INSTRUMENT_WIDGETS_ON_DISPLAY";
};

void InstrumentWidgetsXvfbTest::widgetFollowsHeading_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("northUp");
    QTest::addColumn<bool>("indicators");
    QTest::newRow("integrated, heading up, bearings") << "IntegratedCompassAttitude.qml" << false << true;
    QTest::newRow("horizontal, north up") << "HorizontalCompassAttitude.qml" << true << false;
    QTest::newRow("vertical, heading up") << "VerticalCompassAttitude.qml" << false << false;
}

void InstrumentWidgetsXvfbTest::widgetFollowsHeading()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        // The process on the display runs every row at once; the later rows here have nothing left.
        static bool ran = false;
        if (!ran) {
            ran = true;
            XvfbRun::runCurrentCaseOnDisplay(envFlag, "InstrumentWidgetsXvfbTest");
        }
        return;
    }
    QFETCH(QString, file);
    QFETCH(bool, northUp);
    QFETCH(bool, indicators);
    FlyViewSettings *settings = SettingsManager::instance()->flyViewSettings();
    const QString url = QStringLiteral("qrc:/qml/Orbisk/FlightMap/Widgets/") + file;
    settings->instrumentQmlFile2()->setRawValue(url);
    settings->lockNoseUpCompass()->setRawValue(northUp);
    settings->showAdditionalIndicatorsCompass()->setRawValue(indicators);

    FlyViewWindow fly;
    QString error;
    QVERIFY2(fly.startVehicles({QJsonObject{{"sysid", 1}}}, &error), qPrintable(error));
    QVERIFY(fly.open());
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), fly.vehicle(1), kInstrumentWaitMs);

    QQuickItem *panel = fly.find(QStringLiteral("instrumentPanel"));
    QQuickItem *loader = fly.find(QStringLiteral("instrumentPanelLoader"));
    QVERIFY(panel && loader);
    QVERIFY(panel->isVisible());
    QCOMPARE(loader->property("source").toUrl(), QUrl(url));
    QQuickItem *widget = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((widget = loader->property("item").value<QQuickItem *>()), kInstrumentWaitMs);
    // A QML type's class name begins with its file's name.
    QVERIFY(QString::fromLatin1(widget->metaObject()->className()).startsWith(file.chopped(4)));
    QCOMPARE(panel->width(), widget->width());
    QCOMPARE(panel->height(), widget->height());
    QQuickItem *heading = findIn(widget, QStringLiteral("compassHeading"));
    QQuickItem *card = findIn(widget, QStringLiteral("compassCard"));
    QQuickItem *mark = findIn(widget, QStringLiteral("compassVehicleMark"));
    QVERIFY(heading && card && mark);

    // The home, north of the vehicle, for the rim's bearing.
    fly.send(0, QStringLiteral("HOME_POSITION"),
             {{"latitude", qRound(kInstrumentHere.atDistanceAndAzimuth(200, 0).latitude() * 1e7)},
              {"longitude", qRound(kInstrumentHere.longitude() * 1e7)}, {"altitude", 488000}});
    QTRY_VERIFY_WITH_TIMEOUT(fly.vehicle(1)->homePosition().isValid(), kInstrumentWaitMs);

    struct Step
    {
        double heading;
        QString shown;
    };
    for (const Step &step : {Step{90, QStringLiteral("090")}, Step{225, QStringLiteral("225")}, Step{359, QStringLiteral("359")},
                             Step{0, QStringLiteral("000")}}) {
        // A little past the whole degree: the vehicle cuts the heading to whole degrees.
        fly.sendPose(0, kInstrumentHere, step.heading + 0.2);
        QTRY_COMPARE_WITH_TIMEOUT(heading->property("text").toString(), step.shown, kInstrumentWaitMs);
        const double cardRotation = northUp ? 0.0 : -step.heading;
        QCOMPARE(card->rotation(), cardRotation);
        QCOMPARE(mark->rotation(), northUp ? step.heading : 0.0);
        QQuickItem *home = findIn(widget, QStringLiteral("compassIndicator_H"));
        QVERIFY(home);
        QTRY_COMPARE_WITH_TIMEOUT(home->isVisible(), indicators, kInstrumentWaitMs);
        if (indicators) {
            // The home is due north: on the rim at the card's north.
            QVERIFY2(std::fabs(std::remainder(home->rotation() - cardRotation, 360.0)) < 1.0,
                     qPrintable(QString::number(home->rotation())));
        }
    }
    // Banked and climbing, for the picture.
    fly.send(0, QStringLiteral("ATTITUDE"), {{"roll", 0.35}, {"pitch", 0.1}, {"yaw", 0.8}});
    QTRY_COMPARE_WITH_TIMEOUT(heading->property("text").toString(), QStringLiteral("045"), kInstrumentWaitMs);
    fly.screenshot(QStringLiteral("instrument-%1").arg(file.chopped(4)));

    const QStringList problems = fly.qmlProblems();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

OBK_REGISTER_TEST(InstrumentWidgetsXvfbTest);
#include "InstrumentWidgetsXvfbTest.moc"
