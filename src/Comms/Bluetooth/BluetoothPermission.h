#pragma once

#include <functional>

// The operating system's Bluetooth permission. Qt 6.4 has no permission API; on Linux access is
// always granted, which is what the check answers unless a test installs its own answer.
namespace BluetoothPermission {

enum class Status { Undetermined, Granted, Denied };

Status check();
// Asks the operating system and calls `done` with the answer (on Linux: at once, granted).
void request(const std::function<void(Status)> &done);

// For tests: answers in place of the system; an empty function restores the system's answer.
// A request made while the check answers Undetermined gets `requestAnswer`.
void setCheckOverride(std::function<Status()> check, Status requestAnswer = Status::Granted);

} // namespace BluetoothPermission
