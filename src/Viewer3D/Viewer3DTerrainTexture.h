#pragma once

#include "Viewer3D/Providers/Viewer3DMapProvider.h"
#include "Viewer3D/Viewer3DTileStatistics.h"

#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick3D/QQuick3DTextureData>

class FlightMapSettings;
class Viewer3DTileQuery;

// The map image draped over the 3D terrain: the loaded map's region, or about
// 1 km around a fallback point, at the finest zoom level that keeps the texture
// under 200 tiles and within the graphics drivers' size limit.
class Viewer3DTerrainTexture : public QQuick3DTextureData
{
    Q_OBJECT
    Q_PROPERTY(Viewer3DMapProvider *mapProvider READ mapProvider WRITE setMapProvider NOTIFY mapProviderChanged)
    Q_PROPERTY(QGeoCoordinate fallbackCenter READ fallbackCenter WRITE setFallbackCenter NOTIFY fallbackCenterChanged)
    Q_PROPERTY(QGeoCoordinate roiMinCoordinate READ roiMinCoordinate WRITE setRoiMinCoordinate NOTIFY roiMinCoordinateChanged)
    Q_PROPERTY(QGeoCoordinate roiMaxCoordinate READ roiMaxCoordinate WRITE setRoiMaxCoordinate NOTIFY roiMaxCoordinateChanged)
    Q_PROPERTY(QSize tileCount READ tileCount NOTIFY tileCountChanged)
    Q_PROPERTY(bool textureLoaded READ textureLoaded NOTIFY textureLoadedChanged)
    Q_PROPERTY(bool textureGeometryDone READ textureGeometryDone NOTIFY textureGeometryDoneChanged)

public:
    static constexpr int kMaxTiles = 200;
    // Graphics drivers refuse textures past this many pixels on a side.
    static constexpr int kMaxTextureSide = 16384;

    explicit Viewer3DTerrainTexture(QQuick3DObject *parent = nullptr);
    ~Viewer3DTerrainTexture() override;

    Viewer3DMapProvider *mapProvider() const { return _mapProvider; }
    void setMapProvider(Viewer3DMapProvider *provider);
    QGeoCoordinate fallbackCenter() const { return _fallbackCenter; }
    void setFallbackCenter(const QGeoCoordinate &center);
    QGeoCoordinate roiMinCoordinate() const { return _roiMinCoordinate; }
    void setRoiMinCoordinate(const QGeoCoordinate &coordinate);
    QGeoCoordinate roiMaxCoordinate() const { return _roiMaxCoordinate; }
    void setRoiMaxCoordinate(const QGeoCoordinate &coordinate);
    QSize tileCount() const { return _tileCount; }
    bool textureLoaded() const { return _textureLoaded; }
    bool textureGeometryDone() const { return _textureGeometryDone; }
    int mapId() const { return _mapId; }
    QString mapType() const { return _mapType; }
    Viewer3DTileQuery *tileQuery() const { return _tileQuery; }

    Q_INVOKABLE void loadTexture();

    // The finest zoom (from 23 down) at which the region takes fewer than 200 tiles and fits
    // the largest texture; 23 when the map id has no provider.
    static int zoomForRegion(int mapId, const QGeoCoordinate &min, const QGeoCoordinate &max);

signals:
    void mapProviderChanged();
    void fallbackCenterChanged();
    void roiMinCoordinateChanged();
    void roiMaxCoordinateChanged();
    void tileCountChanged();
    void textureLoadedChanged();
    void textureGeometryDoneChanged();

private slots:
    void _onMapTypeChanged();
    void _updateTexture();
    void _onTextureGeometryReady(const TileStatistics_t &tileInfo);

private:
    void _setTextureLoaded(bool loaded, bool always);
    void _setTextureGeometryDone(bool done);

    QPointer<Viewer3DTileQuery> _tileQuery;
    FlightMapSettings *_flightMapSettings = nullptr;
    QPointer<Viewer3DMapProvider> _mapProvider;
    QGeoCoordinate _fallbackCenter;
    QGeoCoordinate _roiMinCoordinate;
    QGeoCoordinate _roiMaxCoordinate;
    QSize _tileCount{-1, -1};
    QString _mapType;
    int _mapId = 0;
    bool _textureLoaded = false;
    bool _textureGeometryDone = false;
};
