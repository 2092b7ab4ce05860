/*
 * Drives the mode reader against a scripted peer and checks both ends: which indices the peer was
 * asked for, and which list the reader built and handed on. Each test scripts the peer with
 * startPeer(), attaches its signal spies, triggers a read by request() or by a monitor message,
 * and waits for requestCompleted. The firmware plugin is a singleton that records the lists handed
 * to it, so it is reset around each test to keep one test's record out of the next.
 */
#include "PeerVehicleFixture.h"
#include "TestFirmwarePlugin.h"
#include "common/OBKTestMain.h"

#include "Vehicle/StandardModes.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The autopilot's own mode list read from the scripted vehicle over UDP, one AVAILABLE_MODES
// index at a time: standard names, unique names, properties, failures, restarts and the
// monitor's sequence number.
class StandardModesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsEveryIndexInTurn();
    void namesAndProperties_data();
    void namesAndProperties();
    void failureKeepsWhatWasRead();
    void doubledAnswerCountsOnce();
    void requestDuringReadStartsOver();
    void monitorSequenceChanges();

private:
    // `results` maps an index, written as a string, to a scripted outcome for that index, such as
    // "4" to "unsupported" or "1" to "twice". Indices left out are answered normally.
    bool startPeer(const QJsonArray &modes, const QJsonObject &results = {});
    // Goes through the fixture's vehicle, so call it only after startPeer() has succeeded.
    StandardModes *modes() const { return _fixture->vehicle()->standardModes(); }
    // Indices the peer was asked for, in order.
    QList<int> requestedIndices() const;
    static QJsonArray namedModes(int count);

    std::unique_ptr<PeerVehicleFixture> _fixture;
};

namespace {

QStringList namesOf(const FlightModeList &modes)
{
    QStringList names;
    for (const FirmwareFlightMode &mode : modes) {
        names.append(mode.modeName);
    }
    return names;
}

} // namespace

void StandardModesTest::init()
{
    TestFirmwarePlugin::instance()->reset();
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void StandardModesTest::cleanup()
{
    // The vehicle goes first, so that the plugin's reset also clears whatever was recorded up to
    // its end.
    _fixture.reset();
    TestFirmwarePlugin::instance()->reset();
}

bool StandardModesTest::startPeer(const QJsonArray &modes, const QJsonObject &results)
{
    QString error;
    const QJsonObject config{{"availableModes", QJsonObject{{"modes", modes}, {"results", results}}}};
    if (!_fixture->start(config, &error, false, MAV_AUTOPILOT_GENERIC)) {
        qWarning() << error;
        return false;
    }
    return true;
}

// Repeats are kept, so a second read shows up as 1, 2, 1, 2. Call flushFromPeer() first, as the
// peer's events arrive separately from the reader's signals.
QList<int> StandardModesTest::requestedIndices() const
{
    QList<int> indices;
    for (const QJsonObject &event : _fixture->peer().events(QStringLiteral("availableModes"))) {
        indices.append(event.value("index").toInt());
    }
    return indices;
}

// Numbers modes from 1 as the protocol's indices do: index 3 is "Mode3" with custom mode 103, at
// position 2 of the list.
QJsonArray StandardModesTest::namedModes(int count)
{
    QJsonArray modes;
    for (int i = 1; i <= count; ++i) {
        modes.append(QJsonObject{{"name", QStringLiteral("Mode%1").arg(i)}, {"custom_mode", 100 + i}});
    }
    return modes;
}

void StandardModesTest::readsEveryIndexInTurn()
{
    QVERIFY(startPeer(namedModes(3)));
    QSignalSpy updated(modes(), &StandardModes::modesUpdated);
    QSignalSpy completed(modes(), &StandardModes::requestCompleted);
    QSignalSpy flightModesChanged(_fixture->vehicle(), &Vehicle::flightModesChanged);

    modes()->request();
    // wait() succeeds only for a signal emitted during the call, so it has to follow the request
    // directly, with no event loop run in between.
    QVERIFY(completed.wait(10000));
    QVERIFY(_fixture->flushFromPeer());

    QCOMPARE(requestedIndices(), (QList<int>{1, 2, 3}));
    QCOMPARE(updated.count(), 1);
    QCOMPARE(completed.count(), 1);
    // One change for the whole list, not one for each mode read.
    QCOMPARE(flightModesChanged.count(), 1);
    const QList<FlightModeList> &handed = TestFirmwarePlugin::instance()->availableModeUpdates;
    QCOMPARE(handed.size(), 1);
    QCOMPARE(namesOf(handed.first()), (QStringList{"Mode1", "Mode2", "Mode3"}));
    QCOMPARE(handed.first().at(2).customMode, 103U);
    // Every request is REQUEST_MESSAGE for AVAILABLE_MODES to the autopilot, the index in param2.
    const QList<QJsonObject> commands = _fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE);
    QCOMPARE(commands.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject fields = commands.at(i).value("fields").toObject();
        QCOMPARE(fields.value("param1").toInt(), 435);
        QCOMPARE(fields.value("param2").toInt(), i + 1);
        QCOMPARE(fields.value("target_component").toInt(), 1);
    }
}

