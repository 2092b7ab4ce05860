/*
 * Checks the elevation tile in both directions: TerrainTile reading the binary form, and
 * TerrainTileCopernicus turning the service's JSON, plain or gzipped, into that form. The static
 * helpers build the input: tile() writes the bytes directly, envelope() and rows() make an answer
 * in which a case changes one part. A refusal shows as an invalid tile or an empty byte array,
 * usually with a logged warning that the recorder must already be in place to catch. Two cases
 * also watch the process's peak memory, because an oversized grid has to be refused before it is
 * built.
 */
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "Terrain/TerrainTile.h"
#include "Terrain/TerrainTileCopernicus.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QtEndian>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QTest>

#include <sys/resource.h>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>

// The binary elevation tile and the reading of the elevation service's JSON tile.
class TerrainTileTest : public QObject
{
    Q_OBJECT

private slots:
    void decodeRefuses_data();
    void decodeRefuses();
    void lookupFollowsTheGrid();
    void farPointDoesNotWrapIntoTheGrid();
    void serializeRefuses_data();
    void serializeRefuses();
    void serializeStoresTheCarpet();
    void shortRowsAreRefusedBeforeTheGrid();
    void gzipEnvelopeReadsLikePlain();
    void inflatingAnswerIsRefusedAsItInflates();

private:
    // A tile written field by field, independent of the encoder under test.
    static QByteArray tile(double swLat, double swLon, double neLat, double neLon, int rows, int columns,
                           const QList<qint16> &heights = {}, qint16 minimum = -1000, qint16 maximum = 1000)
    {
        // Little-endian layout: four doubles of extent from 0, minimum and maximum at 32 and 34,
        // the average at 40, rows and columns at 48 and 50, heights from 56. The average and the
        // gaps stay zero.
        QByteArray bytes(56, '\0');
        auto putDouble = [&bytes](int at, double value) {
            quint64 bits;
            // Copied as bits, since the byte order is converted on the integer.
            std::memcpy(&bits, &value, 8);
            qToLittleEndian(bits, bytes.data() + at);
        };
        putDouble(0, swLat);
        putDouble(8, swLon);
        putDouble(16, neLat);
        putDouble(24, neLon);
        qToLittleEndian(minimum, bytes.data() + 32);
        qToLittleEndian(maximum, bytes.data() + 34);
        qToLittleEndian(qint16(rows), bytes.data() + 48);
        qToLittleEndian(qint16(columns), bytes.data() + 50);
        // A zero or negative size writes no cells. Heights missing from the list become 0, which
        // lies within the default minimum and maximum.
        for (int i = 0; i < rows * columns; ++i) {
            char cell[2];
            qToLittleEndian(i < heights.size() ? heights.at(i) : qint16(0), cell);
            bytes.append(cell, 2);
        }
        return bytes;
    }

    // carpet is a QJsonValue so that a case can pass something other than an array. Corners are
    // latitude first, then longitude.
    static QByteArray envelope(const QJsonValue &carpet, const QString &status = QStringLiteral("success"),
                               const QJsonArray &sw = {-0.01, 0}, const QJsonArray &ne = {0, 0.01},
                               double minimum = 10)
    {
        const QJsonObject data{{"bounds", QJsonObject{{"sw", sw}, {"ne", ne}}},
                               {"stats", QJsonObject{{"min", minimum}, {"max", 20}, {"avg", 13.25}}},
                               {"carpet", carpet}};
        return QJsonDocument(QJsonObject{{"status", status}, {"data", data}}).toJson(QJsonDocument::Compact);
    }

    static QJsonArray rows(int count, int columns)
    {
        QJsonArray result;
        for (int r = 0; r < count; ++r) {
            QJsonArray row;
            for (int c = 0; c < columns; ++c) {
                // rows(2, 2) is [[0, 1], [1, 2]].
                row.append(r + c);
            }
            result.append(row);
        }
        return result;
    }
};

