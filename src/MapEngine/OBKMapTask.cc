#include "OBKMapTask.h"

#include "OBKCachedTileSet.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QThread>

void OBKMapTask::setError(const QString &errorString)
{
    answer([this, errorString] { emit error(_type, errorString); });
}

void OBKMapTask::answer(std::function<void()> answer)
{
    if (QThread::currentThread() == thread()) {
        answer();
        return;
    }
    _handOvers.fetch_add(1, std::memory_order_release);
    QMetaObject::invokeMethod(this, std::move(answer), Qt::QueuedConnection);
}

namespace {

QEvent::Type handBackEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

void OBKMapTask::handBack()
{
    // Queued behind the answers: a deferred delete posted from here could be sent on its own
    // (waits in tests, the scene graph's clean-up) ahead of them and take them with the task.
    // The event is made before the release, so the task's thread sees it whole after its acquire.
    auto *handedBack = new QEvent(handBackEventType());
    _handOvers.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(this, handedBack);
}

bool OBKMapTask::event(QEvent *event)
{
    // Pairs with the worker's release: what it wrote before it answered is seen from here on.
    (void)_handOvers.load(std::memory_order_acquire);
    if (event->type() == handBackEventType()) {
        deleteLater();
        return true;
    }
    return QObject::event(event);
}

OBKCreateTileSetTask::OBKCreateTileSetTask(OBKCachedTileSet *tileSet)
    : OBKMapTask(taskCreateTileSet)
    , _tileSet(tileSet)
{
}

OBKCreateTileSetTask::~OBKCreateTileSetTask()
{
    // Until it is saved the set is ours; afterwards the receiver of tileSetSaved owns it.
    if (!_saved) {
        delete _tileSet;
    }
}
