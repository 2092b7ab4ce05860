/*
 * Checks a fact through its public calls: which setter sends which signals and in what order, how
 * values turn into text, and how enumeration, bitmask, range and default metadata shape the
 * results. Typically a test builds a local fact, sets up its metadata, stores a raw value and
 * compares what comes back. A recorder attached after the setup logs the signals, with the cooked
 * value for valueChanged and the raw value for the others. The reboot test also swaps the
 * application's message presenter and puts it back.
 */
#include "FactSystem/Fact.h"
#include "Utilities/OBKAppMessages.h"

#include "common/OBKTestMain.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <limits>

// The setters' validation and signal order, value formatting and the
// enumeration and bitmask views of a fact.
class FactTest : public QObject
{
    Q_OBJECT

private slots:
    void setterSignals_data();
    void setterSignals();
    void deferredValueChanged();
    void setMetaDataTakesDefault();
    void valueString_data();
    void valueString();
    void enumIndexOfUnknownValue();
    void floatEnumMatchesNearValue();
    void setEnumIndexOutsideList();
    void selectedBitmaskStrings();
    void clamp();
    void labelFallback();
    void copyHasNoMetaData();
    void sharedDefaultMetaData();
    void rebootMessages_data();
    void rebootMessages();
};

// Records every change signal of a fact in the order it arrives.
class FactSignalRecorder : public QObject
{
public:
    // Each connection has the recorder as its context, so it ends when the recorder is destroyed.
    // Within one thread the lambdas run directly inside the emit, which is why the list shows the
    // order of emission.
    explicit FactSignalRecorder(Fact *fact)
    {
        connect(fact, &Fact::valueChanged, this, [this](const QVariant &v) { events << QStringLiteral("valueChanged:") + v.toString(); });
        connect(fact, &Fact::containerRawValueChanged, this,
                [this](const QVariant &v) { events << QStringLiteral("containerRawValueChanged:") + v.toString(); });
        connect(fact, &Fact::rawValueChanged, this, [this](const QVariant &v) { events << QStringLiteral("rawValueChanged:") + v.toString(); });
        connect(fact, &Fact::vehicleUpdated, this, [this](const QVariant &v) { events << QStringLiteral("vehicleUpdated:") + v.toString(); });
    }
    QStringList events;
};

void FactTest::setterSignals_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("rawAfter");

    // With centi-degrees the cooked value is the raw one divided by 100, so raw 12 appears as 0.12
    // in valueChanged, which goes out first, and as 12 in the two raw signals.
    QTest::newRow("setRawValue changed") << QStringLiteral("setRawValue") << QVariant(12)
                                         << QStringList({"valueChanged:0.12", "containerRawValueChanged:12", "rawValueChanged:12"})
                                         << 12;
    QTest::newRow("setRawValue text converts") << QStringLiteral("setRawValue") << QVariant(QStringLiteral("12"))
                                               << QStringList({"valueChanged:0.12", "containerRawValueChanged:12", "rawValueChanged:12"})
                                               << 12;
    QTest::newRow("setRawValue unchanged") << QStringLiteral("setRawValue") << QVariant(5) << QStringList() << 5;
    // Text that does not convert leaves the stored 5 in place and sends nothing.
    QTest::newRow("setRawValue not a number") << QStringLiteral("setRawValue") << QVariant(QStringLiteral("abc")) << QStringList() << 5;
    // The setter does not enforce the metadata's range: 50000 is above the maximum of 18000 and is
    // still stored and signalled.
    QTest::newRow("setRawValue outside the range is stored")
        << QStringLiteral("setRawValue") << QVariant(50000)
        << QStringList({"valueChanged:500", "containerRawValueChanged:50000", "rawValueChanged:50000"}) << 50000;
    QTest::newRow("forceSetRawValue unchanged") << QStringLiteral("forceSetRawValue") << QVariant(5)
                                                << QStringList({"valueChanged:0.05", "containerRawValueChanged:5", "rawValueChanged:5"})
                                                << 5;
    QTest::newRow("setCookedValue") << QStringLiteral("setCookedValue") << QVariant(1.5)
                                    << QStringList({"valueChanged:1.5", "containerRawValueChanged:150", "rawValueChanged:150"})
                                    << 150;
    // The container's own setter leaves out containerRawValueChanged, so its write is not echoed
    // back, and ends with vehicleUpdated. That last signal comes even when the value is unchanged,
    // as the next row shows.
    QTest::newRow("containerSetRawValue changed") << QStringLiteral("containerSetRawValue") << QVariant(7)
                                                  << QStringList({"valueChanged:0.07", "rawValueChanged:7", "vehicleUpdated:7"})
                                                  << 7;
    QTest::newRow("containerSetRawValue unchanged") << QStringLiteral("containerSetRawValue") << QVariant(5)
                                                    << QStringList({"vehicleUpdated:5"}) << 5;
}

