/*
 * Tests the earcut triangulation, which takes a polygon as a list of rings, outline first and
 * holes after, and returns point indices in threes. Small shapes are compared with exact index
 * lists, larger ones by triangle count and by the points they must use. Random polygons are sent
 * as JSON to a Python script in a single process run, and its answer has to match index for index.
 */
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "Viewer3D/Earcut.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include <cmath>

using Polygon = QList<QList<QVector2D>>;

namespace {

QList<QVector2D> ring(std::initializer_list<std::pair<float, float>> points)
{
    QList<QVector2D> result;
    for (const auto &[x, y] : points) {
        result.append(QVector2D(x, y));
    }
    return result;
}

// The first point is not repeated at the end, so n is also the number of distinct points and a
// simple ring gives n - 2 triangles.
QList<QVector2D> regular(int n, float radius, float cx = 0, float cy = 0)
{
    QList<QVector2D> result;
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * M_PI * i / n;
        result.append(QVector2D(cx + radius * float(std::cos(angle)), cy + radius * float(std::sin(angle))));
    }
    return result;
}

// A star-shaped ring around (cx, cy) with radii in [rMin, rMax]: simple, counter-clockwise.
QList<QVector2D> star(QRandomGenerator &random, int n, double rMin, double rMax, double cx, double cy)
{
    QList<QVector2D> result;
    for (int i = 0; i < n; ++i) {
        // The angle grows by an equal step at each point, so however the radius jumps, the edges
        // can't cross.
        const double angle = 2 * M_PI * i / n;
        const double r = rMin + random.bounded(1.0) * (rMax - rMin);
        result.append(QVector2D(float(cx + r * std::cos(angle)), float(cy + r * std::sin(angle))));
    }
    return result;
}

// The reference triangulations, one per polygon, from python3-mapbox-earcut.
QList<QList<quint32>> reference(const QList<Polygon> &polygons, QString *error)
{
    QJsonArray all;
    for (const Polygon &polygon : polygons) {
        QJsonArray rings;
        for (const QList<QVector2D> &r : polygon) {
            QJsonArray points;
            for (const QVector2D &p : r) {
                // Widening float to double is exact, so the reference works on the same
                // coordinates as earcut.
                points.append(QJsonArray{double(p.x()), double(p.y())});
            }
            rings.append(points);
        }
        all.append(rings);
    }
    // The Debian interpreter: the package installs the module for it.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty()) {
        python = QStringLiteral("python3");
    }
    QProcess process;
    process.start(python, {QStringLiteral(OBK_TEST_SOURCE_DIR "/Viewer3D/earcut_reference.py")});
    if (!process.waitForStarted(OBKTest::peerStartMs)) {
        *error = QStringLiteral("python3 did not start");
        return {};
    }
    process.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    // Closing the channel tells the script that its input is complete.
    process.closeWriteChannel();
    if (!process.waitForFinished(OBKTest::peerStartMs) || process.exitCode() != 0) {
        *error = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    QList<QList<quint32>> result;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    // Output line i belongs to polygon i. The bound on polygons skips the empty piece after the
    // last newline; too few lines give a shorter result, which the caller's size check catches.
    for (qsizetype i = 0; i < polygons.size() && i < lines.size(); ++i) {
        QList<quint32> indices;
        for (const QByteArray &word : lines[i].split(' ')) {
            if (!word.isEmpty()) {
                indices.append(word.toUInt());
            }
        }
        result.append(indices);
    }
    return result;
}

} // namespace

// Ear clipping of building outlines: the edge cases with their exact output, and random
// polygons with holes against python3-mapbox-earcut.
class EarcutTest : public QObject
{
    Q_OBJECT

private slots:
    void edgeCases_data();
    void edgeCases();
    void largeRingsAndHoles_data();
    void largeRingsAndHoles();
    void randomPolygonsMatchTheReference();
};

void EarcutTest::edgeCases_data()
{
    QTest::addColumn<Polygon>("polygon");
    QTest::addColumn<QList<quint32>>("expected");

    const auto square = ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    QTest::newRow("triangle") << Polygon{ring({{0, 0}, {1, 0}, {0, 1}})} << QList<quint32>{1, 2, 0};
    QTest::newRow("triangle, other order") << Polygon{ring({{0, 0}, {0, 1}, {1, 0}})} << QList<quint32>{1, 0, 2};
    // The order of the indices counts too: another valid split of the square would fail.
    QTest::newRow("square") << Polygon{square} << QList<quint32>{2, 3, 0, 0, 1, 2};
    // The point in the middle of an edge is kept, so 5 points give 3 triangles.
    QTest::newRow("collinear point") << Polygon{ring({{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}})}
                                     << QList<quint32>{3, 4, 0, 1, 2, 3, 3, 0, 1};
    // Index 4 repeats point 0 and doesn't appear in the result, leaving the 2 triangles of a plain
    // square.
    QTest::newRow("closed ring") << Polygon{ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})}
                                 << QList<quint32>{3, 0, 1, 1, 2, 3};
    QTest::newRow("two points") << Polygon{ring({{0, 0}, {1, 0}})} << QList<quint32>{};
    QTest::newRow("three equal points") << Polygon{ring({{1, 1}, {1, 1}, {1, 1}})} << QList<quint32>{};
    QTest::newRow("no rings") << Polygon{} << QList<quint32>{};
    // The outline crosses itself, so no full triangulation exists; the row fixes the single
    // triangle that comes out.
    QTest::newRow("bow-tie") << Polygon{ring({{0, 0}, {1, 1}, {1, 0}, {0, 1}})} << QList<quint32>{3, 2, 1};
}

