/*
 * Drives the building parser end to end: a test composes map data in memory, writes it to the
 * shared temporary directory, asks osmium-tool in several tests whether the file really holds what
 * was meant, and then compares the parsed records with values worked out from the same constants.
 * Parsing is asynchronous, so results are read only after a wait that runs the event loop. The
 * failure rows bypass OsmParser and talk to the worker thread directly, because there the outcome
 * signal itself is under test.
 */
#include "common/OBKTestMain.h"

#include "OsmTestFile.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Viewer3D/Providers/Osm/OsmParser.h"
#include "Viewer3D/Providers/Osm/OsmParserThread.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QVector3D>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {
// Upper bound only: the waits return as soon as their condition holds.
constexpr int kParseWaitMs = 60000;
constexpr double kLat = 47.0;
constexpr double kLon = 8.0;
// Degrees, not metres; 0.0002 degrees of latitude is about 22 m on the ground.
constexpr double kSide = 0.0002;
} // namespace

// Buildings read from OpenStreetMap files that the tests write and osmium-tool reads back.
class OsmParserTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before the other slots, and a failure here keeps them from running.
    void initTestCase();
    void tags_data();
    void tags();
    void multipolygonBecomesOneRecord();
    void multipolygonTakesTallestMember();
    void region_data();
    void region();
    void parsingTwiceWithdrawsThenSetsTheReference();
    void requestDuringAParseTakesOnlyTheLatest();
    void failures_data();
    void failures();

private:
    // Returns an empty path when writing fails. Calls with the default name overwrite the same
    // map.osm, so a test must finish with one file before it writes the next.
    QString _write(const OsmTestFile &file, const QString &name = QStringLiteral("map.osm"));
    bool _parse(OsmParser &parser, const QString &path);

    // One directory for the whole run; it is removed with its files when the test object is
    // destroyed.
    QTemporaryDir _dir;
};

void OsmParserTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(_dir.isValid());
}

QString OsmParserTest::_write(const OsmTestFile &file, const QString &name)
{
    const QString path = _dir.filePath(name);
    if (!file.write(path)) {
        return QString();
    }
    return path;
}

bool OsmParserTest::_parse(OsmParser &parser, const QString &path)
{
    parser.parseOsmFile(path);
    // qWaitFor processes events, which lets the outcome reach this thread. For a second parse on
    // the same parser this works only because the request itself turns mapLoaded() false; if the
    // old map stayed loaded, the wait would end at once with stale buildings.
    return QTest::qWaitFor([&] { return parser.mapLoaded(); }, kParseWaitMs);
}

void OsmParserTest::tags_data()
{
    QTest::addColumn<OsmTestFile::Tags>("tags");
    QTest::addColumn<float>("levels");
    QTest::addColumn<float>("height");

    using T = OsmTestFile::Tags;
    const QString b = QStringLiteral("building");
    const QString l = QStringLiteral("building:levels");
    const QString h = QStringLiteral("height");
    // Expected levels and height are what way 10 alone must yield. Values are matched exactly,
    // case included: "shed" gives 1 level, while "Shed" falls to the general 2.
    QTest::newRow("shed") << T{{b, QStringLiteral("shed")}} << 1.0f << 0.0f;
    QTest::newRow("yes") << T{{b, QStringLiteral("yes")}} << 2.0f << 0.0f;
    QTest::newRow("Shed is no shed") << T{{b, QStringLiteral("Shed")}} << 2.0f << 0.0f;
    QTest::newRow("height 12") << T{{b, QStringLiteral("shed")}, {h, QStringLiteral("12")}} << 1.0f << 12.0f;
    // The text must be a number as a whole: "12 m" leaves the height at 0 rather than 12. There is
    // no building tag either, so levels stay 0, yet the way still gets a record.
    QTest::newRow("height with unit") << T{{h, QStringLiteral("12 m")}} << 0.0f << 0.0f;
    // Tags apply in file order and the later one wins: levels 5 followed by house ends at 2, house
    // followed by levels 5 ends at 5. This is why Tags is a list of pairs and not a map.
    QTest::newRow("levels then house") << T{{l, QStringLiteral("5")}, {b, QStringLiteral("house")}} << 2.0f << 0.0f;
    QTest::newRow("house then levels") << T{{b, QStringLiteral("house")}, {l, QStringLiteral("5")}} << 5.0f << 0.0f;
    QTest::newRow("stadium") << T{{QStringLiteral("leisure"), QStringLiteral("stadium")}} << 2.0f << 0.0f;
    QTest::newRow("park") << T{{QStringLiteral("leisure"), QStringLiteral("park")}} << 0.0f << 0.0f;
}

