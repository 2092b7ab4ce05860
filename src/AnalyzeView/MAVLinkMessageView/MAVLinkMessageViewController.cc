/*
 * Sorts incoming MAVLink messages into systems by sender id, and within a system into entries by
 * message id, component and instance value. Systems appear either when a vehicle is added or when
 * an unknown id is first heard, and leave with their vehicle. A one second timer refreshes the
 * rates of all entries. Selecting a message leads through _selectionChanged to _showSelectedRate,
 * which takes the rate from the vehicle's interval manager or asks for it. The static tables of
 * time scales and ranges are shared with the charts, which address them by index.
 */
#include "MAVLinkMessageViewController.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "MAVLinkChartController.h"
#include "OBKMAVLinkMessage.h"
#include "OBKMAVLinkMessageField.h"
#include "OBKMAVLinkSystem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MessageIntervalManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include <array>
#include <limits>

OBK_LOGGING_CATEGORY(MAVLinkMessageViewControllerLog, "AnalyzeView.MAVLinkInspectorController")

namespace {

// The label is the untranslated source text, marked for the translation tools here and translated
// by tr() in timeScales(), because a constant table is built before a translator can be asked.
struct TimeScale
{
    const char *label;
    int msecs;
};

// The position is the contract: timeScales() lists the labels in this order and the chart's
// rangeXIndex looks up the duration by the same index, e.g. 1 is "10 Sec" and 10000 ms.
constexpr std::array<TimeScale, 6> kTimeScales{{
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "5 Sec"), 5000},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "10 Sec"), 10000},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "30 Sec"), 30000},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "60 Sec"), 60000},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "2 Min"), 120000},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "5 Min"), 300000},
}};

struct Range
{
    const char *label;
    double value;
};

// "Auto" has to stay at index 0, which the chart controller tests for to fit the range to the
// data. The other values are half-spans, drawn from minus to plus the value.
constexpr std::array<Range, 10> kRanges{{
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "Auto"), 0},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "10,000"), 10000},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "1,000"), 1000},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "100"), 100},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "10"), 10},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "1"), 1},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "0.1"), 0.1},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "0.01"), 0.01},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "0.001"), 0.001},
    {QT_TRANSLATE_NOOP("MAVLinkMessageViewController", "0.0001"), 0.0001},
}};

constexpr int kRateRefreshMsecs = 1000;

} // namespace

MAVLinkMessageViewController::MAVLinkMessageViewController(QObject *parent)
    : QObject(parent)
    , _systems(new QmlObjectListModel(this))
    , _refreshTimer(new OBKTimer(this))
{
    if (MultiVehicleManager *manager = MultiVehicleManager::instance()) {
        connect(manager, &MultiVehicleManager::vehicleAdded, this, &MAVLinkMessageViewController::_vehicleAdded);
        connect(manager, &MultiVehicleManager::vehicleRemoved, this, &MAVLinkMessageViewController::_vehicleRemoved);
        connect(manager, &MultiVehicleManager::activeVehicleChanged, this, &MAVLinkMessageViewController::_setActiveVehicle);
        // The page usually opens with a vehicle already connected: it gets the same rate reports
        // and rate reads as one that arrives later.
        for (int i = 0; i < manager->vehicles()->count(); ++i) {
            _vehicleAdded(manager->vehicles()->value<Vehicle *>(i));
        }
        // Comes after the loop, since the active system is looked up among the systems that
        // _vehicleAdded has just created.
        _setActiveVehicle(manager->activeVehicle());
    }
    connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this, &MAVLinkMessageViewController::_receiveMessage);
    connect(_refreshTimer, &OBKTimer::timeout, this, &MAVLinkMessageViewController::_refreshFrequency);
    _refreshTimer->setInterval(kRateRefreshMsecs);
    _refreshTimer->start();
}

MAVLinkMessageViewController::~MAVLinkMessageViewController()
{
    // The pointers are copied out and the model cleared before anything is deleted, so the model
    // never lists a dead system. Deleting a system also removes it from this object's children, so
    // the QObject destructor does not delete it again.
    QList<QObject *> systems;
    for (int i = 0; i < _systems->count(); ++i) {
        systems.append(_systems->objectAt(i));
    }
    _systems->clear();
    qDeleteAll(systems);
}

QStringList MAVLinkMessageViewController::timeScales()
{
    // Filled on the first call and kept, so the labels stay in the language that was in use then.
    if (_timeScales.isEmpty()) {
        for (const TimeScale &scale : kTimeScales) {
            _timeScales.append(tr(scale.label));
        }
    }
    return _timeScales;
}

