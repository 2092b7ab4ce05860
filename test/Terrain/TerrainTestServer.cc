/*
 * Stands in for the elevation service and lets tests predict and count its traffic. start() hands
 * the server's address to the program through the environment and then initialises settings and
 * cache, so it comes first. requests() and requestCount() read the server's log back over HTTP,
 * while the static functions work out a point's height and tile request by arithmetic alone.
 */
#include "TerrainTestServer.h"

#include "MapEngine/OBKMapEngine.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>

#include <cmath>
#include <memory>

bool TerrainTestServer::start(const QString &databasePath)
{
    if (!_server.start()) {
        return false;
    }
    // Has to be set before the init calls below, since the origin is read once.
    qputenv("OBK_MAP_ORIGINS", QStringLiteral("elevation=%1").arg(_server.url(QString())).toUtf8());
    SettingsManager::instance()->init();
    if (!databasePath.isEmpty()) {
        OBKMapEngine::instance()->init(databasePath);
    }
    return true;
}

QStringList TerrainTestServer::requests() const
{
    QNetworkAccessManager network;
    // A few tries: a connection the server drops under load fails the read, not the test.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(QUrl(_server.url(QStringLiteral("/elevation-log"))))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // wait() notices just a signal that comes during it, so a reply already finished is
        // checked for first.
        if (!reply->isFinished() && !finished.wait(kWaitMs)) {
            continue;
        }
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        if (reply->error() != QNetworkReply::NoError || !document.isArray()) {
            qWarning() << "elevation log:" << reply->errorString();
            continue;
        }
        QStringList result;
        for (const QJsonValue &value : document.array()) {
            result.append(value.toString());
        }
        return result;
    }
    return {};
}

int TerrainTestServer::requestCount(const QString &prefix) const
{
    int count = 0;
    for (const QString &request : requests()) {
        count += request.startsWith(prefix) ? 1 : 0;
    }
    return count;
}

double TerrainTestServer::gridHeight(const QGeoCoordinate &coordinate)
{
    // As elevation_routes.py: tenths of a metre from the cell's global row and column.
    constexpr double cell = 0.0001;
    // (46.00123, 7.00347) is row 1360012 and column 1870034; 15130186 % 400 is 186, so 18.6 - 5 =
    // 13.6.
    const qint64 row = qint64(std::floor((coordinate.latitude() + 90.0) / cell));
    const qint64 col = qint64(std::floor((coordinate.longitude() + 180.0) / cell));
    return double((row * 7 + col * 3) % 400) / 10.0 - 5.0;
}

int TerrainTestServer::storedHeight(const QGeoCoordinate &coordinate)
{
    // 13.6 becomes 13 and -4.5 becomes -4, where floor would give -5.
    return int(std::trunc(gridHeight(coordinate)));
}

QString TerrainTestServer::tileRequest(const QGeoCoordinate &coordinate)
{
    const int x = int(std::floor((coordinate.longitude() + 180.0) / 0.01));
    const int y = int(std::floor((coordinate.latitude() + 90.0) / 0.01));
    // Order is south, west, north, east: (47.005, 10.005) has y 13700 and x 19000 and gives
    // 47,10,47.01,10.01. arg() prints six significant digits, which drops the products' rounding
    // crumbs.
    return QStringLiteral("/api/v1/carpet?points=%1,%2,%3,%4")
        .arg(y * 0.01 - 90)
        .arg(x * 0.01 - 180)
        .arg((y + 1) * 0.01 - 90)
        .arg((x + 1) * 0.01 - 180);
}
