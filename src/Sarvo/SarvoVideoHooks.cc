/*
 * Forwards every static call to a function kept in one process-wide set of hooks, which setHooks
 * replaces as a whole. A call whose hook is empty does nothing, gives false or returns an empty
 * connection.
 */
#include "SarvoVideoHooks.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace {

SarvoVideoHooks::Hooks &installed()
{
    // Built at the first call, so installing hooks does not depend on static initialisation order.
    static SarvoVideoHooks::Hooks hooks;
    return hooks;
}

} // namespace

void SarvoVideoHooks::setHooks(Hooks hooks)
{
    installed() = std::move(hooks);
}

void SarvoVideoHooks::activate(const QUrl &url, const QString &label)
{
    if (installed().activate) {
        installed().activate(url, label);
    }
}

void SarvoVideoHooks::clear()
{
    if (installed().clear) {
        installed().clear();
    }
}

bool SarvoVideoHooks::streaming()
{
    return installed().streaming && installed().streaming();
}

QMetaObject::Connection SarvoVideoHooks::watchStreaming(QObject *context, std::function<void()> changed)
{
    return installed().watchStreaming ? installed().watchStreaming(context, std::move(changed)) : QMetaObject::Connection();
}
