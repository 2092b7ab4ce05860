/*
 * Parses one file at a time on a thread that lives as long as this object. A startThread signal
 * queues _parseOsmFile() there; it empties the tables, lets _parse() fill them and sends the
 * buildings out with fileParsed. With a bounding box in the file header the points are final after
 * one pass; without one they are computed again around the centre of the nodes' extent.
 */
#include "OsmParserThread.h"

#include "OsmBuildingHandler.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtGui/QVector3D>

#include <osmium/io/reader.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/visitor.hpp>

#include <exception>
#include <limits>

OBK_LOGGING_CATEGORY(OsmParserThreadLog, "Viewer3d.OsmParserThread")

namespace {

QGeoCoordinate osmRegionCentre(const QGeoCoordinate &bbMin, const QGeoCoordinate &bbMax)
{
    return QGeoCoordinate((bbMin.latitude() + bbMax.latitude()) * 0.5, (bbMin.longitude() + bbMax.longitude()) * 0.5, 0);
}

// Appends to the points and only widens the record's limits, so calls for the outline and the hole
// together give limits that cover both. The caller resets them beforehand.
void addOsmLocalPoints(const QList<QGeoCoordinate> &coordinates, const QGeoCoordinate &gpsRef, QList<QVector2D> &points,
                    BuildingRecord &record)
{
    points.reserve(coordinates.size());
    for (const QGeoCoordinate &coordinate : coordinates) {
        const QVector3D enu = OBKGeo::convertGeodeticToEnu(coordinate, gpsRef);
        points.append(QVector2D(enu.x(), enu.y()));
        record.maxX = std::max(record.maxX, enu.x());
        record.maxY = std::max(record.maxY, enu.y());
        record.minX = std::min(record.minX, enu.x());
        record.minY = std::min(record.minY, enu.y());
    }
}

} // namespace

OsmParserThread::OsmParserThread()
    : _thread(new QThread)
{
    qRegisterMetaType<OsmParseResult>("OsmParseResult");
    _thread->setObjectName(QStringLiteral("OsmParser"));
    connect(this, &OsmParserThread::startThread, this, &OsmParserThread::_parseOsmFile);
    // From here on this object's slots run on the new thread, so a startThread emitted by the
    // owner is queued and requests are handled in turn.
    moveToThread(_thread);
    _thread->start(QThread::InheritPriority);
}

OsmParserThread::~OsmParserThread()
{
    // quit() takes effect once the running slot returns, so wait() lasts until a parse in progress
    // is done. The thread object may be deleted only after that.
    _thread->quit();
    _thread->wait();
    delete _thread;
    // The parse tables die here, after the worker's last writes. The thread's end orders the two,
    // but inside Qt's own locks, which the thread checker does not see; every parse ends by
    // passing through this lock, so taking it here makes that order visible.
    const std::lock_guard<std::mutex> lock(_handOverMutex);
}

const QStringList &OsmParserThread::singleStoreyTypes()
{
    // Static because OsmBuildingHandler keeps a reference to the list.
    static const QStringList types{QStringLiteral("bungalow"), QStringLiteral("shed"), QStringLiteral("kiosk"),
                                   QStringLiteral("cabin")};
    return types;
}

const QStringList &OsmParserThread::twoLevelLeisureTypes()
{
    static const QStringList types{QStringLiteral("stadium"), QStringLiteral("sports_hall"), QStringLiteral("sauna")};
    return types;
}

void OsmParserThread::_parseOsmFile(const QString &filePath, quint64 generation)
{
    // Runs on every return path. It locks a mutex that is not recursive, so the lock around the
    // emit below must be released by then, which its inner block ensures.
    const auto published = qScopeGuard([this] { const std::lock_guard<std::mutex> lock(_handOverMutex); });
    // Fresh tables: the previous ones may still be shared with the owner, which keeps them.
    _nodes = {};
    _buildings = {};

    if (filePath.isEmpty()) {
        qCDebug(OsmParserThreadLog) << (_loaded ? "The 3D View has been cleared!" : "No OSM File is selected!");
        _loaded = false;
        return;
    }
    _loaded = false;
    const bool valid = _parse(filePath);
    if (valid) {
        _loaded = true;
        // takeOver() locks the same mutex, so fileParsed must reach its receiver queued on another
        // thread; a direct call into takeOver() from here would deadlock.
        const std::lock_guard<std::mutex> lock(_handOverMutex);
        emit fileParsed(generation, true, OsmParseResult{_gpsRef, _bbMin, _bbMax, _buildings});
    } else {
        emit fileParsed(generation, false, OsmParseResult());
    }
}

