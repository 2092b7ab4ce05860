/*
 * Checks KML export on three levels: the text of single coordinates and colors, the element tree
 * that the append calls build, and a saved file as ogrinfo reads it. The tree tests compare lists
 * of child names, so they pin the order of elements as well as their presence. All tests run under
 * a German locale, set before and replaced after each one. The last test needs ogrinfo on the path
 * and a writable temporary directory.
 */
#include "common/OBKTestMain.h"

#include "GeoTestTools.h"
#include "Utilities/Geo/KMLDomDocument.h"

#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QtTest>

#include <cmath>

class KMLDomDocumentTest : public QObject
{
    Q_OBJECT

private:
    // Tag names of the direct child elements in document order. Text and comments between them are
    // passed over, so indentation does not matter.
    static QStringList childNames(const QDomNode &node)
    {
        QStringList names;
        for (QDomElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            names << e.tagName();
        }
        return names;
    }

    // Text of the first child with this name. A missing child gives an empty string just as an
    // empty one does, so presence is checked through childNames.
    static QString childText(const QDomNode &node, const QString &name)
    {
        return node.firstChildElement(name).text();
    }

private slots:
    // Qt Test calls this before each test function and each data row. With a German decimal comma,
    // 47.1 would become 47,1 and look like two values in a coordinate list, which is separated by
    // commas.
    void init()
    {
        // Numbers in KML never follow the user's locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // Sets a fixed locale, not the one found at the start, so whatever runs next in this process
    // begins with US English.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void skeleton()
    {
        const KMLDomDocument doc(QStringLiteral("Orbisk Plan KML"));
        const QString text = doc.toString(1);
        QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml ")));

        QDomDocument parsed;
        // With namespace processing off, the xmlns declarations stay ordinary attributes; the
        // count of three and the lookups by full name below depend on that.
        QVERIFY(parsed.setContent(text, false));
        const QDomElement kml = parsed.documentElement();
        QCOMPARE(kml.tagName(), QStringLiteral("kml"));
        QCOMPARE(kml.attributes().count(), 3);
        QCOMPARE(kml.attribute(QStringLiteral("xmlns")), QStringLiteral("http://www.opengis.net/kml/2.2"));
        QCOMPARE(kml.attribute(QStringLiteral("xmlns:xsi")), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
        QCOMPARE(kml.attribute(QStringLiteral("xsi:schemaLocation")),
                 QStringLiteral("http://www.opengis.net/kml/2.2 http://schemas.opengis.net/kml/2.2.0/ogckml22.xsd"));

        QCOMPARE(childNames(kml), QStringList{QStringLiteral("Document")});
        const QDomElement document = kml.firstChildElement();
        QCOMPARE(childNames(document), (QStringList{QStringLiteral("name"), QStringLiteral("open"), QStringLiteral("Style")}));
        QCOMPARE(childText(document, QStringLiteral("name")), QStringLiteral("Orbisk Plan KML"));
        QCOMPARE(childText(document, QStringLiteral("open")), QStringLiteral("1"));
        const QDomElement style = document.firstChildElement(QStringLiteral("Style"));
        QCOMPARE(style.attribute(QStringLiteral("id")), QStringLiteral("BalloonStyle"));
        QCOMPARE(childNames(style), QStringList{QStringLiteral("BalloonStyle")});
        // The placeholder must reach the file unchanged, since the KML viewer fills in the
        // description of each placemark.
        QCOMPARE(childText(style.firstChildElement(), QStringLiteral("text")), QStringLiteral("$[description]"));
        // The public root element is the Document inside kml, where styles, folders and placemarks
        // are added, not the outermost element.
        QCOMPARE(doc.rootDocumentElement.tagName(), QStringLiteral("Document"));
    }

    void coordinateText_data()
    {
        QTest::addColumn<QGeoCoordinate>("coord");
        QTest::addColumn<QString>("text");
        // KML puts longitude first, the reverse of the QGeoCoordinate constructor. A coordinate
        // made without altitude holds NaN there, which has to come out as 0.00.
        QTest::newRow("no altitude") << QGeoCoordinate(47.1, 8.5) << QStringLiteral("8.5000000,47.1000000,0.00");
        // Altitude is rounded to two decimals, 12.346 to 12.35, and the signs of both angles are
        // kept.
        QTest::newRow("western, southern") << QGeoCoordinate(-33.25, -122.0, 12.346)
                                           << QStringLiteral("-122.0000000,-33.2500000,12.35");
        // Seven decimals, rounded: 8.54559376 goes up to 8.5455938, while 47.39774194 goes down to
        // 47.3977419.
        QTest::newRow("full precision") << QGeoCoordinate(47.39774194, 8.54559376, -3.0)
                                        << QStringLiteral("8.5455938,47.3977419,-3.00");
    }

    void coordinateText()
    {
        QFETCH(QGeoCoordinate, coord);
        QFETCH(QString, text);
        QCOMPARE(KMLDomDocument::coordinateText(coord), text);
    }

    void colorText_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QString>("text");
        // KML orders the hex pairs alpha, blue, green, red, so red stands last here and blue comes
        // right after alpha in the next row.
        QTest::newRow("opaque red") << QColor(255, 0, 0) << 1.0 << QStringLiteral("ff0000ff");
        QTest::newRow("opaque blue") << QColor(0, 0, 255) << 1.0 << QStringLiteral("ffff0000");
        // 0.5 times 255 is 127.5, cut to 127, which is 7f; rounding would give 80.
        QTest::newRow("half is truncated") << QColor(255, 255, 255) << 0.5 << QStringLiteral("7fffffff");
        // Each channel keeps its leading zero; without it the fixed positions of the pairs would
        // shift.
        QTest::newRow("padded channels") << QColor(1, 2, 3) << 0.0 << QStringLiteral("00030201");
        // Opacity is not limited to 1: 2.0 times 255 is 510, hex 1fe, so the text grows to nine
        // digits. Callers have to keep it between 0 and 1.
        QTest::newRow("opacity above one") << QColor(0, 0, 0) << 2.0 << QStringLiteral("1fe000000");
    }

    void colorText()
    {
        QFETCH(QColor, color);
        QFETCH(double, opacity);
        QFETCH(QString, text);
        QCOMPARE(KMLDomDocument::colorText(color, opacity), text);
    }

    // Creates placemarks, a style and a folder in mixed order, to show that children follow the
    // order of the calls and are not grouped by kind. The later steps fill the same elements
    // further, so each check of child names holds only at its place in the sequence.
    void elementsAppendInOrder()
    {
        KMLDomDocument doc(QStringLiteral("order"));
        QDomElement first = doc.newPlacemark(QStringLiteral("first"));
        QDomElement style = doc.appendStyle(QStringLiteral("lines"));
        // A QDomElement is a handle to a shared node, so what is appended through it after its
        // creation still lands in the document.
        doc.appendLineStyle(style, QColor(255, 0, 0), 3, 0.5);
        QDomElement folder = doc.newFolder(QStringLiteral("items"));
        QDomElement second = doc.newPlacemark(QStringLiteral("second"));

        // The first Style is the balloon style from the constructor. The second placemark is a
        // child of the Document although a folder was made just before it.
        QCOMPARE(childNames(doc.rootDocumentElement),
                 (QStringList{QStringLiteral("name"), QStringLiteral("open"), QStringLiteral("Style"), QStringLiteral("Placemark"),
                              QStringLiteral("Style"), QStringLiteral("Folder"), QStringLiteral("Placemark")}));
        // Has to come before the LookAt and the Point are added to this placemark below.
        QCOMPARE(childNames(first), (QStringList{QStringLiteral("name"), QStringLiteral("visibility")}));
        QCOMPARE(childText(second, QStringLiteral("name")), QStringLiteral("second"));
        QCOMPARE(childText(second, QStringLiteral("visibility")), QStringLiteral("1"));
        QCOMPARE(childText(folder, QStringLiteral("name")), QStringLiteral("items"));
        QCOMPARE(style.attribute(QStringLiteral("id")), QStringLiteral("lines"));
        const QDomElement lineStyle = style.firstChildElement(QStringLiteral("LineStyle"));
        QCOMPARE(childNames(lineStyle), (QStringList{QStringLiteral("color"), QStringLiteral("width")}));
        QCOMPARE(childText(lineStyle, QStringLiteral("color")), QStringLiteral("7f0000ff"));
        QCOMPARE(childText(lineStyle, QStringLiteral("width")), QStringLiteral("3"));

        // No altitude is given here either, and the LookAt must say 0.00 as coordinate text does.
        // Heading, tilt and range are not passed in; they are fixed values of the method.
        doc.appendLookAt(first, QGeoCoordinate(47.1, 8.5));
        const QDomElement lookAt = first.firstChildElement(QStringLiteral("LookAt"));
        QCOMPARE(childNames(lookAt), (QStringList{QStringLiteral("latitude"), QStringLiteral("longitude"), QStringLiteral("altitude"),
                                                  QStringLiteral("heading"), QStringLiteral("tilt"), QStringLiteral("range")}));
        QCOMPARE(childText(lookAt, QStringLiteral("latitude")), QStringLiteral("47.1000000"));
        QCOMPARE(childText(lookAt, QStringLiteral("longitude")), QStringLiteral("8.5000000"));
        QCOMPARE(childText(lookAt, QStringLiteral("altitude")), QStringLiteral("0.00"));
        QCOMPARE(childText(lookAt, QStringLiteral("heading")), QStringLiteral("-100"));
        QCOMPARE(childText(lookAt, QStringLiteral("tilt")), QStringLiteral("45"));
        QCOMPARE(childText(lookAt, QStringLiteral("range")), QStringLiteral("2500"));

        const QDomElement point = doc.appendPoint(first, QGeoCoordinate(47.1, 8.5, 10.0), QStringLiteral("relativeToGround"));
        // Node comparison in QDom is by identity, so this proves that the point hangs in this very
        // placemark and not in an equal copy.
        QCOMPARE(point.parentNode(), QDomNode(first));
        QCOMPARE(childNames(point), (QStringList{QStringLiteral("altitudeMode"), QStringLiteral("coordinates"), QStringLiteral("extrude")}));
        QCOMPARE(childText(point, QStringLiteral("altitudeMode")), QStringLiteral("relativeToGround"));
        QCOMPARE(childText(point, QStringLiteral("coordinates")), QStringLiteral("8.5000000,47.1000000,10.00"));
        QCOMPARE(childText(point, QStringLiteral("extrude")), QStringLiteral("1"));

        // The middle point has no altitude. It must become 0.00 by itself, without taking over the
        // 1.00 before it or affecting the 3.00 after it.
        const QDomElement line = doc.appendLineString(
            second, {QGeoCoordinate(47.0, 8.0, 1.0), QGeoCoordinate(47.1, 8.1), QGeoCoordinate(47.2, 8.2, 3.0)}, QStringLiteral("absolute"));
        QCOMPARE(childNames(line), (QStringList{QStringLiteral("extrude"), QStringLiteral("tessellate"), QStringLiteral("altitudeMode"),
                                                QStringLiteral("coordinates")}));
        QCOMPARE(childText(line, QStringLiteral("extrude")), QStringLiteral("1"));
        QCOMPARE(childText(line, QStringLiteral("tessellate")), QStringLiteral("1"));
        QCOMPARE(childText(line, QStringLiteral("altitudeMode")), QStringLiteral("absolute"));
        // Each coordinate ends with a newline, the last one included.
        QCOMPARE(childText(line, QStringLiteral("coordinates")),
                 QStringLiteral("8.0000000,47.0000000,1.00\n8.1000000,47.1000000,0.00\n8.2000000,47.2000000,3.00\n"));

        // An empty path is accepted and gives no coordinate text, not even a newline.
        const QDomElement empty = doc.appendLineString(folder, {}, QStringLiteral("absolute"));
        QCOMPARE(childText(empty, QStringLiteral("coordinates")), QString());
    }

    // GDAL's KML driver is the independent reader of what we export.
    void ogrinfoReadsExport()
    {
        KMLDomDocument doc(QStringLiteral("Orbisk Plan KML"));
        QDomElement style = doc.appendStyle(QStringLiteral("flightPath"));
        doc.appendLineStyle(style, QColor(255, 165, 0), 2, 1.0);

        QDomElement path = doc.newPlacemark(QStringLiteral("Flight Path"));
        // The reference is the style id with # in front; the two strings have to be kept equal by
        // hand.
        doc.appendTextElement(path, QStringLiteral("styleUrl"), QStringLiteral("#flightPath"));
        doc.appendLineString(path,
                             {QGeoCoordinate(47.3977419, 8.5455938, 488.0), QGeoCoordinate(47.3980000, 8.5460000, 520.5),
                              QGeoCoordinate(47.3990000, 8.5470000, 530.25)},
                             QStringLiteral("absolute"));

        // The folder stays empty, because newPlacemark adds to the Document. The waypoint is
        // therefore a sibling of the flight path.
        QDomElement items = doc.newFolder(QStringLiteral("Items"));
        Q_UNUSED(items);
        QDomElement waypoint = doc.newPlacemark(QStringLiteral("Waypoint 1"));
        doc.appendTextElement(waypoint, QStringLiteral("styleUrl"), QStringLiteral("#BalloonStyle"));
        doc.appendTextElement(waypoint, QStringLiteral("description"), QStringLiteral("Takeoff"));
        // Southern and eastern, so that a swap of the two angles or a lost sign would show in what
        // ogrinfo prints.
        doc.appendPoint(waypoint, QGeoCoordinate(-33.8688, 151.2093, 25.0), QStringLiteral("absolute"));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path1 = dir.filePath(QStringLiteral("plan.kml"));
        // QSaveFile writes to a temporary file and puts it in place on commit, so ogrinfo can find
        // plan.kml only after that call.
        QSaveFile file(path1);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(doc.toByteArray(1));
        QVERIFY(file.commit());

        QByteArray out;
        QString error;
        // Opens the file read-only and lists all features of all layers. If the tool cannot be
        // started, the test fails with the reason from run().
        QVERIFY2(GeoTestTools::run(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), path1}, {}, out, error),
                 qPrintable(error));
        const QString info = QString::fromUtf8(out);
        // Two placemarks, two features; styles and the empty folder do not count.
        QVERIFY2(info.contains(QStringLiteral("Feature Count: 2")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("Name (String) = Flight Path")), qPrintable(info));
        // ogrinfo prints numbers without trailing zeros: 47.3980000 comes back as 47.398 and
        // 520.50 as 520.5. The Z shows that the altitudes were read as part of the geometry.
        QVERIFY2(info.contains(QStringLiteral("LINESTRING Z (8.5455938 47.3977419 488,8.546 47.398 520.5,8.547 47.399 530.25)")),
                 qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("Name (String) = Waypoint 1")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("description (String) = Takeoff")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("POINT Z (151.2093 -33.8688 25)")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("altitudeMode (String) = absolute")), qPrintable(info));
    }
};

OBK_REGISTER_TEST(KMLDomDocumentTest);
#include "KMLDomDocumentTest.moc"