void FactTest::setterSignals()
{
    QFETCH(QString, setter);
    QFETCH(QVariant, argument);
    QFETCH(QStringList, events);
    QFETCH(int, rawAfter);

    Fact fact(1, QStringLiteral("roll"), FactMetaData::valueTypeInt32);
    fact.metaData()->setRawUnits(QStringLiteral("centi-degrees"));
    fact.metaData()->setRawMax(18000);
    // Stored before the recorder is attached, so the setup adds no events. It is also the value
    // that the "unchanged" rows repeat.
    fact.setRawValue(5);

    FactSignalRecorder recorder(&fact);
    if (setter == QLatin1String("setRawValue")) {
        fact.setRawValue(argument);
    } else if (setter == QLatin1String("forceSetRawValue")) {
        fact.forceSetRawValue(argument);
    } else if (setter == QLatin1String("setCookedValue")) {
        fact.setCookedValue(argument);
    } else {
        fact.containerSetRawValue(argument);
    }
    QCOMPARE(recorder.events, events);
    QCOMPARE(fact.rawValue().toInt(), rawAfter);
}

void FactTest::deferredValueChanged()
{
    Fact fact(0, QStringLiteral("alt"), FactMetaData::valueTypeDouble);
    fact.setSendValueChangedSignals(false);
    FactSignalRecorder recorder(&fact);

    fact.setRawValue(1.0);
    fact.containerSetRawValue(2.0);
    fact.setRawValue(3.0);
    QVERIFY(fact.deferredValueChangedSignal());
    // Only valueChanged is held back; the raw and container signals still go out at once. The
    // three writes leave one owed signal, not three.
    QCOMPARE(recorder.events, QStringList({"containerRawValueChanged:1", "rawValueChanged:1", "rawValueChanged:2",
                                           "vehicleUpdated:2", "containerRawValueChanged:3", "rawValueChanged:3"}));

    recorder.events.clear();
    // The first call sends the latest value, 3, and settles the debt, so the second call sends
    // nothing.
    fact.sendDeferredValueChangedSignal();
    fact.sendDeferredValueChangedSignal();
    QCOMPARE(recorder.events, QStringList({"valueChanged:3"}));
    QVERIFY(!fact.deferredValueChangedSignal());

    // Turning sending back on does not flush an owed signal.
    fact.setRawValue(4.0);
    QSignalSpy sendSpy(&fact, &Fact::sendValueChangedSignalsChanged);
    fact.setSendValueChangedSignals(true);
    fact.setSendValueChangedSignals(true);
    QCOMPARE(sendSpy.count(), 1);
    QVERIFY(fact.deferredValueChangedSignal());
}

void FactTest::setMetaDataTakesDefault()
{
    Fact fact(0, QStringLiteral("speed"), FactMetaData::valueTypeDouble);
    FactMetaData metaData(FactMetaData::valueTypeDouble);
    metaData.setRawDefaultValue(8.5);
    FactSignalRecorder recorder(&fact);
    fact.setMetaData(&metaData, true);
    // Taking the default stores 8.5 with the usual three signals, then valueChanged goes out once
    // more, so a listener has to accept a repeat of the same value.
    QCOMPARE(recorder.events, QStringList({"valueChanged:8.5", "containerRawValueChanged:8.5", "rawValueChanged:8.5",
                                           "valueChanged:8.5"}));
    QVERIFY(fact.valueEqualsDefault());
    fact.setRawValue(1.0);
    QVERIFY(!fact.valueEqualsDefault());
}

