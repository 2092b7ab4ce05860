#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaMethod>
#include <QtCore/QObject>
#include <QtCore/QVariant>

// Records a signal like QSignalSpy, but through a queued connection: emissions
// from the receiver's worker or GStreamer's streaming threads are recorded on
// the test's thread, in emission order, so reading the record never races with
// them. waitFor() counts emissions, so one that came before the wait still counts.
class QueuedSignalSpy : public QObject, public QList<QVariantList>
{
public:
    template <typename Func>
    QueuedSignalSpy(const typename QtPrivate::FunctionPointer<Func>::Object *sender, Func signal)
        : QueuedSignalSpy(sender, QMetaMethod::fromSignal(signal))
    {
    }
    QueuedSignalSpy(const QObject *sender, const QMetaMethod &signal);

    // True once at least `count` emissions were recorded, within `timeoutMs`.
    bool waitFor(qsizetype count, int timeoutMs);
    // True once one more emission than now was recorded.
    bool waitForNext(int timeoutMs) { return waitFor(size() + 1, timeoutMs); }

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override;

private:
    QList<QMetaType> _types;
};