QStringList MAVLinkMessageViewController::rangeList()
{
    if (_rangeList.isEmpty()) {
        for (const Range &range : kRanges) {
            _rangeList.append(tr(range.label));
        }
    }
    return _rangeList;
}

QStringList MAVLinkMessageViewController::systemNames() const
{
    QStringList names;
    for (int i = 0; i < _systems->count(); ++i) {
        // The cast is unchecked and relies on both places that append to the model adding an
        // OBKMAVLinkSystem. Names come in model order, so an index into them is also an index into
        // the systems.
        names.append(tr("System %1").arg(static_cast<OBKMAVLinkSystem *>(_systems->objectAt(i))->id()));
    }
    return names;
}

int MAVLinkMessageViewController::timeScaleCount()
{
    return int(kTimeScales.size());
}

int MAVLinkMessageViewController::timeScaleMsecs(int index)
{
    // An index outside the table gives 0 instead of reading past the array; at() is reached with a
    // checked, non-negative index.
    return index >= 0 && index < timeScaleCount() ? kTimeScales.at(size_t(index)).msecs : 0;
}

int MAVLinkMessageViewController::rangeCount()
{
    return int(kRanges.size());
}

double MAVLinkMessageViewController::rangeValue(int index)
{
    return index >= 0 && index < rangeCount() ? kRanges.at(size_t(index)).value : 0;
}

// A linear search that returns null for an unknown id. Callers pass ids cut to 8 bits, the width
// of a MAVLink system id.
OBKMAVLinkSystem *MAVLinkMessageViewController::_findSystem(quint8 id) const
{
    for (int i = 0; i < _systems->count(); ++i) {
        auto *system = static_cast<OBKMAVLinkSystem *>(_systems->objectAt(i));
        if (system->id() == id) {
            return system;
        }
    }
    return nullptr;
}

void MAVLinkMessageViewController::_receiveMessage(LinkInterface *, const mavlink_message_t &message)
{
    OBKMAVLinkSystem *system = _findSystem(message.sysid);
    // Part of the key beside message and component id: messages that agree in both but differ in
    // this value get entries of their own.
    const QString instanceValue = OBKMAVLinkMessage::instanceValueOf(message);
    if (system) {
        // The usual path: a kind already listed is updated in place, so its entry and any
        // selection of it survive.
        if (OBKMAVLinkMessage *known = system->findMessage(message.msgid, message.compid, instanceValue)) {
            known->update(message);
            return;
        }
    } else {
        // A sender may be heard without a vehicle having been added for it. The connections for
        // rates are not made here but in _vehicleAdded, which picks up this same system if its
        // vehicle arrives later.
        system = new OBKMAVLinkSystem(message.sysid, this);
        _systems->append(system);
        emit systemsChanged();
        // The first new sender fills an empty page; a system that is already active is never
        // displaced by one heard later.
        if (!_activeSystem) {
            _activeSystem = system;
            emit activeSystemChanged();
        }
    }
    system->append(new OBKMAVLinkMessage(message, instanceValue, system));
}

void MAVLinkMessageViewController::_refreshFrequency()
{
    for (int i = 0; i < _systems->count(); ++i) {
        const QmlObjectListModel *messages = static_cast<OBKMAVLinkSystem *>(_systems->objectAt(i))->messages();
        for (int j = 0; j < messages->count(); ++j) {
            static_cast<OBKMAVLinkMessage *>(messages->objectAt(j))->refreshRate();
        }
    }
}

void MAVLinkMessageViewController::_setActiveVehicle(Vehicle *vehicle)
{
    // No vehicle, or one whose system is not listed, leaves no active system. The signal goes out
    // even if nothing changed.
    _activeSystem = vehicle ? _findSystem(quint8(vehicle->id())) : nullptr;
    emit activeSystemChanged();
}

void MAVLinkMessageViewController::_vehicleAdded(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    OBKMAVLinkSystem *system = _findSystem(quint8(vehicle->id()));
    if (system) {
        // The system object is reused and just its messages are dropped, so pointers the page or
        // _activeSystem hold to it stay valid.
        system->clearMessages();
    } else {
        system = new OBKMAVLinkSystem(quint8(vehicle->id()), this);
        _systems->append(system);
    }
    // Carries rates reported by the vehicle to the system. Unique, because a repeated call for the
    // same pair would otherwise deliver each report twice.
    connect(vehicle, &Vehicle::mavlinkMsgIntervalsChanged, system, &OBKMAVLinkSystem::updateTargetRate,
            Qt::UniqueConnection);
    // A slot, not a lambda: a unique connection to a lambda is refused and never made.
    connect(system, &OBKMAVLinkSystem::selectedChanged, this, &MAVLinkMessageViewController::_selectionChanged,
            Qt::UniqueConnection);
    emit systemsChanged();
}

