#pragma once

#include "PlanViewWindowTest.h"
#include "common/SitlVehicle.h"

#include "Utilities/OBKAppMessages.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QStringList>
#include <QtPositioning/QGeoCoordinate>

#include <functional>
#include <memory>

class QTimer;
class Vehicle;

// The Plan and Fly views' window tests against a real ArduPilot vehicle in software-in-the-loop:
// the vehicle on a UDP link of the program, the program's clock in step with the vehicle's own,
// and the program's messages to the operator shown in the test's window as the program shows them.
class SitlWindowTest : public PlanViewWindowTest
{
protected:
    using PlanViewWindowTest::PlanViewWindowTest;

    // For init() and cleanup().
    void setUpSitlCase();
    void tearDownSitlCase();

    // Starts a vehicle of that kind sending to a new UDP link named `linkName` and runs the
    // program's clock with real time from then on, until the test ends; the active vehicle once it
    // has a position, a home and its connect sequence done, null on failure.
    Vehicle *startSitl(SitlVehicle::Kind kind, const QString &linkName, const QStringList &extraArgs = {});
    // Waits until the active vehicle again has a position, a home and its connect done (after a
    // new link); null after the bound.
    Vehicle *readyVehicle();
    // Waits, the program's clock running with real time, until `done` holds.
    bool inRealTime(const std::function<bool()> &done, int timeoutMs);
    // True when the Fly view draws the mission line through `route`, point for point within 1 m.
    bool flyViewDrawsRoute(const QList<QGeoCoordinate> &route) const;

    std::unique_ptr<SitlVehicle> _sitl;

private:
    void _runClockInRealTime();

    std::unique_ptr<QTimer> _clockPump;
    QElapsedTimer _sinceStart;
    qint64 _advanced = 0;
    OBKAppMessages::Presenter _previousPresenter;
};