// Each row gives the modes sent and, position by position, the names and flags expected back.
// QtTest runs init() and cleanup() for each row, so each has its own peer and vehicle.
void StandardModesTest::namesAndProperties_data()
{
    QTest::addColumn<QJsonArray>("sent");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<bool>>("canBeSet");
    QTest::addColumn<QList<bool>>("advanced");

    // The defaults describe a plain mode: standard mode 0 keeps the vehicle's own name, and
    // properties 0 leaves it selectable and not advanced.
    const auto mode = [](const QString &name, int standardMode = 0, int properties = 0) {
        return QJsonObject{{"name", name}, {"standard_mode", standardMode}, {"properties", properties}};
    };
    // The first holder of a name keeps it and later ones are numbered from 1. Names are compared
    // after standard ones are put in, which is why LAND and QLAND, both standard mode 7, become
    // "Land" and "Land (1)" further down.
    QTest::newRow("equal names made unique")
        << QJsonArray{mode("Hold"), mode("Hold"), mode("Acro"), mode("Hold")}
        << QStringList{"Hold", "Hold (1)", "Acro", "Hold (2)"} << QList<bool>(4, true) << QList<bool>(4, false);
    // Standard mode 2 becomes "Orbit" and cannot be set, although its properties are 0: the
    // standard mode itself can withhold selection.
    QTest::newRow("standard names replace the vehicle's")
        << QJsonArray{mode("Circle", 2), mode("PosCtl", 1), mode("Return", 5), mode("Own", 0)}
        << QStringList{"Orbit", "Position", "Safe Recovery", "Own"} << QList<bool>{false, true, true, true}
        << QList<bool>(4, false);
    // The fixed names never lift the vehicle's own "not selectable": its Land may be one the
    // operator cannot choose, while another Land can be.
    QTest::newRow("standard modes keep the vehicle's bits")
        << QJsonArray{mode("LAND", 7, 2), mode("AUTO", 6, 0), mode("QLAND", 7, 0), mode("TKOFF", 8, 2),
                      mode("FBWB", 3, 0), mode("ALT_HOLD", 4, 1)}
        << QStringList{"Land", "Mission", "Land (1)", "Takeoff", "Cruise", "Altitude"}
        << QList<bool>{false, true, true, false, true, true} << QList<bool>{false, false, false, false, false, true};
    // Bit 1 marks a mode advanced and bit 2 makes it not selectable, so 3 gives both: C is
    // advanced and cannot be set.
    QTest::newRow("property bits") << QJsonArray{mode("A", 0, 1), mode("B", 0, 2), mode("C", 0, 3)}
                                   << QStringList{"A", "B", "C"} << QList<bool>{true, false, false}
                                   << QList<bool>{true, false, true};
    QTest::newRow("34 bytes of a 35-byte name")
        << QJsonArray{mode(QString(35, 'x'))} << QStringList{QString(34, 'x')} << QList<bool>{true} << QList<bool>{false};
}

void StandardModesTest::namesAndProperties()
{
    QFETCH(QJsonArray, sent);
    QFETCH(QStringList, names);
    QFETCH(QList<bool>, canBeSet);
    QFETCH(QList<bool>, advanced);
    QVERIFY(startPeer(sent));
    QSignalSpy completed(modes(), &StandardModes::requestCompleted);

    modes()->request();
    QVERIFY(completed.wait(10000));

    QCOMPARE(namesOf(modes()->modes()), names);
    QList<bool> settable;
    QList<bool> advancedModes;
    for (const FirmwareFlightMode &mode : modes()->modes()) {
        settable.append(mode.canBeSet);
        advancedModes.append(mode.advanced);
        // The message is sent with no vehicle type, and each mode is expected to be offered for
        // both kinds.
        QVERIFY(mode.fixedWing && mode.multiRotor);
    }
    QCOMPARE(settable, canBeSet);
    QCOMPARE(advancedModes, advanced);
}

