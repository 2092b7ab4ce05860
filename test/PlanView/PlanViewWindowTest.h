#pragma once

#include "Vehicle/MainWindowVehicleTest.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtPositioning/QGeoCoordinate>

class MissionController;
class PlanMasterController;
class QQuickItem;

// The Plan view in the program's main window on a real X server, with the scripted ArduPilot
// copter: what the Plan view's window tests share.
class PlanViewWindowTest : public MainWindowVehicleTest
{
protected:
    using MainWindowVehicleTest::MainWindowVehicleTest;

    static constexpr int kConnectMs = 120000;
    static constexpr double kLatitude = -35.3632;
    static constexpr double kLongitude = 149.1652;
    // ArduCopter's GUIDED custom mode.
    static constexpr int kGuided = 4;

    // Capabilities: those of a copter with fence and rally points, or the given ones; `missions`
    // is the scripted vehicle's plan server set-up (the plans it holds as it connects).
    Vehicle *connectCopter(const QString &capabilities = QStringLiteral("57356"), int customMode = kGuided,
                           const QJsonObject &missions = {});
    // Opens the Plan view from the view chooser, with the set-up reminder closed, and puts its map
    // at the test's place and zoom; the map, or null.
    QQuickItem *openPlanView(double zoomLevel = 17.0);
    QQuickItem *setupReminderButton() const;
    PlanMasterController *planMasterController() const;
    MissionController *missionController() const;
    // Clicks the map `dx`, `dy` pixels from its centre; the coordinate under the click.
    QGeoCoordinate clickMap(QQuickItem *map, double dx, double dy);
    // Every item of the window's scene, or those of that name.
    QList<QQuickItem *> drawnItems() const;
    QList<QQuickItem *> drawnItems(const QString &name) const;
    // Where `coordinate` is on the screen, in scene pixels, and back.
    static QPointF onScreen(QQuickItem *map, const QGeoCoordinate &coordinate);
    static QGeoCoordinate atScreen(QQuickItem *map, const QPointF &scene);
    // Presses at `from`, moves to `to` in steps and lets go (scene pixels), as a hand does.
    void drag(const QPointF &from, const QPointF &to);
    // Scrolls the plan tree to the named item, which may lie below the panel's fold.
    bool scrollTo(const QString &name);
    // Clicks the named field of the plan tree and types `text` into it, ending with Return.
    bool typeInto(const QString &name, const QString &text);
    // Where the height strip places the marker of the item numbered `sequenceNumber`, in scene
    // pixels (NaN for what it has no value of), and the number of the marker drawn on top at a
    // scene point (-1 for none).
    QPointF profileMarker(int sequenceNumber) const;
    int profileMarkerAt(const QPointF &scene) const;
    // The points of the mission line the Fly view's map draws; empty while it draws none.
    QList<QGeoCoordinate> flyViewMissionLine() const;
    // The points of the Plan view's height profile line.
    QList<QPointF> flightLine() const;
};
