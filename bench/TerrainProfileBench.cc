// Time of the terrain profile's series for a long plan: 200 km of legs with a
// terrain point every 30 m (about 6,700 points per series).
//
//   bench_TerrainProfile [kilometres]      (default 200)

#include "MissionManager/FlightPathSegment.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionSettingsItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/TerrainProfile.h"
#include "QmlControls/QmlObjectListModel.h"

#include <QtCharts/QLineSeries>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include "MAVLinkLib.h"

#include <cmath>
#include <cstdio>

// Builds a straight eastward plan of 10 km legs with made-up terrain heights, hands it to a
// mission controller, and times how long the terrain profile takes to fill its four chart series.
// The profile is updated once before the clock starts, so the figure covers updateSeries alone, as
// the mean of 50 rounds.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int kilometres = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    constexpr double legLength = 10000.0;
    constexpr double spacing = 30.0;
    constexpr int rounds = 50;

    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController &controller = *plan.missionController();
    auto *items = new QmlObjectListModel(&controller);
    QGeoCoordinate from(47.0, 8.0);
    // Integer division keeps whole legs only: 200 km gives 20 legs.
    const int legs = kilometres * 1000 / int(legLength);
    for (int leg = 0; leg < legs; ++leg) {
        const QGeoCoordinate to = from.atDistanceAndAzimuth(legLength, 90.0);
        // Settings items stand in for any plan item with a leg after it.
        auto *item = new MissionSettingsItem(&plan, false);
        auto *segment = new FlightPathSegment(FlightPathSegment::SegmentTypeGeneric, from, 300, to, 300, false, item);
        QVariantList heights;
        // 10000 / 30 is cut to 333, plus one makes 334 points a leg, or 6,680 over 20 legs.
        const int points = int(legLength / spacing) + 1;
        for (int i = 0; i < points; ++i) {
            // Counting on across legs keeps the wave continuous. Heights stay between 150 and 250,
            // under the 300 given for both ends of the segment.
            heights.append(200.0 + 50.0 * std::sin((leg * points + i) / 100.0));
        }
        // setProperty finds properties by name at run time, so a misspelled name still compiles
        // and leaves the real property unchanged.
        segment->setProperty("amslTerrainHeights", heights);
        segment->setProperty("distanceBetween", spacing);
        // 334 points leave 333 gaps: 332 of 30 m make 9,960 m, and the last gap takes the other 40
        // m.
        segment->setProperty("finalDistanceBetween", legLength - spacing * (points - 2));
        item->setNextLegSegment(segment);
        items->append(item);
        from = to;
    }
    controller.setMissionTotalDistance(legs * legLength);
    controller.setVisualItems(items);

    TerrainProfile profile;
    profile.setVisibleWidth(1000);
    profile.setMissionController(&controller);
    profile._updateProfile();

    QLineSeries terrain;
    QLineSeries flight;
    QLineSeries missing;
    QLineSeries collision;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        profile.updateSeries(&terrain, &flight, &missing, &collision);
    }
    std::printf("updateSeries, %d km, %lld terrain points: %.3f ms\n", kilometres,
                static_cast<long long>(terrain.count()), double(timer.nsecsElapsed()) / rounds / 1e6);
    return 0;
}