void FactTest::valueString_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<QString>("text");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Held as int because Qt Test checks the type of each streamed value against its column, and
    // this column is int.
    const int dbl = FactMetaData::valueTypeDouble;
    const int elapsed = FactMetaData::valueTypeElapsedTimeInSeconds;
    QTest::newRow("double") << dbl << 2 << QVariant(3.14159) << QStringLiteral("3.14");
    // Rounding -0.001 to two places would give -0.00. The sign is dropped when only zeros are
    // left, while -0.01 below keeps it.
    QTest::newRow("negative zero removed") << dbl << 2 << QVariant(-0.001) << QStringLiteral("0.00");
    QTest::newRow("negative zero without decimals") << dbl << 0 << QVariant(-0.4) << QStringLiteral("0");
    QTest::newRow("small negative kept") << dbl << 2 << QVariant(-0.01) << QStringLiteral("-0.01");
    // NaN keeps the shape of a number, with an en dash in place of each digit: two decimals give
    // one dash, a point and two more dashes.
    QTest::newRow("double NaN") << dbl << 2 << QVariant(nan) << QStringLiteral("\u2013.\u2013\u2013");
    QTest::newRow("double NaN without decimals") << dbl << 0 << QVariant(nan) << QStringLiteral("\u2013");
    QTest::newRow("float") << int(FactMetaData::valueTypeFloat) << 2 << QVariant(1.25f) << QStringLiteral("1.25");
    // 3725.9 s is 3600 + 120 + 5.9, hence 01:02:05: the fraction is cut off, not rounded, and the
    // three decimal places have no effect.
    QTest::newRow("elapsed") << elapsed << 3 << QVariant(3725.9) << QStringLiteral("01:02:05");
    // 90000 s is 86400 + 3600; the full day is dropped and one hour is left.
    QTest::newRow("elapsed wraps at a day") << elapsed << 3 << QVariant(90000.0) << QStringLiteral("01:00:00");
    QTest::newRow("elapsed NaN") << elapsed << 3 << QVariant(nan) << QStringLiteral("\u2013\u2013:\u2013\u2013:\u2013\u2013");
    QTest::newRow("bool") << int(FactMetaData::valueTypeBool) << 0 << QVariant(true) << QStringLiteral("true");
    QTest::newRow("int") << int(FactMetaData::valueTypeInt32) << 3 << QVariant(-42) << QStringLiteral("-42");
    QTest::newRow("string") << int(FactMetaData::valueTypeString) << 3 << QVariant(QStringLiteral("x"))
                            << QStringLiteral("x");
}

void FactTest::valueString()
{
    QFETCH(int, type);
    QFETCH(int, decimals);
    QFETCH(QVariant, raw);
    QFETCH(QString, text);

    Fact fact(0, QStringLiteral("value"), static_cast<FactMetaData::ValueType_t>(type));
    fact.metaData()->setDecimalPlaces(decimals);
    fact.setRawValue(raw);
    QCOMPARE(fact.valueString(), text);
    // With no enumeration strings set, this falls back to the plain value text.
    QCOMPARE(fact.enumOrValueString(), text);
}

void FactTest::enumIndexOfUnknownValue()
{
    Fact fact(0, QStringLiteral("mode"), FactMetaData::valueTypeUint32);
    fact.setEnumInfo({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}, {1u, 2u, 3u});
    fact.setRawValue(2u);
    QCOMPARE(fact.enumIndex(), 1);
    QCOMPARE(fact.enumStringValue(), QStringLiteral("Two"));

    QSignalSpy enumsSpy(&fact, &Fact::enumsChanged);
    fact.setRawValue(7u);
    // 7 is not among the values 1, 2 and 3, so it gets an added entry at index 3, after the three
    // known ones.
    QCOMPARE(fact.enumIndex(), 3);
    QCOMPARE(fact.enumStrings().last(), QStringLiteral("Unknown: 7"));
    // The list has already grown, but enumsChanged is not sent within the calls above; it arrives
    // once wait() runs the event loop. Asking for the index again afterwards finds the added entry
    // instead of appending another, so the count stays at 4.
    QCOMPARE(enumsSpy.count(), 0);
    QVERIFY(enumsSpy.wait(1000));
    QCOMPARE(fact.enumIndex(), 3);
    QCOMPARE(fact.enumStrings().count(), 4);

    fact.setEnumStringValue(QStringLiteral("One"));
    QCOMPARE(fact.rawValue(), QVariant(1u));
    fact.setEnumStringValue(QStringLiteral("one"));
    QCOMPARE(fact.rawValue(), QVariant(1u));
}

