/*
 * Drives the plan view of a running window with synthetic mouse and key events, and reads back
 * what it draws so that a test can compare the two. A test connects a copter described by a JSON
 * config, opens the plan view, and passes the map item it gets back to the helpers that convert
 * between coordinates and window positions. The other items are looked up by object name on each
 * call. Failed lookups and waits come back as null, false, -1, a NaN point or an empty list, so
 * callers have to check results.
 */
#include "PlanViewWindowTest.h"

#include "common/OBKTestHelpers.h"
#include "common/XvfbRun.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtCharts/QXYSeries>
#include <QtCore/QJsonObject>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

Vehicle *PlanViewWindowTest::connectCopter(const QString &capabilities, int customMode, const QJsonObject &missions)
{
    const QJsonObject params{
        {"file", OBKTest::autopilotDataPath(QStringLiteral("ardupilot/offline-editing/Copter.OfflineEditing.params"))},
        {"floatValues", true}};
    // JSON object keys are strings, so the command number is turned into decimal text.
    const QJsonObject acks{{QString::number(MAV_CMD_SET_MESSAGE_INTERVAL), "accept"}};
    const QJsonObject config{{"autopilot", int(MAV_AUTOPILOT_ARDUPILOTMEGA)}, {"type", int(MAV_TYPE_QUADROTOR)},
                             {"baseMode", int(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)}, {"customMode", customMode},
                             {"systemStatus", int(MAV_STATE_STANDBY)}, {"heartbeatMs", 250},
                             {"params", params}, {"acks", acks},
                             {"autopilotVersion", QJsonObject{{"capabilities", capabilities}}},
                             {"missions", missions}};
    // The wait ends when the initial connect is complete, with kConnectMs as its limit.
    return startVehicle(config, [](Vehicle *vehicle) { return vehicle->initialConnectComplete(); }, kConnectMs);
}

QQuickItem *PlanViewWindowTest::setupReminderButton() const
{
    for (QObject *object : _window->findChildren<QObject *>()) {
        // A popup counts as opened only while neither its enter nor its exit transition runs, so
        // the button is not offered while the dialog is still moving. The class is matched by name
        // because its header is private to Qt.
        if (object->inherits("QQuickPopup") && object->property("opened").toBool() &&
            object->property("text").toString() == kSetupReminder) {
            return object->findChild<QQuickItem *>(QStringLiteral("popupDialog_acceptButton"));
        }
    }
    return nullptr;
}

QQuickItem *PlanViewWindowTest::openPlanView(double zoomLevel)
{
    if (setupReminderButton()) {
        // The button is passed as a lookup, not a pointer, since the popup can close or be
        // replaced during the wait.
        if (!XvfbRun::clickWhenStill(_window.get(), [this] { return setupReminderButton(); }, kWaitMs)) {
            return nullptr;
        }
        if (!QTest::qWaitFor([this] { return !setupReminderButton(); }, kWaitMs)) {
            return nullptr;
        }
    }
    if (!clickShown(QStringLiteral("viewSelectButton")) || !clickShown(QStringLiteral("selectView_plan"))) {
        return nullptr;
    }
    QQuickItem *map = shown(QStringLiteral("planViewMap"));
    if (!map) {
        return nullptr;
    }
    map->setProperty("zoomLevel", zoomLevel);
    map->setProperty("center", QVariant::fromValue(QGeoCoordinate(kLatitude, kLongitude)));
    // Positions computed from the map are only useful once the new zoom and center have taken
    // effect, so a frame is awaited before the map is handed out.
    return OBKTest::waitForFrameSwap(_window.get(), kWaitMs) ? map : nullptr;
}

PlanMasterController *PlanViewWindowTest::planMasterController() const
{
    QQuickItem *page = find(QStringLiteral("mainView_plan"));
    return page ? page->property("planMasterController").value<PlanMasterController *>() : nullptr;
}

MissionController *PlanViewWindowTest::missionController() const
{
    PlanMasterController *plan = planMasterController();
    return plan ? plan->missionController() : nullptr;
}

// The offsets are pixels from the map's middle: on an 800 by 600 map, dx 100 and dy -50 click at
// (500, 250). The coordinate is read before the click, so whatever the click does to the map
// cannot change the result.
QGeoCoordinate PlanViewWindowTest::clickMap(QQuickItem *map, double dx, double dy)
{
    const QPointF local(map->width() / 2 + dx, map->height() / 2 + dy);
    QGeoCoordinate coordinate;
    QMetaObject::invokeMethod(map, "toCoordinate", Q_RETURN_ARG(QGeoCoordinate, coordinate), Q_ARG(QPointF, local),
                              Q_ARG(bool, false));
    QTest::mouseClick(_window.get(), Qt::LeftButton, Qt::NoModifier, map->mapToScene(local).toPoint());
    return coordinate;
}

// Walks the visual tree breadth first, parents before their children, hidden items included.
// Visual children are followed because delegates need not be QObject children of the item that
// shows them.
QList<QQuickItem *> PlanViewWindowTest::drawnItems() const
{
    QList<QQuickItem *> items{_window->contentItem()};
    // The list grows while it is walked, so the size is read again on each pass and access is by
    // index; an append may reallocate and would break iterators.
    for (qsizetype i = 0; i < items.size(); ++i) {
        items.append(items.at(i)->childItems());
    }
    return items;
}

QList<QQuickItem *> PlanViewWindowTest::drawnItems(const QString &name) const
{
    QList<QQuickItem *> named = drawnItems();
    named.removeIf([&name](const QQuickItem *item) { return item->objectName() != name; });
    return named;
}

QPointF PlanViewWindowTest::onScreen(QQuickItem *map, const QGeoCoordinate &coordinate)
{
    QPointF local;
    // The false argument turns off clipping to the viewport, so a coordinate outside the visible
    // map still gets a position.
    QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, local),
                              Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false));
    return map->mapToScene(local);
}

