/*
 * Hands hand-built queued signal calls to OBKApplication::compressQueuedSignal and checks which of
 * them reach the receiver. A typical test registers a signal in _registry, calls post() several
 * times without running an event loop, then calls deliver() and compares the values the receiver
 * recorded. post() offers each call to the hook first and gives it to Qt's queue only if the hook
 * returns false. The remaining tests question the registry directly about signal indexes,
 * non-signals and sender classes. init() empties the registry and cleanup() releases the slot
 * objects, so neither carries over to the next test or data row.
 */
#include "OBKApplication.h"

#include "common/OBKTestMain.h"

#include "MissionManager/ComplexMissionItem.h"
#include "MissionManager/CorridorScanComplexItem.h"
#include "MissionManager/FixedWingLandingComplexItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/StructureScanComplexItem.h"
#include "MissionManager/SurveyComplexItem.h"
#include "MissionManager/VTOLLandingComplexItem.h"
#include "Settings/SettingsManager.h"
#include "Utilities/OBKCompressedSignals.h"

#include "MAVLinkLib.h"

#include <QtCore/private/qmetaobject_p.h>
#include <QtCore/private/qobject_p.h>
#include <QtCore/private/qthread_p.h>
#include <QtTest/QtTest>

#include <memory>

// The test executable's application object is not an OBKApplication, so the
// hook is driven the way QCoreApplication::postEvent drives compressEvent: with
// the receiver thread's posted-event list locked, before the event would be
// queued. The queued calls are built as Qt builds them for a queued connection.
class CompressionEmitter : public QObject
{
    Q_OBJECT
signals:
    void valueChanged(int value);
    // Same signature as valueChanged, so both can drive the same slot and differ only in their
    // signal index.
    void otherValueChanged(int value);
};

// Inherits valueChanged but has a meta-object of its own, which lets a test send a registered
// signal from an object of another class.
class CompressionEmitterSubclass : public CompressionEmitter
{
    Q_OBJECT
signals:
    // Its index has to count the signals of both base classes, which makes it the deepest case in
    // signalIndex().
    void extra();
};

class CompressionReceiver : public QObject
{
    Q_OBJECT
public:
    // Values are kept in order of arrival, so one comparison checks the number of calls, their
    // arguments and their order.
    QList<int> first;
    QList<int> second;
public slots:
    void onFirst(int value) { first.append(value); }
    void onSecond(int value) { second.append(value); }
};

class OBKApplicationSignalCompressionTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signalIndex();
    void notASignal();
    void registrySearch();
    void burstCollapsesToLastValue();
    void unregisteredSignalIsDeliveredEachTime();
    void twoReceiversEachOnce();
    void twoSlotsOfOneReceiverEachOnce_data();
    void twoSlotsOfOneReceiverEachOnce();
    void subclassSenderIsNotCompressed();
    void otherSenderIsNotMerged();
    void patternRebuildRequestsMerge_data();
    void patternRebuildRequestsMerge();

private:
    using Slot = void (CompressionReceiver::*)(int);

    // Builds and posts one queued call of `signal` from `sender` to `slot` of
    // `receiver`, through a member-function connection (slot object) or a
    // string connection (slot index).
    void post(QObject *sender, const QMetaMethod &signal, CompressionReceiver *receiver, Slot slot, bool slotObject,
              int value);
    // Sends the waiting calls of this receiver at once, on the caller's stack; calls queued for
    // other receivers stay queued.
    void deliver(QObject *receiver) { QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall); }

    OBKApplication::CompressedSignalList _registry;
    // One entry per slot used in the running test, with the reference the object was created with.
    // Call events take references of their own.
    QList<QPair<Slot, QtPrivate::QSlotObjectBase *>> _slotObjects;
};

void OBKApplicationSignalCompressionTest::init()
{
    // Runs before each data row too, so a signal registered by one row cannot make the next one
    // pass.
    _registry = {};
}

void OBKApplicationSignalCompressionTest::cleanup()
{
    // After every test, the last one included: the test holds one reference to each.
    for (const auto &entry : std::as_const(_slotObjects)) {
        entry.second->destroyIfLastRef();
    }
    // The pointers may be dangling now; left in the list, they would be found again by post() for
    // the same slot.
    _slotObjects.clear();
}

