/*
 * Checks the TIFF header test on short byte strings, and the GPS coordinate writer by reading its
 * result back with libexif. Entries are set up on the stack around local buffers, so no EXIF file
 * is loaded. One test covers values that must be written, in both byte orders; another covers
 * entries and values that must leave the buffer untouched.
 */
#include "Utilities/FlightLog/ExifUtility.h"
#include "common/OBKTestMain.h"

#include <libexif/exif-entry.h>
#include <libexif/exif-utils.h>

#include <QtTest/QtTest>

// The TIFF test and the degree/minute/second rationals of the EXIF GPS block.
class ExifUtilityTest : public QObject
{
    Q_OBJECT

private slots:
    void tiffHeader_data();
    void tiffHeader();
    void coordinate_data();
    void coordinate();
    void unusableEntry();
};

void ExifUtilityTest::tiffHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("tiff");
    // The length is passed because the bytes contain a zero, where a constructor given only the
    // literal would stop.
    QTest::newRow("little-endian") << QByteArray("II\x2A\x00rest", 8) << true;
    QTest::newRow("big-endian") << QByteArray("MM\x00\x2Arest", 8) << true;
    QTest::newRow("three bytes") << QByteArray("II\x2A", 3) << false;
    // The order mark and the magic must agree: after II the 2A comes first, so this swapped pair
    // is refused.
    QTest::newRow("II with big-endian magic") << QByteArray("II\x00\x2A", 4) << false;
    QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE1", 4) << false;
}

void ExifUtilityTest::tiffHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, tiff);
    QCOMPARE(ExifUtility::hasTiffHeader(bytes), tiff);
}

void ExifUtilityTest::coordinate_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QList<quint32>>("expected"); // numerator, denominator three times
    QTest::newRow("47.5") << 47.5 << QList<quint32>({47, 1, 30, 1, 0, 1000});
    // The sign is dropped, and 0.25 degrees times 60 gives the 15 minutes.
    QTest::newRow("-8.25 without sign") << -8.25 << QList<quint32>({8, 1, 15, 1, 0, 1000});
    // 12.3456 seconds are 12345.6 thousandths; rounding would give 12346.
    QTest::newRow("seconds truncated") << (10.0 + 12.3456 / 3600.0) << QList<quint32>({10, 1, 0, 1, 12345, 1000});
}

void ExifUtilityTest::coordinate()
{
    QFETCH(double, value);
    QFETCH(QList<quint32>, expected);
    for (const ExifByteOrder order : {EXIF_BYTE_ORDER_INTEL, EXIF_BYTE_ORDER_MOTOROLA}) {
        // Three rationals of two 32-bit numbers take 24 bytes, so each starts 8 bytes after the
        // last.
        unsigned char data[24] = {};
        ExifEntry entry{};
        entry.data = data;
        entry.size = sizeof(data);
        ExifUtility::writeGpsCoordinate(&entry, order, value);
        QList<quint32> written;
        for (int i = 0; i < 3; ++i) {
            const ExifRational r = exif_get_rational(data + i * 8, order);
            written << r.numerator << r.denominator;
        }
        QCOMPARE(written, expected);
    }
}

void ExifUtilityTest::unusableEntry()
{
    // Room for two rationals of three: even the degrees, which would fit, must not be written.
    unsigned char data[16] = {};
    ExifEntry shortEntry{};
    shortEntry.data = data;
    shortEntry.size = sizeof(data);
    ExifUtility::writeGpsCoordinate(&shortEntry, EXIF_BYTE_ORDER_INTEL, 47.5);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(data), 16), QByteArray(16, '\0'));
    ExifUtility::writeGpsCoordinate(nullptr, EXIF_BYTE_ORDER_INTEL, 47.5);
    // A value that is no coordinate would overflow the unsigned rationals: the entry stays as it was.
    for (const double bad : {qQNaN(), qInf(), 1e12}) {
        unsigned char full[24] = {};
        ExifEntry entry{};
        entry.data = full;
        entry.size = sizeof(full);
        ExifUtility::writeGpsCoordinate(&entry, EXIF_BYTE_ORDER_INTEL, bad);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(full), 24), QByteArray(24, '\0'));
    }
}

OBK_REGISTER_TEST(ExifUtilityTest);
#include "ExifUtilityTest.moc"