void TerrainTileTest::decodeRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("warning");

    const QByteArray oneByOne = tile(0, 0, 1, 1, 1, 1);
    // A 1 x 1 tile is 56 header bytes and one height of 2, so 58. Cut to 55 it lacks part of the
    // header; cut to 56 it has the whole header but no height.
    QTest::newRow("55 bytes") << oneByOne.left(55) << false
                              << "Terrain tile binary data too small for TileInfo_t header";
    QTest::newRow("1 x 1 in 56 bytes") << oneByOne.left(56) << false
                                       << "Terrain tile binary data too small for tile data";
    QTest::newRow("1 x 1 in 58 bytes") << oneByOne << true << QString();
    QTest::newRow("zero rows") << tile(0, 0, 1, 1, 0, 1) << false << "Invalid grid dimensions:";
    QTest::newRow("negative columns") << tile(0, 0, 1, 1, 1, -3) << false << "Invalid grid dimensions:";
    // 10000 is the largest size accepted on a side; 10001 is refused although its data is
    // complete.
    QTest::newRow("10000 rows") << tile(0, 0, 1, 1, 10000, 1) << true << QString();
    QTest::newRow("10001 rows") << tile(0, 0, 1, 1, 10001, 1) << false << "Grid dimensions exceed safety limits:";
    QTest::newRow("10001 columns") << tile(0, 0, 1, 1, 1, 10001) << false
                                   << "Grid dimensions exceed safety limits:";
    QTest::newRow("north-east south of south-west") << tile(1, 0, 0, 1, 1, 1) << false << "Tile extent is infeasible";
    QTest::newRow("north-east west of south-west") << tile(0, 1, 1, 0, 1, 1) << false << "Tile extent is infeasible";
    // A zero extent would divide by zero in every lookup.
    QTest::newRow("zero extent") << tile(0, 0, 0, 1, 1, 1) << false << "Tile extent is infeasible";
    // Comparisons with NaN are false, so a check that merely looks for north-east at or below
    // south-west would let it through.
    QTest::newRow("NaN extent") << tile(0, 0, std::numeric_limits<double>::quiet_NaN(), 1, 1, 1) << false
                                << "Tile extent is infeasible";
}

void TerrainTileTest::decodeRefuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, warning);

    // Made before the tile, because the warnings come while the constructor decodes.
    LogLineRecorder log(QStringLiteral("Terrain."));
    const TerrainTile decoded(bytes);
    QCOMPARE(decoded.isValid(), valid);
    if (!valid) {
        QVERIFY2(log.contains(warning), qPrintable(log.lines().join('\n')));
        // The tiles refused for their length or grid size span (0, 0) to (1, 1), so here NaN comes
        // from the tile being invalid and not from a point outside it.
        QVERIFY(std::isnan(decoded.elevation(QGeoCoordinate(0.5, 0.5))));
    }
}

void TerrainTileTest::lookupFollowsTheGrid()
{
    // 2 x 2 over (-0.01, 0) .. (0, 0.01): row 0 south, column 0 west; 5 lies below the minimum 10.
    const TerrainTile decoded(tile(-0.01, 0, 0, 0.01, 2, 2, {10, 11, 5, 20}, 10, 20));
    QVERIFY(decoded.isValid());
    LogLineRecorder log(QStringLiteral("Terrain."));
    QCOMPARE(decoded.elevation(QGeoCoordinate(-0.01, 0)), 10.0);
    // Cells are 0.005 degrees wide: latitude -0.0075 is 0.0025 above the south edge, row 0, and
    // longitude 0.0075 is column 1.
    QCOMPARE(decoded.elevation(QGeoCoordinate(-0.0075, 0.0075)), 11.0);
    QCOMPARE(decoded.elevation(QGeoCoordinate(-0.0025, 0.0075)), 20.0);
    // A height below the tile's minimum is still returned; the lookup just logs a warning.
    QCOMPARE(decoded.elevation(QGeoCoordinate(-0.0025, 0.0025)), 5.0);
    QVERIFY(log.contains(QStringLiteral("Warning: elevation read is below min elevation in tile:")));
    // The north-east corner lies outside the grid: there is no extra row or column.
    QVERIFY(std::isnan(decoded.elevation(QGeoCoordinate(0, 0.01))));
    QVERIFY(std::isnan(decoded.elevation(QGeoCoordinate(-0.0025, 0.01))));
    // The row works out at about -0.00002, which a cast toward zero would turn into row 0.
    QVERIFY(std::isnan(decoded.elevation(QGeoCoordinate(-0.0100001, 0.005))));
}

void TerrainTileTest::farPointDoesNotWrapIntoTheGrid()
{
    // 100 x 100 cells of 0.0001 degrees: a point 65536 cells north lands on row 0 once its
    // index is cut to 16 bits.
    QList<qint16> heights(100 * 100, 7);
    const TerrainTile decoded(tile(0, 0, 0.01, 0.01, 100, 100, heights));
    // Shows that the tile can be read, so that NaN below comes from the distance.
    QCOMPARE(decoded.elevation(QGeoCoordinate(0.00005, 0.00005)), 7.0);
    // 6.55365 / 0.0001 gives index 65536, whose low 16 bits are 0.
    QVERIFY(std::isnan(decoded.elevation(QGeoCoordinate(6.55365, 0.00005))));
    QVERIFY(std::isnan(decoded.elevation(QGeoCoordinate(0.00005, 6.55365))));
}

