#include "QmlControls/OBKImageProvider.h"
#include "common/OBKTestMain.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtTest/QTest>

// Pictures from vehicles by id, and the "Waiting..." placeholder for anything
// that does not name a stored picture.
class OBKImageProviderTest : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void storedPictureComesBackFlipped();
    void placeholder();

private:
    // Four pixels wide, two high: red on top, blue below.
    static QImage twoRows()
    {
        QImage image(4, 2, QImage::Format_RGBA8888);
        for (int x = 0; x < 4; ++x) {
            image.setPixelColor(x, 0, Qt::red);
            image.setPixelColor(x, 1, Qt::blue);
        }
        return image;
    }
    static bool isPlaceholder(const QImage &image)
    {
        return image.size() == QSize(320, 240) && image.pixelColor(0, 0) == QColor(Qt::black);
    }
};

void OBKImageProviderTest::lookup_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("picture"); // vehicle 5's picture, else the placeholder
    QTest::addColumn<QSize>("size");   // what the size argument holds afterwards

    const QSize untouched(-7, -7);
    QTest::newRow("vehicle and index") << "5/12" << true << QSize(4, 2);
    QTest::newRow("vehicle id above 255: its low byte") << "261/1" << true << QSize(4, 2);
    QTest::newRow("empty parts dropped") << "/5//1/" << true << QSize(4, 2);
    QTest::newRow("vehicle without picture") << "7/1" << false << untouched;
    QTest::newRow("no index") << "5" << false << untouched;
    QTest::newRow("index not a number") << "5/x" << false << untouched;
    QTest::newRow("vehicle not a number") << "a/1" << false << untouched;
    QTest::newRow("negative vehicle") << "-5/1" << false << untouched;
    QTest::newRow("three parts") << "5/1/2" << false << untouched;
    QTest::newRow("empty") << "" << false << untouched;
    // The copy stored at construction is found like a picture, size and all.
    QTest::newRow("key 0: the stored placeholder") << "0/1" << false << QSize(320, 240);
}

void OBKImageProviderTest::lookup()
{
    QFETCH(QString, id);
    QFETCH(bool, picture);
    QFETCH(QSize, size);

    OBKImageProvider provider;
    provider.setImage(twoRows(), 5);

    QSize reported(-7, -7);
    const QImage image = provider.requestImage(id, &reported, QSize(16, 16));
    QCOMPARE(reported, size);
    if (picture) {
        QCOMPARE(image.size(), QSize(4, 2));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::blue));
    } else {
        QVERIFY(isPlaceholder(image));
    }
}

void OBKImageProviderTest::storedPictureComesBackFlipped()
{
    OBKImageProvider provider;
    QSize size;
    // Stored under the low eight bits of the id.
    provider.setImage(twoRows(), 256 + 9);
    QImage image = provider.requestImage(QStringLiteral("9/0"), &size, QSize());
    QCOMPARE(image.pixelColor(3, 0), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(3, 1), QColor(Qt::red));

    // The next picture replaces it; what was handed out before stays as it was.
    provider.setImage(twoRows().mirrored(false, true), 9);
    QCOMPARE(provider.requestImage(QStringLiteral("9/1"), &size, QSize()).pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::blue));
}

void OBKImageProviderTest::placeholder()
{
    OBKImageProvider provider;
    const QImage image = provider.requestImage(QStringLiteral("1/1"), nullptr, QSize());
    QCOMPARE(image.size(), QSize(320, 240));
    QCOMPARE(image.format(), QImage::Format_RGBA8888);

    // Black, with white text in the middle only.
    int whiteLeft = image.width();
    int whiteRight = -1;
    int whiteTop = image.height();
    int whiteBottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            QCOMPARE(c.red(), c.blue()); // grey levels only
            if (c.red() > 200) {
                whiteLeft = qMin(whiteLeft, x);
                whiteRight = qMax(whiteRight, x);
                whiteTop = qMin(whiteTop, y);
                whiteBottom = qMax(whiteBottom, y);
            }
        }
    }
    QVERIFY(whiteRight > whiteLeft);
    QVERIFY(qAbs((whiteLeft + whiteRight) / 2 - 160) <= 6);
    QVERIFY(qAbs((whiteTop + whiteBottom) / 2 - 120) <= 6);
    QVERIFY(whiteBottom - whiteTop < 30);
}

OBK_REGISTER_TEST(OBKImageProviderTest);
#include "OBKImageProviderTest.moc"
