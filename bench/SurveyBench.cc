// Time of a survey over a 50-vertex polygon at the transect cap (the spacing raised to a thousandth
// of the area's diagonal): the grid laid out (goal: clipping under 5 ms) and its mission items with
// hover points built (goal under 100 ms). The figures are set against laying out a grid of 10
// transects over the same polygon, measured in the same run. Also the climb and descent limits over
// 10,000 terrain points (goal under 10 ms), checked against sweeping the points again and again
// until nothing changes.
//
//   bench_Survey [rounds]      (default 20)

#include "common/BenchHome.h"
#include "common/BenchTiming.h"

#include "FactSystem/Fact.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SurveyComplexItem.h"
#include "Settings/SettingsManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    BenchHome home;
    QApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("OBKSurveyBench"));
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 20;
    SettingsManager::instance()->init();

    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem survey(&plan, false);
    survey.cameraCalc()->cameraName()->setRawValue(QString::fromLatin1(CameraCalc::manualCameraName));
    survey.turnAroundDistance()->setRawValue(0);
    // A 50-vertex star about 2 km across.
    const QGeoCoordinate center(47.0, 8.0);
    QList<QGeoCoordinate> vertices;
    for (int i = 0; i < 50; ++i) {
        vertices.append(center.atDistanceAndAzimuth(i % 2 ? 700.0 : 1000.0, i * 360.0 / 50));
    }
    survey.surveyAreaPolygon()->setPath(vertices);

    const auto layOut = [&](double spacing) {
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            survey.cameraCalc()->adjustedFootprintSide()->setRawValue(spacing + round * 1e-6);
            times.push_back(msecs(timer));
        }
        return median(times);
    };
    const double baseline = layOut(200.0);
    const double capped = layOut(0.01);
    const qsizetype transects = survey.transects().size();

    survey.cameraCalc()->adjustedFootprintFrontal()->setRawValue(20.0);
    survey.hoverAndCapture()->setRawValue(true);
    std::vector<double> itemTimes;
    qsizetype itemCount = 0;
    for (int round = 0; round < rounds; ++round) {
        QObject parent;
        QList<MissionItem *> items;
        QElapsedTimer timer;
        timer.start();
        survey.appendMissionItems(items, &parent);
        itemTimes.push_back(msecs(timer));
        itemCount = items.size();
    }

    // Rough terrain under 10,000 points 10 m apart, limited to 1 m/s up and 2 m/s down at 5 m/s.
    QList<TransectStyleComplexItem::TransectPoint> terrain;
    for (int i = 0; i < 10000; ++i) {
        QGeoCoordinate point = center.atDistanceAndAzimuth(10.0 * i, 90);
        point.setAltitude(50.0 + 30.0 * std::sin(i / 7.0) + 20.0 * std::sin(i / 53.0) + (i % 11 == 0 ? 25.0 : 0.0));
        terrain.append({point, TransectStyleComplexItem::PointTerrainAdjust});
    }
    std::vector<double> rateTimes;
    QList<TransectStyleComplexItem::TransectPoint> limited;
    for (int round = 0; round < rounds; ++round) {
        limited = terrain;
        QElapsedTimer timer;
        timer.start();
        TransectStyleComplexItem::adjustForMaxRates(limited, 1.0, 2.0, 5.0);
        rateTimes.push_back(msecs(timer));
    }
    const auto sweep = [&](QList<TransectStyleComplexItem::TransectPoint> &points, bool climb, double limit) {
        for (bool changed = true; changed;) {
            changed = false;
            for (qsizetype i = 0; i + 1 < points.size(); ++i) {
                QGeoCoordinate &p = points[i].coordinate;
                QGeoCoordinate &q = points[i + 1].coordinate;
                const double seconds = p.distanceTo(q) / 5.0;
                const double rate = (q.altitude() - p.altitude()) / seconds;
                if (climb && rate > 0 && rate - limit > 0.1) {
                    p.setAltitude(q.altitude() - seconds * limit);
                    changed = true;
                } else if (!climb && rate < 0 && rate + limit < -0.1) {
                    q.setAltitude(p.altitude() - seconds * limit);
                    changed = true;
                }
            }
        }
    };
    QList<TransectStyleComplexItem::TransectPoint> swept = terrain;
    sweep(swept, true, 1.0);
    sweep(swept, false, 2.0);
    double largestDifference = 0;
    for (qsizetype i = 0; i < swept.size(); ++i) {
        largestDifference = std::max(largestDifference,
                                     std::abs(swept[i].coordinate.altitude() - limited[i].coordinate.altitude()));
    }

    std::printf("grid of 10 transects: %.2f ms\n", baseline);
    std::printf("grid at the cap (%lld transects): %.2f ms (%.1fx)\n", static_cast<long long>(transects), capped,
                baseline > 0 ? capped / baseline : 0.0);
    std::printf("items with hover points (%lld items): %.2f ms\n", static_cast<long long>(itemCount),
                median(itemTimes));
    std::printf("rate limits over %lld points: %.2f ms (largest difference from repeated sweeps: %.3f m)\n",
                static_cast<long long>(terrain.size()), median(rateTimes), largestDifference);
    return 0;
}
