#include "SarvoVideoHooks.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace {

SarvoVideoHooks::Hooks &installed()
{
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
