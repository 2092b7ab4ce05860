#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Runs the real geodesy and GIS tools (GeoConvert, GeodSolve, ogr2ogr, shapelib's
// utilities) that the Geo tests use as independent peers.
namespace GeoTestTools {

// Runs program with args, feeding input on stdin. Returns false (with a readable
// reason in error) when it cannot start, times out or exits non-zero.
bool run(const QString &program, const QStringList &args, const QByteArray &input, QByteArray &output,
         QString &error, const QString &workingDir = QString());

} // namespace GeoTestTools