OsmParseResult OsmParserThread::takeOver(const OsmParseResult &result) const
{
    const std::lock_guard<std::mutex> lock(_handOverMutex);
    return result;
}

bool OsmParserThread::_parse(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile()) {
        qCDebug(OsmParserThreadLog) << "OSM file does not exist:" << filePath;
        return false;
    }
    // Only the last suffix counts, in either case: MAP.OSM and city.osm.xml pass, map.osm.gz does
    // not.
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("osm") && suffix != QLatin1String("xml")) {
        qCDebug(OsmParserThreadLog) << "Invalid file extension:" << info.suffix();
        return false;
    }

    bool headerBox = false;
    try {
        const osmium::io::File file(QFile::encodeName(filePath).toStdString());
        osmium::io::Reader reader(file, osmium::osm_entity_bits::all);
        const osmium::io::Header header = reader.header();
        // The header is read before the objects, so a box here gives the reference before the
        // first way is converted to metres. Only the first box is used.
        if (!header.boxes().empty()) {
            const osmium::Box &box = header.boxes().front();
            _bbMin = QGeoCoordinate(box.bottom_left().lat(), box.bottom_left().lon(), 0);
            _bbMax = QGeoCoordinate(box.top_right().lat(), box.top_right().lon(), 0);
            _gpsRef = osmRegionCentre(_bbMin, _bbMax);
            headerBox = true;
        }
        OsmBuildingHandler handler(headerBox ? _bbMin : QGeoCoordinate(), headerBox ? _bbMax : QGeoCoordinate(),
                                   _gpsRef, singleStoreyTypes(), twoLevelLeisureTypes());
        osmium::apply(reader, handler);
        reader.close();
        // Taken only after close(), which can still throw, so a failed read leaves both tables
        // empty.
        _nodes = std::move(handler.nodes);
        _buildings = std::move(handler.buildings);
        // The handler may have widened the box for buildings that reach past it. The reference
        // stays at the centre of the header's box, since the points are measured from there.
        if (headerBox) {
            _bbMin = handler.bbMin;
            _bbMax = handler.bbMax;
        }
    } catch (const std::exception &error) {
        qCDebug(OsmParserThreadLog) << "OSM parse error:" << error.what();
        return false;
    }

    if (headerBox) {
        return true;
    }
    if (_nodes.isEmpty()) {
        return false;
    }

    // Without a header box the reference is the nodes' centre, known only now: the
    // points were computed against the previous one and are made again.
    double minLat = 90, minLon = 180, maxLat = -90, maxLon = -180;
    // The limits start reversed, minimum latitude 90 and maximum -90, so the first node sets both.
    // Latitudes from 47.0 to 47.2 then give a centre of 47.1.
    for (const QGeoCoordinate &node : std::as_const(_nodes)) {
        minLat = std::min(minLat, node.latitude());
        minLon = std::min(minLon, node.longitude());
        maxLat = std::max(maxLat, node.latitude());
        maxLon = std::max(maxLon, node.longitude());
    }
    _bbMin = QGeoCoordinate(minLat, minLon, 0);
    _bbMax = QGeoCoordinate(maxLat, maxLon, 0);
    _gpsRef = osmRegionCentre(_bbMin, _bbMax);
    constexpr float kLargest = std::numeric_limits<float>::max();
    for (BuildingRecord &record : _buildings) {
        // The geographic coordinates kept in each record are enough to rebuild its points and
        // limits, so the old ones are dropped whole.
        record.outerPoints.clear();
        record.innerPoints.clear();
        record.maxX = record.maxY = -kLargest;
        record.minX = record.minY = kLargest;
        addOsmLocalPoints(record.outerCoordinates, _gpsRef, record.outerPoints, record);
        addOsmLocalPoints(record.innerCoordinates, _gpsRef, record.innerPoints, record);
    }
    return true;
}
