/*
 * Loads polygons and polylines from shapefiles as lists of geographic coordinates. Both public
 * loaders share one routine, which has the projection file checked, opens the shapefile through
 * shapelib with QFile-based hooks, and then turns its entities into vertex lists one by one. The
 * zone found in the projection file decides for the whole file whether x and y are taken as
 * degrees or converted from UTM. Problems with the file as a whole end the load with an error
 * text, while an unusable vertex or entity is logged and skipped.
 */
#include "SHPFileHelper.h"

#include "KMLHelper.h"
#include "OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>
#include <QtPositioning/QGeoCoordinate>

#include <cstdio>
#include <cstdlib>
#include <memory>

OBK_LOGGING_CATEGORY(SHPFileHelperLog, "Utilities.SHPFileHelper")

namespace SHPFileHelper {

// The null test serves callers that apply the deleter directly to what openShapeFile returned;
// unique_ptr itself does not call a deleter for null.
void HandleDeleter::operator()(SHPHandle handle) const
{
    if (handle) {
        SHPClose(handle);
    }
}

void ObjectDeleter::operator()(SHPObject *object) const
{
    if (object) {
        SHPDestroyObject(object);
    }
}

namespace Detail {

using Handle = std::unique_ptr<SHPInfo, HandleDeleter>;
using Object = std::unique_ptr<SHPObject, ObjectDeleter>;

// Takes an already translated detail text. The detail is inserted last, so a percent sign in a
// file name cannot be mistaken for a placeholder.
QString loadFailed(const QString &inner)
{
    return QCoreApplication::translate("SHPFileHelper", "SHP file load failed. %1").arg(inner);
}

// shapelib I/O hooks over QFile, read-only: shapefiles are never written here.
QFile *fileOf(SAFile handle)
{
    return reinterpret_cast<QFile *>(handle);
}

// The new QFile travels through shapelib as an opaque SAFile and is owned by whoever holds that
// handle until hookClose deletes it. Null tells shapelib that the open failed; the reason is only
// in the log, since openShapeFile reports a general message.
SAFile hookOpen(const char *filename, const char *access)
{
    if (!filename || !access) {
        qCWarning(SHPFileHelperLog) << "QFile open called with null filename or access mode";
        return nullptr;
    }
    if (access[0] != 'r') {
        qCWarning(SHPFileHelperLog) << "QFile hooks only support read mode, requested:" << access;
        return nullptr;
    }
    // Decodes the name as UTF-8 because openShapeFile encodes it that way. The two must change
    // together, or names outside ASCII no longer resolve.
    auto *file = new QFile(QString::fromUtf8(filename));
    if (!file->open(QIODevice::ReadOnly)) {
        qCWarning(SHPFileHelperLog) << "Failed to open file:" << filename << file->errorString();
        delete file;
        return nullptr;
    }
    return reinterpret_cast<SAFile>(file);
}

SAOffset hookRead(void *buffer, SAOffset size, SAOffset count, SAFile handle)
{
    QFile *file = fileOf(handle);
    // A zero size has to leave here, because the result is divided by it below.
    if (!file || !buffer || size == 0) {
        return 0;
    }
    const qint64 read = file->read(static_cast<char *>(buffer), static_cast<qint64>(size * count));
    // QFile reports an error as -1, which would become a huge count once cast to the unsigned
    // offset type.
    if (read < 0) {
        return 0;
    }
    // Counts whole items as fread does: 10 bytes read with a size of 4 give 2.
    return static_cast<SAOffset>(read) / size;
}

// Zero items written is how shapelib's callers see a failed write.
SAOffset hookWrite(void *, SAOffset, SAOffset, SAFile)
{
    qCWarning(SHPFileHelperLog) << "QFile write not supported - shapefiles are read-only in OBK";
    return 0;
}

// Follows fseek: 0 on success, otherwise -1 in the unsigned type. A move to the end with offset 0
// in a 100-byte file targets 100, from where hookTell can report the size.
SAOffset hookSeek(SAFile handle, SAOffset offset, int whence)
{
    const auto failed = static_cast<SAOffset>(-1);
    QFile *file = fileOf(handle);
    if (!file) {
        return failed;
    }
    // The offset is unsigned in shapelib's signature; relative seeks may be negative.
    const auto delta = static_cast<qint64>(offset);
    qint64 target = 0;
    switch (whence) {
    case SEEK_SET:
        target = delta;
        break;
    case SEEK_CUR:
        target = file->pos() + delta;
        break;
    case SEEK_END:
        target = file->size() + delta;
        break;
    default:
        return failed;
    }
    // Relative moves can land before the start of the file, for example position 4 with a delta of
    // -10.
    if (target < 0) {
        return failed;
    }
    return file->seek(target) ? 0 : failed;
}

SAOffset hookTell(SAFile handle)
{
    QFile *file = fileOf(handle);
    return file ? static_cast<SAOffset>(file->pos()) : 0;
}

int hookFlush(SAFile)
{
    return 0;
}

// Ends the life of the QFile made by hookOpen, so the handle must not be used afterwards.
int hookClose(SAFile handle)
{
    QFile *file = fileOf(handle);
    if (file) {
        file->close();
        delete file;
    }
    return 0;
}

int hookRemove(const char *filename)
{
    return std::remove(filename);
}

void hookError(const char *message)
{
    qCWarning(SHPFileHelperLog) << "SHP Error:" << message;
}

double hookAtof(const char *text)
{
    return std::atof(text);
}

SAHooks qfileHooks()
{
    // The braces zero the structure, so a member that is not assigned below is null rather than
    // random.
    SAHooks hooks{};
    hooks.FOpen = hookOpen;
    hooks.FRead = hookRead;
    hooks.FWrite = hookWrite;
    hooks.FSeek = hookSeek;
    hooks.FTell = hookTell;
    hooks.FFlush = hookFlush;
    hooks.FClose = hookClose;
    hooks.Remove = hookRemove;
    hooks.Error = hookError;
    hooks.Atof = hookAtof;
    return hooks;
}

enum class ShapeKind { Polygon, Polyline };

// Replaces the contents of shapes. False comes with an empty list and a filled errorString; true
// means at least one shape was usable, even if other entities were skipped.
bool loadShapes(ShapeKind kind, const QString &shpFile, QList<QList<QGeoCoordinate>> &shapes, QString &errorString,
                double filterMeters)
{
    const bool polygon = kind == ShapeKind::Polygon;
    // A surface needs three corners and a line two points. The same limit is used for rejecting
    // entities and passed to the vertex filter.
    const int minVertices = polygon ? 3 : 2;

    errorString.clear();
    shapes.clear();

    int utmZone = 0;
    bool utmSouthernHemisphere = false;
    // Owns the shapelib handle, so every return below closes the file.
    const Handle handle(openShapeFile(shpFile, utmZone, utmSouthernHemisphere, errorString));
    if (!handle) {
        return false;
    }

    int entityCount = 0;
    int shapeType = SHPT_NULL;
    // The two null arguments are the bounds, which are not needed here.
    SHPGetInfo(handle.get(), &entityCount, &shapeType, nullptr, nullptr);
    // The type in the file header is tested before any entity is read, so a file of the wrong kind
    // fails as a whole with the found type named in the message.
    if (polygon && shapeType != SHPT_POLYGON && shapeType != SHPT_POLYGONZ) {
        errorString = loadFailed(
            QCoreApplication::translate("SHPFileHelper", "File contains %1, expected Polygon.").arg(QString::fromLatin1(SHPTypeName(shapeType))));
        return false;
    }
    if (!polygon && shapeType != SHPT_ARC && shapeType != SHPT_ARCZ) {
        errorString = loadFailed(
            QCoreApplication::translate("SHPFileHelper", "File contains %1, expected Arc.").arg(QString::fromLatin1(SHPTypeName(shapeType))));
        return false;
    }

    const char *entityName = polygon ? "polygon" : "polyline";
    for (int i = 0; i < entityCount; ++i) {
        const Object shape(SHPReadObject(handle.get(), i));
        if (!shape) {
            qCWarning(SHPFileHelperLog) << (polygon ? "Failed to read polygon entity" : "Failed to read polyline entity") << i;
            continue;
        }
        if (polygon) {
            // Outer rings clockwise, as the shapefile format defines them.
            SHPRewindObject(handle.get(), shape.get());
        }

        // Only the first part: a polygon's outer ring, a polyline's first path.
        int vertexCount = shape->nParts < 2 ? shape->nVertices : shape->panPartStart[1];
        // The part table comes from the file, so the count is clamped to the vertices really
        // present before it indexes the arrays. With parts starting at 0 and 5 and 9 vertices in
        // all, vertices 0 to 4 are used. An entity without geometry yields 0 and is dropped by the
        // minimum check.
        vertexCount = qBound(0, vertexCount, shape->nVertices);
        if (shape->nParts >= 2) {
            qCDebug(SHPFileHelperLog) << (polygon ? "Polygon entity" : "Polyline entity") << i << "has" << shape->nParts
                                      << (polygon ? "parts; using outer ring only (" : "parts; using first part only (")
                                      << vertexCount << "vertices)";
        }

        // Asks the entity for its own type and also for the array, as padfZ is indexed below.
        // Without Z the altitude stays unset (NaN) and the coordinate is two-dimensional.
        const bool hasZ = (shape->nSHPType == SHPT_POLYGONZ || shape->nSHPType == SHPT_ARCZ) && shape->padfZ;
        QList<QGeoCoordinate> vertices;
        vertices.reserve(vertexCount);
        for (int j = 0; j < vertexCount; ++j) {
            const double x = shape->padfX[j];
            const double y = shape->padfY[j];
            QGeoCoordinate coord;
            // Zone 0 marks geographic data, where x is the longitude and y the latitude. A UTM
            // easting such as 500000 would fail the validity test as a longitude.
            if (utmZone == 0) {
                coord.setLatitude(y);
                coord.setLongitude(x);
                // A projected file with a geographic ".prj" would give impossible positions.
                if (!coord.isValid()) {
                    qCWarning(SHPFileHelperLog) << "Invalid coordinate for entity" << i << "vertex" << j << x << y;
                    continue;
                }
            } else if (!OBKGeo::convertUtmToGeo(x, y, utmZone, utmSouthernHemisphere, coord)) {
                qCWarning(SHPFileHelperLog) << "UTM conversion failed for entity" << i << "vertex" << j;
                continue;
            }
            if (hasZ) {
                coord.setAltitude(shape->padfZ[j]);
            }
            vertices.append(coord);
        }

        // Has to come after the loop, because vertices may have been dropped there. It also
        // guarantees that first() and last() below have something to return.
        if (vertices.size() < minVertices) {
            qCWarning(SHPFileHelperLog).noquote()
                << QStringLiteral("Skipping %1 entity").arg(QLatin1String(entityName)) << i
                << QStringLiteral("with less than %1 vertices").arg(minVertices);
            continue;
        }

        if (polygon) {
            constexpr double closedMeters = 0.01;
            // Compares with a tolerance of one centimetre, since converted coordinates need not
            // match to the last bit. The distance ignores altitude. It is measured before
            // filtering, so that a ring that was open in the file does not lose a corner if
            // filtering brings its ends together.
            const bool closed = vertices.last().distanceTo(vertices.first()) < closedMeters;
            KMLHelper::filterVertices(vertices, filterMeters, minVertices);
            // Shapefile rings repeat their first vertex; the plan's polygons are open.
            if (closed && vertices.size() > 3 && vertices.last().distanceTo(vertices.first()) < closedMeters) {
                vertices.removeLast();
            }
        } else {
            KMLHelper::filterVertices(vertices, filterMeters, minVertices);
        }
        shapes.append(vertices);
    }

    // Reached with an empty list when the file has no entities or when each one was skipped; both
    // count as a failed load.
    if (shapes.isEmpty()) {
        errorString = loadFailed(polygon ? QCoreApplication::translate("SHP", "No valid polygons found.")
                                         : QCoreApplication::translate("SHP", "No valid polylines found."));
        return false;
    }
    return true;
}

} // namespace Detail

// Reports the coordinate system through utmZone and the hemisphere flag, which hold 0 and false
// after any failure. The shapefile itself is not opened.
bool validatePrjFile(const QString &shpFile, int &utmZone, bool &utmSouthernHemisphere, QString &errorString)
{
    utmZone = 0;
    utmSouthernHemisphere = false;
    errorString.clear();

    // This test also makes it correct to cut exactly four characters off the name below.
    if (!shpFile.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive)) {
        errorString = Detail::loadFailed(QCoreApplication::translate("SHP", "File is not a .shp file: %1").arg(shpFile));
        return false;
    }