void TerrainTileTest::serializeRefuses_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("warning");

    const QJsonArray carpet = rows(2, 2);
    // The status is compared with regard to case.
    QTest::newRow("status in other case") << envelope(carpet, QStringLiteral("Success")) << "Invalid terrain tile.";
    QTest::newRow("not JSON") << QByteArray("{\"status\":") << "Terrain tile json doc parse error";
    QTest::newRow("array document") << QByteArray("[1,2]") << "Terrain tile json doc is no object";
    QTest::newRow("carpet not an array") << envelope(QJsonValue(3)) << "Error in reading json: ";
    QTest::newRow("sw of one number") << envelope(carpet, "success", {-0.01}) << "Incomplete bounding location";
    QTest::newRow("empty carpet") << envelope(QJsonArray()) << "Empty carpet array in terrain data";
    QTest::newRow("empty first row") << envelope(QJsonArray{QJsonArray()}) << "Empty first row in carpet array";
    // No warning text is asked for here, just the refusal.
    QTest::newRow("short second row") << envelope(QJsonArray{QJsonArray{1, 2}, QJsonArray{3}}) << QString();
    // Sizes beyond 16 bits used to wrap and write past the buffer.
    QTest::newRow("40000 rows") << envelope(rows(40000, 1)) << "Grid dimensions exceed safety limits:";
    QTest::newRow("10001 columns") << envelope(rows(1, 10001)) << "Grid dimensions exceed safety limits:";
    // A tile holds some 37 x 37 heights: 501 x 500 is past the grid any answer may make.
    QTest::newRow("more cells than a tile may have") << envelope(rows(501, 500))
                                                     << "Grid dimensions exceed safety limits:";
    // Spaces after the document are valid JSON, so it is the length alone that is refused.
    QTest::newRow("answer longer than any tile")
        << envelope(rows(2, 2)) + QByteArray(TerrainTileCopernicus::kMaxTileAnswerBytes, ' ')
        << "Terrain answer of";
    QTest::newRow("zero extent") << envelope(carpet, "success", {0, 0}, {0, 0.01}) << "Tile extent is infeasible";
    // The latitudes are in order and the longitudes are not: one inverted axis is enough.
    QTest::newRow("inverted extent") << envelope(carpet, "success", {0, 0.01}, {0.01, 0})
                                     << "Tile extent is infeasible";
}

void TerrainTileTest::serializeRefuses()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, warning);

    LogLineRecorder log(QStringLiteral("Terrain."));
    QVERIFY(TerrainTileCopernicus::serializeFromData(json).isEmpty());
    if (!warning.isEmpty()) {
        QVERIFY2(log.contains(warning), qPrintable(log.lines().join('\n')));
    }
}

void TerrainTileTest::serializeStoresTheCarpet()
{
    // Heights truncate toward zero; a fractional minimum reads as 0; a longer row is cut.
    const QByteArray json = envelope(QJsonArray{QJsonArray{123.9, -5.5}, QJsonArray{12.9, -0.7, 99}},
                                     QStringLiteral("success"), {-0.01, 0}, {0, 0.01}, 10.5);
    const QByteArray bytes = TerrainTileCopernicus::serializeFromData(json);
    // The first row sets the width, so 99 has no place and the tile is 56 + 8 = 64 bytes.
    QCOMPARE(bytes.size(), 56 + 2 * 2 * 2);
    QCOMPARE(qFromLittleEndian<qint16>(bytes.constData() + 32), qint16(0));
    QCOMPARE(qFromLittleEndian<qint16>(bytes.constData() + 34), qint16(20));
    double average = 0;
    const quint64 averageBits = qFromLittleEndian<quint64>(bytes.constData() + 40);
    // The double is stored as little-endian bits, so it is read as an integer first and then
    // copied over.
    std::memcpy(&average, &averageBits, sizeof(average));
    QCOMPARE(average, 13.25);
    QCOMPARE(qFromLittleEndian<qint16>(bytes.constData() + 48), qint16(2));
    QCOMPARE(qFromLittleEndian<qint16>(bytes.constData() + 50), qint16(2));
    QList<qint16> grid;
    for (int i = 0; i < 4; ++i) {
        grid.append(qFromLittleEndian<qint16>(bytes.constData() + 56 + 2 * i));
    }
    // -5.5 gives -5 and -0.7 gives 0, where rounding down would give -6 and -1.
    QCOMPARE(grid, (QList<qint16>{123, -5, 12, 0}));

    const TerrainTile decoded(bytes);
    QVERIFY(decoded.isValid());
    // Row 1, column 0: the encoder and the decoder agree that the first row is the southern one.
    QCOMPARE(decoded.elevation(QGeoCoordinate(-0.0025, 0.0025)), 12.0);
}

