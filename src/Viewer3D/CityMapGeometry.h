#pragma once

#include "Viewer3D/Providers/Osm/BuildingRecord.h"
#include "Viewer3D/Providers/Viewer3DMapProvider.h"

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtQuick3D/QQuick3DGeometry>

class OsmParser;

// The buildings of the loaded OpenStreetMap file as one triangle mesh: each
// outline extruded to its height, with roof, floor and two-sided walls.
class CityMapGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    Q_PROPERTY(QString modelName READ modelName WRITE setModelName NOTIFY modelNameChanged)
    Q_PROPERTY(Viewer3DMapProvider *mapProvider READ mapProvider WRITE setMapProvider NOTIFY mapProviderChanged)

public:
    explicit CityMapGeometry(QQuick3DObject *parent = nullptr);
    ~CityMapGeometry() override;

    QString modelName() const { return _modelName; }
    void setModelName(const QString &name);
    Viewer3DMapProvider *mapProvider() const { return _mapProvider; }
    void setMapProvider(Viewer3DMapProvider *provider);
    QString osmFilePath() const { return _osmFilePath; }
    const QByteArray &vertexData() const { return _vertexData; }

    bool loadOsmMap();

    // Three floats (east, north, up) per vertex, three vertices per triangle.
    static QByteArray buildMesh(const QMap<qint64, BuildingRecord> &buildings, float levelHeight);

signals:
    void modelNameChanged();
    void osmFilePathChanged();
    void mapProviderChanged();

private slots:
    void _updateViewer();
    void _setLayout();
    void _setOsmFilePath(const QVariant &value);

private:
    QString _modelName = QStringLiteral("city_map_default_name");
    QPointer<Viewer3DMapProvider> _mapProvider;
    QPointer<OsmParser> _osmParser;
    QString _osmFilePath;
    QByteArray _vertexData;
};
