/*
 * Supplies what the map providers share: Web Mercator conversions between degrees and tile
 * numbers, tile counts for an area, image type detection and quad keys. Tile numbers start at the
 * north-west corner, and a provider with another grid overrides the virtual conversions.
 */
#include "MapProvider.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QLocale>

#include <atomic>
#include <cmath>
#include <numbers>

OBK_LOGGING_CATEGORY(MapProviderLog, "QtLocationPlugin.MapProvider")

namespace {

// Map ids are stored in the tile cache: the counter fixes them by construction order.
std::atomic<int> s_nextProviderMapId{1};

// Turns a system name such as de_DE into de-DE, and falls back to en when the system lists no
// language.
QString providerLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty()) {
        return QStringLiteral("en");
    }
    QString language = languages.first();
    return language.replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace

MapProvider::MapProvider(const QString &type, const QString &referrer, const QString &imageFormat,
                         quint32 averageSize, MapStyle mapStyle)
    : _type(type)
    , _referrer(referrer)
    , _imageFormat(imageFormat)
    , _averageSize(averageSize)
    , _mapStyle(mapStyle)
    , _language(providerLanguage())
    , _mapId(s_nextProviderMapId++)
{
}

MapProvider::~MapProvider() = default;

// Example: longitude 0 at zoom 2 gives 4 * 0.5 = column 2. Longitude 180 gives 2^zoom, one past
// the last column.
int MapProvider::lonToTileX(double lon, int zoom) const
{
    const double n = std::pow(2.0, zoom);
    return static_cast<int>(std::floor(n * ((lon + 180.0) / 360.0)));
}

// Rows grow southwards, so the equator at zoom 1 is row 1. Beyond about 85.05 degrees north or
// south the result leaves the valid rows.
int MapProvider::latToTileY(double lat, int zoom) const
{
    const double n = std::pow(2.0, zoom);
    const double r = lat * std::numbers::pi / 180.0;
    return static_cast<int>(std::floor((1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / std::numbers::pi) * 0.5 * n));
}

// Gives the western edge of the column, not its centre.
double MapProvider::tileXToLon(int x, int zoom) const
{
    const double n = std::pow(2.0, zoom);
    return x / n * 360.0 - 180.0;
}

// Gives the northern edge of the row; y + 1 gives the southern one.
double MapProvider::tileYToLat(int y, int zoom) const
{
    const double n = std::pow(2.0, zoom);
    return std::atan(std::sinh(std::numbers::pi - y * 2.0 * std::numbers::pi / n)) * 180.0 / std::numbers::pi;
}

OBKTileSet MapProvider::fillTileSet(int x0, int y0, int x1, int y1, quint32 averageSize)
{
    OBKTileSet set;
    set.tileX0 = x0;
    set.tileY0 = y0;
    set.tileX1 = x1;
    set.tileY1 = y1;
    // Both corners are included: columns 3 to 5 and rows 7 to 8 make 2 * 3 = 6 tiles. The first
    // corner must hold the smaller numbers. Widening to 64 bits comes before the arithmetic, as
    // the product can exceed an int at high zooms.
    const qint64 count = (static_cast<qint64>(y1) - y0 + 1) * (static_cast<qint64>(x1) - x0 + 1);
    set.tileCount = static_cast<quint64>(count);
    set.tileSize = static_cast<quint64>(averageSize) * set.tileCount;
    return set;
}

OBKTileSet MapProvider::tileSetForArea(int zoom, double topLeftLon, double topLeftLat, double bottomRightLon,
                                       double bottomRightLat) const
{
    return fillTileSet(lonToTileX(topLeftLon, zoom), latToTileY(topLeftLat, zoom), lonToTileX(bottomRightLon, zoom),
                       latToTileY(bottomRightLat, zoom), _averageSize);
}

// Goes by the leading bytes. Data under three bytes gives an empty string; unrecognised data gets
// the provider's declared format, which may be empty too.
QString MapProvider::detectImageFormat(const QByteArray &image) const
{
    if (image.size() < 3) {
        return {};
    }
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    if (image.startsWith(png)) {
        return QStringLiteral("png");
    }
    if (image.startsWith(QByteArray("\xFF\xD8\xFF", 3))) {
        return QStringLiteral("jpg");
    }
    if (image.startsWith("GIF8")) {
        return QStringLiteral("gif");
    }
    return _imageFormat;
}

bool MapProvider::isValidMapTile(int x, int y, int zoom)
{
    // Checked before the shift, which needs a small, non-negative count.
    if (zoom < 0 || zoom > kMaxZoom) {
        return false;
    }
    const int count = 1 << zoom;
    return x >= 0 && x < count && y >= 0 && y < count;
}

// Writes one base-4 digit per zoom level, highest bit first, with x adding 1 and y adding 2. Tile
// x 3, y 5 at zoom 3 gives 213.
QString MapProvider::quadKey(int x, int y, int zoom)
{
    QString key;
    if (zoom < 0 || zoom > kMaxZoom) {
        return key;
    }
    key.reserve(zoom);
    for (int level = zoom; level > 0; --level) {
        const int mask = 1 << (level - 1);
        int digit = 0;
        if (x & mask) {
            digit += 1;
        }
        if (y & mask) {
            digit += 2;
        }
        key.append(QChar('0' + digit));
    }
    return key;
}
