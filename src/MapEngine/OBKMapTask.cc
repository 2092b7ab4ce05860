#include "OBKMapTask.h"

#include "OBKCachedTileSet.h"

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
    if (_answers.push(std::move(answer))) {
        QMetaObject::invokeMethod(this, "_runAnswers", Qt::QueuedConnection);
    }
}

void OBKMapTask::handBack()
{
    // Behind the answers in the same list: a deferred delete posted from here could be sent on
    // its own (waits in tests, the scene graph's clean-up) ahead of them and take them with it.
    answer([this] { deleteLater(); });
}

void OBKMapTask::_runAnswers()
{
    _answers.runAll();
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
