#include "MainWindowVehicleTest.h"

#include "AutopilotVersionAnswer.h"
#include "MAVLink/OBKMAVLink.h"
#include "common/XvfbRun.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <span>

// A few files as each autopilot keeps them on its card, for the vehicle's file server: a flight
// log and the folders the autopilot makes. False when one could not be written.
static bool writeVehicleFiles(const QString &root, int autopilot)
{
    struct Entry
    {
        const char *path;
        qint64 size; // -1: a folder
    };
    static const Entry px4[] = {{"fs/microsd/log/2026-12-17/10_12_31.ulg", 3 * 1024 * 1024 + 517},
                                {"fs/microsd/log/2026-12-17/10_40_02.ulg", 812 * 1024},
                                {"fs/microsd/dataman", 62 * 1024},
                                {"fs/microsd/parameters_backup.bson", 4 * 1024 + 96},
                                {"fs/microsd/etc", -1}};
    static const Entry arduPilot[] = {{"APM/LOGS/00000001.BIN", 2 * 1024 * 1024 + 301},
                                      {"APM/LOGS/00000002.BIN", 655 * 1024},
                                      {"APM/LOGS/LASTLOG.TXT", 2},
                                      {"APM/scripts", -1},
                                      {"APM/terrain", -1}};
    const QDir dir(root);
    for (const Entry &entry : autopilot == MAV_AUTOPILOT_PX4 ? std::span<const Entry>(px4) : std::span<const Entry>(arduPilot)) {
        const QString path = dir.filePath(QLatin1String(entry.path));
        if (entry.size < 0) {
            if (!QDir().mkpath(path)) {
                return false;
            }
            continue;
        }
        // Sparse: only the listed size matters.
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QFile::WriteOnly) || !file.resize(entry.size)) {
            return false;
        }
    }
    return true;
}

void MainWindowVehicleTest::setUpCase(VehicleCommsFixture::Time time)
{
    // The firmware page asks for PX4's release list as it opens, with a vehicle or without.
    OBKTest::keepReleaseChecksLocal();
    if (setUpWindowCase()) {
        _fixture = std::make_unique<VehicleCommsFixture>(time);
    }
}

void MainWindowVehicleTest::tearDownCase()
{
    closeWindow();
    _fixture.reset();
    _peer.reset();
    _vehicleFiles.reset();
}

Vehicle *MainWindowVehicleTest::startVehicle(QJsonObject config, const std::function<bool(Vehicle *)> &ready,
                                             int timeoutMs)
{
    quint16 port = 0;
    if (!_fixture->udpLink(QStringLiteral("Scripted vehicle"), false, &port)) {
        return nullptr;
    }
    config.insert(QStringLiteral("target"), QJsonObject{{"port", port}});
    OBKTest::keepReleaseChecksLocal();
    const int autopilot = config.value(QStringLiteral("autopilot")).toInt();
    // A real vehicle answers the program's version request, and the program picks the parameter
    // descriptions of that version: the answer of the vehicle it plays, unless the test chose its own.
    const QString params = config.value(QStringLiteral("params")).toObject().value(QStringLiteral("file")).toString();
    if (!config.contains(QStringLiteral("autopilotVersion"))) {
        if (const QJsonObject version = OBKTest::autopilotVersionAnswer(autopilot, params); !version.isEmpty()) {
            config.insert(QStringLiteral("autopilotVersion"), version);
        }
    }
    // Its file server lists what its card holds (without a folder it refuses every listing).
    if ((autopilot == MAV_AUTOPILOT_PX4 || autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA) && !config.contains(QStringLiteral("ftp"))) {
        _vehicleFiles = std::make_unique<QTemporaryDir>();
        if (!_vehicleFiles->isValid() || !writeVehicleFiles(_vehicleFiles->path(), autopilot)) {
            return nullptr;
        }
        config.insert(QStringLiteral("ftp"), QJsonObject{{"root", _vehicleFiles->path()}});
    }
    _peer = std::make_unique<ScriptedVehicle>();
    QString error;
    if (!_peer->start(config, &error)) {
        qWarning() << error;
        return nullptr;
    }
    Vehicle *vehicle = _fixture->waitForVehicle(1);
    if (!vehicle || !advanceUntil([&] {
            return MultiVehicleManager::instance()->activeVehicle() == vehicle && (!ready || ready(vehicle));
        }, timeoutMs)) {
        return nullptr;
    }
    return vehicle;
}

const QString MainWindowVehicleTest::kSetupReminder = QStringLiteral(
    "Configuration tasks remain before this vehicle is ready to fly. See Vehicle Configuration for details.");

QStringList MainWindowVehicleTest::shownMessages() const
{
    QStringList texts;
    for (QObject *object : _window->findChildren<QObject *>()) {
        if (object->inherits("QQuickPopup") && object->property("opened").toBool()) {
            const QString text = object->property("text").toString();
            if (!text.isEmpty() && text != kSetupReminder) {
                texts.append(text);
            }
        }
    }
    return texts;
}

bool MainWindowVehicleTest::chooseView(const QString &view, const QString &page)
{
    // Over a tool (Analyze, Vehicle Configuration, ...) the chooser is the logo of its bar.
    const bool toolShown = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("toolDrawerLogoButton"));
    return clickShown(toolShown ? QStringLiteral("toolDrawerLogoButton") : QStringLiteral("viewSelectButton"))
           && clickShown(QStringLiteral("selectView_") + view) && shown(page);
}

bool MainWindowVehicleTest::closeIndicatorDrawer()
{
    QObject *drawer = _window->findChild<QObject *>(QStringLiteral("indicatorDrawer"));
    if (!drawer) {
        return false;
    }
    QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(_window->width() - 5, _window->height() - 5));
    return QTest::qWaitFor([drawer] { return !drawer->property("visible").toBool(); }, kWaitMs);
}

bool MainWindowVehicleTest::advanceUntil(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
        return done();
    }, timeoutMs);
}
