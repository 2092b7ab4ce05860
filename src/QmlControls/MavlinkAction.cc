/*
 * Keeps one sender function for the whole process and lets every action hand it the stored
 * component, command and parameters when sendTo is called. setSender has to run first: until then
 * sendTo returns without a sign.
 */
#include "MavlinkAction.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(MavlinkActionLog, "QMLControls.MavlinkAction")

namespace {
MavlinkAction::Sender &mavlinkActionSender()
{
    // Built on first use, so setSender also works during static initialisation.
    static MavlinkAction::Sender instance;
    return instance;
}
} // namespace

void MavlinkAction::setSender(Sender newSender)
{
    mavlinkActionSender() = std::move(newSender);
}

MavlinkAction::MavlinkAction(QObject *parent)
    : QObject(parent)
{
}

MavlinkAction::MavlinkAction(const QString &label, const QString &description, int command, int compId,
                             const Params &params, QObject *parent)
    : QObject(parent)
    , _label(label)
    , _description(description)
    , _command(command)
    , _compId(compId)
    , _params(params)
{
}

void MavlinkAction::sendTo(Vehicle *vehicle) const
{
    if (vehicle && mavlinkActionSender()) {
        mavlinkActionSender()(vehicle, _compId, _command, _params);
    }
}