void OBKApplicationSignalCompressionTest::post(QObject *sender, const QMetaMethod &signal,
                                                CompressionReceiver *receiver, Slot slot, bool slotObject, int value)
{
    // Counts signals only, unlike QMetaMethod::methodIndex(), and includes those of the base
    // classes. It is the number a queued call carries.
    const int signalIndex = QMetaObjectPrivate::signalIndex(signal);
    QMetaCallEvent *event = nullptr;
    if (slotObject) {
        // One slot object per connection, as Qt keeps it.
        QtPrivate::QSlotObjectBase *object = nullptr;
        // Reusing the object gives every call of a burst the same pointer, as calls through one
        // connection have. A new object for each call would look like a new connection each time.
        for (const auto &entry : std::as_const(_slotObjects)) {
            if (entry.first == slot) {
                object = entry.second;
            }
        }
        if (!object) {
            object = new QtPrivate::QSlotObject<Slot, QtPrivate::List<int>, void>(slot);
            _slotObjects.append({slot, object});
        }
        // Two arguments: the return value's place and the int.
        event = new QMetaCallEvent(object, sender, signalIndex, 2);
    } else {
        const QMetaObject *mo = &CompressionReceiver::staticMetaObject;
        // Anything but onFirst is taken for onSecond, so a third slot needs a case of its own
        // here.
        const char *name = slot == &CompressionReceiver::onFirst ? "onFirst(int)" : "onSecond(int)";
        const int methodIndex = mo->indexOfSlot(name);
        // The event wants the index split into the inherited part and the class's own, because
        // static_metacall counts from the class's first own method: onFirst is 0 and onSecond is
        // 1.
        event = new QMetaCallEvent(ushort(mo->methodOffset()), ushort(methodIndex - mo->methodOffset()),
                                   mo->d.static_metacall, sender, signalIndex, 2);
    }
    // Place 0 belongs to the return value, which a queued call does not have.
    event->types()[0] = QMetaType();
    event->args()[0] = nullptr;
    event->types()[1] = QMetaType::fromType<int>();
    // The event needs its own copy, since `value` is gone when post() returns. It destroys the
    // copy through the type in the same place, so the type is set first.
    event->args()[1] = event->types()[1].create(&value);

    // Through the receiver's own private data: the thread's private class has no
    // exported type information, which the undefined-behaviour checks need.
    QThreadData *data = QObjectPrivate::get(receiver)->threadData.loadRelaxed();
    {
        // A compression that deletes a still-posted event would deadlock here.
        QMutexLocker locker(&data->postEventList.mutex);
        // After true the event is no longer post()'s to use: it is neither queued nor deleted
        // here. After false it still belongs to post(), which passes it on below.
        if (OBKApplication::compressQueuedSignal(_registry, event, receiver, &data->postEventList)) {
            return;
        }
    }
    // postEvent locks the same list mutex, so the locker's block must have ended before this call;
    // from here the queue owns the event.
    QCoreApplication::postEvent(receiver, event);
}

// Compares the registry's own index calculation with Qt's private one, for signals declared in
// QObject, in a direct subclass and one level further down.
void OBKApplicationSignalCompressionTest::signalIndex()
{
    for (const QMetaMethod &signal :
         {QMetaMethod::fromSignal(&QObject::destroyed), QMetaMethod::fromSignal(&QObject::objectNameChanged),
          QMetaMethod::fromSignal(&CompressionEmitter::valueChanged),
          QMetaMethod::fromSignal(&CompressionEmitter::otherValueChanged),
          QMetaMethod::fromSignal(&CompressionEmitterSubclass::extra)}) {
        QCOMPARE(OBKApplication::CompressedSignalList::_signalIndex(signal), QMetaObjectPrivate::signalIndex(signal));
    }
}

void OBKApplicationSignalCompressionTest::notASignal()
{
    const QMetaObject *mo = &CompressionReceiver::staticMetaObject;
    const QMetaMethod slot = mo->method(mo->indexOfSlot("onFirst(int)"));
    // Must come before the call that warns; the test also fails if the expected warning never
    // appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Internal error: .* not a signal")));
    QCOMPARE(OBKApplication::CompressedSignalList::_signalIndex(slot), -1);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a signal")));
    _registry.add(slot);
    // The receiver class has no signals beyond QObject's few, so ten indexes cover every one a
    // wrong entry could sit under.
    for (int i = 0; i < 10; ++i) {
        QVERIFY(!_registry.contains(mo, i));
    }
}

