/*
 * Calls requestImage() directly on a local provider, without a QML engine, and checks both the
 * returned image and the size written through the pointer. Vector icons are compared pixel by
 * pixel with a picture that reference() gets from rsvg-convert, which must be on the search path.
 * Raster icons are checked by size, format and two sample pixels. Rejected ids must give a null
 * image, a warning and an untouched size.
 */
#include "QmlControls/ColoredSvgImageProvider.h"
#include "common/OBKTestMain.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtTest/QTest>

// Tinted icons, checked against an independent SVG renderer (rsvg-convert): the
// provider's coverage must match, in the one colour the id asks for. The fixture
// res/x.svg is 48 x 32 with an opaque block, a half-transparent disc and a thin
// diagonal line, so edges and partial coverage are both compared.
class ColoredSvgImageProviderTest : public QObject
{
    Q_OBJECT

private slots:
    void tintedLikeReference_data();
    void tintedLikeReference();
    void rasterIcon_data();
    void rasterIcon();
    void failures_data();
    void failures();

private:
    // rsvg-convert reads the fixture from the source tree, while the provider reads it from the
    // resources; both must hold the same drawing for the comparison to mean anything. The macro
    // must be a string literal, because it is joined to the path at compile time.
    static QString fixture(const QString &name)
    {
        return QStringLiteral(OBK_TEST_SOURCE_DIR "/QmlControls/fixtures/") + name;
    }
    // The fixture drawn by rsvg-convert at the size, as non-premultiplied ARGB.
    static QImage reference(const QSize &size);
};

// Returns a null image when the tool cannot be started, takes longer than 30 seconds or exits with
// an error; the caller turns that into a test failure.
QImage ColoredSvgImageProviderTest::reference(const QSize &size)
{
    // The directory is deleted on return, so the PNG has to be loaded into memory within this
    // function.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("reference.png"));
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("-w"), QString::number(size.width()), QStringLiteral("-h"), QString::number(size.height()),
                QStringLiteral("-o"), png, fixture(QStringLiteral("x.svg"))});
    if (!rsvg.waitForFinished(30000) || rsvg.exitCode() != 0) {
        return QImage();
    }
    return QImage(png).convertToFormat(QImage::Format_ARGB32);
}

void ColoredSvgImageProviderTest::tintedLikeReference_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QColor>("color");

    const QColor red(0xff, 0, 0);
    QTest::newRow("relative path") << "res/x.svg?color=ff0000" << QSize(48, 32) << QSize(48, 32) << red;
    QTest::newRow("absolute path") << "/res/x.svg?color=ff0000" << QSize(48, 32) << QSize(48, 32) << red;
    QTest::newRow("qrc url") << "qrc:/res/x.svg?color=ff0000" << QSize(48, 32) << QSize(48, 32) << red;
    // The natural aspect is 48:32, so a height of 24 gives a width of 24 * 48 / 32 = 36.
    QTest::newRow("height only: width from the aspect") << "res/x.svg?color=00ff00" << QSize(0, 24) << QSize(36, 24)
                                                        << QColor(0, 0xff, 0);
    QTest::newRow("width only: height from the aspect") << "res/x.svg?color=0000ff" << QSize(24, 0) << QSize(24, 16)
                                                        << QColor(0, 0, 0xff);
    // 5 * 48 / 32 is 7.5, which becomes 8. The result is slightly off the natural aspect, so this
    // row takes the short check in the test.
    QTest::newRow("half a pixel rounds away from zero") << "res/x.svg?color=0000ff" << QSize(0, 5) << QSize(8, 5)
                                                        << QColor(0, 0, 0xff);
    QTest::newRow("no size: the natural size") << "res/x.svg?color=ffffff" << QSize(0, 0) << QSize(48, 32)
                                               << QColor(Qt::white);
    QTest::newRow("invalid size: the natural size") << "res/x.svg?color=ffffff" << QSize(-1, -1) << QSize(48, 32)
                                                    << QColor(Qt::white);
    QTest::newRow("both given: used as asked") << "res/x.svg?color=ffffff" << QSize(96, 64) << QSize(96, 64)
                                               << QColor(Qt::white);
    // Covers an unknown part and the empty one between the two ampersands. The colour is read as
    // alpha, red, green, blue, so 80 is the alpha.
    QTest::newRow("alpha first, other parts skipped") << "res/x.svg?foo=1&&color=80ffffff" << QSize(48, 32)
                                                      << QSize(48, 32) << QColor(0xff, 0xff, 0xff, 0x80);
    // The second colour would be invalid on its own, so this passes only if parsing settles on the
    // first one.
    QTest::newRow("first color part wins") << "res/x.svg?color=00ff00&color=zz" << QSize(48, 32) << QSize(48, 32)
                                           << QColor(0, 0xff, 0);
    // The height in the id stands in for a missing size and follows the same aspect rule: 16 * 48
    // / 32 = 24.
    QTest::newRow("height part where no size is asked") << "res/x.svg?color=ff0000&height=16" << QSize(0, 0)
                                                        << QSize(24, 16) << red;
    QTest::newRow("asked size wins over the height part") << "res/x.svg?height=16&color=ff0000" << QSize(48, 32)
                                                          << QSize(48, 32) << red;
    QTest::newRow("height part not a number") << "res/x.svg?color=ff0000&height=x" << QSize(0, 0) << QSize(48, 32)
                                              << red;
    QTest::newRow("suffix without case") << "res/icon.SVG?color=00ff00" << QSize(0, 0) << QSize(48, 32)
                                         << QColor(0, 0xff, 0);
}

