#pragma once

#include <QtCore/QString>

class OBKHttpTestServer;

// Helpers of the map tests: the tile cache file read with the sqlite3 tool, and the
// custom-URL provider pointed at the scripted HTTP server.
namespace TileTestSupport {

QString sqlite(const QString &databasePath, const QString &sql);
// The custom-URL provider's template: the server's url for `route` ("/xyz/{z}/{x}/{y}.png").
void useCustomUrl(const OBKHttpTestServer &server, const QString &route);
void useCustomUrl(const QString &url);
// Maps as the operator would set them to show the server's xyz tiles: the custom-URL provider
// and map type chosen in the settings, the engine on a cache file of the test's own.
void showServerTiles(const OBKHttpTestServer &server, const QString &cachePath);
// The colour of the scripted server's tile (x, y, zoom), as its xyz_colour.
unsigned int tileRgb(int x, int y, int zoom);

} // namespace TileTestSupport
