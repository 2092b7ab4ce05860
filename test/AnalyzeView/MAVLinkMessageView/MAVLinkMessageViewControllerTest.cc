#include "AnalyzeView/MAVLinkMessageView/MAVLinkChartController.h"
#include "AnalyzeView/MAVLinkMessageView/MAVLinkMessageViewController.h"
#include "AnalyzeView/MAVLinkMessageView/OBKMAVLinkMessage.h"
#include "AnalyzeView/MAVLinkMessageView/OBKMAVLinkMessageField.h"
#include "AnalyzeView/MAVLinkMessageView/OBKMAVLinkSystem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleCommsFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/ScriptedVehicle.h"

#include <QtCharts/QLineSeries>
#include <QtCore/QJsonArray>
#include <QtTest/QtTest>

// The message view against the scripted vehicle through the vehicle manager: entries per instance,
// decoded values, smoothed rates, rate requests, and a charted vehicle that goes away.
class MAVLinkMessageViewControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void entriesAndValues();
    void smoothedRates();
    void setRateReachesTheVehicle();
    void chartKeepsTwoPointsPerColumn();
    void vehicleGoesWhileCharted();

private:
    void send(const QString &name, const QJsonObject &fields, int compid = 1, int count = 1);
    // The entry of that name of the active system, once it has been counted `count` times.
    OBKMAVLinkMessage *waitFor(const QString &name, quint64 count = 1);
    OBKMAVLinkMessageField *field(OBKMAVLinkMessage *message, const QString &name) const;

    std::unique_ptr<VehicleCommsFixture> _fixture;
    std::unique_ptr<ScriptedVehicle> _peer;
    std::unique_ptr<MAVLinkMessageViewController> _messageView;
    Vehicle *_vehicle = nullptr;
};

void MAVLinkMessageViewControllerTest::init()
{
    SettingsManager::instance()->init();
    _fixture = std::make_unique<VehicleCommsFixture>();
    quint16 port = 0;
    QVERIFY(_fixture->udpLink(QStringLiteral("UDP Link"), false, &port));
    _peer = std::make_unique<ScriptedVehicle>();
    QString error;
    QVERIFY2(_peer->start({{"heartbeatMs", 0}, {"target", QJsonObject{{"port", port}}}}, &error), qPrintable(error));
    _messageView = std::make_unique<MAVLinkMessageViewController>();
    send(QStringLiteral("HEARTBEAT"), {{"type", 2}, {"autopilot", 12}, {"mavlink_version", 3}});
    _vehicle = _fixture->waitForVehicle(1);
    QVERIFY(_vehicle);
    _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
    QTRY_VERIFY_WITH_TIMEOUT(_messageView->activeSystem() && _messageView->activeSystem()->id() == 1, OBKTest::peerStartMs);
}

void MAVLinkMessageViewControllerTest::cleanup()
{
    _messageView.reset();
    _fixture.reset();
    _peer.reset();
}

void MAVLinkMessageViewControllerTest::send(const QString &name, const QJsonObject &fields, int compid, int count)
{
    _peer->command({{"do", "send"}, {"name", name}, {"sysid", 1}, {"compid", compid}, {"fields", fields}, {"count", count}});
}

OBKMAVLinkMessage *MAVLinkMessageViewControllerTest::waitFor(const QString &name, quint64 count)
{
    OBKMAVLinkMessage *found = nullptr;
    const auto find = [&] {
        found = nullptr;
        OBKMAVLinkSystem *system = _messageView->activeSystem();
        for (int i = 0; system && i < system->messages()->count(); ++i) {
            auto *message = static_cast<OBKMAVLinkMessage *>(system->messages()->objectAt(i));
            if (message->name() == name && message->count() >= count) {
                found = message;
            }
        }
        return found != nullptr;
    };
    (void)QTest::qWaitFor(find, OBKTest::peerStartMs);
    return found;
}

OBKMAVLinkMessageField *MAVLinkMessageViewControllerTest::field(OBKMAVLinkMessage *message, const QString &name) const
{
    for (int i = 0; message && i < message->fields()->count(); ++i) {
        auto *candidate = static_cast<OBKMAVLinkMessageField *>(message->fields()->objectAt(i));
        if (candidate->name() == name) {
            return candidate;
        }
    }
    return nullptr;
}

