/*
 * Reads the capture time from an image's EXIF block and writes a GPS position into a JPEG held in
 * memory. Reading loads the block without clean-up and searches its directories for the digitised
 * time. Writing loads it, sets the GPS entries, serialises the whole block again and splices it
 * into the byte array as one APP1 segment, in place of the old one or near the front when there
 * was none. The caller's buffer is assigned only in the last step, so a failed write leaves it as
 * it was.
 */
#include "ExifParser.h"

#include "GeoTagData.h"
#include "Utilities/FlightLog/ExifUtility.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

OBK_LOGGING_CATEGORY(ExifParserLog, "AnalyzeView.ExifParser")

namespace {

// An APP1 segment's length field counts itself: 65,535 less the two length bytes.
constexpr unsigned int kMaxApp1Payload = 65533;

// ExifData is reference counted, so the smart pointer drops its reference rather than freeing the
// memory itself.
struct ExifDataUnref
{
    void operator()(ExifData *data) const { exif_data_unref(data); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataUnref>;

ExifDataPtr loadExif(const QByteArray &buf)
{
    return ExifDataPtr(exif_data_new_from_data(reinterpret_cast<const unsigned char *>(buf.constData()),
                                               static_cast<unsigned int>(buf.size())));
}

// As written: the library's clean-up would drop a capture time that sits in an unusual IFD.
ExifDataPtr loadExifAsWritten(const QByteArray &buf)
{
    ExifDataPtr data(exif_data_new());
    if (!data) {
        return data;
    }
    // Both options are on in a new ExifData and take effect during loading, so they have to be
    // cleared before the load call.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char *>(buf.constData()),
                        static_cast<unsigned int>(buf.size()));
    return data;
}

int formatSize(ExifFormat format)
{
    return exif_format_get_size(format);
}

// The GPS entry with exactly the format and count asked for: one of another shape (another
// writer's) is replaced, since values are laid out for this shape only.
ExifEntry *gpsEntry(ExifData *data, ExifTag tag, ExifFormat format, unsigned long components)
{
    ExifContent *gps = data->ifd[EXIF_IFD_GPS];
    ExifEntry *entry = exif_content_get_entry(gps, tag);
    // The size check keeps later writes inside the entry's memory: three rationals of 8 bytes each
    // need 24 bytes.
    if (entry && entry->format == format && entry->components == components && entry->data
        && entry->size >= components * static_cast<unsigned long>(formatSize(format))) {
        return entry;
    }
    if (entry) {
        // The old entry has to go first, because libexif keeps one entry per tag in a directory
        // and would refuse the new one.
        exif_content_remove_entry(gps, entry);
    }
    ExifMem *mem = exif_mem_new_default();
    ExifEntry *created = exif_entry_new_mem(mem);
    const unsigned int size = static_cast<unsigned int>(components) * static_cast<unsigned int>(formatSize(format));
    // The data comes from the same allocator as the entry, which frees it when the entry's last
    // reference goes.
    created->data = static_cast<unsigned char *>(exif_mem_alloc(mem, size));
    if (!created->data) {
        exif_entry_unref(created);
        exif_mem_unref(mem);
        return nullptr;
    }
    std::memset(created->data, 0, size);
    created->size = size;
    created->tag = tag;
    created->format = format;
    created->components = components;
    exif_content_add_entry(gps, created);
    // The directory took its own reference when the entry was added, and the entry holds one on
    // the allocator. Dropping the two local references leaves the directory as owner, so the
    // returned pointer is valid only as long as the entry stays in it.
    exif_entry_unref(created);
    exif_mem_unref(mem);
    return created;
}

void writeGpsEntries(ExifData *data, const QGeoCoordinate &coordinate)
{
    // Rationals must be stored in the byte order of the block they join, or readers would see
    // their bytes swapped.
    const ExifByteOrder order = exif_data_get_byte_order(data);
    const double latitude = coordinate.latitude();
    const double longitude = coordinate.longitude();
    // A coordinate without altitude has NaN here, which is written as 0 m.
    const double altitude = std::isfinite(coordinate.altitude()) ? coordinate.altitude() : 0.0;

    // The casts are needed because libexif defines the GPS tags as plain numbers outside the
    // ExifTag enum. If an entry cannot be made, just that tag is left out.
    if (ExifEntry *e = gpsEntry(data, static_cast<ExifTag>(EXIF_TAG_GPS_VERSION_ID), EXIF_FORMAT_BYTE, 4)) {
        const unsigned char version[4] = {2, 3, 0, 0};
        std::memcpy(e->data, version, 4);
    }
    // The reference letter tells the hemisphere, with zero counted as north, and as east below.
    // The count of 2 includes the closing NUL.
    if (ExifEntry *e = gpsEntry(data, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF), EXIF_FORMAT_ASCII, 2)) {
        e->data[0] = latitude >= 0 ? 'N' : 'S';
        e->data[1] = 0;
    }
    if (ExifEntry *e = gpsEntry(data, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3)) {
        ExifUtility::writeGpsCoordinate(e, order, latitude);
    }
    if (ExifEntry *e = gpsEntry(data, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE_REF), EXIF_FORMAT_ASCII, 2)) {
        e->data[0] = longitude >= 0 ? 'E' : 'W';
        e->data[1] = 0;
    }
    if (ExifEntry *e = gpsEntry(data, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE), EXIF_FORMAT_RATIONAL, 3)) {
        ExifUtility::writeGpsCoordinate(e, order, longitude);
    }
    if (ExifEntry *e = gpsEntry(data, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE_REF), EXIF_FORMAT_BYTE, 1)) {
        e->data[0] = altitude < 0 ? 1 : 0;
    }
    if (ExifEntry *e = gpsEntry(data, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE), EXIF_FORMAT_RATIONAL, 1)) {
        // The sign lives in the reference byte, so the value is the magnitude in whole hundredths,
        // cut rather than rounded: -5.259 m gives reference 1 and 525/100. The cap is the largest
        // 32-bit numerator.
        const double hundredths = std::trunc(std::abs(altitude) * 100.0);
        const ExifRational value = {static_cast<ExifLong>(std::min(hundredths, 4294967295.0)), 100};
        exif_set_rational(e->data, order, value);
    }
}