    // The projection suffix is always lower case, also beside "AREA.SHP".
    const QString prjFilename = shpFile.left(shpFile.size() - 4) + QStringLiteral(".prj");
    QFile prjFile(prjFilename);
    if (!prjFile.exists()) {
        errorString = Detail::loadFailed(QCoreApplication::translate("SHP", "File not found: %1").arg(prjFilename));
        return false;
    }
    if (!prjFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errorString = Detail::loadFailed(
            QCoreApplication::translate("SHPFileHelper", "PRJ file open failed: %1").arg(prjFile.errorString()));
        return false;
    }

    // Captures the zone number and the hemisphere letter: "Zone_33S" gives "33" and "S". What
    // follows the letter is not examined.
    static const QRegularExpression utmRegex(QStringLiteral("^PROJCS\\[\"WGS_1984_UTM_Zone_(\\d{1,2})([NS])"));
    static const QRegularExpression nameRegex(QStringLiteral("^(?:GEOGCS|PROJCS)\\[\"([^\"]+)\""));

    QTextStream stream(&prjFile);
    // The projection is named at the start of the first line, so the rest of the file is not read.
    const QString line = stream.readLine();
    if (line.startsWith(QLatin1String("GEOGCS[\"GCS_WGS_1984\","))) {
        utmZone = 0;
        utmSouthernHemisphere = false;
    } else if (line.startsWith(QLatin1String("PROJCS[\"WGS_1984_UTM_Zone_"))) {
        const QRegularExpressionMatch match = utmRegex.match(line);
        const int zone = match.hasMatch() ? match.captured(1).toInt() : 0;
        // Two digits allow 0 to 99, but UTM has zones 1 to 60. Zone 0 in particular must not pass,
        // as loadShapes would take it for geographic degrees.
        if (zone >= 1 && zone <= 60) {
            utmZone = zone;
            utmSouthernHemisphere = match.captured(2) == QLatin1String("S");
        } else {
            errorString = Detail::loadFailed(QCoreApplication::translate(
                "SHP", "UTM projection is not in supported format. Must be PROJCS[\"WGS_1984_UTM_Zone_##N/S"));
        }
    } else {
        // Picks out the quoted name only to tell the user which projection was refused.
        const QRegularExpressionMatch match = nameRegex.match(line);
        const QString name = match.hasMatch() ? match.captured(1) : QString();
        if (!name.isEmpty()) {
            errorString = Detail::loadFailed(
                QCoreApplication::translate(
                    "SHP", "Unsupported projection: %1. Supported projections are: WGS84 (GEOGCS[\"GCS_WGS_1984\"]) and UTM "
                           "(PROJCS[\"WGS_1984_UTM_Zone_##N/S\"]). Convert your shapefile to WGS84 using QGIS or ogr2ogr.")
                    .arg(name));
        } else {
            errorString = Detail::loadFailed(QCoreApplication::translate(
                "SHP", "Unable to parse projection from PRJ file. Supported projections are: WGS84 "
                       "(GEOGCS[\"GCS_WGS_1984\"]) and UTM (PROJCS[\"WGS_1984_UTM_Zone_##N/S\"])."));
        }
    }
    // The error text doubles as the result, so a new branch that refuses a file must set it.
    return errorString.isEmpty();
}