void TerrainTileTest::shortRowsAreRefusedBeforeTheGrid()
{
    // A 60 KB answer: one row of 10000 heights, then 9999 empty rows. The grid it announces would
    // take 200 MB, made before the short rows were seen.
    QJsonArray carpet{rows(1, 10000).first()};
    for (int i = 1; i < 10000; ++i) {
        carpet.append(QJsonArray());
    }
    const QByteArray json = envelope(carpet);
    QVERIFY(json.size() < 100 * 1024);
    // ru_maxrss is the peak so far and does not fall again. It is read once the JSON is built, so
    // the difference is what serializing adds to that peak.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QVERIFY(TerrainTileCopernicus::serializeFromData(json).isEmpty());
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Peak resident memory in KiB: the JSON's own copies stay far below the grid.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024, qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));
}

void TerrainTileTest::gzipEnvelopeReadsLikePlain()
{
    const QByteArray json = envelope(rows(2, 2));
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    QVERIFY(gzip.waitForStarted());
    gzip.write(json);
    // Ends gzip's input; without it gzip would wait for more and waitForFinished would time out.
    gzip.closeWriteChannel();
    QVERIFY(gzip.waitForFinished());
    const QByteArray compressed = gzip.readAllStandardOutput();
    // These two bytes open a gzip stream.
    QVERIFY(compressed.startsWith("\x1f\x8b"));

    const QByteArray plain = TerrainTileCopernicus::serializeFromData(json);
    // Without this check two refusals, both empty, would pass as equal.
    QVERIFY(!plain.isEmpty());
    QCOMPARE(TerrainTileCopernicus::serializeFromData(compressed), plain);
    QCOMPARE(TerrainTileCopernicus::getJsonFromData(compressed), TerrainTileCopernicus::getJsonFromData(json));
}

// 220 KB of gzip that inflate to an answer with a 10000 x 10000 grid (200 MB of text): inflated
// whole and parsed, it took 2.4 to 2.7 GB. The inflating stops at the answer's bound now.
void TerrainTileTest::inflatingAnswerIsRefusedAsItInflates()
{
    z_stream stream{};
    // 15 is the largest window, and the added 16 makes zlib write a gzip header and trailer.
    QVERIFY(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) == Z_OK);
    QByteArray compressed;
    const auto deflateText = [&](const QByteArray &text, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
        stream.avail_in = uInt(text.size());
        // A full output buffer may mean that more is pending, so deflate runs again until it
        // leaves room. By then the input is used up too, and the text may be a temporary.
        do {
            char out[65536];
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            compressed.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    // The answer is split around the carpet [[0]], and the large carpet is streamed in between.
    const QByteArray head = envelope(QJsonArray{QJsonArray{0}});
    const qsizetype carpetAt = head.indexOf("[[0]]");
    deflateText(head.left(carpetAt) + '[', Z_NO_FLUSH);
    // A row is 20001 characters and 10000 of them are 200 MB, but one row is held at a time, so
    // the test does not itself raise the peak it measures.
    QByteArray row = "[0" + QByteArray(",0").repeated(9999) + ']';
    for (int r = 0; r < 10000; ++r) {
        deflateText(r == 0 ? row : ',' + row, Z_NO_FLUSH);
    }
    // Skips the five characters of [[0]]. Z_FINISH writes out what is pending and the gzip
    // trailer.
    deflateText(']' + head.mid(carpetAt + 5), Z_FINISH);
    deflateEnd(&stream);
    QVERIFY2(compressed.size() < 400 * 1024, qPrintable(QString::number(compressed.size())));

    LogLineRecorder log(QStringLiteral("Terrain."));
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QVERIFY(TerrainTileCopernicus::serializeFromData(compressed).isEmpty());
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // The text tells this refusal apart from the one for an answer that is already too long as it
    // arrives.
    QVERIFY2(log.contains(QStringLiteral("Terrain answer inflates past")), qPrintable(log.lines().join('\n')));
    // Peak resident memory in KiB: the bound's few megabytes, not the answer's gigabytes.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024, qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));
}

OBK_REGISTER_TEST(TerrainTileTest);
#include "TerrainTileTest.moc"
