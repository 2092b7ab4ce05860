#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/APM/APMFollowComponentController.h"

#include <QtTest/QTest>

// The follow page's angle and distance to and from the autopilot's follow offsets.
class APMFollowComponentControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void offsets_data();
    void offsets();
};

void APMFollowComponentControllerTest::offsets_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("north") << 0.0 << 10.0 << 10.0 << 0.0;
    QTest::newRow("east") << 90.0 << 10.0 << 0.0 << 10.0;
    QTest::newRow("south") << 180.0 << 10.0 << -10.0 << 0.0;
    // Where sin(g) is 0 the distance still reads back whole.
    QTest::newRow("west") << 270.0 << 10.0 << 0.0 << -10.0;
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
    const QPointF back = APMFollowComponentController::angleAndDistance(x, y);
    QVERIFY2(qAbs(back.x() - angle) < 1e-9 && qAbs(back.y() - distance) < 1e-9,
             qPrintable(QStringLiteral("%1 deg, %2 m").arg(back.x()).arg(back.y())));
    // No distance, no offset.
    QCOMPARE(APMFollowComponentController::offsetsFor(angle, 0.0), QPointF(0.0, 0.0));
}

OBK_REGISTER_TEST(APMFollowComponentControllerTest);
#include "APMFollowComponentControllerTest.moc"