void MAVLinkMessageViewControllerTest::entriesAndValues()
{
    OBKMAVLinkSystem *system = _messageView->activeSystem();
    QCOMPARE(_messageView->systemNames(), QStringList{QStringLiteral("System 1")});
    // The heartbeat came first: it is selected and stays so as entries sort before it.
    QCOMPARE(system->selectedMessage()->name(), QStringLiteral("HEARTBEAT"));

    send(QStringLiteral("BATTERY_STATUS"), {{"id", 1}, {"voltages", QJsonArray{11000}}});
    send(QStringLiteral("BATTERY_STATUS"), {{"id", 0}});
    send(QStringLiteral("NAMED_VALUE_FLOAT"), {{"name", QStringLiteral("abcdefghij")}, {"value", 2.5}});
    send(QStringLiteral("SYSTEM_TIME"), {{"time_boot_ms", 3723000}, {"time_unix_usec", 0}});
    QVERIFY(waitFor(QStringLiteral("BATTERY_STATUS [0]")));
    QVERIFY(waitFor(QStringLiteral("BATTERY_STATUS [1]")));
    OBKMAVLinkMessage *named = waitFor(QStringLiteral("NAMED_VALUE_FLOAT [abcdefghij]"));
    QVERIFY(named);
    OBKMAVLinkMessage *time = waitFor(QStringLiteral("SYSTEM_TIME"));
    QVERIFY(time);
    QCOMPARE(system->selectedMessage()->name(), QStringLiteral("HEARTBEAT"));
    QCOMPARE(system->compIDsStr(), QStringList({QStringLiteral("Comp All"), QStringLiteral("Comp 1")}));

    // Values are decoded once a message is selected; an index past the end changes nothing.
    const int count = system->messages()->count();
    system->setSelected(count + 2);
    QCOMPARE(system->selectedMessage()->name(), QStringLiteral("HEARTBEAT"));
    system->setSelected(system->messages()->indexOf(time));
    QVERIFY(time->selected());
    QCOMPARE(field(time, QStringLiteral("time_boot_ms"))->value(), QStringLiteral("01:02:03"));
    system->setSelected(system->messages()->indexOf(named));
    QVERIFY(!time->selected());
    QCOMPARE(field(named, QStringLiteral("name"))->value(), QStringLiteral("abcdefghij"));
    QVERIFY(!field(named, QStringLiteral("name"))->selectable());
    QCOMPARE(field(named, QStringLiteral("value"))->value(), QStringLiteral("2.5"));
}

void MAVLinkMessageViewControllerTest::smoothedRates()
{
    // Ten a second after a quiet time: 8.0, then on to 10 (9.6, 9.92) as the windows smooth.
    const QJsonObject attitude{{"roll", 0.5}};
    const QList<double> expected{8.0, 9.6, 9.92};
    for (int second = 0; second < expected.size(); ++second) {
        send(QStringLiteral("ATTITUDE"), attitude, 1, 10);
        OBKMAVLinkMessage *message = waitFor(QStringLiteral("ATTITUDE"), quint64(10 * (second + 1)));
        QVERIFY(message);
        _fixture->clock.advance(1000);
        QCOMPARE(message->actualRateHz(), expected.at(second));
    }
}

// "Set Rate" end to end: each rate chosen reaches the vehicle as MAV_CMD_SET_MESSAGE_INTERVAL for
// the chosen message, the vehicle keeps it, and the rate it then reports is the one shown.
void MAVLinkMessageViewControllerTest::setRateReachesTheVehicle()
{
    // ATTITUDE (30) goes at 50 Hz unless told otherwise.
    _peer->command({{"do", "intervals"}, {"defaults", QJsonObject{{"30", 20000}}}});
    send(QStringLiteral("ATTITUDE"), {{"roll", 0.5}});
    OBKMAVLinkMessage *attitude = waitFor(QStringLiteral("ATTITUDE"));
    QVERIFY(attitude);
    OBKMAVLinkSystem *system = _messageView->activeSystem();
    // Chosen, its rate is asked for and shown.
    system->setSelected(system->messages()->indexOf(attitude));
    // The vehicle's own requests at connection go first; they wait on the program's clock.
    const auto shows = [&](int rate) {
        return QTest::qWaitFor([&] {
            _fixture->clock.advance(20);
            return attitude->targetRateHz() == rate;
        }, OBKTest::peerStartMs);
    };
    QVERIFY(shows(50));

    struct Step
    {
        int rateHz;
        int intervalUs; // as the vehicle receives it
        int shownHz;    // as it then reports it
    };
    // -1 switches the message off; 0 takes it back to its default.
    const QList<Step> steps{{10, 100000, 10}, {2, 500000, 2}, {10, 100000, 10}, {-1, -1, -1}, {0, 0, 50}};
    for (const Step &step : steps) {
        _messageView->setMessageInterval(step.rateHz);
        const QJsonObject kept = _peer->waitForEvent(QStringLiteral("messageInterval"), {{"messageId", 30}},
                                                     OBKTest::peerStartMs);
        QCOMPARE(kept.value("intervalUs").toInt(), step.intervalUs);
        QVERIFY2(shows(step.shownHz), qPrintable(QString::number(attitude->targetRateHz())));
    }
    // Each choice went once, to the component that sends the message.
    const QList<QJsonObject> commands = _peer->events(QStringLiteral("message"), {{"name", "COMMAND_LONG"}});
    int sets = 0;
    for (const QJsonObject &event : commands) {
        const QJsonObject fields = event.value("fields").toObject();
        if (fields.value("command").toInt() == MAV_CMD_SET_MESSAGE_INTERVAL && fields.value("param1").toDouble() == 30) {
            QCOMPARE(fields.value("target_component").toInt(), 1);
            ++sets;
        }
    }
    QCOMPARE(sets, steps.size());
}

