/*
 * Stores the plan's master controller for derived sections and hands the parent to QObject.
 */
#include "Section.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(SectionLog, "Plan.Section")

Section::Section(PlanMasterController *masterController, QObject *parent)
    : QObject(parent)
    , _masterController(masterController)
{
}

Section::~Section() = default;
