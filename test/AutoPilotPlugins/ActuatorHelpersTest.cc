/*
 * Checks small actuator helpers against the parameters of one scripted PX4 vehicle. The peer is
 * started once and shared, so a value written by one test is still there in the next; tests
 * therefore set the parameters they rely on before reading them. Most go through a Fact: they
 * write the raw value, build a condition, adapter or channel on it, and compare what it shows or
 * writes back.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Actuators/ActuatorGeometry.h"
#include "Vehicle/Actuators/ActuatorOutputChannel.h"
#include "Vehicle/Actuators/ActuatorOutputChannelConfig.h"
#include "Vehicle/Actuators/ActuatorOutputChannelConfigInstance.h"
#include "Vehicle/Actuators/Condition.h"
#include "Vehicle/Actuators/FactBitset.h"
#include "Vehicle/Actuators/FactFloatAsBool.h"
#include "Vehicle/Actuators/Parameter.h"
#include "Vehicle/ParameterManager.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

#include <memory>

// The actuator metadata's helpers on a scripted PX4 quad: the condition language, the two switch
// adapters over parameters, and the parameter descriptor.
class ActuatorHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, unlike init(), because loading the full parameter set again
    // for each data row would gain nothing.
    void initTestCase();
    void cleanupTestCase() { _peer.reset(); }
    void conditions_data();
    void conditions();
    void bitsetFollowsBothWays();
    void floatAsBoolKeepsMagnitude_data();
    void floatAsBoolKeepsMagnitude();
    void parameterDescriptor();
    void channelBindsIndexedParameters();

private:
    Fact *param(const QString &name) const { return _peer->manager()->getParameter(-1, name); }

    std::unique_ptr<ParameterPeer> _peer;
};

void ActuatorHelpersTest::initTestCase()
{
    _peer = std::make_unique<ParameterPeer>();
    QVERIFY(_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")}, {"hash", true},
                          {"values", QJsonObject{{"SYS_AUTOSTART", 4001}}}},
                         MAV_AUTOPILOT_PX4));
    QVERIFY(_peer->loadAll());
}

void ActuatorHelpersTest::conditions_data()
{
    // Each row sets SYS_AUTOSTART to the second column before the condition is evaluated. An empty
    // warning means that no message is registered for that row.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("autostart");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("warning");

    QTest::newRow("empty") << "" << 4001 << true << "";
    QTest::newRow("true") << "true" << 4001 << true << "";
    QTest::newRow("false") << "false" << 4001 << false << "";
    // Text that cannot be parsed evaluates to true after a warning, so a misspelt condition does
    // not hide anything. Matching is exact: a trailing blank or upper case is enough to miss the
    // keyword.
    QTest::newRow("true and a blank") << "true " << 4001 << true << "Unrecognized condition string";
    QTest::newRow("upper case") << "TRUE" << 4001 << true << "Unrecognized condition string";
    QTest::newRow(">= holds") << "SYS_AUTOSTART>=4001" << 4001 << true << "";
    QTest::newRow(">= fails") << "SYS_AUTOSTART>=4001" << 4000 << false << "";
    QTest::newRow("== minus one") << "SYS_AUTOSTART==-1" << -1 << true << "";
    QTest::newRow("plus sign") << "SYS_AUTOSTART==+1" << 1 << true << "Unrecognized condition string";
    // A missing parameter gives false even though the text is well formed, the opposite of the
    // result for text that cannot be parsed.
    QTest::newRow("!= on a missing parameter") << "NO_SUCH_PARAM!=0" << 4001 << false << "";
    QTest::newRow("=< is unknown") << "SYS_AUTOSTART=<1" << 4001 << true << "Unknown condition operation";
    QTest::newRow("single =") << "SYS_AUTOSTART=1" << 4001 << true << "Unknown condition operation";
    QTest::newRow("float parameter") << "BAT1_V_CHARGED>0" << 4001 << false << "";
    // 99999999999 does not fit in a 32-bit integer. The result is true although 4001 is smaller,
    // so the row does not follow the plain comparison.
    QTest::newRow("too large") << "SYS_AUTOSTART>99999999999" << 4001 << true << "";
}

void ActuatorHelpersTest::conditions()
{
    QFETCH(QString, text);
    QFETCH(int, autostart);
    QFETCH(bool, result);
    QFETCH(QString, warning);
    param("SYS_AUTOSTART")->setRawValue(autostart);
    // The message must be registered before the condition is built. ignoreMessage() also fails the
    // row if the expected warning does not arrive.
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    }
    const Condition condition(text, _peer->manager(), QStringLiteral("test"));
    QCOMPARE(condition.evaluate(), result);
}

void ActuatorHelpersTest::bitsetFollowsBothWays()
{
    Fact *rev = param("PWM_MAIN_REV");
    // 5 is binary 101: bit 0 is set and bit 3 is clear.
    rev->setRawValue(5);
    QObject owner;
    FactBitset bit3(&owner, rev, 3);
    FactBitset bit0(&owner, rev, 32);
    QCOMPARE(bit3.rawValue().toBool(), false);
    // Bit numbers wrap at 32.
    QCOMPARE(bit0.rawValue().toBool(), true);
    bit3.setRawValue(true);
    // Setting bit 3 adds 8 to 5 and leaves the other bits alone, giving 13.
    QCOMPARE(rev->rawValue().toInt(), 13);
    // Now the parameter changes underneath the adapters. 8 has only bit 3 set, so both must read
    // the new value and not one remembered from construction.
    rev->setRawValue(8);
    QCOMPARE(bit3.rawValue().toBool(), true);
    QCOMPARE(bit0.rawValue().toBool(), false);
}

void ActuatorHelpersTest::floatAsBoolKeepsMagnitude_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("switchTo");
    QTest::addColumn<double>("written");
    // The sign carries the switch and the magnitude is kept: -0.3 reads as off, and switching it
    // on writes 0.3. Zero has no sign to flip, so it reads as off and stays 0 after switching on.
    QTest::newRow("-0.3 on") << -0.3 << false << true << 0.3;
    QTest::newRow("0.5 off") << 0.5 << true << false << -0.5;
    QTest::newRow("0 stays 0") << 0.0 << false << true << 0.0;
}

void ActuatorHelpersTest::floatAsBoolKeepsMagnitude()
{
    QFETCH(double, start);
    QFETCH(bool, shown);
    QFETCH(bool, switchTo);
    QFETCH(double, written);
    Fact *resp = param("SYS_VEHICLE_RESP");
    resp->setRawValue(start);
    QObject owner;
    FactFloatAsBool adapter(&owner, resp);
    QCOMPARE(adapter.rawValue().toBool(), shown);
    adapter.setRawValue(switchTo);
    // Compared as float, because 0.3 as a double differs from 0.3 rounded to float.
    QCOMPARE(resp->rawValue().toFloat(), float(written));
}

void ActuatorHelpersTest::parameterDescriptor()
{
    Parameter parameter;
    parameter.parse(QJsonDocument::fromJson(R"({"label": "Rev Range", "name": "PWM_MAIN_REV", "show-as": "bitset",
                                                "index-offset": 1, "advanced": true})").object());
    QCOMPARE(parameter.label, QStringLiteral("Rev Range"));
    QCOMPARE(parameter.indexOffset, 1);
    QVERIFY(parameter.showAs == Parameter::ShowAs::Bitset);
    QVERIFY(parameter.advanced);

    Parameter plain;
    // The show-as text is case-sensitive: "Bitset" is not recognised and falls back to Plain, as
    // the kind "Motor" falls back to Other below.
    plain.parse(QJsonDocument::fromJson(R"({"name": "X", "show-as": "Bitset"})").object());
    QVERIFY(plain.showAs == Parameter::ShowAs::Plain);

    QVERIFY(ActuatorGeometry::kindFromText("motor") == ActuatorGeometry::Kind::Motor);
    QVERIFY(ActuatorGeometry::kindFromText("servo") == ActuatorGeometry::Kind::Servo);
    QVERIFY(ActuatorGeometry::kindFromText("Motor") == ActuatorGeometry::Kind::Other);
}

void ActuatorHelpersTest::channelBindsIndexedParameters()
{
    using namespace ActuatorOutputs;
    // Declared first so that it outlives the list and the channel that are given it.
    QObject owner;
    QmlObjectListModel configs(&owner);
    const auto column = [&](const char *json) {
        Parameter parameter;
        parameter.parse(QJsonDocument::fromJson(json).object());
        configs.append(new ChannelConfig(&owner, parameter, ChannelFunction::Unspecified, Condition()));
    };
    // ${i} is replaced by the channel index plus the index offset. For index 2 this column binds
    // PWM_MAIN_FUNC2, and the next one, with offset 1, binds PWM_MAIN_FUNC3.
    column(R"({"name": "PWM_MAIN_FUNC${i}"})");
    column(R"({"name": "PWM_MAIN_FUNC${i}", "index-offset": 1})");
    column(R"({"name": "PWM_MAIN_REV", "show-as": "bitset"})");
    column(R"({"name": "NO_SUCH_${i}"})");
    // 4 is bit 2, the bit that belongs to channel index 2, so the switch starts on and turning it
    // off leaves 0.
    param("PWM_MAIN_REV")->setRawValue(4);

    QList<Fact *> subscribed;
    // The label "MAIN 3" is only text; the index 2 after it selects parameters and bits.
    ActuatorOutputChannel channel(&owner, QStringLiteral("MAIN 3"), 2, &configs, _peer->manager(),
                                  [&subscribed](Fact *fact) { subscribed.append(fact); });
    QmlObjectListModel *cells = channel.configInstances();
    QCOMPARE(cells->count(), 4);
    const auto cellFact = [cells](int i) { return cells->value<ChannelConfigInstance *>(i)->fact(); };
    QCOMPARE(cellFact(0), param("PWM_MAIN_FUNC2"));
    QCOMPARE(cellFact(1), param("PWM_MAIN_FUNC3"));
    // The bitset column is a switch for the channel's bit of the integer parameter.
    QVERIFY(cellFact(2) && cellFact(2) != param("PWM_MAIN_REV"));
    QVERIFY(cellFact(2)->rawValue().toBool());
    cellFact(2)->setRawValue(false);
    QCOMPARE(param("PWM_MAIN_REV")->rawValue().toInt(), 0);
    // A missing parameter still gets its cell, so cells stay aligned with the columns, but the
    // cell's fact is null.
    QVERIFY(!cellFact(3));
    // The callback runs once per bound fact in column order. The bitset column reports its switch,
    // not the integer parameter behind it, and the unbound column reports nothing.
    QCOMPARE(subscribed, (QList<Fact *>{cellFact(0), cellFact(1), cellFact(2)}));
}

OBK_REGISTER_TEST(ActuatorHelpersTest);
#include "ActuatorHelpersTest.moc"
