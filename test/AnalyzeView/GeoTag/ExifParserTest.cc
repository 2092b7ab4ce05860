/*
 * Builds small JPEG files in memory, passes them to ExifParser::readTime and ExifParser::write,
 * and checks what comes back. The helpers form a chain: newExif and setAscii fill a libexif
 * structure, jpegWithExif serialises it and splices it into a plain JPEG as an APP1 segment, and
 * the caller releases the structure. For positions, the written bytes go to a temporary file, and
 * exiftool reads the tags, so the writer is judged by an independent program. Other checks compare
 * raw bytes, to show that refused input is left untouched and that neighbouring segments survive.
 */
#include "AnalyzeView/GeoTag/ExifParser.h"
#include "AnalyzeView/GeoTag/GeoTagData.h"
#include "common/OBKTestMain.h"

#include <libexif/exif-data.h>

#include <QtCore/QBuffer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QtTest>

#include <cstdlib>
#include <cstring>

// Capture times and GPS tags in JPEG files, checked with exiftool and exiv2.
class ExifParserTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase before the other slots, and calls each slot ending in _data first
    // to supply the rows for the test of the same name.
    void initTestCase();
    void readTime_data();
    void readTime();
    void writesPosition_data();
    void writesPosition();
    void refusesOtherFiles_data();
    void refusesOtherFiles();
    void keepsOtherSegments();
    void replacesForeignGpsEntry();
    void oversizedBlock();

private:
    // Shared by the tests that need files on disk, and deleted with its contents when the object
    // is destroyed. Each test uses its own file names; the rows of writesPosition overwrite the
    // same position.jpg in turn.
    QTemporaryDir _dir;
};

namespace {

// A small JPEG with its JFIF segment first, as cameras and image tools write it.
QByteArray plainJpeg()
{
    QImage image(32, 24, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before being encoded.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Wraps a block in an APP1 segment: marker FF E1, then a 16-bit big-endian length that counts its
// own two bytes but not the marker. A block of 34 bytes gives length 36, written 00 24. The field
// ends at 65535, so a block may have at most 65533 bytes.
QByteArray app1(const QByteArray &block)
{
    const int length = static_cast<int>(block.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + block;
}

// The EXIF block of data, placed after the JFIF segment of a plain JPEG.
QByteArray jpegWithExif(ExifData *data)
{
    // libexif allocates the block and leaves it to the caller to free; QByteArray takes a deep
    // copy first. The block already begins with the "Exif" signature and two zero bytes, so app1
    // adds nothing but marker and length. The structure itself stays owned by the caller.
    unsigned char *block = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &block, &size);
    const QByteArray exif(reinterpret_cast<const char *>(block), static_cast<qsizetype>(size));
    std::free(block);
    const QByteArray jpeg = plainJpeg();
    // Bytes 0-1 are the start-of-image marker, 2-3 the APP0 marker and 4-5 its length, which
    // includes those two length bytes. The segment therefore ends at 4 + length: a length of 16
    // gives offset 20. The uchar casts stop bytes above 127 from being sign-extended.
    const int app0End = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    return jpeg.left(app0End) + app1(exif) + jpeg.mid(app0End);
}

// Adds one text tag to the given IFD. Size and component count include the terminating zero, which
// calloc supplies: "old" takes 4 bytes.
void setAscii(ExifData *data, ExifIfd ifd, ExifTag tag, const QByteArray &text)
{
    ExifEntry *entry = exif_entry_new();
    exif_content_add_entry(data->ifd[ifd], entry);
    entry->tag = tag;
    entry->format = EXIF_FORMAT_ASCII;
    entry->components = static_cast<unsigned long>(text.size() + 1);
    entry->size = static_cast<unsigned int>(text.size() + 1);
    // The entry takes ownership of this buffer and libexif's default allocator releases it with
    // free, so it has to come from the malloc family, not from new.
    entry->data = static_cast<unsigned char *>(calloc(1, entry->size));
    std::memcpy(entry->data, text.constData(), static_cast<size_t>(text.size()));
    // Drops the reference from exif_entry_new; the IFD holds its own, so the entry lives as long
    // as the data.
    exif_entry_unref(entry);
}

// The IFDs exist but are empty, so a test's block holds the tags it adds itself. The caller must
// release the result with exif_data_unref.
ExifData *newExif()
{
    ExifData *data = exif_data_new();
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    return data;
}

// Returns the full path, or an empty string if opening or writing fails. The file is closed on
// return, so another program can read it at once. An existing file of that name is truncated.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return file.fileName();
}

// Runs a program for up to two minutes and returns its standard output. A program that cannot
// start, times out or exits non-zero yields an empty array and a logged warning.
QByteArray toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

// exiftool's numeric reading of the file's tags.
QJsonObject exiftoolTags(const QString &path)
{
    // The -G1 option puts the specific group in each key, such as "GPS:GPSLatitude" or
    // "IFD1:ThumbnailLength". The JSON is an array with one object per file, hence at(0). If the
    // tool fails, the result is an empty object and every lookup is undefined, which converts to 0
    // or an empty string.
    const QByteArray out = toolOutput(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"),
                                                                   QStringLiteral("-a"), QStringLiteral("-G1"), path});
    return QJsonDocument::fromJson(out).array().at(0).toObject();
}

} // namespace