void EarcutTest::edgeCases()
{
    QFETCH(Polygon, polygon);
    QFETCH(QList<quint32>, expected);
    QCOMPARE(earcut(polygon), expected);
}

void EarcutTest::largeRingsAndHoles_data()
{
    QTest::addColumn<Polygon>("polygon");
    QTest::addColumn<int>("triangles");
    QTest::addColumn<QList<quint32>>("mustUse");

    const auto outer = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // A hole adds its own points plus 2 for the bridge to the outline: 4 + 4 + 2 - 2 = 8
    // triangles.
    QTest::newRow("square hole") << Polygon{outer, ring({{3, 3}, {7, 3}, {7, 7}, {3, 7}})} << 8
                                 << QList<quint32>{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("one-point hole") << Polygon{outer, ring({{5, 5}})} << 4 << QList<quint32>{4};
    // Past 80 points the ear test goes through the z-order index.
    QTest::newRow("81 points") << Polygon{regular(81, 100)} << 79 << QList<quint32>{};
    // This row and the one above sit on either side of the limit, so both ways of testing ears are
    // run.
    QTest::newRow("80 points") << Polygon{regular(80, 100)} << 78 << QList<quint32>{};
}

void EarcutTest::largeRingsAndHoles()
{
    QFETCH(Polygon, polygon);
    QFETCH(int, triangles);
    QFETCH(QList<quint32>, mustUse);

    const QList<quint32> indices = earcut(polygon);
    QCOMPARE(indices.size(), triangles * 3);
    for (quint32 index : mustUse) {
        QVERIFY2(indices.contains(index), qPrintable(QString::number(index)));
    }
    // A single required index marks the one-point hole row; the other rows list eight or none.
    if (mustUse.size() == 1) {
        // Every triangle of a one-point hole fans from it.
        for (qsizetype t = 0; t < indices.size(); t += 3) {
            QVERIFY(indices.mid(t, 3).contains(mustUse.first()));
        }
    }
}

void EarcutTest::randomPolygonsMatchTheReference()
{
    // The fixed seed gives the same polygons on each run, so a failure can be repeated. Adding or
    // reordering draws changes all polygons that follow.
    QRandomGenerator random(6901);
    QList<Polygon> polygons;
    // Sizes lie on both sides of the 80-point limit, and with 0 to 3 holes each they make 28
    // polygons.
    for (int outerPoints : {5, 12, 40, 79, 81, 150, 600}) {
        for (int holes = 0; holes <= 3; ++holes) {
            Polygon polygon{star(random, outerPoints, 600, 1000, 0, 0)};
            // Holes on a circle of radius 300 inside the outline's smallest radius, apart from each other.
            for (int h = 0; h < holes; ++h) {
                // Centres a third of a turn apart at radius 300 are about 520 apart, more than two
                // hole radii of 120. Holes reach at most 420 from the middle, while even the
                // 5-point outline comes no closer than 600 * cos(36°), about 485.
                const double angle = 2 * M_PI * h / 3 + 0.3;
                QList<QVector2D> hole = star(random, 3 + int(random.bounded(20)), 40, 120, 300 * std::cos(angle),
                                             300 * std::sin(angle));
                // star() runs counter-clockwise, so reversing gives the hole the opposite winding
                // to the outline.
                std::reverse(hole.begin(), hole.end());
                polygon.append(hole);
            }
            polygons.append(polygon);
        }
    }

    QString error;
    // All polygons go over in one call, so the interpreter starts only once.
    const QList<QList<quint32>> expected = reference(polygons, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(expected.size(), polygons.size());
    for (qsizetype i = 0; i < polygons.size(); ++i) {
        qsizetype points = 0;
        for (const auto &r : std::as_const(polygons[i])) {
            points += r.size();
        }
        // Must come before the maximum below, which can't be read from an empty list.
        QVERIFY(!expected[i].isEmpty());
        QCOMPARE(earcut(polygons[i]), expected[i]);
        // Every point is used: a hole that lost its bridge would leave its points out.
        const QList<quint32> indices = expected[i];
        // Indices run on through the rings: an outline of 5 and a hole of 4 end at index 8.
        QCOMPARE(*std::max_element(indices.cbegin(), indices.cend()), quint32(points - 1));
    }
}

OBK_REGISTER_TEST(EarcutTest);
#include "EarcutTest.moc"
