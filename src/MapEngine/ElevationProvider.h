#pragma once

#include "MapProvider.h"

// A provider whose tiles are elevation data converted before they are stored.
class ElevationProvider : public MapProvider
{
public:
    using MapProvider::MapProvider;

    bool isElevation() const override { return true; }
    virtual QByteArray serializeTile(const QByteArray &data) const = 0;
};
