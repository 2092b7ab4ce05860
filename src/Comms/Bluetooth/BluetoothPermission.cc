/*
 * Answers permission questions from an installed override, or with Granted when there is none;
 * request() calls its callback before it returns, so callers must be ready for that.
 */
#include "BluetoothPermission.h"

namespace {

std::function<BluetoothPermission::Status()> s_check;
BluetoothPermission::Status s_requestAnswer = BluetoothPermission::Status::Granted;

} // namespace

namespace BluetoothPermission {

Status check()
{
    return s_check ? s_check() : Status::Granted;
}

void request(const std::function<void(Status)> &done)
{
    done(s_check ? s_requestAnswer : Status::Granted);
}

void setCheckOverride(std::function<Status()> check, Status requestAnswer)
{
    s_check = std::move(check);
    s_requestAnswer = requestAnswer;
}

} // namespace BluetoothPermission