// The serialised block, "Exif\0\0" and the TIFF structure; empty when it cannot be made.
QByteArray saveExif(ExifData *data)
{
    unsigned char *block = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &block, &size);
    QByteArray result;
    if (block && size > 0) {
        result = QByteArray(reinterpret_cast<const char *>(block), static_cast<qsizetype>(size));
    }
    // The library hands over a block from its default allocator, which the caller must free;
    // freeing null is harmless.
    std::free(block);
    return result;
}

int segmentLength(const QByteArray &buf, qsizetype offset)
{
    // The length is big-endian: bytes 0x01 0x10 give 272. The caller makes sure that offset + 3
    // lies inside the buffer.
    return (static_cast<uint8_t>(buf.at(offset + 2)) << 8) | static_cast<uint8_t>(buf.at(offset + 3));
}

// The EXIF APP1 segment before the image data: [start, end), or start -1.
std::pair<qsizetype, qsizetype> findExifSegment(const QByteArray &buf, qsizetype *afterApp0)
{
    // Scanning starts behind the two-byte start marker, which write() has checked by then.
    qsizetype offset = 2;
    *afterApp0 = 2;
    // True while nothing but APP0 segments has been passed. After that, a later APP0 no longer
    // moves the insertion point.
    bool leading = true;
    while (offset + 3 < buf.size()) {
        if (static_cast<uint8_t>(buf.at(offset)) != 0xFF) {
            ++offset;
            leading = false;
            continue;
        }
        const uint8_t marker = static_cast<uint8_t>(buf.at(offset + 1));
        // Compressed image data follows the start-of-scan marker, and its bytes could be mistaken
        // for segments.
        if (marker == 0xDA) {
            break;
        }
        if (marker < 0xE0 || marker > 0xEF) {
            ++offset;
            leading = false;
            continue;
        }
        // The length includes its own two bytes but not the marker: an APP0 at 2 with length 16
        // ends at 20. A length below 2, or an end past the buffer, stops the search.
        const qsizetype end = offset + 2 + segmentLength(buf, offset);
        if (end <= offset + 3 || end > buf.size()) {
            break;
        }
        // XMP data also travels in APP1 segments, so the signature decides. Its explicit length of
        // 6 keeps the two NUL bytes in the comparison.
        if (marker == 0xE1 && buf.mid(offset + 4, 6) == QByteArray("Exif\0\0", 6)) {
            return {offset, end};
        }
        if (leading && marker == 0xE0) {
            *afterApp0 = end;
        } else {
            leading = false;
        }
        offset = end;
    }
    return {-1, -1};
}

} // namespace

