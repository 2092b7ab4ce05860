#pragma once

#include <QtCore/QtGlobal>

class QObject;

// A numbered stand-in for an object's address in callbacks that carry a void*. The number is
// never reused, so a callback that comes after its object is gone finds nothing instead of
// freed memory. Main thread only.
class CallbackHandle
{
public:
    explicit CallbackHandle(QObject *owner);
    ~CallbackHandle();

    void *data() const { return reinterpret_cast<void *>(quintptr(_id)); }
    // The live owner of a handle, or null.
    static QObject *owner(void *data);

private:
    Q_DISABLE_COPY_MOVE(CallbackHandle)

    quint64 _id = 0;
};
