#include "CallbackHandle.h"

#include <QtCore/QHash>

namespace {

QHash<quint64, QObject *> &owners()
{
    static QHash<quint64, QObject *> live;
    return live;
}

} // namespace

CallbackHandle::CallbackHandle(QObject *owner)
{
    static quint64 lastId = 0;
    _id = ++lastId;
    owners().insert(_id, owner);
}

CallbackHandle::~CallbackHandle()
{
    owners().remove(_id);
}

QObject *CallbackHandle::owner(void *data)
{
    return owners().value(quint64(quintptr(data)), nullptr);
}