void OsmParserTest::tags()
{
    QFETCH(OsmTestFile::Tags, tags);
    QFETCH(float, levels);
    QFETCH(float, height);

    OsmTestFile file;
    file.addSquare(10, 1, kLat, kLon, kSide, tags, true);
    // Two resolved nodes (the third is missing) are no outline.
    file.addNode(20, kLat, kLon);
    file.addNode(21, kLat, kLon + kSide);
    // Node 99 is never added, so this way refers to something the file does not contain.
    file.addWay(11, {20, 21, 99}, {{QStringLiteral("building"), QStringLiteral("yes")}});
    const QString path = _write(file);
    // Both ways are in the file as osmium reads it, so the absence of way 11 from the result below
    // is the parser's decision and not a writing mistake.
    QCOMPARE(OsmTestFile::osmiumInfo(path, QStringLiteral("data.count.ways")), QStringLiteral("2"));

    OsmParser parser;
    QVERIFY(_parse(parser, path));
    QCOMPARE(parser.buildings().keys(), QList<qint64>{10});
    const BuildingRecord &record = parser.buildings().value(10);
    QCOMPARE(record.levels, levels);
    QCOMPARE(record.height, height);
    // The closed way keeps its repeated first node.
    QCOMPARE(record.outerPoints.size(), 5);
    QCOMPARE(record.outerPoints.first(), record.outerPoints.last());
}

void OsmParserTest::multipolygonBecomesOneRecord()
{
    OsmTestFile file;
    // The outer square spans 10 sides; the holes cover sides 1 to 2 and 5 to 6 in both directions,
    // so they lie inside it and do not overlap. The members carry no tags, which leaves the
    // relation as the only source of building data.
    file.addSquare(10, 1, kLat, kLon, 10 * kSide, {});
    file.addSquare(11, 11, kLat + kSide, kLon + kSide, kSide, {});
    file.addSquare(12, 21, kLat + 5 * kSide, kLon + 5 * kSide, kSide, {});
    file.addRelation(100, {{10, QStringLiteral("outer")}, {11, QStringLiteral("inner")}, {12, QStringLiteral("inner")}},
                     {{QStringLiteral("type"), QStringLiteral("multipolygon")},
                      {QStringLiteral("building"), QStringLiteral("yes")}});
    const QString path = _write(file);
    QCOMPARE(OsmTestFile::osmiumInfo(path, QStringLiteral("data.count.relations")), QStringLiteral("1"));

    OsmParser parser;
    QVERIFY(_parse(parser, path));
    // The record is filed under the outer way's id, not under the relation's 100, and the inner
    // ways 11 and 12 get no records of their own.
    QCOMPARE(parser.buildings().keys(), QList<qint64>{10});
    const BuildingRecord &record = parser.buildings().value(10);
    QCOMPARE(record.outerPoints.size(), 4);
    // Both holes share one flat list in member order, four points each: indices 0 to 3 belong to
    // way 11 and 4 to 7 to way 12. The checks at 0 and 4 are therefore the south-west corners of
    // the two.
    QCOMPARE(record.innerPoints.size(), 8);
    // The explicit altitude 0 matters: a QGeoCoordinate built from two values has a NaN altitude
    // and would not compare equal.
    QCOMPARE(record.innerCoordinates.at(0), QGeoCoordinate(kLat + kSide, kLon + kSide, 0));
    QCOMPARE(record.innerCoordinates.at(4), QGeoCoordinate(kLat + 5 * kSide, kLon + 5 * kSide, 0));
    // No member has height or levels: a building relation gets two levels.
    QCOMPARE(record.levels, 2.0f);
}

