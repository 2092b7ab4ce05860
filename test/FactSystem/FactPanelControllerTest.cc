/*
 * Tests how the controller looks up parameters, reports missing ones and waits for late ones.
 * Before each test function and data row, init() swaps in hooks that read and fill the fixture's
 * members; the test then calls the controller and checks those members, the log or a signal spy.
 * The hooks are set through static functions and would outlast the test, so cleanup() puts the
 * former ones back. The waiting tests move a manual clock, so no real time passes.
 */
#include "common/OBKTestMain.h"

#include "common/LogLineRecorder.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactPanelController.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QSet>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The controller against a stand-in of the vehicle layer (its hooks replaced for the test): the
// vehicle's parameters are a set of names the test fills, so arrivals fall at chosen clock times.
class FactPanelControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingParameterIsReported_data();
    void missingParameterIsReported();
    void existingParameterIsHandedOut();
    void waitsForAllRequestedParameters();
    void secondRequestRestartsWait();

private:
    FactPanelController::VehicleSide _installed;
    // An arbitrary non-null address. It is compared and passed back to the hooks, which never
    // dereference it.
    Vehicle *const _vehicle = reinterpret_cast<Vehicle *>(quintptr(0x1000));
    QSet<QString> _present;
    QStringList _refreshed;
    QList<QPair<int, QString>> _noted;
    Fact _fact{1, QStringLiteral("HAVE"), FactMetaData::valueTypeInt32};
};

void FactPanelControllerTest::init()
{
    _installed = FactPanelController::vehicleSide();
    _present = {QStringLiteral("HAVE")};
    _refreshed.clear();
    _noted.clear();
    FactPanelController::setVehicleSide({
        .currentVehicle = [this] { return _vehicle; },
        .asObject = [](Vehicle *) { return static_cast<QObject *>(nullptr); },
        .parameterExists = [this](Vehicle *, int, const QString &name) { return _present.contains(name); },
        .parameter = [this](Vehicle *, int, const QString &name) { return name == _fact.name() ? &_fact : nullptr; },
        .refreshParameter = [this](Vehicle *, int componentId,
                                   const QString &name) { _refreshed.append(QStringLiteral("%1:%2").arg(componentId).arg(name)); },
        .defaultComponentId = [](Vehicle *) { return 42; },
        .noteMissingParameter = [this](int componentId, const QString &name) { _noted.append({componentId, name}); },
    });
}

void FactPanelControllerTest::cleanup()
{
    FactPanelController::setVehicleSide(_installed);
}

void FactPanelControllerTest::missingParameterIsReported_data()
{
    QTest::addColumn<int>("componentId");
    QTest::addColumn<bool>("report");
    QTest::addColumn<int>("reportedComponent");
    // -1 stands for the default component, which the hook gives as 42, while 7 is kept as it is.
    // The 0 in the last row is not read, because report is false there.
    QTest::newRow("default component") << -1 << true << 42;
    QTest::newRow("given component") << 7 << true << 7;
    QTest::newRow("not reported") << -1 << false << 0;
}

void FactPanelControllerTest::missingParameterIsReported()
{
    QFETCH(int, componentId);
    QFETCH(bool, report);
    QFETCH(int, reportedComponent);
    LogLineRecorder log(QStringLiteral("FactSystem.FactPanelController"));
    FactPanelController controller;
    QCOMPARE(controller.vehicle(), _vehicle);
    QCOMPARE(controller.getParameterFact(componentId, QStringLiteral("LACK"), report), nullptr);
    if (report) {
        // The outer parentheses keep the commas in the template arguments and braces from
        // splitting the macro's arguments.
        QCOMPARE(_noted, (QList<QPair<int, QString>>{{reportedComponent, QStringLiteral("LACK")}}));
        QVERIFY(log.contains(QStringLiteral("Missing parameter: %1 \"LACK\"").arg(reportedComponent)));
    } else {
        QVERIFY(_noted.isEmpty());
        QVERIFY(log.lines().isEmpty());
    }
}

void FactPanelControllerTest::existingParameterIsHandedOut()
{
    FactPanelController controller;
    QVERIFY(controller.parameterExists(1, QStringLiteral("HAVE")));
    QCOMPARE(controller.getParameterFact(1, QStringLiteral("HAVE")), &_fact);
    QVERIFY(_noted.isEmpty());
}

void FactPanelControllerTest::waitsForAllRequestedParameters()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    FactPanelController controller;
    QSignalSpy available(&controller, &FactPanelController::missingParametersAvailable);
    controller.getMissingParameters({QStringLiteral("A"), QStringLiteral("B")});
    // Each name is requested once, before the clock moves, and for component 1.
    QCOMPARE(_refreshed, (QStringList{"1:A", "1:B"}));

    clock.advance(700);
    _present.insert(QStringLiteral("A"));
    clock.advance(500); // 1.2 s
    _present.insert(QStringLiteral("B"));
    // Both names are present at 1.2 s, yet nothing is signalled before the next check. With checks
    // every 500 ms, those at 0.5 s and 1.0 s still miss a name, and the one at 1.5 s is the first
    // to find both.
    QCOMPARE(available.count(), 0);
    clock.advance(299);
    QCOMPARE(available.count(), 0);
    clock.advance(1); // the run at 1.5 s
    QCOMPARE(available.count(), 1);
    // After the signal the wait is over: more time brings no second signal, and no name is
    // requested again.
    clock.advance(5000);
    QCOMPARE(available.count(), 1);
    QCOMPARE(_refreshed.size(), 2);
}

void FactPanelControllerTest::secondRequestRestartsWait()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    FactPanelController controller;
    QSignalSpy available(&controller, &FactPanelController::missingParametersAvailable);
    controller.getMissingParameters({QStringLiteral("A")});
    clock.advance(400);
    controller.getMissingParameters({QStringLiteral("B")});
    _present.unite({QStringLiteral("A"), QStringLiteral("B")});
    // The second request came at 400 ms, so the run falls at 400 + 500 = 900 ms. Had the first
    // wait gone on, its run at 500 ms would have signalled within these 499 ms, as both names are
    // already present.
    clock.advance(499);
    QCOMPARE(available.count(), 0);
    clock.advance(1);
    QCOMPARE(available.count(), 1);
}

OBK_REGISTER_TEST(FactPanelControllerTest);
#include "FactPanelControllerTest.moc"
