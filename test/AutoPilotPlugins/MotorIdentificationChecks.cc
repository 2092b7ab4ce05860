/*
 * Holds the motor identification checks that several tests share, from picking out the test
 * commands to the timing of the first spin.
 */
#include "MotorIdentificationChecks.h"

#include "Vehicle/Parameter/ParameterPeer.h"

#include <QtTest/QTest>

namespace MotorIdentificationChecks {

QList<QJsonObject> testCommands(ParameterPeer &peer)
{
    return peer.framesAtPeer(QStringLiteral("COMMAND_LONG"), {{"command", 310}});
}

QPointF motorCentre(double side, double x, double y)
{
    const double inner = side - 25.0;
    const double disc = inner * 0.31;
    const double scale = (inner - disc) / 0.5;
    // Forward (x) is up in the image and right (y) is right, hence the swapped axes and the minus.
    return {inner * 0.5 + 20.0 + scale * y, inner * 0.5 + 5.0 - scale * x};
}

void checkFirstSpin(ParameterPeer &peer)
{
    peer.run(900);
    QVERIFY(testCommands(peer).isEmpty());
    peer.run(200);
    const QList<QJsonObject> sent = testCommands(peer);
    QCOMPARE(sent.size(), 1);
    // 0.15 has no exact binary form, so it is compared as float; 0.5 and 1101 are exact.
    QCOMPARE(float(sent.first().value("param1").toDouble()), 0.15f);
    QCOMPARE(sent.first().value("param2").toDouble(), 0.5);
    QCOMPARE(sent.first().value("param5").toDouble(), 1101.0);
}

} // namespace MotorIdentificationChecks