void OsmParserTest::multipolygonTakesTallestMember()
{
    // The tallest member is neither the first nor the last; the most levels are on another one.
    OsmTestFile file;
    const QString h = QStringLiteral("height");
    const QString l = QStringLiteral("building:levels");
    file.addSquare(30, 31, kLat, kLon, 10 * kSide, {{h, QStringLiteral("9")}, {l, QStringLiteral("3")}});
    file.addSquare(40, 41, kLat + 12 * kSide, kLon, 4 * kSide, {{h, QStringLiteral("18")}, {l, QStringLiteral("2")}});
    file.addSquare(50, 51, kLat + kSide, kLon + kSide, kSide, {{h, QStringLiteral("7")}, {l, QStringLiteral("5")}});
    file.addRelation(300, {{30, QStringLiteral("outer")}, {40, QStringLiteral("outer")}, {50, QStringLiteral("inner")}},
                     {{QStringLiteral("type"), QStringLiteral("multipolygon")},
                      {QStringLiteral("building"), QStringLiteral("yes")}});
    // A member with a height and no levels: the building keeps no levels.
    file.addSquare(60, 61, kLat + 20 * kSide, kLon, kSide, {{h, QStringLiteral("12")}});
    file.addRelation(400, {{60, QStringLiteral("outer")}},
                     {{QStringLiteral("type"), QStringLiteral("multipolygon")},
                      {QStringLiteral("building"), QStringLiteral("yes")}});
    const QString path = _write(file);

    OsmParser parser;
    QVERIFY(_parse(parser, path));
    QCOMPARE(parser.buildings().keys(), (QList<qint64>{30, 60}));
    const BuildingRecord &record = parser.buildings().value(30);
    // Height and levels are maximised separately: heights 9, 18 and 7 give 18 from way 40, levels
    // 3, 2 and 5 give 5 from way 50, although that one is an inner member.
    QCOMPARE(record.height, 18.0f);
    QCOMPARE(record.levels, 5.0f);
    // Two outer ways of four nodes each end up in one list, under the id of the first, 30.
    QCOMPARE(record.outerPoints.size(), 8);
    QCOMPARE(parser.buildings().value(60).height, 12.0f);
    // The default of two levels is for relations whose members give neither value; the height of
    // 12 suppresses it here.
    QCOMPARE(parser.buildings().value(60).levels, 0.0f);
}

void OsmParserTest::region_data()
{
    QTest::addColumn<bool>("header");
    QTest::newRow("header box") << true;
    QTest::newRow("no header") << false;
}

