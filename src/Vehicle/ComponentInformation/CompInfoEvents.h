#pragma once

#include "CompInfo.h"

// Event metadata of a component, handed to the vehicle's event manager.
class CompInfoEvents : public CompInfo
{
    Q_OBJECT

public:
    CompInfoEvents(quint8 compId, Vehicle *vehicle, QObject *parent = nullptr);

    // Also with an empty name: the event manager then reports that it has no metadata. It reads
    // the file before this returns (a translated file goes away afterwards).
    void setJson(const QString &metadataJsonFileName) override;
};
