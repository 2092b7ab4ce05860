/*
 * Declares one provider class per tile service and the function that creates them all. Users hold
 * them as const MapProvider pointers and ask buildTileUrl() for an address, which some classes
 * leave empty when a token or coverage is lacking. Layer names are const members set at
 * construction, so the providers hold no changing state of their own; the elevation converter is
 * the exception, shared by the whole class.
 */
#pragma once

#include "ElevationProvider.h"

#include <QtCore/QList>

#include <functional>
#include <memory>

// The provider families and their members, in the order that fixes the map ids.
// Each family holds the URL rule once; a member adds only its name and layer.
namespace MapProviderCatalogue {
// The returned pointers share ownership, so a provider lives as long as anyone still holds it.
QList<std::shared_ptr<const MapProvider>> build();
}

class GoogleMapProvider : public MapProvider
{
public:
    GoogleMapProvider(const QString &type, MapStyle style, const QString &format, quint32 averageSize,
                      const QString &key, const QString &value);
    QString buildTileUrl(int x, int y, int zoom) const override;

private:
    // Name of the first query parameter, paired with _value: lyrs and m give lyrs=m.
    const QString _key;
    const QString _value;
};

class BingMapProvider : public MapProvider
{
public:
    BingMapProvider(const QString &type, MapStyle style, const QString &format, quint32 averageSize,
                    const QString &layer);
    bool isBing() const override { return true; }
    QString buildTileUrl(int x, int y, int zoom) const override;

private:
    // Letter placed directly before the quad key in the tile's file name.
    const QString _layer;
};

class TianDiTuProvider : public MapProvider
{
public:
    TianDiTuProvider(const QString &type, MapStyle style, const QString &format, quint32 averageSize,
                     const QString &layer);
    QString buildTileUrl(int x, int y, int zoom) const override;

private:
    // Sent as the T parameter of the query.
    const QString _layer;
};

class StatkartMapProvider : public MapProvider
{
public:
    explicit StatkartMapProvider(const QString &type);
    QString buildTileUrl(int x, int y, int zoom) const override;
};

class SvalbardMapProvider : public MapProvider
{
public:
    SvalbardMapProvider();
    QString buildTileUrl(int x, int y, int zoom) const override;
};

// Only the URL uses rows counted from the south; callers pass the usual rows counted from the
// north.
class EniroMapProvider : public MapProvider
{
public:
    EniroMapProvider();
    QString buildTileUrl(int x, int y, int zoom) const override;
};

class EsriMapProvider : public MapProvider
{
public:
    EsriMapProvider(const QString &type, MapStyle style, const QString &layer);
    // The one override of userToken() among these classes; the others that need a token put it in
    // the URL.
    QByteArray userToken() const override;
    QString buildTileUrl(int x, int y, int zoom) const override;

private:
    // Map service name within the path, such as World_Imagery.
    const QString _layer;
};

class MapboxMapProvider : public MapProvider
{
public:
    MapboxMapProvider(const QString &type, MapStyle style, quint32 averageSize, const QString &styleId);
    QString buildTileUrl(int x, int y, int zoom) const override;

private:
    // A style under the mapbox account, or mapbox.custom to take account and style from the
    // settings.
    const QString _styleId;
};

class MapQuestMapProvider : public MapProvider
{
public:
    MapQuestMapProvider(const QString &type, MapStyle style, const QString &layer);
    QString buildTileUrl(int x, int y, int zoom) const override;

private:
    const QString _layer;
};

// Covers a limited window of tiles, so callers must expect an empty URL even for a tile that
// isValidTile() accepts.
class VWorldMapProvider : public MapProvider
{
public:
    VWorldMapProvider(const QString &type, MapStyle style, const QString &format, const QString &layer);
    QString buildTileUrl(int x, int y, int zoom) const override;

private:
    const QString _layer;
};

class CyberJapanMapProvider : public MapProvider
{
public:
    CyberJapanMapProvider(const QString &type, const QString &format, const QString &layer);
    QString buildTileUrl(int x, int y, int zoom) const override;

private:
    // Directory name on the server, which goes together with the format given at construction.
    const QString _layer;
};

class LINZBasemapMapProvider : public MapProvider
{
public:
    LINZBasemapMapProvider();
    QString buildTileUrl(int x, int y, int zoom) const override;
};

class OpenStreetMapProvider : public MapProvider
{
public:
    OpenStreetMapProvider();
    QString buildTileUrl(int x, int y, int zoom) const override;
};

class OpenAIPMapProvider : public MapProvider
{
public:
    OpenAIPMapProvider();
    QString buildTileUrl(int x, int y, int zoom) const override;
};

// Reads its template on each call, so the same object and map id serve whatever URL is set at the
// time.
class CustomURLMapProvider : public MapProvider
{
public:
    CustomURLMapProvider();
    QString buildTileUrl(int x, int y, int zoom) const override;
};

// Replaces the tile arithmetic as well as the URL: cells are 0.01 degree wide at every zoom,
// counted from the south-west. The conversions, tileSetForArea(), isValidTile() and buildTileUrl()
// all rest on that grid and must change together. tileXToLon() and tileYToLat() are not overridden
// and keep the Web Mercator meaning.
class CopernicusElevationProvider : public ElevationProvider
{
public:
    using Serializer = std::function<QByteArray(const QByteArray &)>;

    CopernicusElevationProvider();
    int lonToTileX(double lon, int zoom) const override;
    int latToTileY(double lat, int zoom) const override;
    OBKTileSet tileSetForArea(int zoom, double topLeftLon, double topLeftLat, double bottomRightLon,
                              double bottomRightLat) const override;
    QString buildTileUrl(int x, int y, int zoom) const override;
    bool isValidTile(int x, int y, int zoom) const override;
    QByteArray serializeTile(const QByteArray &data) const override;

    // The terrain code installs its converter at start-up; without it nothing converts.
    static void setSerializer(Serializer serializer);
};