void OsmParserTest::region()
{
    QFETCH(bool, header);

    OsmTestFile file;
    const QGeoCoordinate boxMin(kLat, kLon, 0);
    const QGeoCoordinate boxMax(kLat + 0.001, kLon + 0.001, 0);
    if (header) {
        file.setBounds(boxMin, boxMax);
    }
    // One building inside the box, one beyond its north-east corner.
    file.addSquare(10, 1, kLat + 0.0002, kLon + 0.0002, kSide, {{QStringLiteral("building"), QStringLiteral("yes")}});
    file.addSquare(11, 11, kLat + 0.0015, kLon + 0.0015, kSide, {{QStringLiteral("building"), QStringLiteral("yes")}});
    const QString path = _write(file);
    // osmium must report a box exactly in the row that wrote one, which proves the two rows differ
    // in the way the test assumes.
    QCOMPARE(OsmTestFile::osmiumInfo(path, QStringLiteral("header.boxes")).isEmpty(), !header);

    OsmParser parser;
    QSignalSpy reference(&parser, &Viewer3DMapProvider::gpsRefChanged);
    QVERIFY(_parse(parser, path));

    const auto [bbMin, bbMax] = parser.mapBoundingBox();
    const double northEast = kLat + 0.0015 + kSide;
    // The box grows to cover nodes outside the header: its north edge is 47.0017, from the second
    // building, and not the header's 47.001.
    QCOMPARE(bbMax.latitude(), northEast);
    QCOMPARE(bbMax.longitude(), kLon + 0.0015 + kSide);
    QGeoCoordinate expectedRef;
    if (header) {
        QCOMPARE(bbMin, boxMin);
        // With a header the reference is the centre of the header box, 47.0005, even though the
        // bounding box reaches further north-east.
        expectedRef = QGeoCoordinate(kLat + 0.0005, kLon + 0.0005, 0);
    } else {
        QCOMPARE(bbMin, QGeoCoordinate(kLat + 0.0002, kLon + 0.0002, 0));
        // Without a header the nodes alone define the box, from 47.0002 to 47.0017, and the
        // reference is its centre, 47.00095.
        expectedRef = QGeoCoordinate((kLat + 0.0002 + northEast) / 2, (kLon + 0.0002 + kLon + 0.0015 + kSide) / 2, 0);
    }
    QCOMPARE(parser.gpsRef(), expectedRef);
    // Only the last signal is checked, because a parse first announces that the reference is
    // withdrawn.
    QCOMPARE(reference.last().at(0).value<QGeoCoordinate>(), expectedRef);
    QCOMPARE(reference.last().at(1).toBool(), true);

    // The local points are metres from that reference.
    const BuildingRecord &record = parser.buildings().value(11);
    // Index 2 is the north-east corner in the node order addSquare() uses.
    const QVector3D enu = OBKGeo::convertGeodeticToEnu(record.outerCoordinates.at(2), expectedRef);
    QCOMPARE(record.outerPoints.at(2), QVector2D(enu.x(), enu.y()));
    // Building 11 lies north-east of the reference in both rows, so its largest east and north
    // offsets must be positive.
    QVERIFY(record.maxX > 0 && record.maxY > 0);
}

void OsmParserTest::parsingTwiceWithdrawsThenSetsTheReference()
{
    OsmTestFile file;
    file.addSquare(10, 1, kLat, kLon, kSide, {{QStringLiteral("building"), QStringLiteral("yes")}});
    const QString path = _write(file);

    OsmParser parser;
    QSignalSpy reference(&parser, &Viewer3DMapProvider::gpsRefChanged);
    QSignalSpy changed(&parser, &Viewer3DMapProvider::mapChanged);
    QVERIFY(_parse(parser, path));
    QVERIFY(_parse(parser, path));

    // Two signals per parse: withdrawn, then set. The first parse withdraws too, although nothing
    // was loaded yet; mapChanged does not fire for that one, hence 3 there and 4 here.
    QCOMPARE(reference.size(), 4);
    const QList<bool> isRefSet{reference.at(0).at(1).toBool(), reference.at(1).at(1).toBool(),
                               reference.at(2).at(1).toBool(), reference.at(3).at(1).toBool()};
    QCOMPARE(isRefSet, (QList<bool>{false, true, false, true}));
    QCOMPARE(reference.at(2).at(0).value<QGeoCoordinate>(), QGeoCoordinate(0, 0, 0));
    // Loaded, withdrawn by the second request, loaded again.
    QCOMPARE(changed.size(), 3);
}