void OBKApplicationSignalCompressionTest::registrySearch()
{
    const QMetaMethod valueChanged = QMetaMethod::fromSignal(&CompressionEmitter::valueChanged);
    const int index = QMetaObjectPrivate::signalIndex(valueChanged);
    _registry.add(valueChanged);
    // Registering a signal twice must leave the lookups below unchanged.
    _registry.add(valueChanged);
    QVERIFY(_registry.contains(&CompressionEmitter::staticMetaObject, index));
    // The next index is otherValueChanged: same class, but not registered.
    QVERIFY(!_registry.contains(&CompressionEmitter::staticMetaObject, index + 1));
    // The class must match exactly; a subclass that inherits the signal does not count.
    QVERIFY(!_registry.contains(&CompressionEmitterSubclass::staticMetaObject, index));
}

void OBKApplicationSignalCompressionTest::burstCollapsesToLastValue()
{
    CompressionEmitter emitter;
    CompressionReceiver receiver;
    QObject queuedBefore; // another receiver's call stays where it was
    const QMetaMethod signal = QMetaMethod::fromSignal(&CompressionEmitter::valueChanged);
    _registry.add(signal);

    for (int value = 1; value <= 10; ++value) {
        post(&emitter, signal, &receiver, &CompressionReceiver::onFirst, true, value);
    }
    deliver(&receiver);
    // Comparing the whole list also proves that the nine earlier values never arrived.
    QCOMPARE(receiver.first, QList<int>{10});

    // A call made after the delivery is a new one.
    post(&emitter, signal, &receiver, &CompressionReceiver::onFirst, true, 11);
    deliver(&receiver);
    QCOMPARE(receiver.first, (QList<int>{10, 11}));
}