// Checks the projection first, so a file whose coordinates could not be interpreted is never
// handed to shapelib.
SHPHandle openShapeFile(const QString &shpFile, int &utmZone, bool &utmSouthernHemisphere, QString &errorString)
{
    errorString.clear();
    if (!validatePrjFile(shpFile, utmZone, utmSouthernHemisphere, errorString)) {
        return nullptr;
    }

    SAHooks hooks = Detail::qfileHooks();
    SHPHandle handle = SHPOpenLL(shpFile.toUtf8().constData(), "rb", &hooks);
    if (!handle) {
        errorString = Detail::loadFailed(QCoreApplication::translate("SHP", "SHPOpen failed."));
    }
    return handle;
}

// Needs two usable vertices per line and leaves a closed line's repeated end point to the vertex
// filter.
bool loadPolylineFromFile(const QString &shpFile, QList<QList<QGeoCoordinate>> &polylines, QString &errorString,
                          double filterMeters)
{
    return Detail::loadShapes(Detail::ShapeKind::Polyline, shpFile, polylines, errorString, filterMeters);
}

// Needs three usable vertices per ring and returns rings without the repeated closing vertex.
bool loadPolygonFromFile(const QString &shpFile, QList<QList<QGeoCoordinate>> &polygons, QString &errorString,
                         double filterMeters)
{
    return Detail::loadShapes(Detail::ShapeKind::Polygon, shpFile, polygons, errorString, filterMeters);
}

} // namespace SHPFileHelper