// Index 4 of 6 fails, so 5 and 6 are never asked for. The three modes read stay in modes(), but
// neither modesUpdated nor the plugin hears of them; requestCompleted alone therefore does not
// mean that a full list was read.
void StandardModesTest::failureKeepsWhatWasRead()
{
    QVERIFY(startPeer(namedModes(6), QJsonObject{{"4", "unsupported"}}));
    QSignalSpy updated(modes(), &StandardModes::modesUpdated);
    QSignalSpy completed(modes(), &StandardModes::requestCompleted);

    modes()->request();
    QVERIFY(completed.wait(10000));
    QVERIFY(_fixture->flushFromPeer());

    QCOMPARE(requestedIndices(), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(namesOf(modes()->modes()), (QStringList{"Mode1", "Mode2", "Mode3"}));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(updated.count(), 0);
    QVERIFY(TestFirmwarePlugin::instance()->availableModeUpdates.isEmpty());
}

void StandardModesTest::doubledAnswerCountsOnce()
{
    // A link that duplicates datagrams: the second copy of mode 1 comes while mode 2 is asked for.
    QVERIFY(startPeer(namedModes(3), QJsonObject{{"1", "twice"}}));
    QSignalSpy completed(modes(), &StandardModes::requestCompleted);

    modes()->request();
    QVERIFY(completed.wait(10000));
    QVERIFY(_fixture->flushFromPeer());

    // Had the second copy been taken as the answer to index 2, Mode1 would stand in the list twice
    // and Mode2 would be missing or misplaced.
    QCOMPARE(requestedIndices(), (QList<int>{1, 2, 3}));
    QCOMPARE(namesOf(modes()->modes()), (QStringList{"Mode1", "Mode2", "Mode3"}));
    QCOMPARE(TestFirmwarePlugin::instance()->availableModeUpdates.size(), 1);
}

void StandardModesTest::requestDuringReadStartsOver()
{
    QVERIFY(startPeer(namedModes(3)));
    QSignalSpy completed(modes(), &StandardModes::requestCompleted);

    // The second call comes while index 1 is asked for: that answer is dropped and the read
    // starts again from index 1.
    modes()->request();
    modes()->request();
    QVERIFY(completed.wait(10000));
    QVERIFY(_fixture->flushFromPeer());

    // Index 1 appears once for the abandoned read and once for the new one. The abandoned read
    // reports no completion of its own, so two calls give a single requestCompleted.
    QCOMPARE(requestedIndices(), (QList<int>{1, 1, 2, 3}));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(namesOf(modes()->modes()), (QStringList{"Mode1", "Mode2", "Mode3"}));
}

void StandardModesTest::monitorSequenceChanges()
{
    QVERIFY(startPeer(namedModes(2)));
    QSignalSpy completed(modes(), &StandardModes::requestCompleted);
    // Sends the monitor message from the peer; the test never calls request(), so each read seen
    // here was started by a sequence number.
    const auto monitor = [this](int seq) {
        _fixture->peer().command(
            {{"do", "send"}, {"name", "AVAILABLE_MODES_MONITOR"}, {"fields", QJsonObject{{"seq", seq}}}});
    };

    // The first sequence number always reads the list; the same one again reads nothing.
    monitor(0);
    // Zero must count as news the first time, so "no number seen yet" has to stay distinct from a
    // received 0.
    QVERIFY(completed.wait(10000));
    monitor(0);
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(requestedIndices(), (QList<int>{1, 2}));

    // A jump from 0 to 7 shows that a differing number is enough; it need not be the next one.
    monitor(7);
    QVERIFY(completed.wait(10000));
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(requestedIndices(), (QList<int>{1, 2, 1, 2}));
    // Three monitor messages, two reads: the repeated 0 added none.
    QCOMPARE(completed.count(), 2);
}

OBK_REGISTER_TEST(StandardModesTest);
#include "StandardModesTest.moc"