namespace ExifParser {

// Returns a null QDateTime when the tag is missing or empty, and an invalid one when its text does
// not fit the format.
QDateTime readTime(const QByteArray &buf)
{
    const ExifDataPtr data = loadExifAsWritten(buf);
    if (!data) {
        qCWarning(ExifParserLog) << "Failed to parse EXIF data";
        return {};
    }
    static const ExifIfd order[] = {EXIF_IFD_EXIF, EXIF_IFD_0, EXIF_IFD_1, EXIF_IFD_EXIF, EXIF_IFD_GPS,
                                    EXIF_IFD_INTEROPERABILITY};
    QString text;
    for (const ExifIfd ifd : order) {
        // The EXIF directory, the tag's regular place, is searched first. The first entry found
        // ends the search, even if its text is empty.
        ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], EXIF_TAG_DATE_TIME_DIGITIZED);
        if (entry) {
            char value[256] = {};
            exif_entry_get_value(entry, value, sizeof(value));
            text = QString::fromUtf8(value, static_cast<qsizetype>(strnlen(value, sizeof(value)))).trimmed();
            break;
        }
    }
    if (text.isEmpty()) {
        qCWarning(ExifParserLog) << "DateTimeDigitized tag not found";
        return {};
    }
    // EXIF separates the date with colons, as in "2024:05:01 12:30:00". The text names no time
    // zone, so Qt takes it as local time.
    return QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
}

// Returns false without touching buf when the data is no JPEG or the block cannot be made to fit.
bool write(QByteArray &buf, const GeoTagData &geotag)
{
    ExifDataPtr data = loadExif(buf);
    if (!data) {
        data.reset(exif_data_new());
        if (!data) {
            qCWarning(ExifParserLog) << "Failed to create EXIF data";
            return false;
        }
        exif_data_set_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_set_data_type(data.get(), EXIF_DATA_TYPE_COMPRESSED);
        exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_INTEL);
        exif_data_fix(data.get());
    }
    writeGpsEntries(data.get(), geotag.coordinate);

    if (buf.size() < 2 || static_cast<uint8_t>(buf.at(0)) != 0xFF || static_cast<uint8_t>(buf.at(1)) != 0xD8) {
        if (ExifUtility::hasTiffHeader(buf)) {
            qCWarning(ExifParserLog) << "TIFF/DNG format not supported for EXIF writing";
        } else {
            qCWarning(ExifParserLog) << "Not a valid JPEG file";
        }
        return false;
    }

    QByteArray block = saveExif(data.get());
    if (static_cast<unsigned int>(block.size()) > kMaxApp1Payload && data->data) {
        // A large thumbnail is all that can be given up to fit the segment.
        qCWarning(ExifParserLog) << "EXIF block of" << block.size() << "bytes: dropping its thumbnail";
        // The pointer and size are cleared together, so the next save writes no thumbnail and the
        // later clean-up does not free it twice.
        std::free(data->data);
        data->data = nullptr;
        data->size = 0;
        block = saveExif(data.get());
    }
    if (block.isEmpty() || static_cast<unsigned int>(block.size()) > kMaxApp1Payload) {
        qCWarning(ExifParserLog) << "Failed to generate EXIF data";
        return false;
    }

    QByteArray segment;
    segment.reserve(block.size() + 4);
    segment.append(char(0xFF)).append(char(0xE1));
    // The length counts its own two bytes, high byte first: a block of 1000 bytes gives 1002,
    // stored as 0x03 0xEA. The largest permitted block gives 65,535, just within 16 bits.
    segment.append(char((block.size() + 2) >> 8)).append(char((block.size() + 2) & 0xFF));
    segment.append(block);

    qsizetype afterApp0 = 2;
    const auto [start, end] = findExifSegment(buf, &afterApp0);
    QByteArray out;
    // A found segment starts at 2 or later, and -1 means none. Replacing it whole lets the new
    // block differ in length.
    if (start > 0) {
        out = buf.left(start) + segment + buf.mid(end);
    } else {
        // After a leading JFIF segment, which must stay first.
        out = buf.left(afterApp0) + segment + buf.mid(afterApp0);
    }
    buf = out;
    return true;
}

} // namespace ExifParser
