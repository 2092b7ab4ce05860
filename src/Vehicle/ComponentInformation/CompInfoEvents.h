#pragma once

#include "CompInfo.h"

// Event metadata of a component, handed to the vehicle's event handling.
class CompInfoEvents : public CompInfo
{
    Q_OBJECT

public:
    CompInfoEvents(quint8 compId, Vehicle *vehicle, QObject *parent = nullptr);

    // Also with an empty name: the event handling then reports that it has no metadata.
    void setJson(const QString &metadataJsonFileName) override;

signals:
    // The file is read before this returns; a translated file goes away afterwards.
    void metadataReady(quint8 compId, const QString &fileName);
};
