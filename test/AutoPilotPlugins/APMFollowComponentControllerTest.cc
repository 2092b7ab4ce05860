/*
 * Checks the conversion between a follow angle and distance and the x and y offsets, and that the
 * page's settings survive from one controller to the next. The conversions are static and need no
 * vehicle. The settings test sets the display units first, changes values through one controller
 * and reads them back through the settings file and a second controller.
 */
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/APM/APMFollowComponentController.h"
#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/UnitsSettings.h"

#include <QtCore/QSettings>
#include <QtTest/QTest>

// The follow page's settings, and its angle and distance to and from the autopilot's follow
// offsets.
class APMFollowComponentControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void offsets_data();
    void offsets();
    void settings();
};

void APMFollowComponentControllerTest::offsets_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // The angle runs clockwise from north, with x pointing north and y pointing east.
    QTest::newRow("north") << 0.0 << 10.0 << 10.0 << 0.0;
    QTest::newRow("east") << 90.0 << 10.0 << 0.0 << 10.0;
    QTest::newRow("south") << 180.0 << 10.0 << -10.0 << 0.0;
    // Where sin(g) is 0 the distance still reads back whole.
    QTest::newRow("west") << 270.0 << 10.0 << 0.0 << -10.0;
    // Both parts are 5 * 0.7071, about 3.54.
    QTest::newRow("north-east") << 45.0 << 5.0 << 5.0 * M_SQRT1_2 << 5.0 * M_SQRT1_2;
}

void APMFollowComponentControllerTest::offsets()
{
    QFETCH(double, angle);
    QFETCH(double, distance);
    QFETCH(double, x);
    QFETCH(double, y);
    const QPointF offsets = APMFollowComponentController::offsetsFor(angle, distance);
    QVERIFY2(qAbs(offsets.x() - x) < 1e-9 && qAbs(offsets.y() - y) < 1e-9,
             qPrintable(QStringLiteral("%1, %2").arg(offsets.x()).arg(offsets.y())));
    // Starts from the row's expected offsets and not from the computed ones, so that errors in the
    // two directions cannot cancel out.
    const QPointF back = APMFollowComponentController::angleAndDistance(x, y);
    QVERIFY2(qAbs(back.x() - angle) < 1e-9 && qAbs(back.y() - distance) < 1e-9,
             qPrintable(QStringLiteral("%1 deg, %2 m").arg(back.x()).arg(back.y())));
    // No distance, no offset.
    QCOMPARE(APMFollowComponentController::offsetsFor(angle, 0.0), QPointF(0.0, 0.0));
}

// Angle, distance and height start at 45 deg, 5 m and 5 m, are kept in the settings file, and the
// height is shown in the operator's vertical distance unit.
void APMFollowComponentControllerTest::settings()
{
    SettingsManager::instance()->init();
    UnitsSettings *units = SettingsManager::instance()->unitsSettings();
    // Both units are set explicitly, so the texts checked below do not depend on saved
    // preferences. Using different ones shows that distance follows the horizontal unit and height
    // the vertical one.
    units->horizontalDistanceUnits()->setRawValue(UnitsSettings::HorizontalDistanceUnitsMeters);
    units->verticalDistanceUnits()->setRawValue(UnitsSettings::VerticalDistanceUnitsFeet);
    {
        APMFollowComponentController controller;
        QVERIFY(controller.angle() && controller.distance() && controller.height());
        QCOMPARE(controller.angle()->rawValue().toDouble(), 45.0);
        QCOMPARE(controller.distance()->rawValue().toDouble(), 5.0);
        QCOMPARE(controller.height()->rawValue().toDouble(), 5.0);
        QCOMPARE(controller.angle()->cookedUnits(), QStringLiteral("deg"));
        QCOMPARE(controller.distance()->cookedUnits(), QStringLiteral("m"));
        QCOMPARE(controller.height()->cookedUnits(), QStringLiteral("ft"));
        // The stored value stays in metres and only the cooked one is converted: 5 / 0.3048 is
        // about 16.404 ft.
        QVERIFY(qAbs(controller.height()->cookedValue().toDouble() - 16.404) < 0.01);
        QCOMPARE(controller.angle()->rawMax().toDouble(), 360.0);
        controller.angle()->setRawValue(270.0);
        controller.height()->setRawValue(12.0);
    }
    // By now the first controller is gone, so the values must come from the stored settings and
    // not from a live object.
    QSettings file;
    QCOMPARE(file.value(QStringLiteral("APMFollow/angle")).toDouble(), 270.0);
    APMFollowComponentController again;
    QCOMPARE(again.angle()->rawValue().toDouble(), 270.0);
    QCOMPARE(again.height()->rawValue().toDouble(), 12.0);
    // The distance was not changed, so it still has its default.
    QCOMPARE(again.distance()->rawValue().toDouble(), 5.0);
}

OBK_REGISTER_TEST(APMFollowComponentControllerTest);
#include "APMFollowComponentControllerTest.moc"
