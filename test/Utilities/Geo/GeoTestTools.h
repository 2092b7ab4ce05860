#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QGeoCoordinate;

// Runs the real geodesy and GIS tools (GeoConvert, GeodSolve, ogr2ogr, shapelib's
// utilities) that the Geo tests use as independent peers.
namespace GeoTestTools {

// Runs program with args, feeding input on stdin. Returns false (with a readable
// reason in error) when it cannot start, times out or exits non-zero.
bool run(const QString &program, const QStringList &args, const QByteArray &input, QByteArray &output,
         QString &error, const QString &workingDir = QString());

// Writes content to path, replacing what was there.
bool writeFile(const QString &path, const QByteArray &content);

// Clockwise in the longitude/latitude plane, the orientation the loaders hand out.
bool isClockwise(const QList<QGeoCoordinate> &ring);

} // namespace GeoTestTools
