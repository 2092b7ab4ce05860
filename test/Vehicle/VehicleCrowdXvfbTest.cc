#include "Vehicle/MainWindowVehicleTest.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "Comms/LinkInterface.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"
#include "Utilities/OBKAppMessages.h"

#include "mavlink_msg_command_long.h"
#include "mavlink_msg_heartbeat.h"
#include "mavlink_msg_param_request_list.h"
#include "mavlink_msg_param_request_read.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QMap>
#include <QtNetwork/QNetworkDatagram>
#include <QtQml/QQmlApplicationEngine>
#include <QtNetwork/QUdpSocket>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cstring>
#include <malloc.h>

// A radio that speaks for every system id at once, as a misconfigured swarm or a hostile sender
// does, against the program's main window on a real X server: the window stays usable, tells the
// operator once rather than once per vehicle, asks each vehicle for a bounded amount at a bounded
// pace, and gives back what the vehicles held once they are gone.
class VehicleCrowdXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    VehicleCrowdXvfbTest() : MainWindowVehicleTest(envFlag, "VehicleCrowdXvfbTest", "vehicle-crowd") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { setUpCase(); }
    void cleanup() { tearDownCase(); }
    void everySystemIdAtOnce();

private:
    static constexpr const char *envFlag = "OBK_VEHICLE_CROWD_ON_DISPLAY";
    static constexpr int kSystems = 255;
    // Each step of the clock carries the whole crowd's traffic: slow in the checked builds.
    static constexpr int kCrowdWaitMs = 8 * kWaitMs;

    // One HEARTBEAT of each system, from one socket: the radio.
    void beat(int firstSystem, int lastSystem);
    // Reads what the program sent to the radio, counted by message id.
    void drain();
    // The message boxes open in the window, the setup reminder too.
    QStringList openDialogs() const;
    bool switchTo(const QString &view);
    static qint64 residentKiB();

    QUdpSocket _radio;
    quint16 _linkPort = 0;
    mavlink_status_t _sendStatus{};
    mavlink_message_t _parseBuffer{};
    mavlink_status_t _parseStatus{};
    // What the program sent to the radio, by message id.
    QMap<uint32_t, int> _sent;
    int _mostDialogsOpen = 0;
};

void VehicleCrowdXvfbTest::beat(int firstSystem, int lastSystem)
{
    for (int sysid = firstSystem; sysid <= lastSystem; ++sysid) {
        mavlink_heartbeat_t heartbeat{};
        heartbeat.type = MAV_TYPE_QUADROTOR;
        heartbeat.autopilot = MAV_AUTOPILOT_PX4;
        heartbeat.base_mode = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;
        heartbeat.system_status = MAV_STATE_STANDBY;
        heartbeat.mavlink_version = 3;
        mavlink_message_t message{};
        message.msgid = MAVLINK_MSG_ID_HEARTBEAT;
        std::memcpy(_MAV_PAYLOAD_NON_CONST(&message), &heartbeat, sizeof(heartbeat));
        (void) mavlink_finalize_message_buffer(&message, uint8_t(sysid), MAV_COMP_ID_AUTOPILOT1, &_sendStatus,
                                               MAVLINK_MSG_ID_HEARTBEAT_MIN_LEN, MAVLINK_MSG_ID_HEARTBEAT_LEN,
                                               MAVLINK_MSG_ID_HEARTBEAT_CRC);
        uint8_t frame[MAVLINK_MAX_PACKET_LEN];
        const uint16_t length = mavlink_msg_to_send_buffer(frame, &message);
        (void) _radio.writeDatagram(reinterpret_cast<const char *>(frame), length, QHostAddress::LocalHost, _linkPort);
    }
}

void VehicleCrowdXvfbTest::drain()
{
    while (_radio.hasPendingDatagrams()) {
        const QByteArray datagram = _radio.receiveDatagram().data();
        for (const char byte : datagram) {
            mavlink_message_t message{};
            mavlink_status_t status{};
            if (mavlink_parse_char_buffer(&_parseBuffer, &_parseStatus, uint8_t(byte), &message, &status)
                == MAVLINK_FRAMING_OK) {
                ++_sent[message.msgid];
            }
        }
    }
    _mostDialogsOpen = qMax(_mostDialogsOpen, int(openDialogs().size()));
}

QStringList VehicleCrowdXvfbTest::openDialogs() const
{
    QStringList texts;
    for (QObject *object : _window->findChildren<QObject *>()) {
        if (object->inherits("QQuickPopup") && object->property("opened").toBool()
            && !object->property("text").toString().isEmpty()) {
            texts.append(object->property("text").toString());
        }
    }
    return texts;
}