QGeoCoordinate PlanViewWindowTest::atScreen(QQuickItem *map, const QPointF &scene)
{
    QGeoCoordinate coordinate;
    QMetaObject::invokeMethod(map, "toCoordinate", Q_RETURN_ARG(QGeoCoordinate, coordinate),
                              Q_ARG(QPointF, map->mapFromScene(scene)), Q_ARG(bool, false));
    return coordinate;
}

void PlanViewWindowTest::drag(const QPointF &from, const QPointF &to)
{
    const QPoint start = from.toPoint();
    QTest::mousePress(_window.get(), Qt::LeftButton, Qt::NoModifier, start);
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        // Intermediate moves let the target see a gradual drag that crosses its start threshold.
        // From x 100 to x 180 the pointer stops at 110, 120 and so on, ending on 180, where the
        // release happens.
        QTest::mouseMove(_window.get(), (from + (to - from) * step / kSteps).toPoint());
    }
    QTest::mouseRelease(_window.get(), Qt::LeftButton, Qt::NoModifier, to.toPoint());
}

bool PlanViewWindowTest::scrollTo(const QString &name)
{
    QQuickItem *tree = find(QStringLiteral("planTreeView"));
    // The panel makes only the rows near its view: a group's header is gone to first.
    for (const QLatin1String prefix : {QLatin1String("planTreeGroup_"), QLatin1String("planTreeSubtitle_")}) {
        // The rest of the name after the prefix identifies the group to scroll to. Names with
        // neither prefix skip this and rely on the wait below.
        if (tree && name.startsWith(prefix)) {
            (void) QMetaObject::invokeMethod(tree, "scrollToGroup", Q_ARG(QVariant, name.mid(prefix.size())));
            (void) QTest::qWaitFor([&] { return find(name) != nullptr; }, kWaitMs);
        }
    }
    // A row that has just come near the view is made before the next frame.
    (void) QTest::qWaitFor([&] { return find(name) != nullptr; }, kWaitMs);
    QQuickItem *item = find(name);
    return item && QMetaObject::invokeMethod(tree, "scrollToItem", Q_ARG(QVariant, QVariant::fromValue(item)));
}

bool PlanViewWindowTest::typeInto(const QString &name, const QString &text)
{
    if (!scrollTo(name) || !clickShown(name)) {
        return false;
    }
    QQuickItem *field = find(name);
    // Key events go to the item with active focus, so typing earlier could lose characters or send
    // them elsewhere.
    if (!QTest::qWaitFor([field] { return field->hasActiveFocus(); }, kWaitMs)) {
        return false;
    }
    // Selecting everything makes the first typed character replace the old content; with an empty
    // text nothing is replaced. Characters must be Latin-1, as each is sent as a single byte.
    QTest::keyClick(_window.get(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar character : text) {
        QTest::keyClick(_window.get(), character.toLatin1());
    }
    QTest::keyClick(_window.get(), Qt::Key_Return);
    return true;
}

// Returns NaN when there is no marker item or the call fails, because (0, 0) would be a real
// window position.
QPointF PlanViewWindowTest::profileMarker(int sequenceNumber) const
{
    QQuickItem *markers = find(QStringLiteral("terrainStatusMarkers"));
    QPointF place(qQNaN(), qQNaN());
    if (!markers || !QMetaObject::invokeMethod(markers, "placeOf", Q_RETURN_ARG(QPointF, place), Q_ARG(int, sequenceNumber))) {
        return QPointF(qQNaN(), qQNaN());
    }
    return markers->mapToScene(place);
}

int PlanViewWindowTest::profileMarkerAt(const QPointF &scene) const
{
    QQuickItem *markers = find(QStringLiteral("terrainStatusMarkers"));
    int sequenceNumber = -1;
    if (!markers || !QMetaObject::invokeMethod(markers, "sequenceNumberAt", Q_RETURN_ARG(int, sequenceNumber),
                                               Q_ARG(QPointF, markers->mapFromScene(scene)))) {
        return -1;
    }
    return sequenceNumber;
}

QList<QGeoCoordinate> PlanViewWindowTest::flyViewMissionLine() const
{
    // The legs in mission order, joined where one starts at the end of the one before.
    QList<QGeoCoordinate> points;
    QQuickItem *legs = find(QStringLiteral("flyViewMissionLegs"));
    if (!legs || !legs->isVisible()) {
        return points;
    }
    const int count = legs->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *leg = nullptr;
        QMetaObject::invokeMethod(legs, "itemAt", Q_RETURN_ARG(QQuickItem *, leg), Q_ARG(int, i));
        if (!leg || !leg->isVisible()) {
            continue;
        }
        const QVariantList path = leg->property("path").toList();
        for (qsizetype p = 0; p < path.size(); ++p) {
            const QGeoCoordinate point = path.at(p).value<QGeoCoordinate>();
            // Only a leg's first point can be dropped, when it lies within 0.01 m of the last one
            // kept. Legs A-B and B-C give A, B, C, while A-B and C-D give all four points, so a
            // gap does not hide a point.
            if (p == 0 && !points.isEmpty() && points.last().distanceTo(point) < 0.01) {
                continue;
            }
            points.append(point);
        }
    }
    return points;
}

// The points are in the series' own axis values, not pixels. A missing item or a property that
// holds no such series gives an empty list.
QList<QPointF> PlanViewWindowTest::flightLine() const
{
    QQuickItem *status = find(QStringLiteral("terrainStatus"));
    auto *series = status ? qobject_cast<QXYSeries *>(status->property("flightLine").value<QObject *>()) : nullptr;
    return series ? series->points() : QList<QPointF>();
}
