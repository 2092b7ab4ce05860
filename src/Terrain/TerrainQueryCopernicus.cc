/*
 * Turns a height request into an HTTP GET with its coordinates packed into one "points" parameter,
 * and turns the JSON answer back into the signal of that request's mode. The request methods store
 * _queryMode and go through _sendQuery; the reply returns through the base class's
 * _requestFinished to _replyArrived, which picks a parser by the stored mode. The mode belongs to
 * the object and not to the reply, so a second request sent before the first is answered changes
 * how the first answer is parsed.
 */
#include "TerrainQueryCopernicus.h"

#include "TerrainTileCopernicus.h"
#include "TerrainTileManager.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Network/OBKNetworkHelper.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>

OBK_LOGGING_CATEGORY(TerrainQueryCopernicusLog, "Terrain.TerrainQueryCopernicus")

namespace {

// Writes latitude before longitude for each point, all in one comma-separated list. Fixed notation
// with 10 decimals avoids exponents and the six significant digits QString::number gives by
// default: (47.5, 8.25) becomes "47.5000000000,8.2500000000".
QString pointsText(const QList<QGeoCoordinate> &coordinates)
{
    QStringList numbers;
    numbers.reserve(coordinates.size() * 2);
    for (const QGeoCoordinate &coordinate : coordinates) {
        numbers << QString::number(coordinate.latitude(), 'f', 10) << QString::number(coordinate.longitude(), 'f', 10);
    }
    return numbers.join(QLatin1Char(','));
}

QUrlQuery pointsQuery(const QList<QGeoCoordinate> &coordinates)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("points"), pointsText(coordinates));
    return query;
}

// An entry that is not a number becomes 0 instead of being dropped, so the positions in the list
// still match those in the array.
QList<double> doubles(const QJsonArray &array)
{
    QList<double> result;
    result.reserve(array.size());
    for (const QJsonValue &value : array) {
        result.append(value.toDouble());
    }
    return result;
}

} // namespace

TerrainQueryCopernicus::TerrainQueryCopernicus(QObject *parent)
    : TerrainOnlineQuery(parent)
{
    qCDebug(TerrainQueryCopernicusLog) << this;
}

TerrainQueryCopernicus::~TerrainQueryCopernicus()
{
    qCDebug(TerrainQueryCopernicusLog) << this;
}

QString TerrainQueryCopernicus::baseUrl()
{
    return OBKMapUrlEngine::origin(QStringLiteral("elevation"), QString());
}

void TerrainQueryCopernicus::requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates)
{
    // Nothing is sent for an empty list and no signal follows; the stored mode is left alone.
    if (coordinates.isEmpty()) {
        return;
    }
    const QUrlQuery query = pointsQuery(coordinates);
    _queryMode = QueryModeCoordinates;
    _sendQuery(QString(), query);
}

void TerrainQueryCopernicus::requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord)
{
    const QUrlQuery query = pointsQuery({fromCoord, toCoord});
    // The mode must be set before _sendQuery, which can fail on the spot and then needs it to
    // choose the failure signal.
    _queryMode = QueryModePath;
    _sendQuery(QStringLiteral("/path"), query);
}

void TerrainQueryCopernicus::requestCarpetHeights(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord,
                                                  bool statsOnly)
{
    const QUrlQuery query = pointsQuery({swCoord, neCoord});
    _queryMode = QueryModeCarpet;
    // The flag is not part of the URL; it is kept until the answer arrives, when _parseCarpetData
    // uses it to decide whether to unpack the rows.
    _carpetStatsOnly = statsOnly;
    _sendQuery(QStringLiteral("/carpet"), query);
}

