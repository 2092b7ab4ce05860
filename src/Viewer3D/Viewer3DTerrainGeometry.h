#pragma once

#include <QtCore/QList>
#include <QtGui/QVector2D>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick3D/QQuick3DGeometry>

// The flat ground of the 3D scene: a grid of cells over the region, in the local
// frame of the reference, with texture coordinates that fit a texture made of
// whole map tiles whose outer corners are the region's.
class Viewer3DTerrainGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    Q_PROPERTY(int sectorCount READ sectorCount WRITE setSectorCount NOTIFY sectorCountChanged)
    Q_PROPERTY(int stackCount READ stackCount WRITE setStackCount NOTIFY stackCountChanged)
    Q_PROPERTY(QGeoCoordinate roiMin READ roiMin WRITE setRoiMin NOTIFY roiMinChanged)
    Q_PROPERTY(QGeoCoordinate roiMax READ roiMax WRITE setRoiMax NOTIFY roiMaxChanged)
    Q_PROPERTY(QGeoCoordinate refCoordinate READ refCoordinate WRITE setRefCoordinate NOTIFY refCoordinateChanged)

public:
    explicit Viewer3DTerrainGeometry(QQuick3DObject *parent = nullptr);
    ~Viewer3DTerrainGeometry() override;

    int sectorCount() const { return _sectorCount; }
    void setSectorCount(int count);
    int stackCount() const { return _stackCount; }
    void setStackCount(int count);
    QGeoCoordinate roiMin() const { return _roiMin; }
    void setRoiMin(const QGeoCoordinate &coordinate);
    QGeoCoordinate roiMax() const { return _roiMax; }
    void setRoiMax(const QGeoCoordinate &coordinate);
    QGeoCoordinate refCoordinate() const { return _refCoordinate; }
    void setRefCoordinate(const QGeoCoordinate &coordinate);

    Q_INVOKABLE void updateEarthData();

    // One entry per emitted vertex of the last build.
    const QList<QVector3D> &positions() const { return _positions; }
    const QList<QVector3D> &normals() const { return _normals; }
    const QList<QVector2D> &texCoords() const { return _texCoords; }

signals:
    void sectorCountChanged();
    void stackCountChanged();
    void roiMinChanged();
    void roiMaxChanged();
    void refCoordinateChanged();

private:
    void _clearScene();
    void _setLayout();
    bool _buildTerrain();

    int _sectorCount = 0;
    int _stackCount = 0;
    QGeoCoordinate _roiMin;
    QGeoCoordinate _roiMax;
    QGeoCoordinate _refCoordinate;
    QList<QVector3D> _positions;
    QList<QVector3D> _normals;
    QList<QVector2D> _texCoords;
};
