/*
 * Checks how a group of facts batches its change signals, finds facts by name and takes defaults
 * from metadata, and how a list model keeps groups ordered by id. initTestCase writes one JSON
 * file that the groups in the later cases load, so it has to run first. The two helper classes
 * open the base classes to the tests: one publishes protected members and the timer, the other
 * lets a case dictate the ids that the next message yields.
 */
#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "FactSystem/FactGroupListModel.h"
#include "FactSystem/FactGroupWithId.h"

#include "common/OBKTestMain.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// A telemetry-like group: two facts, a nested group, metadata from a file.
class FactGroupTestGroup : public FactGroup
{
public:
    // The facts are members and also children of the group. That works because members are
    // destroyed before the QObject base deletes its children, and a destroyed child has already
    // left its parent.
    FactGroupTestGroup(int rate, const QString &metaDataFile, QObject *parent = nullptr)
        : FactGroup(rate, metaDataFile, parent)
        , altitude(0, QStringLiteral("altitude"), FactMetaData::valueTypeDouble, this)
        , lat(0, QStringLiteral("lat"), FactMetaData::valueTypeDouble, this)
    {
        // Registers the members' addresses, so a lookup has to return these very objects, which
        // the tests compare by pointer. The metadata file describes altitude but has no entry for
        // lat.
        _addFact(&altitude, QStringLiteral("altitude"));
        _addFact(&lat, QStringLiteral("lat"));
    }
    using FactGroup::_addFact;
    using FactGroup::_addFactGroup;
    using FactGroup::_setTelemetryAvailable;
    // Lets a case see whether batching is running and wait for a tick.
    QTimer *updateTimer() { return &_updateTimer; }

    Fact altitude;
    Fact lat;
};

// A list of like devices; the test says which ids the next message names.
class FactGroupTestListModel : public FactGroupListModel
{
public:
    // The text is the prefix of the group names: with id 2 it gives battery2.
    explicit FactGroupTestListModel(const QString &metaDataFile, QObject *parent = nullptr)
        : FactGroupListModel("battery", parent)
        , _metaDataFile(metaDataFile)
    {
    }
    QList<uint32_t> nextIds;
    // Counts the groups made, which tells a reused group from a new one.
    int created = 0;

protected:
    // Ignores the message's content and answers with the ids set by the test. An empty list means
    // that the message is of no concern, so nothing is created.
    bool _shouldHandleMessage(const mavlink_message_t &message, QList<uint32_t> &ids) const override
    {
        Q_UNUSED(message)
        ids = nextIds;
        return !ids.isEmpty();
    }
    // The new group is a child of the list, which therefore deletes it. Its id is set before it is
    // returned, since the list orders its rows by that value.
    FactGroupWithId *_createFactGroupWithId(uint32_t id) override
    {
        created++;
        auto *group = new FactGroupWithId(_metaDataFile, this);
        group->id()->setRawValue(id);
        return group;
    }

private:
    const QString _metaDataFile;
};

// Batching of value signals, name lookups and the id-keyed group list.
class FactGroupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void updateRateBatchesValueChanged();
    void zeroRateSignalsAtOnce();
    void liveUpdates();
    void lookups();
    void metaDataDefaultsAndDuplicates();
    void telemetryAvailableOnce();
    void groupListOrderedById();

private:
    // Deletes the directory when the test object is destroyed, so the metadata file is there for
    // all cases.
    QTemporaryDir _dir;
    QString _metaDataFile;
};

