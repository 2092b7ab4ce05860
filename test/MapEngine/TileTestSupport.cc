/*
 * Shared helpers for tests that load map tiles: they point the application's settings at the
 * scripted server, tell which colour a served tile has, and read the cache file with the sqlite3
 * program, independently of the code under test.
 */
#include "TileTestSupport.h"

#include "FactSystem/Fact.h"
#include "MapEngine/OBKMapEngine.h"
#include "Settings/AppSettings.h"
#include "Settings/FlightMapSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Network/OBKHttpTestServer.h"

#include <QtCore/QProcess>
#include <QtGui/QColor>

namespace TileTestSupport {

QString sqlite(const QString &databasePath, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), databasePath});
    if (!process.waitForStarted(60000)) {
        return QStringLiteral("<no sqlite3>");
    }
    process.write(sql.toUtf8());
    // sqlite3 reads its statements from standard input and exits only when that is closed.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void useCustomUrl(const QString &url)
{
    SettingsManager::instance()->appSettings()->customURL()->setRawValue(url);
}

void useCustomUrl(const OBKHttpTestServer &server, const QString &route)
{
    useCustomUrl(server.url(route));
}

void showServerTiles(const OBKHttpTestServer &server, const QString &cachePath)
{
    useCustomUrl(server, QStringLiteral("/xyz/{z}/{x}/{y}.png"));
    FlightMapSettings *flightMap = SettingsManager::instance()->flightMapSettings();
    flightMap->mapProvider()->setRawValue(QStringLiteral("CustomURL"));
    flightMap->mapType()->setRawValue(QStringLiteral("Custom"));
    // Comes last, so the provider is already selected when the engine opens the cache.
    OBKMapEngine::instance()->init(cachePath);
}

unsigned int tileRgb(int x, int y, int zoom)
{
    // Tile 3, 5, 4 gives 56, 88, 45. The remainder makes colours repeat every 16 columns or rows:
    // x 16 gives 264 % 256 = 8, the same as x 0.
    return QColor((x * 16 + 8) % 256, (y * 16 + 8) % 256, (zoom * 10 + 5) % 256).rgb();
}

} // namespace TileTestSupport
