/*
 * Passes operator messages to one replaceable callback shared by the whole process. The global
 * helpers pick a kind and call show, which runs the installed presenter or logs the text.
 */
#include "OBKAppMessages.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QMutex>

OBK_LOGGING_CATEGORY(OBKAppMessagesLog, "Utilities.OBKAppMessages")

namespace OBKAppMessages {
namespace {

// Messages can be raised from worker threads; the presenter itself decides
// which thread shows them.
QMutex &presenterMutex()
{
    static QMutex mutex;
    return mutex;
}

Presenter &presenterSlot()
{
    static Presenter presenter;
    return presenter;
}

} // namespace

Presenter setPresenter(Presenter presenter)
{
    const QMutexLocker locker(&presenterMutex());
    // The swap happens under the lock, so show copies either the old presenter or the new one,
    // never a half-moved function.
    return std::exchange(presenterSlot(), std::move(presenter));
}

void show(Kind kind, const QString &message, const QString &title)
{
    // The presenter is copied under the lock and called after its release. The mutex is not
    // recursive, so a presenter that itself calls show or setPresenter would otherwise deadlock.
    Presenter presenter;
    {
        const QMutexLocker locker(&presenterMutex());
        presenter = presenterSlot();
    }
    if (presenter) {
        presenter(kind, message, title);
    } else {
        qCInfo(OBKAppMessagesLog).noquote() << "no presenter:" << title << message;
    }
}

} // namespace OBKAppMessages

void showAppMessage(const QString &message, const QString &title)
{
    OBKAppMessages::show(OBKAppMessages::Kind::App, message, title);
}

void showRebootAppMessage(const QString &message, const QString &title)
{
    OBKAppMessages::show(OBKAppMessages::Kind::RebootApp, message, title);
}

void showRebootVehicleMessage(const QString &message, const QString &title)
{
    OBKAppMessages::show(OBKAppMessages::Kind::RebootVehicle, message, title);
}

void showCriticalVehicleMessage(const QString &message)
{
    OBKAppMessages::show(OBKAppMessages::Kind::CriticalVehicle, message);
}
