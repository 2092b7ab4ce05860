#include "CameraSection.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(CameraSectionLog, "Plan.CameraSection")

CameraSection::CameraSection(PlanMasterController *masterController, QObject *parent)
    : Section(masterController, parent)
{
}

CameraSection::~CameraSection() = default;

void CameraSection::setAvailable(bool available)
{
    if (_available != available) {
        _available = available;
        emit availableChanged(available);
    }
}

void CameraSection::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

bool CameraSection::scanForSection(QmlObjectListModel *, int)
{
    return false;
}

void CameraSection::appendSectionItems(QList<MissionItem *> &, QObject *, int &)
{
}
