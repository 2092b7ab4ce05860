/*
 * Recognises TIFF-structured buffers by their first four bytes and stores a coordinate as three
 * rationals in an existing EXIF entry.
 */
#include "ExifUtility.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <libexif/exif-entry.h>
#include <libexif/exif-utils.h>

#include <cmath>

OBK_LOGGING_CATEGORY(ExifUtilityLog, "Utilities.ExifUtility")

namespace ExifUtility {

bool hasTiffHeader(const QByteArray &buffer)
{
    if (buffer.size() < 4) {
        return false;
    }
    // The explicit length keeps the zero byte in each pattern, which would otherwise end the
    // string early.
    return buffer.startsWith(QByteArray("II\x2A\x00", 4)) || buffer.startsWith(QByteArray("MM\x00\x2A", 4));
}

void writeGpsCoordinate(ExifEntry *entry, ExifByteOrder byteOrder, double value)
{
    if (!entry || !entry->data || entry->size < 3 * sizeof(ExifRational) || !std::isfinite(value) || std::abs(value) > 360.0) {
        return;
    }
    // -8.2578125 becomes 8/1, 15/1 and 28125/1000. Truncating instead of rounding turns 59.9996
    // seconds into 59999/1000, so nothing has to carry into the minutes.
    const double a = std::abs(value);
    const double degrees = std::trunc(a);
    const double minutesFull = (a - degrees) * 60.0;
    const double minutes = std::trunc(minutesFull);
    const double seconds = std::trunc((minutesFull - minutes) * 60.0 * 1000.0);
    const ExifRational parts[3] = {{static_cast<ExifLong>(degrees), 1},
                                   {static_cast<ExifLong>(minutes), 1},
                                   {static_cast<ExifLong>(seconds), 1000}};
    for (int i = 0; i < 3; ++i) {
        exif_set_rational(entry->data + i * sizeof(ExifRational), byteOrder, parts[i]);
    }
}

} // namespace ExifUtility
