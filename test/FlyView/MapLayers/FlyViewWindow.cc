/*
 * Runs the program's real main window in a test process and feeds it vehicles simulated over UDP.
 * prepareProcess() comes first, then open(), which sets the window and map that the lookup,
 * expression, pixel and screenshot helpers use; startVehicles() can run before or after it. Poses
 * go out through a peer and come back as state of the vehicle manager's vehicles, which tests
 * compare with items found in the window. The link manager and vehicle manager are process-wide
 * singletons, so the destructor disconnects the links.
 */
#include "FlyViewWindow.h"

#include "common/OBKTestHelpers.h"
#include "common/XvfbRun.h"

#include "Comms/LinkManager.h"
#include "Comms/UDPConfiguration.h"
#include "MapEngine/OBKTiledMapItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QtMath>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlExpression>
#include <QtQml/QJSValue>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace {
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
} // namespace

FlyViewWindow::FlyViewWindow() = default;

// Default member destruction would run too late for disconnectAll(), so the order is spelled out:
// window before the engine behind its QML, then the links, and the peers last so that they outlive
// the links that talk to them.
FlyViewWindow::~FlyViewWindow()
{
    _window.reset();
    _engine.reset();
    LinkManager::instance()->disconnectAll();
    _peers.clear();
}

void FlyViewWindow::prepareProcess(const char *envFlag)
{
    XvfbRun::prepareWindowProcess(envFlag);
    // The parent process only launches the child, so it needs no settings, vehicle manager or
    // artefact folder.
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    XvfbRun::freshWindowSettings();
    MultiVehicleManager::instance()->init();
    QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
}

bool FlyViewWindow::startVehicles(const QList<QJsonObject> &configs, QString *error)
{
    auto *udp = new UDPConfiguration(QStringLiteral("Fly view peers"));
    // Port 0 lets the system pick a free local port, so a second call can open another link beside
    // the first.
    udp->setLocalPort(0);
    for (const QJsonObject &config : configs) {
        auto peer = std::make_unique<ScriptedVehicle>();
        if (!peer->start(config, error)) {
            // The link manager has not been given the configuration yet, so it is deleted here.
            delete udp;
            return false;
        }
        udp->addHost(QStringLiteral("127.0.0.1"), peer->port());
        // Peers accumulate over calls: a vehicle started by a second call after one vehicle has
        // index 1, whatever its sysid.
        _peers.push_back(std::move(peer));
    }
    LinkManager *links = LinkManager::instance();
    if (!links->createConnectedLink(links->addConfiguration(udp))) {
        *error = QStringLiteral("the UDP link did not connect");
        return false;
    }
    // The peers learn the program's address from its heartbeats and answer with theirs.
    for (const QJsonObject &config : configs) {
        const int id = config.value(QStringLiteral("sysid")).toInt(1);
        if (!QTest::qWaitFor([this, id] { return vehicle(id) != nullptr; }, OBKTest::peerStartMs)) {
            *error = QStringLiteral("vehicle %1 did not appear").arg(id);
            return false;
        }
    }
    return true;
}

bool FlyViewWindow::open()
{
    _window.reset(XvfbRun::createMainWindow(_engine));
    if (!_window) {
        return false;
    }
    _window->resize(kWindowWidth, kWindowHeight);
    if (!QTest::qWaitForWindowExposed(_window.get(), OBKTest::peerStartMs)) {
        return false;
    }
    _map = qobject_cast<OBKTiledMapItem *>(find(QStringLiteral("flyViewMap")));
    return _map && _map->isVisible();
}

QQuickItem *FlyViewWindow::find(const QString &objectName) const
{
    return XvfbRun::find(_window->contentItem(), objectName);
}

Vehicle *FlyViewWindow::vehicle(int id) const
{
    return MultiVehicleManager::instance()->getVehicleById(id);
}

void FlyViewWindow::send(int index, const QString &name, const QJsonObject &fields)
{
    peer(index).command({{"do", "send"}, {"name", name}, {"fields", fields}});
}

void FlyViewWindow::sendPose(int index, const QGeoCoordinate &at, double headingDegrees)
{
    // Degrees are scaled by 1e7 and the heading by 100: latitude 47.397742 is sent as 473977420,
    // heading 90 as 9000.
    send(index, QStringLiteral("GLOBAL_POSITION_INT"),
         {{"lat", qRound(at.latitude() * 1e7)}, {"lon", qRound(at.longitude() * 1e7)}, {"alt", 488000},
          {"relative_alt", 10000}, {"hdg", qRound(headingDegrees * 100)}});
    // Yaw is brought into -pi to pi for headings from 0 to 360: 270 degrees is 4.71 rad and
    // becomes -1.57.
    double yaw = qDegreesToRadians(headingDegrees);
    if (yaw > M_PI) {
        yaw -= 2 * M_PI;
    }
    send(index, QStringLiteral("ATTITUDE"), {{"roll", 0}, {"pitch", 0}, {"yaw", yaw}});
}

QVariant FlyViewWindow::evaluate(const QString &expression) const
{
    QQmlExpression qml(qmlContext(_map), _map, expression);
    const QVariant value = qml.evaluate();
    if (qml.hasError()) {
        // The prefix contains "FlyView", one of the texts qmlProblems() filters on.
        qWarning() << "FlyViewWindow:" << expression << qml.error().toString();
    }
    return value;
}

QVariant FlyViewWindow::unwrap(const QVariant &value)
{
    // Recurses until no QVariant is nested, so a QJSValue inside one is converted too.
    if (value.metaType() == QMetaType::fromType<QVariant>()) {
        return unwrap(value.value<QVariant>());
    }
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        return value.value<QJSValue>().toVariant();
    }
    return value;
}

QVariantList FlyViewWindow::listOf(const QVariant &value)
{
    return unwrap(value).toList();
}

QPointF FlyViewWindow::pixelOf(const QGeoCoordinate &coordinate) const
{
    return _map->mapToScene(_map->fromCoordinate(coordinate, false));
}

QPointF FlyViewWindow::centreOf(const QQuickItem *item)
{
    // Mapping the middle point, not the corner, keeps the result right for rotated items.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

QImage FlyViewWindow::screenshot(const QString &name)
{
    (void) OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs);
    const QImage image = _window->grabWindow();
    image.save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/%1.png").arg(name));
    return image;
}

QStringList FlyViewWindow::qmlProblems() const
{
    QStringList problems;
    for (const QString &line : _log.linesAtLeast(QtWarningMsg)) {
        if (line.contains(QLatin1String("FlyView"), Qt::CaseInsensitive)
            || line.contains(QLatin1String("FlightMap"), Qt::CaseInsensitive)
            || line.contains(QLatin1String("binding loop"), Qt::CaseInsensitive)) {
            problems << line;
        }
    }
    return problems;
}