void ExifParserTest::initTestCase()
{
    QVERIFY(_dir.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty(), "exiftool (scripts/setup.sh)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("exiv2")).isEmpty(), "exiv2 (scripts/setup.sh)");
}

// Trailing spaces are accepted, and the digitized tag is also found in IFD 0. DateTimeOriginal
// alone does not stand in for it: that row, like unparsable text, expects an invalid QDateTime.
void ExifParserTest::readTime_data()
{
    QTest::addColumn<int>("ifd");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime time(QDate(2023, 5, 1), QTime(12, 34, 56));
    QTest::newRow("digitized") << int(EXIF_IFD_EXIF) << int(EXIF_TAG_DATE_TIME_DIGITIZED) << QByteArray("2023:05:01 12:34:56")
                               << time;
    QTest::newRow("padded") << int(EXIF_IFD_EXIF) << int(EXIF_TAG_DATE_TIME_DIGITIZED)
                            << QByteArray("2023:05:01 12:34:56   ") << time;
    QTest::newRow("in IFD 0") << int(EXIF_IFD_0) << int(EXIF_TAG_DATE_TIME_DIGITIZED) << QByteArray("2023:05:01 12:34:56")
                              << time;
    QTest::newRow("original only") << int(EXIF_IFD_EXIF) << int(EXIF_TAG_DATE_TIME_ORIGINAL)
                                   << QByteArray("2023:05:01 12:34:56") << QDateTime();
    QTest::newRow("not a time") << int(EXIF_IFD_EXIF) << int(EXIF_TAG_DATE_TIME_DIGITIZED) << QByteArray("yesterday")
                                << QDateTime();
}

void ExifParserTest::readTime()
{
    QFETCH(int, ifd);
    QFETCH(int, tag);
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, expected);
    ExifData *data = newExif();
    setAscii(data, ExifIfd(ifd), ExifTag(tag), text);
    const QByteArray jpeg = jpegWithExif(data);
    exif_data_unref(data);
    QCOMPARE(ExifParser::readTime(jpeg), expected);
}

void ExifParserTest::writesPosition_data()
{
    QTest::addColumn<QGeoCoordinate>("coordinate");
    QTest::addColumn<bool>("withExif");
    QTest::addColumn<QString>("latRef");
    QTest::addColumn<QString>("lonRef");
    QTest::addColumn<int>("altRef");
    QTest::addColumn<double>("altitude");
    // EXIF stores magnitudes without sign and puts the direction in a reference tag. Altitude
    // -12.345 thus becomes reference 1 (below sea level) and 12.34, which pins two decimals with
    // the third dropped rather than rounded up. The angles are whole minutes, such as 33.5 = 33°
    // 30', so degrees, minutes and seconds hold them without loss.
    QTest::newRow("south-east, below") << QGeoCoordinate(-33.5, 151.25, -12.345) << true << "S" << "E" << 1 << 12.34;
    QTest::newRow("north-west, zero") << QGeoCoordinate(47.5, -8.25, 0) << true << "N" << "W" << 0 << 0.0;
    QTest::newRow("no EXIF before") << QGeoCoordinate(10.25, 20.5, 100) << false << "N" << "E" << 0 << 100.0;
}

