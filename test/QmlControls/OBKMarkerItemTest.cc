#include "QmlControls/OBKMarkerItem.h"
#include "QuickControlFixture.h"
#include "common/OBKTestMain.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

// The marker's picture: a rim around a disc (a capsule when wide) and the text, upright when the
// marker turns the other way; the picture grows to hold turned text; a shown marker is drawn
// again when its look changes.
class OBKMarkerItemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QuickControlFixture::initTestCase(); }
    void shownMarkerRedrawnWhenItsLookChanges();
    void rimDiscAndText_data();
    void rimDiscAndText();
    void turnedTextStaysInPicture();
};

namespace {

// Opaque pixels of `area` unlike `fill`: the text's, or the rim's.
int pixelsOtherThan(const QImage &image, const QRect &area, const QColor &fill)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255 && (std::abs(c.red() - fill.red()) > 40 || std::abs(c.green() - fill.green()) > 40
                                     || std::abs(c.blue() - fill.blue()) > 40)) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

void OBKMarkerItemTest::rimDiscAndText_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("round") << QSizeF(24, 24) << 1.0;
    QTest::newRow("capsule") << QSizeF(48, 24) << 1.0;
    QTest::newRow("round, two device pixels a pixel") << QSizeF(24, 24) << 2.0;
}

void OBKMarkerItemTest::rimDiscAndText()
{
    QFETCH(QSizeF, size);
    QFETCH(qreal, scale);
    OBKMarkerItem marker;
    marker.setSize(size);
    marker.setColor(Qt::blue);
    marker.setRimColor(Qt::white);
    marker.setRimWidth(2);
    marker.setTextColor(Qt::white);

    QCOMPARE(marker.pictureRect(), QRectF(QPointF(0, 0), size));
    const QImage empty = marker.picture(scale);
    QCOMPARE(empty.size(), (size * scale).toSize());
    const int w = empty.width();
    const int h = empty.height();
    // Corners outside the capsule, the rim at the ends of the middle line, the disc inside.
    QCOMPARE(empty.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(empty.pixelColor(w - 1, h - 1).alpha(), 0);
    QCOMPARE(empty.pixelColor(int(scale * 0.5 + 0.5), h / 2), QColor(Qt::white));
    QCOMPARE(empty.pixelColor(w - 1 - int(scale * 0.5 + 0.5), h / 2), QColor(Qt::white));
    QCOMPARE(empty.pixelColor(int(4 * scale), h / 2), QColor(Qt::blue));
    QCOMPARE(empty.pixelColor(w / 2, h / 2), QColor(Qt::blue));
    const QRect middle(w / 2 - int(6 * scale), h / 2 - int(6 * scale), int(12 * scale), int(12 * scale));
    QCOMPARE(pixelsOtherThan(empty, middle, Qt::blue), 0);

    // The text draws in the middle, in its colour.
    marker.setText(QStringLiteral("88"));
    const QImage labelled = marker.picture(scale);
    QVERIFY(pixelsOtherThan(labelled, middle, Qt::blue) > 4 * scale * scale);
}

void OBKMarkerItemTest::turnedTextStaysInPicture()
{
    OBKMarkerItem marker;
    marker.setSize(QSizeF(60, 20));
    marker.setColor(Qt::blue);
    marker.setTextColor(Qt::white);
    QFont font;
    font.setPixelSize(14);
    marker.setFont(font);
    marker.setText(QStringLiteral("WWWW"));
    marker.setTextRotation(90);

    // A square about the centre, as wide as the marker is long.
    QCOMPARE(marker.pictureRect(), QRectF(0, -20, 60, 60));
    const QImage picture = marker.picture(1.0);
    QCOMPARE(picture.size(), QSize(60, 60));
    // Turned a quarter, the text runs down the middle column, past the capsule above and below.
    QVERIFY(pixelsOtherThan(picture, QRect(22, 0, 16, 20), Qt::blue) > 0);
    QCOMPARE(pixelsOtherThan(picture, QRect(0, 20, 15, 20), Qt::blue), 0);

    // Upright text needs no more than the marker.
    marker.setTextRotation(360);
    QCOMPARE(marker.pictureRect(), QRectF(0, 0, 60, 20));
}

void OBKMarkerItemTest::shownMarkerRedrawnWhenItsLookChanges()
{
    QuickControlFixture fixture;
    QQuickItem *marker = fixture.show("import OBK\nOBKMarker { x: 10; y: 10; width: 40; height: 40; color: \"blue\" }");
    QVERIFY(marker);
    QQuickWindow *window = fixture.view();
    QVERIFY(QuickControlFixture::waitForFrame(window));
    const QPoint centre = QuickControlFixture::centreOf(marker);
    QCOMPARE(window->grabWindow().pixelColor(centre), QColor(Qt::blue));

    // A marker made current turns green on the next frame, and a label appears in it.
    marker->setProperty("color", QColor(Qt::green));
    QVERIFY(QuickControlFixture::waitForFrame(window));
    QCOMPARE(window->grabWindow().pixelColor(centre), QColor(Qt::green));
    marker->setProperty("textColor", QColor(Qt::white));
    marker->setProperty("text", QStringLiteral("88"));
    QVERIFY(QuickControlFixture::waitForFrame(window));
    const QImage labelled = window->grabWindow();
    QVERIFY(pixelsOtherThan(labelled, QRect(centre - QPoint(8, 8), QSize(16, 16)), Qt::green) > 4);
}

OBK_REGISTER_TEST(OBKMarkerItemTest);
#include "OBKMarkerItemTest.moc"