void OBKApplicationSignalCompressionTest::unregisteredSignalIsDeliveredEachTime()
{
    CompressionEmitter emitter;
    CompressionReceiver receiver;
    // The registry is deliberately not empty: the calls must be let through because their signal
    // differs, not because there is nothing to match.
    _registry.add(QMetaMethod::fromSignal(&CompressionEmitter::valueChanged));
    const QMetaMethod other = QMetaMethod::fromSignal(&CompressionEmitter::otherValueChanged);

    for (int value = 1; value <= 10; ++value) {
        post(&emitter, other, &receiver, &CompressionReceiver::onFirst, true, value);
    }
    deliver(&receiver);
    QCOMPARE(receiver.first, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

void OBKApplicationSignalCompressionTest::twoReceiversEachOnce()
{
    CompressionEmitter emitter;
    CompressionReceiver a;
    CompressionReceiver b;
    const QMetaMethod signal = QMetaMethod::fromSignal(&CompressionEmitter::valueChanged);
    _registry.add(signal);

    // The calls alternate between the receivers, so each newer call has one for the other receiver
    // queued between it and the one it replaces.
    for (int value = 1; value <= 3; ++value) {
        post(&emitter, signal, &a, &CompressionReceiver::onFirst, true, value);
        post(&emitter, signal, &b, &CompressionReceiver::onFirst, true, value);
    }
    deliver(&a);
    deliver(&b);
    QCOMPARE(a.first, QList<int>{3});
    QCOMPARE(b.first, QList<int>{3});
}

void OBKApplicationSignalCompressionTest::twoSlotsOfOneReceiverEachOnce_data()
{
    QTest::addColumn<bool>("slotObject");
    QTest::newRow("member-function connections") << true;
    QTest::newRow("string connections") << false;
}

// A call names its slot by object pointer in one row and by method index in the other. The hook
// must tell the two slots apart in both forms, or one list would stay empty.
void OBKApplicationSignalCompressionTest::twoSlotsOfOneReceiverEachOnce()
{
    QFETCH(bool, slotObject);

    CompressionEmitter emitter;
    CompressionReceiver receiver;
    const QMetaMethod signal = QMetaMethod::fromSignal(&CompressionEmitter::valueChanged);
    _registry.add(signal);

    for (int value = 1; value <= 4; ++value) {
        post(&emitter, signal, &receiver, &CompressionReceiver::onFirst, slotObject, value);
        post(&emitter, signal, &receiver, &CompressionReceiver::onSecond, slotObject, value);
    }
    deliver(&receiver);
    QCOMPARE(receiver.first, QList<int>{4});
    QCOMPARE(receiver.second, QList<int>{4});
}

void OBKApplicationSignalCompressionTest::subclassSenderIsNotCompressed()
{
    CompressionEmitterSubclass emitter;
    CompressionReceiver receiver;
    const QMetaMethod signal = QMetaMethod::fromSignal(&CompressionEmitter::valueChanged);
    // Registered for CompressionEmitter, while the sender's meta-object is the subclass's, so all
    // three calls must stay.
    _registry.add(signal);

    for (int value = 1; value <= 3; ++value) {
        post(&emitter, signal, &receiver, &CompressionReceiver::onFirst, true, value);
    }
    deliver(&receiver);
    QCOMPARE(receiver.first, (QList<int>{1, 2, 3}));
}

// The sender is part of what makes two calls equal. Before the third post the queue holds 1 from
// `one` and 2 from `two`; the 3 replaces the 1 although it is not the newest entry.
void OBKApplicationSignalCompressionTest::otherSenderIsNotMerged()
{
    CompressionEmitter one;
    CompressionEmitter two;
    CompressionReceiver receiver;
    const QMetaMethod signal = QMetaMethod::fromSignal(&CompressionEmitter::valueChanged);
    _registry.add(signal);

    post(&one, signal, &receiver, &CompressionReceiver::onFirst, true, 1);
    post(&two, signal, &receiver, &CompressionReceiver::onFirst, true, 2);
    post(&one, signal, &receiver, &CompressionReceiver::onFirst, true, 3);
    deliver(&receiver);
    // The newer call of the first sender took the older one's place.
    QCOMPARE(receiver.first, (QList<int>{3, 2}));
}

void OBKApplicationSignalCompressionTest::patternRebuildRequestsMerge_data()
{
    QTest::addColumn<QString>("pattern");

    for (const char *pattern : {"survey", "corridor scan", "structure scan", "fixed-wing landing", "VTOL landing"}) {
        // The row name doubles as the key the test compares, so both places must use the same
        // spelling.
        QTest::newRow(pattern) << QString::fromLatin1(pattern);
    }
}

// Every pattern asks for its flight path to be rebuilt on each change; the requests of one event
// must reach the rebuild once, through the registry the application object fills at start-up.
void OBKApplicationSignalCompressionTest::patternRebuildRequestsMerge()
{
    QFETCH(QString, pattern);
    SettingsManager::instance()->init();
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // Declared after the plan, so the item is destroyed while the plan it was built with still
    // exists.
    std::unique_ptr<ComplexMissionItem> item;
    if (pattern == QLatin1String("survey")) {
        item = std::make_unique<SurveyComplexItem>(&plan, false, QString());
    } else if (pattern == QLatin1String("corridor scan")) {
        item = std::make_unique<CorridorScanComplexItem>(&plan, false, QString());
    } else if (pattern == QLatin1String("structure scan")) {
        item = std::make_unique<StructureScanComplexItem>(&plan, false, QString());
    } else if (pattern == QLatin1String("fixed-wing landing")) {
        item = std::make_unique<FixedWingLandingComplexItem>(&plan, false);
    } else {
        // Takes every name not matched above; a new row without its own branch would silently test
        // this item again.
        item = std::make_unique<VTOLLandingComplexItem>(&plan, false);
    }
    (void) OBKCompressedSignals::setRegistrar(
        [this](const QMetaMethod &signal, const QMetaObject *senderClass) { _registry.add(signal, senderClass); });
    (void) OBKCompressedSignals::setRegistrar({});

    const QMetaObject *metaObject = item->metaObject();
    // The search includes base classes. If no such signal exists the index is -1 and the method
    // invalid, which the check below reports.
    const QMetaMethod request = metaObject->method(metaObject->indexOfSignal("_updateFlightPathSegmentsSignal()"));
    QVERIFY(request.isValid());
    CompressionReceiver receiver;
    for (int value = 1; value <= 4; ++value) {
        // The request itself carries no argument. The int only numbers the calls, which works
        // because post() builds the event without a connection that would check signatures.
        post(item.get(), request, &receiver, &CompressionReceiver::onFirst, true, value);
    }
    deliver(&receiver);
    // Only the fourth request is left; a signal absent from the registry would give 1, 2, 3, 4.
    QCOMPARE(receiver.first, QList<int>{4});
}

OBK_REGISTER_TEST(OBKApplicationSignalCompressionTest);
#include "OBKApplicationSignalCompressionTest.moc"