void ExifParserTest::writesPosition()
{
    QFETCH(QGeoCoordinate, coordinate);
    QFETCH(bool, withExif);
    QByteArray jpeg = plainJpeg();
    if (withExif) {
        ExifData *data = newExif();
        setAscii(data, EXIF_IFD_0, EXIF_TAG_MAKE, "Orbisk test camera");
        jpeg = jpegWithExif(data);
        exif_data_unref(data);
    }
    GeoTagData tag;
    tag.coordinate = coordinate;
    QVERIFY(ExifParser::write(jpeg, tag));
    const QJsonObject tags = exiftoolTags(writeFile(_dir, QStringLiteral("position.jpg"), jpeg));
    QTEST(tags.value("GPS:GPSLatitudeRef").toString(), "latRef");
    QTEST(tags.value("GPS:GPSLongitudeRef").toString(), "lonRef");
    QCOMPARE(tags.value("GPS:GPSLatitude").toDouble(), std::abs(coordinate.latitude()));
    QCOMPARE(tags.value("GPS:GPSLongitude").toDouble(), std::abs(coordinate.longitude()));
    QTEST(tags.value("GPS:GPSAltitudeRef").toInt(), "altRef");
    QTEST(tags.value("GPS:GPSAltitude").toDouble(), "altitude");
    QCOMPARE(tags.value("GPS:GPSVersionID").toString(), QStringLiteral("2 3 0 0"));
    // A tag that was there before must survive the rewrite of the block.
    if (withExif) {
        QCOMPARE(tags.value("IFD0:Make").toString(), QStringLiteral("Orbisk test camera"));
    }
    QVERIFY(jpeg.startsWith(QByteArray("\xFF\xD8\xFF\xE0", 4))); // JFIF stays first
}

void ExifParserTest::refusesOtherFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("warning");
    QTest::newRow("TIFF") << QByteArray("II\x2A\x00\x08\x00\x00\x00\x00\x00", 10)
                          << "TIFF/DNG format not supported for EXIF writing";
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1A\n", 8) << "Not a valid JPEG file";
    QTest::newRow("empty") << QByteArray() << "Not a valid JPEG file";
}

void ExifParserTest::refusesOtherFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, warning);
    // Has to be set before the call that warns. It also makes the test fail if the warning never
    // appears. Escaping makes the text match literally.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    QByteArray image = bytes;
    GeoTagData tag;
    tag.coordinate = QGeoCoordinate(1, 2, 3);
    QVERIFY(!ExifParser::write(image, tag));
    // A refused write must leave the caller's bytes as they were.
    QCOMPARE(image, bytes);
    QVERIFY(!ExifParser::readTime(bytes).isValid());
}

void ExifParserTest::keepsOtherSegments()
{
    // JFIF, the EXIF segment, an XMP segment (also APP1) and a comment: only the EXIF one changes.
    ExifData *data = newExif();
    setAscii(data, EXIF_IFD_0, EXIF_TAG_MAKE, "old");
    QByteArray jpeg = jpegWithExif(data);
    exif_data_unref(data);
    const int app0End = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    // The EXIF segment starts at app0End with its two marker bytes, followed by the length, so it
    // ends at app0End + 2 + length.
    const int exifEnd = app0End + 2 + ((uchar(jpeg[app0End + 2]) << 8) | uchar(jpeg[app0End + 3]));
    // XMP shares the APP1 marker with EXIF, so the two can be told apart only by the signature
    // after the length. The explicit byte counts here and below keep the embedded zeros, at which
    // a plain C string would end.
    const QByteArray xmp = app1(QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34));
    const QByteArray comment = QByteArray("\xFF\xFE\x00\x07hello", 9);
    jpeg.insert(exifEnd, xmp + comment);
    const QByteArray before = jpeg;

    GeoTagData tag;
    tag.coordinate = QGeoCoordinate(-33.5, 151.25, 5);
    QVERIFY(ExifParser::write(jpeg, tag));
    QCOMPARE(jpeg.left(app0End), before.left(app0End));
    QVERIFY(jpeg.mid(app0End + 4, 6) == QByteArray("Exif\0\0", 6));
    // Everything after the old EXIF segment must reappear unchanged at the end. The size
    // comparison below adds that it starts right after the new segment: a second EXIF segment left
    // in between would make the remainder longer.
    QVERIFY(jpeg.endsWith(before.mid(exifEnd)));
    const int newExifEnd = app0End + 2 + ((uchar(jpeg[app0End + 2]) << 8) | uchar(jpeg[app0End + 3]));
    QCOMPARE(jpeg.size() - newExifEnd, before.size() - exifEnd);
    const QJsonObject tags = exiftoolTags(writeFile(_dir, QStringLiteral("segments.jpg"), jpeg));
    QCOMPARE(tags.value("IFD0:Make").toString(), QStringLiteral("old"));
    QCOMPARE(tags.value("GPS:GPSLatitude").toDouble(), 33.5);
    QCOMPARE(tags.value("File:Comment").toString(), QStringLiteral("hello"));
}

