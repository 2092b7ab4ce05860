#include "CompInfoEvents.h"

CompInfoEvents::CompInfoEvents(quint8 compId_, Vehicle *vehicle_, QObject *parent)
    : CompInfo(4, compId_, vehicle_, parent)
{
}

void CompInfoEvents::setJson(const QString &metadataJsonFileName)
{
    emit metadataReady(compId, metadataJsonFileName);
}
