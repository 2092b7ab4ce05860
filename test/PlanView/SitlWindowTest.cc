#include "SitlWindowTest.h"

#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleCommsFixture.h"

#include <QtCore/QTimer>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// The time the vehicle's start (parameters, position, home, its estimator settling) may take on a
// busy machine.
static constexpr int kSitlReadyMs = 240000;

void SitlWindowTest::setUpSitlCase()
{
    setUpCase();
    // The program's own messages and the vehicle's critical texts reach the operator as boxes
    // in the main window.
    _previousPresenter = OBKAppMessages::setPresenter([this](OBKAppMessages::Kind kind, const QString &message,
                                                             const QString &title) {
        if (!_window) {
            return;
        }
        if (kind == OBKAppMessages::Kind::CriticalVehicle) {
            // As the program: pre-arm texts are the main status's, not boxes.
            if (!message.startsWith(QLatin1String("PreArm")) && !message.startsWith(QLatin1String("preflight"), Qt::CaseInsensitive)) {
                QMetaObject::invokeMethod(_window.get(), "showCriticalVehicleMessage", Q_ARG(QVariant, QVariant(message)));
            }
            return;
        }
        QMetaObject::invokeMethod(_window.get(), "_showMessageDialog",
                                  Q_ARG(QVariant, QVariant(title.isEmpty() ? QStringLiteral("Orbisk") : title)),
                                  Q_ARG(QVariant, QVariant(message)));
    });
}

void SitlWindowTest::tearDownSitlCase()
{
    (void) OBKAppMessages::setPresenter(std::move(_previousPresenter));
    _clockPump.reset();
    tearDownCase();
    _sitl.reset();
}

bool SitlWindowTest::inRealTime(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

void SitlWindowTest::_runClockInRealTime()
{
    // All along, not only while the test waits: a mode change the program waits to see confirmed
    // must see it while the operator goes on clicking, as it does in the field.
    _sinceStart.start();
    _advanced = 0;
    _clockPump = std::make_unique<QTimer>();
    _clockPump->setInterval(10);
    QObject::connect(_clockPump.get(), &QTimer::timeout, [this] {
        const qint64 now = _sinceStart.elapsed();
        _fixture->clock.advance(int(now - _advanced));
        _advanced = now;
    });
    _clockPump->start();
}

Vehicle *SitlWindowTest::startSitl(SitlVehicle::Kind kind, const QString &linkName, const QStringList &extraArgs)
{
    quint16 port = 0;
    if (!_fixture->udpLink(linkName, false, &port)) {
        return nullptr;
    }
    _sitl = std::make_unique<SitlVehicle>();
    QString error;
    if (!_sitl->start(kind, port, &error, extraArgs)) {
        qWarning() << error;
        return nullptr;
    }
    _runClockInRealTime();
    return readyVehicle();
}

Vehicle *SitlWindowTest::readyVehicle()
{
    Vehicle *vehicle = nullptr;
    const bool ready = inRealTime([&] {
        vehicle = MultiVehicleManager::instance()->activeVehicle();
        return vehicle && vehicle->initialConnectComplete() && vehicle->coordinate().isValid()
               && vehicle->homePosition().isValid();
    }, kSitlReadyMs);
    if (!ready) {
        qWarning() << "vehicle not ready:" << (_sitl ? _sitl->output().right(2000) : QByteArray());
        return nullptr;
    }
    return vehicle;
}

bool SitlWindowTest::flyViewDrawsRoute(const QList<QGeoCoordinate> &route) const
{
    const QList<QGeoCoordinate> line = flyViewMissionLine();
    if (line.size() != route.size()) {
        return false;
    }
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i).distanceTo(route.at(i)) > 1.0) {
            return false;
        }
    }
    return true;
}