void MAVLinkMessageViewControllerTest::chartKeepsTwoPointsPerColumn()
{
    send(QStringLiteral("NAMED_VALUE_FLOAT"), {{"name", QStringLiteral("alt")}, {"value", 1.0}});
    OBKMAVLinkMessageField *value = field(waitFor(QStringLiteral("NAMED_VALUE_FLOAT [alt]")), QStringLiteral("value"));
    QVERIFY(value);
    MAVLinkChartController chart;
    chart.setInspectorController(_messageView.get());
    chart.setPlotPixelWidth(500);
    QCOMPARE(chart.rangeXMs(), 5000.0);
    QLineSeries series;
    chart.addSeries(value, &series);
    chart.addSeries(value, &series);
    QCOMPARE(chart.chartFields().size(), 1);
    QVERIFY(value->message()->fieldSelected());
    QVERIFY(chart.refreshing());

    // 50 Hz for 30 s of the "5 Sec" scale at 500 px: a column of 10 ms each sample, 1000 points kept.
    for (int i = 0; i < 1500; ++i) {
        value->updateValue(QString::number(i % 11), double(i % 11));
        _fixture->clock.advance(20);
    }
    QCOMPARE(value->sampleCount(), 1000);
    chart._refreshSeries();
    const QList<QPointF> points = series.points();
    QCOMPARE(points.size(), 1001);
    for (int i = 1; i < points.size(); ++i) {
        QVERIFY(points.at(i - 1).x() <= points.at(i).x());
    }
    // Values 0 to 10 give an axis from -0.5 to 10.5; a fixed range takes over at once.
    QCOMPARE(chart.rangeYMin(), -0.5);
    QCOMPARE(chart.rangeYMax(), 10.5);
    chart.setRangeYIndex(3);
    QCOMPARE(chart.rangeYMin(), -100.0);
    QCOMPARE(chart.rangeYMax(), 100.0);

    // A new scale starts the history afresh; removing the last field stops the redraws.
    chart.setRangeXIndex(1);
    QCOMPARE(value->sampleCount(), 0);
    chart.delSeries(value);
    QVERIFY(!value->series());
    QVERIFY(!value->message()->fieldSelected());
    QVERIFY(!chart.refreshing());
    QVERIFY(series.points().isEmpty());
}

void MAVLinkMessageViewControllerTest::vehicleGoesWhileCharted()
{
    send(QStringLiteral("NAMED_VALUE_FLOAT"), {{"name", QStringLiteral("alt")}, {"value", 1.0}});
    OBKMAVLinkMessageField *value = field(waitFor(QStringLiteral("NAMED_VALUE_FLOAT [alt]")), QStringLiteral("value"));
    QVERIFY(value);
    MAVLinkChartController chart;
    chart.setInspectorController(_messageView.get());
    chart.setPlotPixelWidth(100);
    QLineSeries series;
    chart.addSeries(value, &series);
    send(QStringLiteral("NAMED_VALUE_FLOAT"), {{"name", QStringLiteral("alt")}, {"value", 3.0}});
    QTRY_COMPARE_WITH_TIMEOUT(value->value(), QStringLiteral("3"), OBKTest::peerStartMs);

    QSignalSpy activeChanged(_messageView.get(), &MAVLinkMessageViewController::activeSystemChanged);
    _fixture->dropAllLinks();
    QCOMPARE(_messageView->activeSystem(), nullptr);
    QVERIFY(activeChanged.count() >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(chart.chartFields().isEmpty(), OBKTest::peerStartMs);
    QCOMPARE(_messageView->systems()->count(), 0);
    QVERIFY(!chart.refreshing());
    chart._refreshSeries();
}

OBK_REGISTER_TEST(MAVLinkMessageViewControllerTest);
#include "MAVLinkMessageViewControllerTest.moc"
