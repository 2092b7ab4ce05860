#pragma once

#include "Viewer3D/Providers/Osm/OsmParseResult.h"
#include "Viewer3D/Providers/Viewer3DMapProvider.h"

class OsmParserThread;

// The OpenStreetMap file as the 3D viewer's map: buildings parsed on a worker
// thread, taken over on the main thread once a parse succeeds.
class OsmParser : public Viewer3DMapProvider
{
    Q_OBJECT

public:
    explicit OsmParser(QObject *parent = nullptr);
    ~OsmParser() override;

    // An empty path clears the map.
    Q_INVOKABLE void parseOsmFile(const QString &filePath);

    bool mapLoaded() const override { return _mapLoaded; }
    QGeoCoordinate gpsRef() const override { return _gpsRef; }
    QPair<QGeoCoordinate, QGeoCoordinate> mapBoundingBox() const override { return {_bbMin, _bbMax}; }
    float buildingLevelHeight() const { return _buildingLevelHeight; }
    void setBuildingLevelHeight(float height);
    // The buildings of the loaded map (empty while none is loaded); ascending way id.
    const QMap<qint64, BuildingRecord> &buildings() const { return _result.buildings; }

signals:
    void buildingLevelHeightChanged();

private slots:
    void _onOsmParserFinished(quint64 generation, bool isValid, const OsmParseResult &result);

private:
    OsmParserThread *_worker = nullptr;
    OsmParseResult _result;
    QGeoCoordinate _gpsRef;
    QGeoCoordinate _bbMin;
    QGeoCoordinate _bbMax;
    quint64 _generation = 0;
    float _buildingLevelHeight = 3.0f;
    bool _gpsRefSet = false;
    bool _mapLoaded = false;
};