void FactTest::floatEnumMatchesNearValue()
{
    Fact fact(0, QStringLiteral("gain"), FactMetaData::valueTypeFloat);
    fact.setEnumInfo({QStringLiteral("Low"), QStringLiteral("High")}, {0.1f, 0.5f});
    // 0.1000001f and 0.1f are different floats, so an exact comparison would miss and add an
    // unknown entry. The count of 2 shows that none was added.
    fact.setRawValue(0.1000001f);
    QCOMPARE(fact.enumIndex(), 0);
    QCOMPARE(fact.enumStrings().count(), 2);
}

void FactTest::setEnumIndexOutsideList()
{
    Fact fact(0, QStringLiteral("mode"), FactMetaData::valueTypeUint32);
    fact.setEnumInfo({QStringLiteral("One")}, {1u});
    // This has to come before the call that logs, and the test fails if the warning never arrives.
    // Index 5 in a list of one entry leaves the value as it was.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Enum index out of range")));
    fact.setEnumIndex(5);
    QCOMPARE(fact.rawValue(), QVariant(0));
    fact.setEnumIndex(0);
    QCOMPARE(fact.rawValue(), QVariant(1u));
}

void FactTest::selectedBitmaskStrings()
{
    Fact fact(0, QStringLiteral("options"), FactMetaData::valueTypeUint32);
    fact.metaData()->setBitmaskInfo({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {1u, 2u, 4u});
    QCOMPARE(fact.selectedBitmaskStrings(), QStringList({QStringLiteral("Not value selected")}));
    fact.setRawValue(5u);
    // 5 is 1 + 4, so the first and third strings are selected and the second, with value 2, is
    // not.
    QCOMPARE(fact.selectedBitmaskStrings(), QStringList({QStringLiteral("a"), QStringLiteral("c")}));
}

void FactTest::clamp()
{
    Fact fact(0, QStringLiteral("throttle"), FactMetaData::valueTypeUint8);
    fact.metaData()->setRawMax(200);
    fact.setRawValue(17);
    QCOMPARE(fact.clamp(QStringLiteral("250")).toInt(), 200);
    QCOMPARE(fact.clamp(QStringLiteral("150")), QVariant(150u));
    // Text that is no number gives back the fact's current value. That is still 17 after the two
    // calls above, so clamp() returns its result without storing it.
    QCOMPARE(fact.clamp(QStringLiteral("lots")), QVariant(17u));
    // The lower bound of 0 was not set here; it comes from the uint8 type. With true as the second
    // argument the range is not checked, so 250, which converts, gives no error.
    QCOMPARE(fact.validate(QStringLiteral("250"), false), QStringLiteral("Value must be within 0 and 200"));
    QCOMPARE(fact.validate(QStringLiteral("250"), true), QString());
}

void FactTest::labelFallback()
{
    Fact fact(0, QStringLiteral("name"), FactMetaData::valueTypeInt32);
    // A label is preferred, then the short description, then the name. Filling them in from the
    // last choice to the first shows each one taking over.
    QCOMPARE(fact.label(), QStringLiteral("name"));
    fact.metaData()->setShortDescription(QStringLiteral("short"));
    QCOMPARE(fact.label(), QStringLiteral("short"));
    fact.metaData()->setLabel(QStringLiteral("Label"));
    QCOMPARE(fact.label(), QStringLiteral("Label"));
}

void FactTest::copyHasNoMetaData()
{
    Fact source(3, QStringLiteral("source"), FactMetaData::valueTypeInt32);
    source.setRawValue(9);
    Fact copy(source);
    QCOMPARE(copy.name(), QStringLiteral("source"));
    QCOMPARE(copy.componentId(), 3);
    // Name, component id and value come across but the metadata pointer does not, so the calls
    // below have to cope with null.
    QVERIFY(!copy.metaData());

    // Each ignoreMessage() covers one message, so it is repeated before each call whose warning is
    // expected. A plain string must match the whole message, quotes included.
    QTest::ignoreMessage(QtWarningMsg, "Meta data pointer missing \"source\"");
    QCOMPARE(copy.cookedValue(), QVariant(9));
    QCOMPARE(copy.validate(QStringLiteral("1"), false), QStringLiteral("Internal error: Meta data pointer missing"));
    QTest::ignoreMessage(QtWarningMsg, "Meta data pointer missing \"source\"");
    // A write without metadata is dropped, so the value stays 9.
    copy.setRawValue(10);
    QCOMPARE(copy.rawValue(), QVariant(9));
    QTest::ignoreMessage(QtWarningMsg, "Meta data pointer missing \"source\"");
    QCOMPARE(copy.decimalPlaces(), 3);
}

// Facts made on the shared default metadata hold no copy of their own, and an assignment onto
// one never writes into what the others read.
void FactTest::sharedDefaultMetaData()
{
    Fact first(1, QStringLiteral("first"), FactMetaData::valueTypeDouble, Fact::SharedDefault());
    Fact second(2, QStringLiteral("second"), FactMetaData::valueTypeDouble, Fact::SharedDefault());
    Fact integer(3, QStringLiteral("integer"), FactMetaData::valueTypeInt32, Fact::SharedDefault());
    // Both are double facts, so they point at the same metadata; the int32 fact gets metadata of
    // its own type.
    QCOMPARE(first.metaData(), second.metaData());
    QCOMPARE(integer.metaData()->type(), FactMetaData::valueTypeInt32);
    first.setRawValue(2.5);
    QCOMPARE(first.rawValue().toDouble(), 2.5);

    // Made without SharedDefault, this fact has metadata of its own, so setting units on it does
    // not touch the shared one.
    Fact labelled(4, QStringLiteral("labelled"), FactMetaData::valueTypeDouble);
    labelled.metaData()->setRawUnits(QStringLiteral("m"));
    labelled.setRawValue(7.0);
    first = labelled;
    QCOMPARE(first.name(), QStringLiteral("labelled"));
    QCOMPARE(first.metaData()->rawUnits(), QStringLiteral("m"));
    QVERIFY(first.metaData() != labelled.metaData());
    QVERIFY(second.metaData()->rawUnits().isEmpty());
    // A fact made after the assignment shows that the shared default itself is still without
    // units, not just what second reads.
    QVERIFY(Fact(5, QStringLiteral("later"), FactMetaData::valueTypeDouble, Fact::SharedDefault()).metaData()->rawUnits().isEmpty());
}

void FactTest::rebootMessages_data()
{
    QTest::addColumn<bool>("vehicleReboot");
    QTest::addColumn<bool>("appRestart");
    QTest::addColumn<int>("expectedKind");
    QTest::addColumn<QString>("expectedText");

    // Both flags are set here and the vehicle message wins; one message is shown, not two.
    QTest::newRow("vehicle") << true << true << int(OBKAppMessages::Kind::RebootVehicle)
                             << QStringLiteral("Reboot vehicle for changes to take effect.");
    QTest::newRow("application") << false << true << int(OBKAppMessages::Kind::RebootApp)
                                 << QStringLiteral("Restart application for changes to take effect.");
    QTest::newRow("neither") << false << false << -1 << QString();
}

// A change by the user asks for the reboot message; the same change from the owner does not.
void FactTest::rebootMessages()
{
    QFETCH(bool, vehicleReboot);
    QFETCH(bool, appRestart);
    QFETCH(int, expectedKind);
    QFETCH(QString, expectedText);

    QList<QPair<int, QString>> shown;
    const OBKAppMessages::Presenter previous =
        OBKAppMessages::setPresenter([&shown](OBKAppMessages::Kind kind, const QString &message, const QString &title) {
            // QVERIFY returns from the lambda only, so a title that is not empty marks the test as
            // failed and leaves the message out of the list.
            QVERIFY(title.isEmpty());
            shown.append({int(kind), message});
        });

    Fact fact(1, QStringLiteral("PARAM"), FactMetaData::valueTypeInt32);
    fact.metaData()->setVehicleRebootRequired(vehicleReboot);
    fact.metaData()->setObkRebootRequired(appRestart);
    fact.containerSetRawValue(4);
    QVERIFY(shown.isEmpty());
    fact.setRawValue(5);
    // Put back before the checks below, because a failing check returns from the function at once
    // and the lambda refers to the local list.
    OBKAppMessages::setPresenter(previous);

    if (expectedKind < 0) {
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first, expectedKind);
        QCOMPARE(shown.first().second, expectedText);
    }
}

OBK_REGISTER_TEST(FactTest);
#include "FactTest.moc"
