#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>

struct GeoTagData;

// The image side of geotagging, on whole image files held in memory; re-entrant.
namespace ExifParser {

// DateTimeDigitized as the computer's local time; invalid when the image has none.
QDateTime readTime(const QByteArray &buf);
// Puts the trigger's position into the GPS entries of a JPEG. On success buf holds the new
// file: the old EXIF segment replaced where it stood, every other segment kept. On failure buf
// is unchanged.
bool write(QByteArray &buf, const GeoTagData &geotag);

} // namespace ExifParser