void MAVLinkMessageViewController::_selectionChanged()
{
    // sender() is set while a signal is being delivered to this slot; a plain call finds null and
    // does nothing.
    if (auto *system = qobject_cast<OBKMAVLinkSystem *>(sender())) {
        _showSelectedRate(system);
    }
}

// "Set Rate" shows what the vehicle reports: the rate it told before, else it is asked.
void MAVLinkMessageViewController::_showSelectedRate(OBKMAVLinkSystem *system)
{
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    Vehicle *vehicle = manager ? manager->getVehicleById(system->id()) : nullptr;
    const OBKMAVLinkMessage *message = system->selectedMessage();
    MessageIntervalManager *intervals = vehicle ? vehicle->messageIntervalManager() : nullptr;
    // A rate is asked of one component of a connected vehicle, so a system without a vehicle, an
    // empty selection or component id 0 ends here.
    if (!intervals || !message || message->compId() == 0) {
        return;
    }
    const auto compId = uint8_t(message->compId());
    const auto msgId = uint16_t(message->id() & 0xffff);
    // Passed as the default for a rate that is not on record. The lowest int32 is used so that 0
    // and small negative rates can still be told apart from "not known".
    constexpr int32_t kUnknown = std::numeric_limits<int32_t>::min();
    const int32_t known = intervals->rate(compId, msgId, kUnknown);
    if (known != kUnknown) {
        system->updateTargetRate(compId, msgId, known);
    } else {
        // Nothing is shown yet: a reported interval reaches the system later through the
        // connection made in _vehicleAdded.
        intervals->requestMessageInterval(compId, msgId);
    }
}

void MAVLinkMessageViewController::_vehicleRemoved(const Vehicle *vehicle)
{
    OBKMAVLinkSystem *system = vehicle ? _findSystem(quint8(vehicle->id())) : nullptr;
    if (!system) {
        return;
    }
    // Order matters: the system leaves the model, then the active pointer, then the page is told,
    // and deletion comes last. deleteLater() waits for the event loop, so code still running
    // further up the call stack does not lose the object under it.
    _systems->removeOne(system);
    // The page must never hold a system that is gone, whichever vehicle stays active.
    if (_activeSystem == system) {
        // The QPointer would turn null by itself on deletion, but without a signal the page would
        // not learn of it.
        _activeSystem = nullptr;
        emit activeSystemChanged();
    }
    emit systemsChanged();
    system->deleteLater();
}

OBKMAVLinkSystem *MAVLinkMessageViewController::activeSystem() const
{
    return _activeSystem;
}

void MAVLinkMessageViewController::setActiveSystem(int systemId)
{
    // Just the low 8 bits count, so 257 selects system 1. An id that is not listed clears the
    // active system.
    OBKMAVLinkSystem *system = _findSystem(quint8(systemId & 0xff));
    if (system != _activeSystem) {
        _activeSystem = system;
        emit activeSystemChanged();
    }
}

void MAVLinkMessageViewController::setMessageInterval(int32_t rate)
{
    if (!_activeSystem || _activeSystem->id() == 0) {
        return;
    }
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    Vehicle *vehicle = manager ? manager->getVehicleById(_activeSystem->id()) : nullptr;
    const OBKMAVLinkMessage *message = _activeSystem->selectedMessage();
    // The vehicle or the selection may have gone since the page offered the rate; the request is
    // then dropped without notice.
    if (!vehicle || !message || message->compId() == 0 || !vehicle->messageIntervalManager()) {
        return;
    }
    vehicle->messageIntervalManager()->setMessageInterval(uint8_t(message->compId()), uint16_t(message->id() & 0xffff), rate);
}

static void obkRegisterMAVLinkMessageViewQmlTypes()
{
    qmlRegisterType<MAVLinkMessageViewController>("OBK", 1, 0, "MAVLinkMessageViewController");
    qmlRegisterType<MAVLinkChartController>("OBK", 1, 0, "MAVLinkChartController");
    // QML may name these types and read their properties but not create them; this text is the
    // error it gets if it tries.
    const QString reason = QStringLiteral("From the message view controller");
    qmlRegisterUncreatableType<OBKMAVLinkSystem>("OBK", 1, 0, "OBKMAVLinkSystem", reason);
    qmlRegisterUncreatableType<OBKMAVLinkMessage>("OBK", 1, 0, "OBKMAVLinkMessage", reason);
    qmlRegisterUncreatableType<OBKMAVLinkMessageField>("OBK", 1, 0, "OBKMAVLinkMessageField", reason);
}
// Runs the registration when the QCoreApplication is constructed, so the types are known before a
// page that imports them is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMAVLinkMessageViewQmlTypes)
