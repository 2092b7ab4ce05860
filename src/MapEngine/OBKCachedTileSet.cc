#include "OBKCachedTileSet.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(OBKCachedTileSetLog, "QtLocationPlugin.OBKCachedTileSet")

OBKCachedTileSet::OBKCachedTileSet(const QString &name)
    : _name(name)
{
}

void OBKCachedTileSet::setName(const QString &name)
{
    if (name != _name) {
        _name = name;
        emit nameChanged();
    }
}

void OBKCachedTileSet::setArea(double topleftLat, double topleftLon, double bottomRightLat, double bottomRightLon)
{
    _topleftLat = topleftLat;
    _topleftLon = topleftLon;
    _bottomRightLat = bottomRightLat;
    _bottomRightLon = bottomRightLon;
}

void OBKCachedTileSet::setZoomRange(int minZoom, int maxZoom)
{
    _minZoom = minZoom;
    _maxZoom = maxZoom;
}

void OBKCachedTileSet::setTotalTileCount(quint32 count)
{
    if (count != _totalTileCount) {
        _totalTileCount = count;
        emit totalTileCountChanged();
        emit completeChanged();
    }
}

void OBKCachedTileSet::setTotalTileSize(quint64 size)
{
    if (size != _totalTilesSize) {
        _totalTilesSize = size;
        emit totalTilesSizeChanged();
    }
}

void OBKCachedTileSet::setUniqueTileCount(quint32 count)
{
    if (count != _uniqueTileCount) {
        _uniqueTileCount = count;
        emit uniqueTileCountChanged();
    }
}

void OBKCachedTileSet::setUniqueTileSize(quint64 size)
{
    if (size != _uniqueTileSize) {
        _uniqueTileSize = size;
        emit uniqueTileSizeChanged();
    }
}

void OBKCachedTileSet::setSavedTileCount(quint32 count)
{
    if (count != _savedTileCount) {
        _savedTileCount = count;
        emit savedTileCountChanged();
        emit completeChanged();
    }
}

void OBKCachedTileSet::setSavedTileSize(quint64 size)
{
    if (size != _savedTileSize) {
        _savedTileSize = size;
        emit savedTileSizeChanged();
    }
}
