/*
 * Remembers each named signal in a process-wide list and passes it to the registrar when one is
 * installed, so naming and installing can happen in either order.
 */
#include "OBKCompressedSignals.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QPair>

namespace {
using Named = QPair<QMetaMethod, const QMetaObject *>;

struct Registry
{
    QMutex mutex;
    OBKCompressedSignals::Registrar registrar;
    QList<Named> named;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}
} // namespace

OBKCompressedSignals::Registrar OBKCompressedSignals::setRegistrar(Registrar registrar)
{
    Registry &r = registry();
    const QMutexLocker locker(&r.mutex);
    Registrar previous = std::move(r.registrar);
    r.registrar = std::move(registrar);
    if (r.registrar) {
        // The list is not emptied, so a later registrar gets the full set too. The registrar runs
        // with the lock held and must not call add or setRegistrar.
        for (const Named &signal : std::as_const(r.named)) {
            r.registrar(signal.first, signal.second);
        }
    }
    return previous;
}

void OBKCompressedSignals::add(const QMetaMethod &signal, const QMetaObject *senderClass)
{
    Registry &r = registry();
    const QMutexLocker locker(&r.mutex);
    const Named entry(signal, senderClass);
    // A repeated pair is stored once, yet the registrar is still called for it.
    if (!r.named.contains(entry)) {
        r.named.append(entry);
    }
    if (r.registrar) {
        r.registrar(signal, senderClass);
    }
}