// Qt Test calls this once before the other cases. The local QFile closes on return, which puts the
// content on disk before the first group reads it.
void FactGroupTest::initTestCase()
{
    _metaDataFile = _dir.filePath(QStringLiteral("TestGroup.json"));
    QFile file(_metaDataFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({ "fileType": "FactMetaData", "version": 1, "OBK.MetaData.Facts": [
        { "name": "altitude", "type": "double", "units": "vertical m", "default": 12.5, "decimalPlaces": 1 },
        { "name": "id", "type": "uint32", "shortDesc": "Device id" } ] })");
}

// A rate other than zero turns off a fact's own valueChanged and leaves it to the group's timer.
// rawValueChanged is not held back.
void FactGroupTest::updateRateBatchesValueChanged()
{
    FactGroupTestGroup group(50, _metaDataFile);
    QVERIFY(!group.altitude.sendValueChangedSignals());
    QSignalSpy valueSpy(&group.altitude, &Fact::valueChanged);
    QSignalSpy rawSpy(&group.altitude, &Fact::rawValueChanged);

    // No event loop runs during these ten changes, so the timer cannot fire between them: ten raw
    // signals, no value signal yet.
    for (int i = 1; i <= 10; ++i) {
        group.altitude.containerSetRawValue(double(i));
    }
    QCOMPARE(rawSpy.count(), 10);
    QCOMPARE(valueSpy.count(), 0);

    QVERIFY(valueSpy.wait(2000));
    QCOMPARE(valueSpy.count(), 1);
    // The ten changes are merged into one signal with the latest value, 10; the nine before it are
    // never announced.
    QCOMPARE(valueSpy.first().first().toDouble(), 10.0);

    // A tick with nothing new sends nothing.
    QSignalSpy tickSpy(group.updateTimer(), &QTimer::timeout);
    QVERIFY(tickSpy.wait(2000));
    QCOMPARE(valueSpy.count(), 1);
}

// With rate 0 there is no timer, and two changes give two signals without any event loop.
void FactGroupTest::zeroRateSignalsAtOnce()
{
    FactGroupTestGroup group(0, _metaDataFile);
    QVERIFY(group.altitude.sendValueChangedSignals());
    QVERIFY(!group.updateTimer()->isActive());
    QSignalSpy valueSpy(&group.altitude, &Fact::valueChanged);
    group.altitude.containerSetRawValue(3.0);
    group.altitude.containerSetRawValue(4.0);
    QCOMPARE(valueSpy.count(), 2);
}

// Live updates suspend batching: the timer stops and facts signal for themselves until they are
// switched off again. The long rate of 1000 serves just to have a timer to stop and restart.
void FactGroupTest::liveUpdates()
{
    FactGroupTestGroup group(1000, _metaDataFile);
    QSignalSpy sendSpy(&group.lat, &Fact::sendValueChangedSignalsChanged);
    group.setLiveUpdates(true);
    QVERIFY(!group.updateTimer()->isActive());
    QVERIFY(group.lat.sendValueChangedSignals());
    QCOMPARE(sendSpy.count(), 1);
    group.setLiveUpdates(false);
    QVERIFY(group.updateTimer()->isActive());
    QVERIFY(!group.lat.sendValueChangedSignals());

    // With rate 0 there is no batching to return to, so switching live updates off must leave the
    // facts signalling at once.
    FactGroupTestGroup unbatched(0, _metaDataFile);
    unbatched.setLiveUpdates(false);
    QVERIFY(unbatched.lat.sendValueChangedSignals());
    QVERIFY(!unbatched.updateTimer()->isActive());
}

// A name is either a fact of the group itself or one group and one fact joined by a dot. An
// upper-case first letter is accepted in both parts.
void FactGroupTest::lookups()
{
    FactGroupTestGroup vehicle(0, _metaDataFile);
    FactGroupTestGroup gps(0, _metaDataFile);
    vehicle._addFactGroup(&gps, QStringLiteral("gps"));

    QCOMPARE(vehicle.getFact(QStringLiteral("Altitude")), &vehicle.altitude);
    QCOMPARE(vehicle.getFact(QStringLiteral("gps.lat")), &gps.lat);
    QCOMPARE(vehicle.getFact(QStringLiteral("Gps.Lat")), &gps.lat);
    QVERIFY(vehicle.factExists(QStringLiteral("gps.altitude")));
    QCOMPARE(vehicle.getFactGroup(QStringLiteral("Gps")), &gps);

    // Asking whether a fact exists logs nothing, whereas the failed getFact after it warns. An
    // expected warning has to be announced before the call, and one that does not come fails the
    // case.
    QVERIFY(!vehicle.factExists(QStringLiteral("heading")));
    QTest::ignoreMessage(QtWarningMsg, "Unknown Fact \"heading\"");
    QVERIFY(!vehicle.getFact(QStringLiteral("heading")));
    QTest::ignoreMessage(QtWarningMsg, "Only single level of hierarchy supported");
    QVERIFY(!vehicle.getFact(QStringLiteral("a.b.c")));
    // Announced twice because a single lookup in an unknown group is expected to warn twice.
    QTest::ignoreMessage(QtWarningMsg, "Unknown FactGroup \"wind\"");
    QTest::ignoreMessage(QtWarningMsg, "Unknown FactGroup \"wind\"");
    QVERIFY(!vehicle.getFact(QStringLiteral("wind.speed")));
    QTest::ignoreMessage(QtWarningMsg, "Unknown Fact \"\"");
    QVERIFY(!vehicle.getFact(QString()));

    // A nested group's facts are not listed among the outer group's own names.
    QCOMPARE(vehicle.factNames(), QStringList({QStringLiteral("altitude"), QStringLiteral("lat")}));
    QCOMPARE(vehicle.factGroupNames(), QStringList({QStringLiteral("gps")}));
}

void FactGroupTest::metaDataDefaultsAndDuplicates()
{
    FactGroupTestGroup group(0, _metaDataFile);
    // Nothing has set this fact yet: value, unit and the single decimal place all come from the
    // file's entry.
    QCOMPARE(group.altitude.rawValue(), QVariant(12.5));
    QCOMPARE(group.altitude.cookedUnits(), QStringLiteral("m"));
    QCOMPARE(group.altitude.valueString(), QStringLiteral("12.5"));

    // A second fact under a taken name is refused with a warning. The first stays in place, and as
    // the names did not change, no signal is sent.
    Fact other(0, QStringLiteral("altitude"), FactMetaData::valueTypeDouble);
    QSignalSpy namesSpy(&group, &FactGroup::factNamesChanged);
    QTest::ignoreMessage(QtWarningMsg, "Duplicate Fact \"altitude\"");
    group._addFact(&other, QStringLiteral("altitude"));
    QCOMPARE(group.getFact(QStringLiteral("altitude")), &group.altitude);
    QCOMPARE(namesSpy.count(), 0);

    // This class brings its own id fact and takes its type and description from the same file,
    // matched by name.
    FactGroupWithId withId(_metaDataFile);
    QCOMPARE(withId.id()->name(), QStringLiteral("id"));
    QCOMPARE(withId.id()->type(), FactMetaData::valueTypeUint32);
    QCOMPARE(withId.id()->shortDescription(), QStringLiteral("Device id"));
    QCOMPARE(withId.getFact(QStringLiteral("id")), withId.id());
}

// Availability turns on once and is announced once; a repeated call stays silent, so it can be
// made for each message.
void FactGroupTest::telemetryAvailableOnce()
{
    FactGroupTestGroup group(0, _metaDataFile);
    QSignalSpy spy(&group, &FactGroup::telemetryAvailableChanged);
    group._setTelemetryAvailable();
    group._setTelemetryAvailable();
    QCOMPARE(spy.count(), 1);
    QVERIFY(group.telemetryAvailable());
}

void FactGroupTest::groupListOrderedById()
{
    // The owner the list adds its groups to (a vehicle in the program).
    FactGroup vehicle(0, QString());
    FactGroupTestListModel list(_metaDataFile);
    // Watches the model from before the first insertion and fails the case if its rows and signals
    // disagree.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QByteArray noMessage(64, '\0');
    const auto &message = *reinterpret_cast<const mavlink_message_t *>(noMessage.constData());

    // Out of order on purpose: the rows should become 3, then 1 3, then 1 2 3.
    for (const uint32_t id : {3u, 1u, 2u}) {
        list.nextIds = {id};
        list.handleMessageForFactGroupCreation(&vehicle, message);
    }
    // An id that already has a group must not get another, so the count of created groups stays at
    // 3.
    list.nextIds = {2u};
    list.handleMessageForFactGroupCreation(&vehicle, message);
    list.nextIds = {};
    list.handleMessageForFactGroupCreation(&vehicle, message);

    QCOMPARE(list.created, 3);
    QCOMPARE(list.count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Row i holds id i + 1, whatever the order of arrival.
        QCOMPARE(list.value<FactGroupWithId *>(i)->id()->rawValue().toInt(), i + 1);
    }
    QCOMPARE(vehicle.factGroupNames(),
             QStringList({QStringLiteral("battery1"), QStringLiteral("battery2"), QStringLiteral("battery3")}));
    // Row 1 is the group with id 2, and the owner finds the same fact through the group's name.
    QCOMPARE(vehicle.getFact(QStringLiteral("battery2.id")), list.value<FactGroupWithId *>(1)->id());
}

OBK_REGISTER_TEST(FactGroupTest);
#include "FactGroupTest.moc"
