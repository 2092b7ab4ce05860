#pragma once

#include <QtCore/QByteArray>

#include <libexif/exif-byte-order.h>

typedef struct _ExifEntry ExifEntry;

// Pieces of writing a position into a photo's EXIF GPS block.
namespace ExifUtility {

// A TIFF-structured buffer ("II*\0" or "MM\0*"): such files are not written to.
bool hasTiffHeader(const QByteArray &buffer);
// Degrees, minutes and seconds (three decimals) as three unsigned rationals; the sign is left
// to the hemisphere entry. An entry without room for them is left alone.
void writeGpsCoordinate(ExifEntry *entry, ExifByteOrder byteOrder, double value);

} // namespace ExifUtility