bool VehicleCrowdXvfbTest::switchTo(const QString &view)
{
    QQuickItem *page = find(QStringLiteral("mainView_") + view);
    return page && clickShown(QStringLiteral("viewSelectButton")) && clickShown(QStringLiteral("selectView_") + view)
           && QTest::qWaitFor([&] {
                  drain();
                  return page->isVisible();
              }, kWaitMs);
}

qint64 VehicleCrowdXvfbTest::residentKiB()
{
    // What the allocator keeps free for later is no memory the program holds.
    (void) malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QFile::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

void VehicleCrowdXvfbTest::everySystemIdAtOnce()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QVERIFY(shown(QStringLiteral("mainView_fly")));
    QVERIFY(_radio.bind(QHostAddress::LocalHost, 0));
    // The application object's part: what the program tells the operator opens the window's box.
    const OBKAppMessages::Presenter previous = OBKAppMessages::setPresenter(
        [window = _window.get()](OBKAppMessages::Kind, const QString &message, const QString &title) {
            (void) QMetaObject::invokeMethod(window, "_showMessageDialog",
                                             Q_ARG(QVariant, title.isEmpty() ? QCoreApplication::applicationName() : title),
                                             Q_ARG(QVariant, message));
        });
    const auto restore = qScopeGuard([&previous] { OBKAppMessages::setPresenter(previous); });
    MultiVehicleManager *manager = MultiVehicleManager::instance();

    // One vehicle first, come and gone: what the window builds once for any vehicle is not counted.
    QVERIFY(_fixture->udpLink(QStringLiteral("Crowd radio"), false, &_linkPort));
    beat(7, 7);
    QVERIFY(_fixture->waitForVehicle(7));
    QVERIFY(advanceUntil([&] { return manager->activeVehicleAvailable(); }));
    _fixture->dropAllLinks();
    const qint64 before = residentKiB();

    QVERIFY(_fixture->udpLink(QStringLiteral("Crowd radio"), false, &_linkPort));
    _sent.clear();
    qint64 lastBeat = -1;
    const auto flood = [&] {
        if (lastBeat < 0 || _fixture->clock.msecs() - lastBeat >= 1000) {
            lastBeat = _fixture->clock.msecs();
            beat(1, kSystems);
        }
        drain();
    };
    const auto floodFor = [&](qint64 msecs) {
        const qint64 until = _fixture->clock.msecs() + msecs;
        return advanceUntil([&] {
            flood();
            return _fixture->clock.msecs() >= until;
        }, kCrowdWaitMs);
    };
    QVERIFY(advanceUntil([&] {
        flood();
        return manager->vehicles()->count() == kSystems;
    }, kCrowdWaitMs));
    const qint64 floodStart = _fixture->clock.msecs();
    QList<QPointer<Vehicle>> vehicles;
    for (int i = 0; i < manager->vehicles()->count(); ++i) {
        vehicles.append(manager->vehicles()->value<Vehicle *>(i));
    }
    QVERIFY(floodFor(5000));

    // One box tells of the whole crowd, the ground station's own id in use once with it; besides
    // it at most the active vehicle's own setup reminder.
    const QString notice =
        QStringLiteral("Connected to 254 vehicles: 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 244 more\n"
                       "Warning: A vehicle is using the same system id as %1: 255")
            .arg(QCoreApplication::applicationName());
    QVERIFY2(_mostDialogsOpen <= 2, qPrintable(QStringLiteral("%1 boxes open, the first: %2")
                                                   .arg(_mostDialogsOpen)
                                                   .arg(openDialogs().mid(0, 3).join(QStringLiteral(" | ")))));
    QVERIFY2(openDialogs().contains(notice), qPrintable(openDialogs().join(QStringLiteral(" | "))));
    screenshot(QStringLiteral("notice"));
    QVERIFY(XvfbRun::clickWhenStill(_window.get(), [this] {
        return XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_acceptButton"));
    }, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] {
        flood();
        return !openDialogs().contains(notice);
    }, kWaitMs));

    // The views and the vehicle list answer while the crowd goes on.
    QVERIFY(switchTo(QStringLiteral("plan")));
    QVERIFY(switchTo(QStringLiteral("fly")));
    QVERIFY(clickShown(QStringLiteral("multiVehicleSelector")));
    // The tool bar's menu of 255 vehicles stays inside the window, its list scrolled to the last.
    auto *menu = _window->findChild<QObject *>(QStringLiteral("multiVehicleMenu"));
    QVERIFY(menu);
    QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), kWaitMs);
    auto *menuList = menu->property("contentItem").value<QQuickItem *>();
    QVERIFY(menuList);
    // Its entries are laid out after it opens.
    QVERIFY(shown(QStringLiteral("selectVehicle_1")));
    QVERIFY2(menuList->property("interactive").toBool(), qPrintable(QStringLiteral("%1 px of entries in %2 px")
                                                                     .arg(menuList->property("contentHeight").toDouble())
                                                                     .arg(menuList->height())));
    QVERIFY(shown(QStringLiteral("multiVehicleMenuScrollBar")));
    // Below the tool bar, whose chooser stays in sight, and ending above the window's bottom.
    const QRectF menuArea = menuList->mapRectToScene(QRectF(0, 0, menuList->width(), menuList->height()));
    const QQuickItem *chooser = find(QStringLiteral("multiVehicleSelector"));
    QVERIFY(chooser);
    QVERIFY2(menuArea.top() >= chooser->mapToScene(QPointF(0, chooser->height())).y() - 1 && menuArea.bottom() < _window->height(),
             qPrintable(QStringLiteral("menu from %1 to %2 px, window %3 px high").arg(menuArea.top()).arg(menuArea.bottom()).arg(_window->height())));
    screenshot(QStringLiteral("vehicle-menu"));
    QVERIFY(QMetaObject::invokeMethod(menuList, "positionViewAtEnd"));
    QVERIFY(shown(QStringLiteral("selectVehicle_255")));
    screenshot(QStringLiteral("vehicle-menu-end"));
    QVERIFY(QMetaObject::invokeMethod(menuList, "positionViewAtBeginning"));
    QVERIFY(clickShown(QStringLiteral("selectVehicle_2")));
    QVERIFY(advanceUntil([&] {
        flood();
        return manager->activeVehicle() && manager->activeVehicle()->id() == 2;
    }));
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("multiVehicleSelector_value"))->property("text").toString(),
                              QStringLiteral("Vehicle 2"), kWaitMs);
    screenshot(QStringLiteral("second-vehicle-chosen"));
    // The Fly view's own list scrolls within the window.
    QVERIFY(clickShown(QStringLiteral("flyViewAction_vehicles")));
    QVERIFY(shown(QStringLiteral("flyViewVehicleListEntry_1")));
    screenshot(QStringLiteral("fly-view-vehicle-list"));
    QQuickItem *list = find(QStringLiteral("flyViewVehicleList"));
    QVERIFY(list);
    QVERIFY(list->height() < _window->height());
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtEnd"));
    QVERIFY(clickShown(QStringLiteral("flyViewVehicleListEntry_255")));
    QVERIFY(advanceUntil([&] {
        flood();
        return manager->activeVehicle() && manager->activeVehicle()->id() == 255;
    }));
    QVERIFY(floodFor(10000));
    QVERIFY2(_mostDialogsOpen <= 2, qPrintable(openDialogs().mid(0, 3).join(QStringLiteral(" | "))));

    // The crowd's requests go out at the pace of a few vehicles (all at once they were some 500
    // a second); the ground station's own heartbeats are not requests.
    const double seconds = (_fixture->clock.msecs() - floodStart) / 1000.0;
    const int requests = _sent.value(MAVLINK_MSG_ID_COMMAND_LONG) + _sent.value(MAVLINK_MSG_ID_PARAM_REQUEST_READ)
                         + _sent.value(MAVLINK_MSG_ID_PARAM_REQUEST_LIST);
    QVERIFY2(requests < 20 * seconds, qPrintable(QStringLiteral("%1 requests in %2 s").arg(requests).arg(seconds)));
    const qint64 crowded = residentKiB();

    // The radio falls silent: the vehicles time out, and once their link goes every vehicle goes
    // with everything it held.
    QVERIFY(advanceUntil([&] {
        drain();
        return std::all_of(vehicles.cbegin(), vehicles.cend(), [](const QPointer<Vehicle> &vehicle) {
            return vehicle && vehicle->vehicleLinkManager()->communicationLost();
        });
    }, kCrowdWaitMs));
    _fixture->dropAllLinks();
    QVERIFY(advanceUntil([&] {
        return std::all_of(vehicles.cbegin(), vehicles.cend(), [](const QPointer<Vehicle> &vehicle) {
            return vehicle.isNull();
        });
    }, kCrowdWaitMs));
    QCOMPARE(manager->vehicles()->count(), 0);
    _engine->collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 after = residentKiB();
    qInfo() << "resident MB before, with the crowd, after:" << before / 1024 << crowded / 1024 << after / 1024;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The checkers hold freed memory back on purpose; their own leak report stands in there.
    Q_UNUSED(crowded)
    Q_UNUSED(after)
#else
    // The QML engine keeps the heap it grew for the crowd's items to use again (a second crowd
    // adds a tenth of what the first took): 100 MB of the about 1 MB a vehicle took are allowed.
    QVERIFY2(crowded > before && after - before < 100 * 1024,
             qPrintable(QStringLiteral("resident %1 MB before, %2 MB with the crowd, %3 MB after")
                            .arg(before / 1024).arg(crowded / 1024).arg(after / 1024)));
#endif
}

OBK_REGISTER_TEST(VehicleCrowdXvfbTest);
#include "VehicleCrowdXvfbTest.moc"
