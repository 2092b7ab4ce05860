/*
 * Keeps one set of hooks for the whole process, empty until setHooks replaces it, and skips hooks
 * not set.
 */
#include "PlanHooks.h"

namespace PlanHooks {

namespace {
Hooks &installed()
{
    static Hooks hooks;
    return hooks;
}
} // namespace

void setHooks(Hooks hooks)
{
    installed() = std::move(hooks);
}

const Hooks &hooks()
{
    return installed();
}

void run(const JsonHook &hook, PlanMasterController *controller, QJsonObject &json)
{
    if (hook) {
        hook(controller, json);
    }
}

} // namespace PlanHooks
