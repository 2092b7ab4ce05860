/*
 * Exports a small PX4 quadrotor plan to KML, has ogrinfo parse the file and checks the text it
 * prints, so the export is judged by an independent reader and not by its raw XML. A second test
 * gives KMLPlanDocument no mission at all and looks at its string directly. The exported file
 * lives in a temporary directory that belongs to the test object, and settings are initialised
 * before either test runs.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/KMLPlanDocument.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SurveyComplexItem.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Geo/GeoTestTools.h"

#include "MAVLinkLib.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// A plan's KML export as the GIS tools read it: the flight path, the item placemarks and the
// survey's area.
class KMLPlanDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void flightPath();
    void emptyMission();

private:
    QTemporaryDir _dir;
};

void KMLPlanDocumentTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(_dir.isValid());
}

void KMLPlanDocumentTest::flightPath()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan.start();
    MissionController *missions = plan.missionController();
    const QGeoCoordinate start(47.4, 8.5, 400);
    missions->setHomePosition(start);
    // An index of -1 appends, so the order of the calls sets the numbers: home is 0, the takeoff
    // 1, the waypoints 2 and 3, and the survey follows. The check for the name "3" below depends
    // on this order.
    QVERIFY(missions->insertTakeoffItem(start.atDistanceAndAzimuth(100, 90), -1));
    QVERIFY(missions->insertSimpleMissionItem(start.atDistanceAndAzimuth(300, 90), -1));
    QVERIFY(missions->insertSimpleMissionItem(start.atDistanceAndAzimuth(500, 90), -1));
    const QGeoCoordinate area = start.atDistanceAndAzimuth(800, 90);
    auto *survey = qobject_cast<SurveyComplexItem *>(
        missions->insertComplexMissionItem(QString::fromLatin1(SurveyComplexItem::name), area, -1));
    QVERIFY(survey);
    // The corners lie 50 m from the centre on the diagonals, which gives a square of about 71 m a
    // side.
    survey->surveyAreaPolygon()->setPath({area.atDistanceAndAzimuth(50, 315), area.atDistanceAndAzimuth(50, 45),
                                          area.atDistanceAndAzimuth(50, 135), area.atDistanceAndAzimuth(50, 225)});

    const QString path = _dir.filePath(QStringLiteral("plan.kml"));
    plan.saveToKml(path);

    QByteArray output;
    QString error;
    QVERIFY2(GeoTestTools::run(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), path}, {},
                               output, error),
             qPrintable(error));
    const QString text = QString::fromUtf8(output);
    // The second waypoint (item 3) is named by its number and a blank.
    QVERIFY2(text.contains(QStringLiteral("Name (String) = 3 \n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Name (String) = Survey Area")));
    QVERIFY(text.contains(QStringLiteral("POLYGON")));

    // The lazy match may cross line ends, so it runs from the placemark's name over the lines in
    // between to the nearest LINESTRING Z. The group holds the points up to the closing bracket;
    // they are split at commas, then at blanks into two horizontal values and the altitude.
    const QRegularExpression line(QStringLiteral("Name \\(String\\) = Flight Path.*?LINESTRING Z \\(([^)]*)\\)"),
                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = line.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    const QStringList points = match.captured(1).split(QLatin1Char(','));
    QVERIFY(points.size() >= 4);
    // A multirotor's path climbs straight up from home first.
    const QStringList home = points.at(0).trimmed().split(QLatin1Char(' '));
    const QStringList climb = points.at(1).trimmed().split(QLatin1Char(' '));
    QVERIFY2(home.at(0) == climb.at(0) && home.at(1) == climb.at(1), qPrintable(match.captured(1)));
    QVERIFY2(climb.at(2).toDouble() > home.at(2).toDouble(), qPrintable(match.captured(1)));
}

void KMLPlanDocumentTest::emptyMission()
{
    KMLPlanDocument document;
    // With null arguments and an empty list there is nothing to draw, so the document must leave
    // out the flight path and the items folder altogether, not write them empty.
    document.addMission(nullptr, nullptr, {});
    const QString text = document.toString();
    QVERIFY2(!text.contains(QStringLiteral("Flight Path")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("<name>Items</name>")), qPrintable(text));
}

OBK_REGISTER_TEST(KMLPlanDocumentTest);
#include "KMLPlanDocumentTest.moc"
