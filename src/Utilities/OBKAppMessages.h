#pragma once

#include <QtCore/QString>

#include <functional>

// What the operator is told, from any layer. The application object sits on
// top of everything, so it installs the presenter at start-up and the lower
// layers call these free functions instead of reaching up to it. Without a
// presenter (before start-up, after shut-down, in a bare test) a message is
// only logged. Tests install a recorder to check the texts.
namespace OBKAppMessages {

enum class Kind {
    App,             // a dialog with a title
    RebootApp,       // "restart the application" (throttled by the presenter)
    RebootVehicle,   // "reboot the vehicle" (throttled by the presenter)
    CriticalVehicle, // a critical message from the vehicle
};

using Presenter = std::function<void(Kind kind, const QString &message, const QString &title)>;

// Installs the presenter and returns the one it replaces.
Presenter setPresenter(Presenter presenter);

void show(Kind kind, const QString &message, const QString &title = QString());

} // namespace OBKAppMessages

void showAppMessage(const QString &message, const QString &title = QString());
void showRebootAppMessage(const QString &message, const QString &title = QString());
void showRebootVehicleMessage(const QString &message, const QString &title = QString());
void showCriticalVehicleMessage(const QString &message);