void TerrainQueryCopernicus::_sendQuery(const QString &path, const QUrlQuery &query)
{
    const QString origin = baseUrl();
    // Without a configured service the failure signal is emitted before the request method
    // returns, so receivers have to be connected beforehand.
    if (!TerrainTileManager::elevationServiceConfigured(origin)) {
        _requestFailed();
        return;
    }
    // Coordinate requests pass an empty path and go to "/api/v1" itself, while the others append
    // "/path" or "/carpet".
    QUrl url(origin + QStringLiteral("/api/v1") + path);
    url.setQuery(query);
    qCDebug(TerrainQueryCopernicusLog) << url;
    QNetworkReply *reply = _networkManager->get(QNetworkRequest(url));
    if (!reply) {
        qCWarning(TerrainQueryCopernicusLog) << "QNetworkManager::Get did not return QNetworkReply";
        _requestFailed();
        return;
    }
    // The reply is set up before control returns to the event loop, so its signals find the slots
    // already connected.
    OBKNetworkHelper::ignoreSslErrorsIfNeeded(reply);
    (void) connect(reply, &QNetworkReply::finished, this, &TerrainQueryCopernicus::_requestFinished);
    (void) connect(reply, &QNetworkReply::sslErrors, this, &TerrainQueryCopernicus::_sslErrors);
    (void) connect(reply, &QNetworkReply::errorOccurred, this, &TerrainQueryCopernicus::_requestError);
}

void TerrainQueryCopernicus::_replyArrived(const QByteArray &body)
{
    QJsonObject root;
    if (!TerrainTileCopernicus::readEnvelope(body, root)) {
        _requestFailed();
        return;
    }
    qCDebug(TerrainQueryCopernicusLog) << "success";
    const QJsonValue data = root.value(QStringLiteral("data"));
    // readEnvelope checks that "data" exists but not its type: the online answers need an array
    // here, whereas a tile carries an object.
    if (!data.isArray()) {
        qCWarning(TerrainQueryCopernicusLog) << "answer's data is not an array";
        _requestFailed();
        return;
    }
    switch (_queryMode) {
    case QueryModeCoordinates:
        _parseCoordinateData(data);
        break;
    case QueryModePath:
        _parsePathData(data);
        break;
    case QueryModeCarpet:
        _parseCarpetData(data);
        break;
    // Without a mode there is no signal that could carry the answer, so it is dropped.
    case QueryModeNone:
        break;
    }
}

void TerrainQueryCopernicus::_parseCoordinateData(const QJsonValue &data)
{
    emit coordinateHeightsReceived(true, doubles(data.toArray()));
}

void TerrainQueryCopernicus::_parsePathData(const QJsonValue &data)
{
    const QJsonArray array = data.toArray();
    if (array.isEmpty()) {
        _requestFailed();
        return;
    }
    // The answer to a path request is read from the first array element alone.
    const QJsonObject first = array.first().toObject();
    const QJsonArray step = first.value(QStringLiteral("step")).toArray();
    // Both distances are needed, in this order: a "step" of [30, 12.5] is emitted as
    // distanceBetween 30 and finalDistanceBetween 12.5.
    if (step.size() < 2) {
        qCWarning(TerrainQueryCopernicusLog) << "path answer without both distances";
        _requestFailed();
        return;
    }
    emit pathHeightsReceived(true, step.at(0).toDouble(), step.at(1).toDouble(),
                             doubles(first.value(QStringLiteral("profile")).toArray()));
}

void TerrainQueryCopernicus::_parseCarpetData(const QJsonValue &data)
{
    const QJsonArray array = data.toArray();
    if (array.isEmpty()) {
        _requestFailed();
        return;
    }
    const QJsonObject first = array.first().toObject();
    const QJsonObject stats = first.value(QStringLiteral("stats")).toObject();
    const double minHeight = stats.value(QStringLiteral("min")).toDouble();
    const double maxHeight = stats.value(QStringLiteral("max")).toDouble();
    QList<QList<double>> carpet;
    // When only statistics were asked for, the carpet stays empty and the signal still reports
    // success, so receivers must not expect rows.
    if (!_carpetStatsOnly) {
        for (const QJsonValue &row : first.value(QStringLiteral("carpet")).toArray()) {
            carpet.append(doubles(row.toArray()));
        }
    }
    emit carpetHeightsReceived(true, minHeight, maxHeight, carpet);
}