void ColoredSvgImageProviderTest::tintedLikeReference()
{
    QFETCH(QString, id);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    QFETCH(QColor, color);

    ColoredSvgImageProvider provider;
    QSize size;
    // Converted to non-premultiplied ARGB so that a half-covered pixel still shows the full tint
    // and can be compared with the asked colour.
    const QImage image = provider.requestImage(id, &size, requested).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(size, expected);
    QCOMPARE(image.size(), expected);

    // Off the natural aspect the provider centres the picture; only the size is compared.
    if (expected.width() * 32 != expected.height() * 48) {
        // For 8 x 5 the products are 256 and 240, so the exact comparison is skipped. Pixel 2,2
        // falls a quarter across and half-way down, inside the opaque block.
        QCOMPARE(image.pixelColor(expected.width() / 4, expected.height() / 2), color);
        return;
    }
    const QImage ref = reference(expected);
    QVERIFY2(!ref.isNull(), "rsvg-convert failed");
    QCOMPARE(ref.size(), expected);

    // Antialiasing differs a little between the two renderers at edges only.
    int worst = 0;
    qint64 total = 0;
    int covered = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QColor got = image.pixelColor(x, y);
            // The tint's own alpha scales the reference coverage: with a colour alpha of 128, full
            // coverage expects 128 and a coverage of 128 expects 64.
            const int wantAlpha = qRound(qAlpha(ref.pixel(x, y)) * color.alpha() / 255.0);
            const int diff = qAbs(got.alpha() - wantAlpha);
            worst = qMax(worst, diff);
            total += diff;
            // Faint pixels are left out of the colour check, since undoing the premultiplication
            // at low alpha magnifies rounding errors in the channels.
            if (got.alpha() >= 64) {
                ++covered;
                const int rgbDiff = qMax(qAbs(got.red() - color.red()),
                                         qMax(qAbs(got.green() - color.green()), qAbs(got.blue() - color.blue())));
                QVERIFY2(rgbDiff <= 4, qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(got.name(QColor::HexArgb))));
            }
        }
    }
    // Without this, an image too faint to reach the colour check could pass with its tint never
    // examined.
    QVERIFY(covered > 0);
    const double mean = double(total) / (expected.width() * expected.height());
    // The two limits work together: one edge pixel may be off by up to 48, but the average over
    // the image may not exceed 2.5. At 48 x 32 that allows a total of 3840 over 1536 pixels.
    QVERIFY2(worst <= 48 && mean <= 2.5, qPrintable(QStringLiteral("alpha differs: worst %1, mean %2").arg(worst).arg(mean)));
}

void ColoredSvgImageProviderTest::rasterIcon_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");

    // res/icon.png is the fixture drawn at 48 x 32.
    QTest::newRow("height only: scaled") << QSize(0, 16) << QSize(24, 16);
    QTest::newRow("same size: kept") << QSize(0, 32) << QSize(48, 32);
    QTest::newRow("no size: kept") << QSize(0, 0) << QSize(48, 32);
    // Unlike an SVG, a raster is not stretched to the asked box. The smaller of 24/48 and 24/32
    // applies, 0.5, giving 24 x 16.
    QTest::newRow("both given: fitted inside, aspect kept") << QSize(24, 24) << QSize(24, 16);
}

void ColoredSvgImageProviderTest::rasterIcon()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);

    ColoredSvgImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage(QStringLiteral("res/icon.png?color=00ff00"), &size, requested);
    QCOMPARE(size, expected);
    QCOMPARE(image.size(), expected);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    // Inside the opaque block, and outside everything.
    const QPointF block(12.0 / 48, 16.0 / 32);
    // The sample point is kept as a fraction of the picture, so it scales with the result: 12,16
    // at the natural size and 6,8 at 24 x 16.
    QCOMPARE(image.pixelColor(int(block.x() * expected.width()), int(block.y() * expected.height())), QColor(0, 0xff, 0));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

void ColoredSvgImageProviderTest::failures_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("svgModuleWarning"); // the SVG module's own, before ours

    QTest::newRow("no query") << "res/x.svg" << "missing ?color= in id:" << "";
    QTest::newRow("colour not hex") << "res/x.svg?color=zz" << "invalid color in id:" << "";
    QTest::newRow("no colour part") << "res/x.svg?size=3" << "invalid color in id:" << "";
    // The key has to begin its part; finding "color=" somewhere inside a longer word is not
    // enough.
    QTest::newRow("colour part not first of its word") << "res/x.svg?xcolor=ffffff" << "invalid color in id:" << "";
    QTest::newRow("not an SVG") << "res/broken.svg?color=ffffff" << "QSvgRenderer rejected:"
                                << "Cannot read file ':/res/broken.svg'";
    QTest::newRow("missing raster") << "res/none.png?color=ffffff" << "failed to load:" << "";
}

void ColoredSvgImageProviderTest::failures()
{
    QFETCH(QString, id);
    QFETCH(QString, warning);
    QFETCH(QString, svgModuleWarning);

    ColoredSvgImageProvider provider;
    // A size that no successful request would report, so the last check can tell whether a failure
    // wrote to it.
    QSize size(-7, -7);
    if (!svgModuleWarning.isEmpty()) {
        // Not anchored, so the module may put its own text around the quoted words. Both expected
        // messages must be registered before the request, and QtTest fails the test if one never
        // arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(svgModuleWarning)));
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(warning)));
    QVERIFY(provider.requestImage(id, &size, QSize(24, 24)).isNull());
    QCOMPARE(size, QSize(-7, -7));
}

OBK_REGISTER_TEST(ColoredSvgImageProviderTest);
#include "ColoredSvgImageProviderTest.moc"
