/*
 * Merges two sources of aircraft reports into one list for the user interface. The TCP link lives
 * on a worker thread and its reports arrive by queued signal, while MAVLink messages are converted
 * to the same report type; both end in adsbVehicleUpdate, which updates a known aircraft or adds a
 * new one. The list and the hash by address hold the same objects, so an entry must enter and
 * leave both together. A timer on each tick removes silent aircraft and applies what the others
 * still have pending. The link follows the enabling setting and is stopped on destruction.
 */
#include "ADSBVehicleManager.h"

#include "ADSBTCPLink.h"
#include "ADSBVehicle.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/ADSBVehicleManagerSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"

#include "mavlink_enums.h"
#include "mavlink_msg_adsb_vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <cstring>

OBK_LOGGING_CATEGORY(ADSBVehicleManagerLog, "ADSB.ADSBVehicleManager")

ADSBVehicleManager::ADSBVehicleManager(ADSBVehicleManagerSettings *settings, QObject *parent)
    : QObject(parent)
    , _settings(settings)
    , _cleanupTimer(new OBKTimer(this))
    , _vehicles(new QmlObjectListModel(this))
{
    _cleanupTimer->setInterval(kCleanupMsecs);
    (void) connect(_cleanupTimer, &OBKTimer::timeout, this, &ADSBVehicleManager::_cleanupStaleVehicles);
    // Registers the report type by name for the queued signal that carries a copy of it between
    // threads.
    qRegisterMetaType<ADSB::VehicleInfo_t>("ADSB::VehicleInfo_t");
    _cleanupTimer->start();
    // Without settings no link is started, but MAVLink reports still work.
    if (_settings) {
        (void) connect(_settings->adsbServerConnectEnabled(), &Fact::rawValueChanged, this, [this](const QVariant &value) {
            if (value.toBool()) {
                _startFromSettings();
            } else {
                _stop();
            }
        });
        // The signal tells only of later changes, so a setting that is already on has to be acted
        // upon here.
        if (_settings->adsbServerConnectEnabled()->rawValue().toBool()) {
            _startFromSettings();
        }
    }
}

ADSBVehicleManager::~ADSBVehicleManager()
{
    _stop();
}

ADSBVehicleManager *ADSBVehicleManager::instance()
{
    // The application object owns the manager. Once it has been destroyed, the QPointer is null
    // while made stays true, so late callers get null instead of a second manager created during
    // shutdown.
    static QMutex mutex;
    static QPointer<ADSBVehicleManager> manager;
    static bool made = false;
    const QMutexLocker locker(&mutex);
    if (!manager && !made) {
        made = true;
        manager = new ADSBVehicleManager(SettingsManager::instance()->adsbVehicleManagerSettings(),
                                         QCoreApplication::instance());
    }
    return manager;
}

void ADSBVehicleManager::_startFromSettings()
{
    // Host and port are read at each start, so new values take effect the next time the link is
    // started.
    _start(_settings->adsbServerHostAddress()->rawValue().toString(),
           quint16(_settings->adsbServerPort()->rawValue().toUInt()));
}

void ADSBVehicleManager::_start(const QString &hostAddress, quint16 port)
{
    if (_link) {
        qCWarning(ADSBVehicleManagerLog) << "TCP Link already started";
        return;
    }
    if (hostAddress.isEmpty()) {
        qCWarning(ADSBVehicleManagerLog) << "No ADSB server host address set";
        return;
    }
    _thread = new QThread();
    _thread->setObjectName(QStringLiteral("ADSBTCPLink"));
    // Made without a parent, because an object with a parent cannot be moved to another thread.
    // Its socket is its child and moves along with it.
    _link = new ADSBTCPLink(hostAddress, port);
    _link->moveToThread(_thread);
    (void) connect(_thread, &QThread::started, _link, &ADSBTCPLink::init);
    (void) connect(_thread, &QThread::finished, _link, &QObject::deleteLater);
    (void) connect(_link, &ADSBTCPLink::adsbVehicleUpdate, this, &ADSBVehicleManager::adsbVehicleUpdate,
                   Qt::QueuedConnection);
    (void) connect(_link, &ADSBTCPLink::errorOccurred, this, &ADSBVehicleManager::_linkError, Qt::QueuedConnection);
    // Started last, so that init runs on the new thread with the result and error signals already
    // connected.
    _thread->start();
}

void ADSBVehicleManager::_stop()
{
    if (!_thread) {
        return;
    }
    _thread->quit();
    // On a timeout the pointers stay set: destroying a running QThread would abort the program,
    // and _start refuses a second link while _link is set.
    if (!_thread->wait(5000)) {
        qCWarning(ADSBVehicleManagerLog) << "ADSBTCPLink thread failed to stop";
        return;
    }
    delete _thread;
    _thread = nullptr;
    // Not deleted here: the thread's finished signal has already scheduled that through
    // deleteLater.
    _link = nullptr;
    _vehicles->clearAndDeleteContents();
    // The hash holds plain pointers to the objects just deleted, so it must be emptied along with
    // the list.
    _byIcao.clear();
}