void ExifParserTest::replacesForeignGpsEntry()
{
    // Another program's GPSLatitude of one value: three are written in its place.
    const QString path = writeFile(_dir, QStringLiteral("foreign.jpg"), plainJpeg());
    // exiv2 edits the file in place, so the bytes are read back from disk afterwards. Reading 7.0
    // before the write proves that the foreign entry really was there to be replaced.
    QCOMPARE(QProcess::execute(QStringLiteral("exiv2"), {QStringLiteral("-M"), QStringLiteral("set Exif.GPSInfo.GPSLatitude Rational 7/1"),
                                                         QStringLiteral("-M"), QStringLiteral("set Exif.GPSInfo.GPSLatitudeRef Ascii N"),
                                                         path}),
             0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray jpeg = file.readAll();
    file.close();
    QCOMPARE(exiftoolTags(path).value("GPS:GPSLatitude").toDouble(), 7.0);

    GeoTagData tag;
    tag.coordinate = QGeoCoordinate(-33.5, 151.25, 1);
    QVERIFY(ExifParser::write(jpeg, tag));
    const QJsonObject tags = exiftoolTags(writeFile(_dir, QStringLiteral("foreign-tagged.jpg"), jpeg));
    QCOMPARE(tags.value("GPS:GPSLatitude").toDouble(), 33.5);
    QCOMPARE(tags.value("GPS:GPSLatitudeRef").toString(), QStringLiteral("S"));
}

void ExifParserTest::oversizedBlock()
{
    // A thumbnail that leaves too little room for the GPS entries is dropped.
    ExifData *probe = newExif();
    // Saving the structure with just this tag measures the fixed cost of the block, signature
    // included. Both size calculations below build on that overhead.
    setAscii(probe, EXIF_IFD_0, EXIF_TAG_MAKE, "big");
    unsigned char *block = nullptr;
    unsigned int overhead = 0;
    exif_data_save_data(probe, &block, &overhead);
    std::free(block);
    // 65533 is the largest block app1 can describe. The file is valid as built, but at most 200
    // bytes remain free for the GPS entries.
    const unsigned int thumbnailSize = 65533 - 200 - overhead;
    probe->data = static_cast<unsigned char *>(calloc(1, thumbnailSize));
    // The start-of-image marker makes the zero-filled buffer begin like a JPEG thumbnail. The
    // buffer now belongs to probe and is freed with it.
    probe->data[0] = 0xFF;
    probe->data[1] = 0xD8;
    probe->size = thumbnailSize;
    QByteArray jpeg = jpegWithExif(probe);
    exif_data_unref(probe);
    // Confirms that the thumbnail is present beforehand, so that its absence later can be put down
    // to write.
    QVERIFY(!exiftoolTags(writeFile(_dir, QStringLiteral("thumb.jpg"), jpeg))
                 .value("IFD1:ThumbnailLength")
                 .isUndefined());

    GeoTagData tag;
    tag.coordinate = QGeoCoordinate(-33.5, 151.25, 1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropping its thumbnail"));
    QVERIFY(ExifParser::write(jpeg, tag));
    const QJsonObject tags = exiftoolTags(writeFile(_dir, QStringLiteral("thumb-tagged.jpg"), jpeg));
    QCOMPARE(tags.value("GPS:GPSLatitude").toDouble(), 33.5);
    QCOMPARE(tags.value("IFD0:Make").toString(), QStringLiteral("big"));
    // An undefined value would also result from a failed exiftool run; the two comparisons above
    // rule that out.
    QVERIFY(tags.value("IFD1:ThumbnailLength").isUndefined());

    // Without a thumbnail to give up the block cannot be stored: nothing changes.
    ExifData *full = newExif();
    // The text and its terminator leave at most 99 bytes free. Seven GPS tags at 12 bytes per
    // entry take 84, and latitude and longitude, at three 8-byte rationals each, another 48: 132
    // bytes do not fit.
    setAscii(full, EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, QByteArray(65533 - 100 - overhead, 'x'));
    QByteArray crowded = jpegWithExif(full);
    exif_data_unref(full);
    const QByteArray before = crowded;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to generate EXIF data"));
    QVERIFY(!ExifParser::write(crowded, tag));
    QCOMPARE(crowded, before);
}

// The moc output is included below because a Q_OBJECT class declared in a .cc file needs its
// generated code in the same translation unit, after the class.
OBK_REGISTER_TEST(ExifParserTest);
#include "ExifParserTest.moc"
