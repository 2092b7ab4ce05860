#include "AnalyzeView/MAVLinkMessageView/MAVLinkChartController.h"
#include "AnalyzeView/MAVLinkMessageView/OBKMAVLinkMessage.h"
#include "AnalyzeView/MAVLinkMessageView/OBKMAVLinkMessageField.h"
#include "MAVLinkLib.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/OBKTestMain.h"

#include <QtCharts/QLineSeries>
#include <QtCore/QRandomGenerator>
#include <QtTest/QtTest>

#include <cmath>

// What a message view chart hands its series: each pixel column's low and high where and in the
// order they came, and the points a line through the others passes close to left out.
class MAVLinkChartLineTest : public QObject
{
    Q_OBJECT

private slots:
    void simplified_data();
    void simplified();
    void simplifiedStaysWithinTolerance();
    void columnsKeepTheirOrder();
};

namespace {

using Points = QList<QPointF>;

// Distance in pixels from `p` to the segment a-b.
double pixelDistance(QPointF p, QPointF a, QPointF b, double xScale, double yScale)
{
    const QPointF pp(p.x() * xScale, p.y() * yScale);
    const QPointF pa(a.x() * xScale, a.y() * yScale);
    const QPointF ab(b.x() * xScale - pa.x(), b.y() * yScale - pa.y());
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(pp - pa, ab) / length2, 0.0, 1.0) : 0;
    const QPointF d = pp - (pa + t * ab);
    return std::hypot(d.x(), d.y());
}

} // namespace

void MAVLinkChartLineTest::simplified_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("yScale");
    QTest::addColumn<Points>("expected");

    QTest::newRow("two points") << Points{{0, 0}, {1, 1}} << 1.0 << Points{{0, 0}, {1, 1}};
    QTest::newRow("a straight line keeps its ends") << Points{{0, 0}, {1, 1}, {2, 2}, {3, 3}} << 1.0
                                                    << Points{{0, 0}, {3, 3}};
    QTest::newRow("a wiggle under half a pixel") << Points{{0, 0}, {1, 0.4}, {2, -0.4}, {3, 0}} << 1.0
                                                 << Points{{0, 0}, {3, 0}};
    QTest::newRow("the same wiggle drawn taller") << Points{{0, 0}, {1, 0.4}, {2, -0.4}, {3, 0}} << 2.0
                                                  << Points{{0, 0}, {1, 0.4}, {2, -0.4}, {3, 0}};
    QTest::newRow("a peak and its foot")
        << Points{{0, 0}, {1, 0}, {2, 0}, {3, 4}, {4, 0}, {5, 0}, {6, 0}} << 1.0
        << Points{{0, 0}, {2, 0}, {3, 4}, {4, 0}, {6, 0}};
    QTest::newRow("a spike within one column") << Points{{0, 0}, {1, 0}, {1, 3}, {1, 0}, {2, 0}} << 1.0
                                               << Points{{0, 0}, {1, 0}, {1, 3}, {1, 0}, {2, 0}};
    QTest::newRow("a value out of reach stays")
        << Points{{0, 0}, {1, qQNaN()}, {2, 0}, {3, 0}, {4, 0}} << 1.0 << Points{{0, 0}, {1, qQNaN()}, {2, 0}, {4, 0}};
}

void MAVLinkChartLineTest::simplified()
{
    QFETCH(Points, points);
    QFETCH(double, yScale);
    QFETCH(Points, expected);
    const Points result = MAVLinkChartController::simplified(points, 1.0, yScale, 0.5);
    QCOMPARE(result.size(), expected.size());
    for (qsizetype i = 0; i < result.size(); ++i) {
        QCOMPARE(result.at(i).x(), expected.at(i).x());
        if (std::isnan(expected.at(i).y())) {
            QVERIFY(std::isnan(result.at(i).y()));
        } else {
            QCOMPARE(result.at(i).y(), expected.at(i).y());
        }
    }
}

void MAVLinkChartLineTest::simplifiedStaysWithinTolerance()
{
    // Random walks with jumps, at scales from flat to steep: the ends stay, the kept points are
    // some of the given ones in their order, and every left-out point lies within the tolerance of
    // the line between the kept points around it (so every peak is drawn within it too).
    QRandomGenerator random(66);
    for (const double yScale : {0.05, 1.0, 3.0, 40.0}) {
        Points points;
        double value = 0;
        for (int i = 0; i < 2000; ++i) {
            value += random.bounded(2.0) - 1.0;
            if (random.bounded(100) == 0) {
                value += random.bounded(200.0) - 100.0;
            }
            points.append(QPointF(i * 0.5 + (i % 2) * 0.1, value));
        }
        const double xScale = 0.2;
        const Points kept = MAVLinkChartController::simplified(points, xScale, yScale, 0.5);
        QVERIFY(kept.size() < points.size());
        QCOMPARE(kept.first(), points.first());
        QCOMPARE(kept.last(), points.last());
        qsizetype k = 0;
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (k < kept.size() && points.at(i) == kept.at(k)) {
                ++k;
                continue;
            }
            QVERIFY2(k > 0 && k < kept.size(), qPrintable(QStringLiteral("point %1 out of order").arg(i)));
            const double d = pixelDistance(points.at(i), kept.at(k - 1), kept.at(k), xScale, yScale);
            QVERIFY2(d <= 0.5 + 1e-9, qPrintable(QStringLiteral("scale %1, point %2: %3 px").arg(yScale).arg(i).arg(d)));
        }
        QCOMPARE(k, kept.size());
    }
}

void MAVLinkChartLineTest::columnsKeepTheirOrder()
{
    OBKManualClock clock(1000000);
    const OBKClockScope scope(&clock);
    mavlink_message_t message{};
    // The name field is 10 bytes: the packer reads all of them.
    const char name[10] = "alt";
    (void)mavlink_msg_named_value_float_pack(1, 1, &message, 0, name, 0.0f);
    OBKMAVLinkMessage entry(message, QStringLiteral("alt"), nullptr);
    OBKMAVLinkMessageField *value = nullptr;
    for (int i = 0; i < entry.fields()->count(); ++i) {
        auto *candidate = static_cast<OBKMAVLinkMessageField *>(entry.fields()->objectAt(i));
        if (candidate->name() == QStringLiteral("value")) {
            value = candidate;
        }
    }
    QVERIFY(value);
    MAVLinkChartController chart;
    chart.setPlotPixelWidth(500); // "5 Sec" at 500 px: columns of 10 ms
    QLineSeries series;
    chart.addSeries(value, &series);

    // Falling, then rising, then one value: each column's high and low at their own times.
    const double start = double(clock.nowMsecs());
    const QList<QPair<int, double>> samples{{0, 5}, {2, 9}, {4, 1}, {10, 3}, {13, 0}, {17, 8}, {20, 4}, {30, 6}};
    for (const auto &[at, v] : samples) {
        clock.advance(qint64(start) + at - clock.nowMsecs());
        value->updateValue(QString::number(v), v);
    }
    const Points expected{{start + 2, 9}, {start + 4, 1}, {start + 13, 0}, {start + 17, 8}, {start + 20, 4},
                          {start + 20, 4}, {start + 30, 6}};
    QCOMPARE(value->points(qint64(start) + 30), expected);
}

OBK_REGISTER_TEST(MAVLinkChartLineTest);
#include "MAVLinkChartLineTest.moc"
