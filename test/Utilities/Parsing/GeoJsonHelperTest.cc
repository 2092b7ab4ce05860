/*
 * Checks the conversion between QGeoCoordinate and JSON arrays in both directions. Elements are
 * ordered latitude, longitude, then an optional altitude, not longitude first as in standard
 * GeoJSON. Loading reports failure through its return value and a message; the table covers single
 * coordinates, and arrays() saves a list, loads it back and then loads a broken one.
 */
#include "Utilities/Parsing/GeoJsonHelper.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QtTest>

#include <cmath>

class GeoJsonHelperTest : public QObject
{
    Q_OBJECT

private slots:
    void loadCoordinate_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("altitudeRequired");
        QTest::addColumn<QString>("error");
        QTest::newRow("two values") << QJsonValue(QJsonArray{47.1, 8.5}) << false << QString();
        QTest::newRow("altitude missing") << QJsonValue(QJsonArray{47.1, 8.5}) << true
                                          << "Coordinate array must contain 3 values";
        // Null is allowed as an element and loads as NaN, unlike the string in the next row.
        QTest::newRow("null longitude") << QJsonValue(QJsonArray{47.1, QJsonValue::Null}) << false << QString();
        // The 3 in the message is the numeric value of QJsonValue::String.
        QTest::newRow("string element") << QJsonValue(QJsonArray{47.1, "8.5"}) << false
                                        << "Coordinate array may only contain double values, found: 3";
        QTest::newRow("not an array") << QJsonValue(47.1) << false << "value for coordinate is not array";
    }

    // An empty error column means success is expected, and the message must then stay empty too.
    void loadCoordinate()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, altitudeRequired);
        QFETCH(QString, error);
        QGeoCoordinate coordinate;
        QString message;
        QCOMPARE(GeoJsonHelper::loadGeoCoordinate(value, altitudeRequired, coordinate, message), error.isEmpty());
        QCOMPARE(message, error);
        if (error.isEmpty()) {
            QCOMPARE(coordinate.latitude(), 47.1);
            // NaN never equals itself, so isnan() is compared with whether element 1 was null.
            QCOMPARE(std::isnan(coordinate.longitude()), value.toArray().at(1).isNull());
        }
    }

    void arrays()
    {
        QVariantList points{QVariant::fromValue(QGeoCoordinate(1, 2, 3)), QVariant::fromValue(QGeoCoordinate(4, 5))};
        QJsonValue value;
        // The array form writes two values per point here: the altitude 3 of the first point is
        // dropped.
        GeoJsonHelper::saveGeoCoordinateArray(points, value);
        QCOMPARE(value.toArray(), (QJsonArray{QJsonArray{1, 2}, QJsonArray{4, 5}}));

        QVariantList loaded;
        QString error;
        QVERIFY(GeoJsonHelper::loadGeoCoordinateArray(value, false, loaded, error));
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded.at(1).value<QGeoCoordinate>(), QGeoCoordinate(4, 5));

        // The first bad element stops the loop; what was read stays.
        const QJsonValue broken(QJsonArray{QJsonArray{1, 2}, QJsonArray{3}});
        QVERIFY(!GeoJsonHelper::loadGeoCoordinateArray(broken, false, loaded, error));
        // The list still held two points from the load above. One entry, not three, shows that
        // loading clears it first.
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(error, QStringLiteral("Coordinate array must contain 2 values"));

        QJsonValue withAltitude;
        // The flag adds the altitude as third element.
        GeoJsonHelper::saveGeoCoordinate(QGeoCoordinate(1, 2, 3), true, withAltitude);
        QCOMPARE(withAltitude.toArray(), (QJsonArray{1, 2, 3}));
    }
};

OBK_REGISTER_TEST(GeoJsonHelperTest);
#include "GeoJsonHelperTest.moc"
