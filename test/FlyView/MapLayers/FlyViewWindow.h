#pragma once

#include "common/LogLineRecorder.h"
#include "common/ScriptedVehicle.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QImage>
#include <QtPositioning/QGeoCoordinate>

#include <memory>
#include <vector>

class OBKTiledMapItem;
class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;
class Vehicle;

// The program's main window on the Fly view under Xvfb (English, fixed size), with scripted
// vehicles on one UDP link of the program's link manager. For the child process of an Xvfb case:
// call prepareProcess() from initTestCase in both processes.
class FlyViewWindow
{
public:
    FlyViewWindow();
    ~FlyViewWindow();

    static void prepareProcess(const char *envFlag);

    // Starts one scripted vehicle per configuration (each with its own "sysid"), links them to the
    // program and waits until each is a vehicle of the vehicle manager. False with the reason.
    bool startVehicles(const QList<QJsonObject> &configs, QString *error);
    bool open();

    QQuickWindow *window() const { return _window.get(); }
    OBKTiledMapItem *map() const { return _map; }
    QQuickItem *find(const QString &objectName) const;
    ScriptedVehicle &peer(int index) { return *_peers.at(size_t(index)); }
    Vehicle *vehicle(int id) const;

    // One message from peer `index`, sent as its vehicle.
    void send(int index, const QString &name, const QJsonObject &fields);
    // A GLOBAL_POSITION_INT and an ATTITUDE with that yaw.
    void sendPose(int index, const QGeoCoordinate &at, double headingDegrees);

    // Reads or writes an expression of the window's QML (e.g. "Orbisk.flightMapZoom").
    QVariant evaluate(const QString &expression) const;
    // A QML list (a JS array in a var property) as a list of values.
    static QVariantList listOf(const QVariant &value);
    // The value itself of a QVariant holding a QVariant or a QJSValue.
    static QVariant unwrap(const QVariant &value);
    // The map pixel of a coordinate, in the window's coordinates.
    QPointF pixelOf(const QGeoCoordinate &coordinate) const;
    // The centre of an item in the window's coordinates.
    static QPointF centreOf(const QQuickItem *item);
    // A frame as drawn, kept as an artefact.
    QImage screenshot(const QString &name);
    // QML warnings of the fly view's files and binding loops seen so far.
    QStringList qmlProblems() const;

private:
    LogLineRecorder _log{QString()};
    std::vector<std::unique_ptr<ScriptedVehicle>> _peers;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    OBKTiledMapItem *_map = nullptr;
};