void OsmParserTest::requestDuringAParseTakesOnlyTheLatest()
{
    OsmTestFile big;
    for (int i = 0; i < 20000; ++i) {
        // A grid of 100 rows by 200 columns, made by integer division and remainder: i = 201 is
        // row 1, column 1. The step of 0.0003 exceeds the side, so squares stay apart, and four
        // node ids per square keep the ids unique.
        big.addSquare(10 + i, 1 + 4 * qint64(i), kLat + (i / 200) * 0.0003, kLon + (i % 200) * 0.0003, kSide,
                      {{QStringLiteral("building"), QStringLiteral("yes")}});
    }
    OsmTestFile small;
    // Way id 7 does not occur in the big file, so the keys alone tell which file a result came
    // from.
    small.addSquare(7, 1, kLat - 0.01, kLon - 0.01, kSide, {{QStringLiteral("building"), QStringLiteral("yes")}});
    const QString bigPath = _write(big, QStringLiteral("big.osm"));
    const QString smallPath = _write(small, QStringLiteral("small.osm"));

    OsmParser parser;
    QList<QList<qint64>> seen;
    connect(&parser, &Viewer3DMapProvider::mapChanged, this, [&] {
        // mapChanged also fires when a map is withdrawn; only loaded states are recorded.
        if (parser.mapLoaded()) {
            seen.append(parser.buildings().keys());
        }
    });
    QSignalSpy reference(&parser, &Viewer3DMapProvider::gpsRefChanged);
    // No events are processed between these two calls, so an outcome queued to this thread cannot
    // arrive before the second request is made.
    parser.parseOsmFile(bigPath);
    parser.parseOsmFile(smallPath);
    QTRY_VERIFY_WITH_TIMEOUT(parser.mapLoaded(), kParseWaitMs);

    // The worker takes requests in order, so the big file's outcome came first, and was dropped.
    QCOMPARE(seen, QList<QList<qint64>>{{7}});
    QCOMPARE(reference.last().at(1).toBool(), true);
    // The centre of the small square: 46.99 plus half a side, 46.9901.
    QCOMPARE(reference.last().at(0).value<QGeoCoordinate>().latitude(), kLat - 0.01 + kSide / 2);

    // A later parse of the big file is taken whole.
    QVERIFY(_parse(parser, bigPath));
    QCOMPARE(parser.buildings().size(), 20000);
}

void OsmParserTest::failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    const QByteArray valid = "<?xml version=\"1.0\"?><osm version=\"0.6\"><node id=\"1\" lat=\"47\" lon=\"8\"/></osm>";
    // The empty name is the marker for a file that is never created.
    QTest::newRow("missing file") << QString() << QByteArray();
    // The content is well formed and has a node, which leaves the suffix as the reason for the
    // failure.
    QTest::newRow("other suffix") << QStringLiteral("map.txt") << valid;
    QTest::newRow("broken XML") << QStringLiteral("map.osm") << QByteArray("<osm version=\"0.6\"><node id=\"1\"");
    // Latitude 147 is outside the range of -90 to 90.
    QTest::newRow("invalid location") << QStringLiteral("map.xml")
                                      << QByteArray("<?xml version=\"1.0\"?><osm version=\"0.6\">"
                                                    "<node id=\"1\" lat=\"147\" lon=\"8\"/></osm>");
    // Readable XML, but with neither nodes nor bounds there is no region to take a reference from.
    QTest::newRow("no node, no box") << QStringLiteral("map.OSM")
                                     << QByteArray("<?xml version=\"1.0\"?><osm version=\"0.6\"></osm>");
}

void OsmParserTest::failures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);

    QString path = _dir.filePath(QStringLiteral("absent.osm"));
    if (!name.isEmpty()) {
        path = _dir.filePath(name);
        // Scoped to this block so that the file is flushed and closed before the worker opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    OsmParserThread worker;
    QList<QPair<quint64, bool>> outcomes;
    OsmParseResult result;
    // Received on this thread: the worker emits on its own.
    connect(&worker, &OsmParserThread::fileParsed, this,
            [&](quint64 generation, bool isValid, const OsmParseResult &parsed) {
                outcomes.append({generation, isValid});
                result = parsed;
            });
    emit worker.startThread(path, 5);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, kParseWaitMs);
    // The number passed with the request comes back with its outcome, on failure too, so a
    // receiver can match the two.
    QCOMPARE(outcomes.first(), qMakePair(quint64(5), false));
    QVERIFY(result.buildings.isEmpty());
}

OBK_REGISTER_TEST(OsmParserTest);
#include "OsmParserTest.moc"
