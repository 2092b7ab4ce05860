/*
 * Serves a vehicle's terrain request one block at a time, with the request's bit mask as the list
 * of work. Each tick takes the lowest set bit; the bit is cleared once the block is dealt with and
 * stays set while its heights are still missing. A new request replaces mask, corner and spacing
 * together, and _requestActive ends the chain. Terrain reports take a separate path into the
 * vehicle's terrain facts.
 */
#include "TerrainProtocolHandler.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Terrain/TerrainTileManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/FactGroups/TerrainFactGroup.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtPositioning/QGeoCoordinate>

#include <cmath>

OBK_LOGGING_CATEGORY(TerrainProtocolHandlerLog, "Vehicle.TerrainProtocolHandler")

namespace {

constexpr int kBlockColumns = 8;
constexpr int kBlockRows = 7;
constexpr int kPointsPerSide = 4;

QString heightText(double height)
{
    return QString::number(height, 'g');
}

} // namespace

TerrainProtocolHandler::TerrainProtocolHandler(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _timer(new OBKTimer(this))
{
    _timer->setInterval(kSendIntervalMsecs);
    (void) connect(_timer, &OBKTimer::timeout, this, &TerrainProtocolHandler::_sendNextTerrainData);
}

void TerrainProtocolHandler::_handleTerrainRequest(const mavlink_message_t &message)
{
    mavlink_terrain_request_t request;
    mavlink_msg_terrain_request_decode(&message, &request);
    // Both must be zero: a corner that lies only on the equator or only on the prime meridian is
    // still served.
    if (request.lat == 0 && request.lon == 0) {
        qCDebug(TerrainProtocolHandlerLog) << "Ignoring TERRAIN_REQUEST with lat=0, lon=0";
        return;
    }
    // Whatever was pending of the previous request is forgotten.
    _request = {request.mask, request.lat, request.lon, request.grid_spacing};
    _requestActive = true;
    // The first block is tried at once; the later ones wait for the timer.
    _sendNextTerrainData();
}

void TerrainProtocolHandler::_handleTerrainReport(const mavlink_message_t &message)
{
    mavlink_terrain_report_t report;
    mavlink_msg_terrain_report_decode(&message, &report);
    // The cast relies on the vehicle's terrain group being a TerrainFactGroup, which is what
    // Vehicle::_commonInit() makes.
    auto *facts = static_cast<TerrainFactGroup *>(_vehicle->terrainFactGroup());
    facts->blocksPending()->setRawValue(report.pending);
    facts->blocksLoaded()->setRawValue(report.loaded);

    // The lookup below serves the log line alone, so it is done only when that output is on.
    if (TerrainProtocolHandlerLog().isDebugEnabled()) {
        const QGeoCoordinate coordinate(report.lat / 1e7, report.lon / 1e7);
        QList<double> heights;
        bool error = false;
        QString ours = QStringLiteral("N/A");
        if (TerrainTileManager::instance()->getAltitudesForCoordinates({coordinate}, heights, error)) {
            ours = error ? QStringLiteral("Error") : heightText(heights.value(0));
        }
        const QString vehicle = report.spacing == 0 ? QStringLiteral("n/a") : heightText(report.terrain_height);
        qCDebug(TerrainProtocolHandlerLog) << "TERRAIN_REPORT" << coordinate
                                           << QStringLiteral("Vehicle(%1) OBK(%2)").arg(vehicle, ours);
    }
}

void TerrainProtocolHandler::_sendNextTerrainData()
{
    if (!_requestActive) {
        return;
    }
    for (int row = 0; row < kBlockRows; ++row) {
        for (int column = 0; column < kBlockColumns; ++column) {
            // Row 2, column 3 is bit 2 * 8 + 3 = 19; the last block, row 6, column 7, is bit 55.
            const int bit = row * kBlockColumns + column;
            // The 1 must be 64 bits wide, since the shift goes up to 55.
            if (_request.mask & (quint64(1) << bit)) {
                if (_sendTerrainData(bit)) {
                    _request.mask &= ~(quint64(1) << bit);
                }
                // Started whether or not the block went out, so a block that has to wait for its
                // tile is tried again. One call handles one block at most.
                _timer->start();
                return;
            }
        }
    }
    _requestActive = false;
}

bool TerrainProtocolHandler::_sendTerrainData(int gridBit)
{
    const QGeoCoordinate corner(_request.lat / 1e7, _request.lon / 1e7);
    const int row = gridBit / kBlockColumns;
    const int column = gridBit % kBlockColumns;
    const double spacing = _request.gridSpacing;
    // For bit 19 and a spacing of 100 m the block starts 3 * 100 * 4 = 1200 m east and 2 * 100 * 4
    // = 800 m north of the corner.
    const QGeoCoordinate origin = corner.atDistanceAndAzimuth(column * spacing * kPointsPerSide, 90)
                                      .atDistanceAndAzimuth(row * spacing * kPointsPerSide, 0);
    QList<QGeoCoordinate> points;
    points.reserve(kPointsPerSide * kPointsPerSide);
    for (int k = 0; k < kPointsPerSide; ++k) {
        for (int l = 0; l < kPointsPerSide; ++l) {
            // East runs fastest: entry 6 has k = 1 and l = 2, so it lies two spacings east and one
            // north of the block's origin. The heights are sent in this order.
            points.append(origin.atDistanceAndAzimuth(l * spacing, 90).atDistanceAndAzimuth(k * spacing, 0));
        }
    }

    QList<double> heights;
    bool error = false;
    if (!TerrainTileManager::instance()->getAltitudesForCoordinates(points, heights, error)) {
        return false;
    }
    // An error counts as done: the caller clears the bit and goes on, instead of asking for the
    // same block on every tick.
    if (error) {
        qCDebug(TerrainProtocolHandlerLog) << Q_FUNC_INFO << "terrain data unavailable for gridBit" << gridBit;
        return true;
    }
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    if (!link) {
        return true;
    }
    mavlink_terrain_data_t data{};
    data.lat = _request.lat;
    data.lon = _request.lon;
    data.grid_spacing = _request.gridSpacing;
    data.gridbit = uint8_t(gridBit);
    for (int i = 0; i < heights.size(); ++i) {
        // Rounds towards zero: 12.9 becomes 12 and -3.7 becomes -3. The message has 16 slots, one
        // for each point asked for.
        data.data[i] = int16_t(std::trunc(heights.at(i)));
    }
    mavlink_message_t message;
    (void) mavlink_msg_terrain_data_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()), MAV_COMP_ID_MISSIONPLANNER,
                                                link->mavlinkChannel(), &message, &data);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
    return true;
}