void ADSBVehicleManager::mavlinkMessageReceived(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_ADSB_VEHICLE) {
        return;
    }
    mavlink_adsb_vehicle_t adsb{};
    mavlink_msg_adsb_vehicle_decode(&message, &adsb);
    // Skips a sighting that was already old when it was sent: 15 seconds passes, 16 does not.
    if (adsb.tslc > kMaxTslcSecs) {
        return;
    }
    ADSB::VehicleInfo_t info;
    info.icaoAddress = adsb.ICAO_address;
    if (adsb.flags & ADSB_FLAGS_VALID_COORDS) {
        // The message carries scaled integers. A latitude of 473977420 becomes 47.397742 degrees;
        // below, an altitude of 488000 mm becomes 488 m, a heading of 9000 becomes 90 degrees and
        // a speed of 5144 cm/s becomes 51.44 m/s.
        info.location.setLatitude(adsb.lat / 1e7);
        info.location.setLongitude(adsb.lon / 1e7);
        info.availableFlags |= ADSB::LocationAvailable;
    }
    if (adsb.flags & ADSB_FLAGS_VALID_ALTITUDE) {
        info.location.setAltitude(adsb.altitude / 1000.0);
        info.availableFlags |= ADSB::AltitudeAvailable;
    }
    if (adsb.flags & ADSB_FLAGS_VALID_HEADING) {
        info.heading = adsb.heading / 100.0;
        info.availableFlags |= ADSB::HeadingAvailable;
    }
    if (adsb.flags & ADSB_FLAGS_VALID_VELOCITY) {
        info.velocity = adsb.hor_velocity / 100.0;
        info.availableFlags |= ADSB::VelocityAvailable;
    }
    if (adsb.flags & ADSB_FLAGS_VALID_CALLSIGN) {
        info.callsign = callsignFromField(adsb.callsign, int(sizeof(adsb.callsign)));
        info.availableFlags |= ADSB::CallsignAvailable;
    }
    if (adsb.flags & ADSB_FLAGS_VALID_SQUAWK) {
        info.squawk = adsb.squawk;
        info.availableFlags |= ADSB::SquawkAvailable;
    }
    if (adsb.flags & ADSB_FLAGS_VERTICAL_VELOCITY_VALID) {
        info.verticalVel = adsb.ver_velocity / 100.0;
        info.availableFlags |= ADSB::VerticalVelAvailable;
    }
    adsbVehicleUpdate(info);
}

QString ADSBVehicleManager::callsignFromField(const char *field, int size)
{
    QString callsign;
    // A callsign that fills the field has no NUL, so size bounds the loop too.
    for (int i = 0; i < size && field[i] != 0; ++i) {
        // Plain char may be signed, so the range test is made on the unsigned value. The bytes K,
        // L, 0x01, 7, space, NUL give "KL7".
        const auto c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c < 0x7F) {
            callsign.append(QLatin1Char(char(c)));
        }
    }
    return callsign.trimmed();
}

void ADSBVehicleManager::adsbVehicleUpdate(const ADSB::VehicleInfo_t &vehicleInfo)
{
    if (ADSBVehicle *vehicle = _byIcao.value(vehicleInfo.icaoAddress)) {
        vehicle->update(vehicleInfo);
        return;
    }
    // An aircraft enters the list only with a position; what came before that, such as a callsign
    // alone, is not kept.
    if (!(vehicleInfo.availableFlags & ADSB::LocationAvailable)) {
        return;
    }
    if (_vehicles->count() >= kMaxAircraft) {
        // Warns for the first newcomer left out and then stays quiet until one is accepted again,
        // which resets the count.
        if (_leftOut++ == 0) {
            qCWarning(ADSBVehicleManagerLog) << "More than" << kMaxAircraft
                                             << "aircraft reported: new ones are left out until others expire";
        }
        return;
    }
    _leftOut = 0;
    auto *vehicle = new ADSBVehicle(vehicleInfo, this);
    _byIcao.insert(vehicleInfo.icaoAddress, vehicle);
    _vehicles->append(vehicle);
    qCDebug(ADSBVehicleManagerLog) << "Added" << vehicleInfo.icaoAddress;
}

void ADSBVehicleManager::_cleanupStaleVehicles()
{
    const qint64 now = OBKClock::nowMsecs();
    // Runs from the end so that removing a row does not shift the rows still to be visited.
    for (int i = _vehicles->count() - 1; i >= 0; --i) {
        auto *vehicle = qobject_cast<ADSBVehicle *>(_vehicles->get(i));
        if (!vehicle) {
            continue;
        }
        // A last report 119999 ms ago keeps the aircraft, 120000 ms removes it.
        if (vehicle->lastUpdateMsecs() < 0 || now - vehicle->lastUpdateMsecs() >= kExpiryMsecs) {
            qCDebug(ADSBVehicleManagerLog) << "Expired" << vehicle->icaoAddress();
            (void) _vehicles->removeAt(i);
            _byIcao.remove(vehicle->icaoAddress());
            // Deferred to the event loop, so the object outlives the removal signals and the
            // address read above.
            vehicle->deleteLater();
            continue;
        }
        // Without this, values held back by the throttle would stay unseen if no further report
        // came.
        vehicle->applyPending();
    }
}

void ADSBVehicleManager::_linkError(const QString &errorMsg, bool stopped)
{
    qCDebug(ADSBVehicleManagerLog) << errorMsg << stopped;
    showAppMessage(tr("ADSB Server Error: %1").arg(errorMsg));
}
