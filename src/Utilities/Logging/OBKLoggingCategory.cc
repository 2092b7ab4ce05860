#include "OBKLoggingCategory.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

// Names registered before the logging-category manager exists wait here, in
// registration order.
namespace {
QMutex &pendingMutex()
{
    static QMutex mutex;
    return mutex;
}
QStringList &pendingNames()
{
    static QStringList names;
    return names;
}
} // namespace

void registerLoggingCategory(const char *name)
{
    QMutexLocker lock(&pendingMutex());
    pendingNames().append(QString::fromLatin1(name));
}
