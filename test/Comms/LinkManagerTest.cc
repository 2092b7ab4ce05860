/*
 * Each case builds a configuration, has a test link manager connect it, and reads the outcome from
 * the configuration's link, the manager's link list and channel mask, or the settings file. The
 * test configuration's behaviour value decides how its link fares: it may open, refuse, fail
 * later, stay opening or ignore a disconnect. Cases share the saved LinkConfigurations group and
 * the program's singletons, so the group is wiped before each case and the manager and protocol
 * are made anew. Where timing matters a manual clock is installed first and moved by hand, while
 * the waits on links run the event loop in real time.
 */
#include "CommsTestFrames.h"
#include "TestLinkManager.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "Comms/LogReplayConfiguration.h"
#include "Comms/LogReplayLink.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/TCPConfiguration.h"
#include "OBKApplication.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The link manager: links made, wired and dropped with their channels, links that fail to
// connect dropped instead of left behind and their errors told to the operator, the reconnect
// back-off of a link that stayed up, log replays kept in the saved list, configurations
// edited, saved and loaded through the settings file (keeping entries of link types this build
// cannot make), and a shutdown that waits for the vehicles, but not forever.
class LinkManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void channelsComeBackWhenLinksGo();
    void failedConnectLeavesNoLink_data();
    void failedConnectLeavesNoLink();
    void linkErrorToldToOperator_data();
    void linkErrorToldToOperator();
    void errorWhileOpeningKeepsTheLink();
    void backOffStartsAfreshAfterTwoSecondsUp_data();
    void backOffStartsAfreshAfterTwoSecondsUp();
    void logReplayIsNamedAfterItsFileAndSaved();
    void saveAndLoadConfigurations();
    void loadSkipsInvalidEntries();
    void savedLinksOfUnhandledTypesSurvive();
    void removeConfiguration();
    void editingCopyConnectsNothing();
    void startAutoConnectedLinks();
    void shutdownWaitsForVehiclesWithBound_data();
    void shutdownWaitsForVehiclesWithBound();
    void serialBaudRatesAndTypeNames();

private:
    SharedLinkConfigurationPtr addConfiguration(const QString &name, TestLinkConfiguration::Behaviour behaviour =
                                                                         TestLinkConfiguration::Connects);
    // The cast is unchecked, so pass only configurations that were made as TestLinkConfiguration.
    // The TCP and log replay ones used by some cases must not come through here.
    static TestLinkConfiguration *testConfig(const SharedLinkConfigurationPtr &config)
    {
        return static_cast<TestLinkConfiguration *>(config.get());
    }
    QStringList configurationNames() const;
    // Keys come back relative to the group, as in "Link0/name", whatever their depth.
    static QSettings::SettingsMap linkSettings();

    // Declared before the manager so that, should cleanup not get to reset them, member
    // destruction still takes the manager first and the protocol second.
    std::unique_ptr<MAVLinkProtocol> _protocol;
    std::unique_ptr<TestLinkManager> _manager;
};

void LinkManagerTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void LinkManagerTest::init()
{
    // Settings outlive a case. Without this, entries saved by the case before would be found by
    // the next load and would upset the checks on "count" and on absent keys.
    QSettings().remove(QStringLiteral("LinkConfigurations"));
    _protocol = std::make_unique<MAVLinkProtocol>();
    _manager = std::make_unique<TestLinkManager>();
}

void LinkManagerTest::cleanup()
{
    // Links are dropped while the manager and the protocol still exist, then those two go in the
    // reverse order of their making. A case that makes a link ignore disconnects has to lift that
    // again before it ends.
    _manager->disconnectAll();
    _manager.reset();
    _protocol.reset();
}

SharedLinkConfigurationPtr LinkManagerTest::addConfiguration(const QString &name,
                                                             TestLinkConfiguration::Behaviour behaviour)
{
    // The manager takes the raw pointer over and gives back the shared one, so the configuration
    // must not be deleted here. The behaviour is set before the handover, ahead of any connect.
    auto *config = new TestLinkConfiguration(name);
    config->behaviour = behaviour;
    return _manager->addConfiguration(config);
}

QStringList LinkManagerTest::configurationNames() const
{
    QStringList names;
    const QmlObjectListModel *model = _manager->linkConfigurations();
    // Rows are read in list order and dynamic configurations are included, unlike in the saved
    // list.
    for (int i = 0; i < model->count(); ++i) {
        names.append(model->value<LinkConfiguration *>(i)->name());
    }
    return names;
}

QSettings::SettingsMap LinkManagerTest::linkSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("LinkConfigurations"));
    QSettings::SettingsMap map;
    // allKeys also descends into subgroups, so a nested key such as "Link1/device/address" is part
    // of the map.
    for (const QString &key : settings.allKeys()) {
        map.insert(key, settings.value(key));
    }
    return map;
}

// Channel 0 is held even without links (the mask then reads 1), which leaves channels 1 to 15.
// Link n therefore gets channel n, and the sixteenth link finds none free until another one goes.
void LinkManagerTest::channelsComeBackWhenLinksGo()
{
    QList<SharedLinkConfigurationPtr> configs;
    for (int n = 1; n <= 15; ++n) {
        configs.append(addConfiguration(QStringLiteral("link %1").arg(n)));
        QVERIFY(_manager->createConnectedLink(configs.last()));
        QCOMPARE(configs.last()->link()->mavlinkChannel(), uint8_t(n));
    }
    QTRY_VERIFY_WITH_TIMEOUT(configs.last()->link()->isConnected(), 5000);
    const SharedLinkConfigurationPtr sixteenth = addConfiguration(QStringLiteral("link 16"));
    // The expected warnings must be announced before the call that prints them. Qt Test also fails
    // the case if an announced message never comes, so these lines check that the warnings are
    // given.
    QTest::ignoreMessage(QtWarningMsg, "allocateMavlinkChannel: all channels reserved!");
    QTest::ignoreMessage(QtWarningMsg, "failed");
    QTest::ignoreMessage(QtWarningMsg, "Link failed to setup mavlink channels");
    QVERIFY(!_manager->createConnectedLink(sixteenth));
    // A refusal for want of a channel must leave neither a link on the configuration nor an extra
    // entry in the manager's list.
    QVERIFY(!sixteenth->link());
    QCOMPARE(_manager->links().count(), 15);

    // Index 2 is "link 3", which holds channel 3. The drop is complete when disconnect() returns,
    // as the next check runs without the event loop, and the sixteenth link can then take just
    // that channel.
    configs.at(2)->link()->disconnect();
    QVERIFY(!configs.at(2)->link());
    QVERIFY(_manager->createConnectedLink(sixteenth));
    QCOMPARE(sixteenth->link()->mavlinkChannel(), uint8_t(3));
}

void LinkManagerTest::failedConnectLeavesNoLink_data()
{
    QTest::addColumn<int>("behaviour");

    QTest::newRow("connect request refused") << int(TestLinkConfiguration::RefusesConnect);
    QTest::newRow("port cannot be opened") << int(TestLinkConfiguration::FailsToConnect);
    // This row and the next use the same behaviour and differ in how the link is ended. The test
    // tells them apart by row name, so a renamed row must be renamed there too; otherwise nothing
    // ends the link and the wait runs out.
    QTest::newRow("never opens, user disconnects") << int(TestLinkConfiguration::StaysConnecting);
    QTest::newRow("never opens, configuration removed") << int(TestLinkConfiguration::StaysConnecting);
}

void LinkManagerTest::failedConnectLeavesNoLink()
{
    QFETCH(int, behaviour);

    const SharedLinkConfigurationPtr config =
        addConfiguration(QStringLiteral("Radio"), static_cast<TestLinkConfiguration::Behaviour>(behaviour));
    // An auto-connect configuration: a link left behind would keep it from ever reconnecting.
    config->setAutoConnect(true);
    config->setConnectRequested(true);
    const bool taken = _manager->createConnectedLink(config);
    // Only a refused request makes the call return false. A port that fails to open is reported
    // after the call has returned true, so a true result does not mean the link is up.
    QCOMPARE(taken, behaviour != TestLinkConfiguration::RefusesConnect);
    // A QPointer watches the link without keeping it alive and turns null when the link is
    // destroyed, which is how the test sees that no hidden holder is left.
    QPointer<LinkInterface> link = config->link();
    // The spies start after the link was made, so they count the signals of its removal and not
    // those of its creation. For a refused connect the removal is already over by now, which is
    // why the counts are compared only when the request was taken.
    QSignalSpy linksChanged(_manager.get(), &LinkManager::connectedLinksChanged);
    QSignalSpy linkChanged(config.get(), &LinkConfiguration::linkChanged);

    if (QTest::currentDataTag() == QLatin1String("never opens, user disconnects")) {
        _manager->disconnectLinkConfiguration(config.get());
    } else if (QTest::currentDataTag() == QLatin1String("never opens, configuration removed")) {
        _manager->removeConfiguration(config.get());
        QVERIFY(configurationNames().isEmpty());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!config->link(), 5000);
    QVERIFY(_manager->links().isEmpty());
    // Mask 1 is bit 0 alone, the channel that stays reserved. The link's own channel 1, bit 1, has
    // been given back.
    QCOMPARE(_manager->usedChannelMask(), 1u);
    if (taken) {
        QCOMPARE(linksChanged.count(), 1);
        // Once when the link is dropped, and once more, queued, for a link that reported its end
        // (the settings page reads the link again after it has gone).
        QCOMPARE(linkChanged.count(), behaviour == TestLinkConfiguration::FailsToConnect ? 2 : 1);
        // Nothing holds the link any more once the event loop has run.
        QTRY_VERIFY_WITH_TIMEOUT(link.isNull(), 5000);
    }

    // The configuration can be connected again (as auto-connect would) and gets a channel.
    testConfig(config)->behaviour = TestLinkConfiguration::Connects;
    // The new behaviour is set on the same configuration object, so this also shows that a failed
    // attempt leaves the configuration itself usable. Getting channel 1 again proves that no
    // channel leaked.
    QVERIFY(_manager->createConnectedLink(config));
    QCOMPARE(config->link()->mavlinkChannel(), uint8_t(1));
}

void LinkManagerTest::linkErrorToldToOperator_data()
{
    QTest::addColumn<bool>("autoConnect");
    QTest::addColumn<bool>("told");

    QTest::newRow("link the operator connected") << false << true;
    // Auto-connect tries again by itself: no dialog every few seconds.
    QTest::newRow("auto-connect link") << true << false;
}

void LinkManagerTest::linkErrorToldToOperator()
{
    QFETCH(bool, autoConnect);
    QFETCH(bool, told);

    // The system picks a free port for a listening server, and the server closes at the end of the
    // block. Nothing listens on that port afterwards, so connecting to it is refused quickly
    // instead of timing out.
    quint16 port = 0;
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
    }
    auto *tcp = new TCPConfiguration(QStringLiteral("Bench TCP"));
    tcp->setHost(QStringLiteral("127.0.0.1"));
    tcp->setPort(port);
    const SharedLinkConfigurationPtr config = _manager->addConfiguration(tcp);
    config->setAutoConnect(autoConnect);

    // The recorder has to exist before the connect starts, or a message shown early would be
    // missed.
    AppMessageRecorder recorder;
    QVERIFY(_manager->createConnectedLink(config));
    // The refusal has not been handled yet at this point: it arrives through the event loop, which
    // the wait below runs.
    QVERIFY(config->link());
    // The refused connect drops the link (and shows its error first).
    QTRY_VERIFY_WITH_TIMEOUT(!config->link(), 10000);
    QVERIFY(_manager->links().isEmpty());
    const QList<AppMessageRecorder::Message> messages = recorder.messages();
    // The link is dropped in both rows; only the message to the operator depends on auto-connect.
    QCOMPARE(messages.size(), told ? 1 : 0);
    if (told) {
        QCOMPARE(messages.first().kind, OBKAppMessages::Kind::App);
        QCOMPARE(messages.first().title, QStringLiteral("TCP Link Error"));
        QCOMPARE(messages.first().message,
                 QStringLiteral("Link Bench TCP: (Host: 127.0.0.1 Port: %1) Connection Failed: Connection refused").arg(port));
    }
}

// An error from a link whose connect is still under way (a write before the port opened, a
// Bluetooth attempt that will be retried) is told, and the link goes only when it reports its end.
void LinkManagerTest::errorWhileOpeningKeepsTheLink()
{
    const SharedLinkConfigurationPtr config = addConfiguration(QStringLiteral("Radio"), TestLinkConfiguration::StaysConnecting);
    QVERIFY(_manager->createConnectedLink(config));
    // This plain pointer is good only until the link reports its end further down. After that it
    // must not be used.
    LinkInterface *link = config->link();
    QVERIFY(link);

    AppMessageRecorder recorder;
    // Qt signals are public, so the test can raise the error in the link's place. The message is
    // recorded before emit returns, hence no wait.
    emit link->communicationError(QStringLiteral("Test Link Error"), QStringLiteral("Port is not Connected"));
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(config->link(), link);
    QCOMPARE(_manager->links().size(), 1);
    // Bit 0 is the reserved channel and bit 1 is this link's channel 1: the error alone must not
    // free it.
    QCOMPARE(_manager->usedChannelMask(), 0b11u);

    // Unlike the error, this signal ends the link: the manager drops it and frees its channel
    // within the emit.
    emit link->disconnected();
    QVERIFY(!config->link());
    QVERIFY(_manager->links().isEmpty());
    QCOMPARE(_manager->usedChannelMask(), 1u);
}

// The two rows sit on either side of the limit. Being up for exactly 2000 ms counts as a good
// connection and clears the attempts, while 1999 ms leaves the count at 3.
void LinkManagerTest::backOffStartsAfreshAfterTwoSecondsUp_data()
{
    QTest::addColumn<int>("upMs");
    QTest::addColumn<int>("attemptsAfter");

    QTest::newRow("up 2000 ms") << 2000 << 0;
    QTest::newRow("up 1999 ms") << 1999 << 3;
}

void LinkManagerTest::backOffStartsAfreshAfterTwoSecondsUp()
{
    QFETCH(int, upMs);
    QFETCH(int, attemptsAfter);

    // The clock is declared before its scope so that it is destroyed after it. The scope is in
    // place before the link connects, so the moment the link came up is taken from this clock.
    OBKManualClock clock(1000000);
    OBKClockScope scope(&clock);
    const SharedLinkConfigurationPtr config = addConfiguration(QStringLiteral("Saved"));
    config->setAutoConnect(true);
    QVERIFY(_manager->createConnectedLink(config));
    // This wait passes in real time and does not move the manual clock, so the link's time up is
    // exactly what the test advances below.
    QTRY_VERIFY_WITH_TIMEOUT(config->link() && config->link()->isConnected(), 5000);
    // Three attempts before this one took; the next was due 5 s on.
    config->setReconnectAttempts(3);
    // With the clock at 1000000 this sets the next attempt to 1005000. After 2000 ms up the clock
    // reads 1002000 and the attempt must be due already; after 1999 ms it must still lie ahead.
    config->setReconnectAtMsecs(clock.msecs() + 5000);

    clock.advance(upMs);
    config->link()->disconnect();
    QVERIFY(!config->link());
    QCOMPARE(config->reconnectAttempts(), attemptsAfter);
    // Afresh: the next attempt is due at once.
    QCOMPARE(config->reconnectAtMsecs() <= clock.msecs(), attemptsAfter == 0);
}

// The two logs are copies of one sample, so their contents are equal and only their paths can tell
// the entries apart.
void LinkManagerTest::logReplayIsNamedAfterItsFileAndSaved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sample = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/mavlink-tlog/pymavlink-battery_status.tlog");
    const QString first = dir.filePath(QStringLiteral("first-flight.tlog"));
    const QString second = dir.filePath(QStringLiteral("second-flight.tlog"));
    QVERIFY(QFile::copy(sample, first));
    QVERIFY(QFile::copy(sample, second));

    // Plays a log, stops it and waits until its link is gone, so that the next replay starts from
    // an idle configuration. Null means that the replay did not start or did not end in time. The
    // plain pointer outlives the lambda's shared one because the manager's list still holds the
    // configuration.
    const auto replay = [this](const QString &path) -> LinkConfiguration * {
        LogReplayLink *link = _manager->startLogReplay(path);
        if (!link) {
            return nullptr;
        }
        // Taken before the disconnect, since the link must not be asked for anything once it may
        // be gone.
        const SharedLinkConfigurationPtr config = link->linkConfiguration();
        _manager->disconnectLink(link);
        if (!QTest::qWaitFor([&config] { return !config->link(); }, 10000)) {
            return nullptr;
        }
        return config.get();
    };
    LinkConfiguration *config = replay(first);
    QVERIFY(config);
    QCOMPARE(config->name(), QStringLiteral("first-flight.tlog"));
    // Dynamic configurations are left out when the list is saved, so a replay has to be a normal
    // one to be kept.
    QVERIFY(!config->dynamic());
    QCOMPARE(qobject_cast<LogReplayConfiguration *>(config)->filename(), first);

    // The same log again keeps its one entry; another log gets its own.
    QCOMPARE(replay(first), config);
    QVERIFY(replay(second));
    QCOMPARE(configurationNames(), (QStringList{QStringLiteral("first-flight.tlog"), QStringLiteral("second-flight.tlog")}));

    _manager->saveLinkConfigurationList();
    const QSettings::SettingsMap saved = linkSettings();
    QCOMPARE(saved.value(QStringLiteral("count")).toInt(), 2);
    QCOMPARE(saved.value(QStringLiteral("Link0/name")).toString(), QStringLiteral("first-flight.tlog"));
    QCOMPARE(saved.value(QStringLiteral("Link0/type")).toInt(), int(LinkConfiguration::TypeLogReplay));
}

void LinkManagerTest::saveAndLoadConfigurations()
{
    const SharedLinkConfigurationPtr first = addConfiguration(QStringLiteral("Bench UDP"));
    first->setAutoConnect(true);
    first->setHighLatency(true);
    // peerPort belongs to the test configuration and not to the common fields. It shows that a
    // configuration's own values travel through saving and loading as well.
    testConfig(first)->peerPort = 14560;
    auto *dynamic = new TestLinkConfiguration(QStringLiteral("UDP Link (AutoConnect)"));
    dynamic->setDynamic(true);
    (void) _manager->addConfiguration(dynamic);
    auto *radio = new TestLinkConfiguration(QStringLiteral("Telemetry radio"), LinkConfiguration::TypeSerial);
    const QVariantMap radioVideo{{"type", "rtsp"}, {"address", "rtsp://10.0.0.2/main"}, {"stunServer", ""}};
    radio->setVideoSource(radioVideo);
    _manager->endCreateConfiguration(radio);

    // endCreateConfiguration saved the list: the dynamic configuration is not in it.
    const QSettings::SettingsMap saved = linkSettings();
    // Three configurations were added and two are saved. Numbering skips the dynamic one without a
    // gap: the radio is third in the list but is stored as Link1.
    QCOMPARE(saved.value(QStringLiteral("count")).toInt(), 2);
    QCOMPARE(saved.value(QStringLiteral("Link0/name")).toString(), QStringLiteral("Bench UDP"));
    QCOMPARE(saved.value(QStringLiteral("Link0/type")).toInt(), int(LinkConfiguration::TypeUdp));
    QCOMPARE(saved.value(QStringLiteral("Link0/auto")).toBool(), true);
    QCOMPARE(saved.value(QStringLiteral("Link0/high_latency")).toBool(), true);
    QCOMPARE(saved.value(QStringLiteral("Link0/peerPort")).toInt(), 14560);
    QCOMPARE(saved.value(QStringLiteral("Link1/name")).toString(), QStringLiteral("Telemetry radio"));
    QCOMPARE(saved.value(QStringLiteral("Link1/type")).toInt(), int(LinkConfiguration::TypeSerial));
    QVERIFY(!saved.contains(QStringLiteral("Link2/name")));
    // An empty video source writes no key at all, and it loads as empty again further down.
    QVERIFY(!saved.contains(QStringLiteral("Link0/video_source")));
    QCOMPARE(saved.value(QStringLiteral("Link1/video_source")).toMap(), radioVideo);

    // The old manager is gone before the new one is made, so what is found below can only have
    // come from the settings.
    _manager.reset();
    _manager = std::make_unique<TestLinkManager>();
    QSignalSpy linksChanged(_manager.get(), &LinkManager::connectedLinksChanged);
    _manager->loadLinkConfigurationList();
    // One signal stands for the whole load, not one for each configuration.
    QCOMPARE(linksChanged.count(), 1);
    QCOMPARE(configurationNames(), QStringList({QStringLiteral("Bench UDP"), QStringLiteral("Telemetry radio")}));
    auto *loaded = _manager->linkConfigurations()->value<TestLinkConfiguration *>(0);
    QCOMPARE(loaded->linkType(), LinkConfiguration::TypeUdp);
    QVERIFY(loaded->autoConnect());
    QVERIFY(loaded->highLatency());
    QCOMPARE(loaded->peerPort, quint16(14560));
    QCOMPARE(_manager->linkConfigurations()->value<LinkConfiguration *>(1)->linkType(), LinkConfiguration::TypeSerial);
    QVERIFY(loaded->videoSource().isEmpty());
    QCOMPARE(_manager->linkConfigurations()->value<LinkConfiguration *>(1)->videoSource(), radioVideo);
    // Loading connects nothing.
    QVERIFY(_manager->links().isEmpty());
}

// Entries 0 and 6 are valid, and each one between them breaks a single rule: no type, a type too
// high, no name, an empty name, a negative type. A bad entry must be passed over without ending
// the load.
void LinkManagerTest::loadSkipsInvalidEntries()
{
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("LinkConfigurations"));
        settings.setValue(QStringLiteral("count"), 7);
        settings.setValue(QStringLiteral("Link0/name"), QStringLiteral("First"));
        settings.setValue(QStringLiteral("Link0/type"), int(LinkConfiguration::TypeTcp));
        settings.setValue(QStringLiteral("Link1/name"), QStringLiteral("No type"));
        settings.setValue(QStringLiteral("Link2/name"), QStringLiteral("Bad type"));
        settings.setValue(QStringLiteral("Link2/type"), 7);
        settings.setValue(QStringLiteral("Link3/type"), int(LinkConfiguration::TypeUdp));
        settings.setValue(QStringLiteral("Link4/name"), QString());
        settings.setValue(QStringLiteral("Link4/type"), int(LinkConfiguration::TypeUdp));
        settings.setValue(QStringLiteral("Link5/name"), QStringLiteral("Negative type"));
        settings.setValue(QStringLiteral("Link5/type"), -1);
        settings.setValue(QStringLiteral("Link6/name"), QStringLiteral("Last"));
        settings.setValue(QStringLiteral("Link6/type"), int(LinkConfiguration::TypeLogReplay));
    }
    QTest::ignoreMessage(QtWarningMsg, "Link Configuration \"LinkConfigurations/Link1\" has no type.");
    // A pattern is used here because the test fixes only the entry's path and the value 7, not the
    // words between them.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(R"(Link Configuration "LinkConfigurations/Link2" an invalid type: .*7)"));
    QTest::ignoreMessage(QtWarningMsg, "Link Configuration \"LinkConfigurations/Link3\" has no name.");
    QTest::ignoreMessage(QtWarningMsg, "Link Configuration \"LinkConfigurations/Link4\" has an empty name.");
    // A negative type is dropped silently, unlike type 7. Any warning that mentions this entry
    // fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Link5")));
    _manager->loadLinkConfigurationList();
    // "Last" stands at row 1: skipped entries leave no empty rows in the list.
    QCOMPARE(configurationNames(), QStringList({QStringLiteral("First"), QStringLiteral("Last")}));
    QCOMPARE(_manager->linkConfigurations()->value<LinkConfiguration *>(1)->linkType(), LinkConfiguration::TypeLogReplay);
}

void LinkManagerTest::savedLinksOfUnhandledTypesSurvive()
{
    // Entries as a build with Bluetooth and log replay links saved them, among UDP and TCP ones.
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("LinkConfigurations"));
        settings.setValue(QStringLiteral("count"), 4);
        settings.setValue(QStringLiteral("Link0/name"), QStringLiteral("Bench UDP"));
        settings.setValue(QStringLiteral("Link0/type"), int(LinkConfiguration::TypeUdp));
        settings.setValue(QStringLiteral("Link1/name"), QStringLiteral("Handheld radio"));
        settings.setValue(QStringLiteral("Link1/type"), int(LinkConfiguration::TypeBluetooth));
        settings.setValue(QStringLiteral("Link1/auto"), true);
        // The accent, comma and quotes need escaping in the settings file. Since whole lines are
        // compared below, an entry that was decoded and written back differently would show up.
        settings.setValue(QStringLiteral("Link1/deviceName"), QStringLiteral("HC-05 \u00e9, \"left\""));
        settings.setValue(QStringLiteral("Link1/device/address"), QStringLiteral("98:D3:31:F5:2A:11"));
        settings.setValue(QStringLiteral("Link1/video_source"),
                          QVariantMap{{"type", "rtsp"}, {"address", "rtsp://10.0.0.2/main"}, {"stunServer", ""}});
        settings.setValue(QStringLiteral("Link2/name"), QStringLiteral("Bench TCP"));
        settings.setValue(QStringLiteral("Link2/type"), int(LinkConfiguration::TypeTcp));
        settings.setValue(QStringLiteral("Link3/name"), QStringLiteral("Tuesday's flight"));
        settings.setValue(QStringLiteral("Link3/type"), int(LinkConfiguration::TypeLogReplay));
        settings.setValue(QStringLiteral("Link3/filename"), QStringLiteral("/home/op/Logs/flight 3; part 2.tlog"));
        settings.setValue(QStringLiteral("Link3/playbackSpeed"), 2.5);
    }
    // The lines of the settings file that belong to an entry, as the file holds them.
    const auto entryLines = [](int index) {
        // QSettings may hold changes back for a while, so they are written out before the file is
        // read directly.
        QSettings().sync();
        QFile file(QSettings().fileName());
        if (!file.open(QIODevice::ReadOnly)) {
            return QByteArrayList();
        }
        QByteArrayList lines;
        // In the file a group and its key are joined by a backslash, as in "Link1\name=". Having
        // it in the prefix also keeps Link1 from matching Link10.
        const QByteArray prefix = QByteArray("Link") + QByteArray::number(index) + '\\';
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith(prefix)) {
                lines.append(line);
            }
        }
        return lines;
    };
    const QByteArrayList bluetooth = entryLines(1);
    const QByteArrayList logReplay = entryLines(3);
    // Six and four are the numbers of keys set above for these entries. Without these checks an
    // unreadable file would give empty lists, and the later comparisons would pass on nothing.
    QCOMPARE(bluetooth.size(), 6);
    QCOMPARE(logReplay.size(), 4);

    // Must be set before loading, because that is when entries of these types are kept aside
    // instead of becoming configurations.
    _manager->typesNotHandled = {LinkConfiguration::TypeBluetooth, LinkConfiguration::TypeLogReplay};
    _manager->loadLinkConfigurationList();
    QCOMPARE(configurationNames(), QStringList({QStringLiteral("Bench UDP"), QStringLiteral("Bench TCP")}));
    _manager->saveLinkConfigurationList();

    // The kept entries return to their old places, 1 and 3, so the TCP entry is still Link2 and
    // not Link1.
    QCOMPARE(entryLines(1), bluetooth);
    QCOMPARE(entryLines(3), logReplay);
    const QSettings::SettingsMap saved = linkSettings();
    QCOMPARE(saved.value(QStringLiteral("count")).toInt(), 4);
    QCOMPARE(saved.value(QStringLiteral("Link0/name")).toString(), QStringLiteral("Bench UDP"));
    QCOMPARE(saved.value(QStringLiteral("Link2/name")).toString(), QStringLiteral("Bench TCP"));

    // Still kept once the configuration before them is gone, and by a manager that loads again.
    _manager->removeConfiguration(_manager->linkConfigurations()->value<LinkConfiguration *>(1));
    _manager.reset();
    _manager = std::make_unique<TestLinkManager>();
    _manager->typesNotHandled = {LinkConfiguration::TypeBluetooth, LinkConfiguration::TypeLogReplay};
    _manager->loadLinkConfigurationList();
    _manager->saveLinkConfigurationList();
    // Row 1 of the list was the TCP configuration, stored as Link2. With it gone, UDP, Bluetooth
    // and log replay remain, and the log replay entry moves from Link3 to Link2.
    QCOMPARE(linkSettings().value(QStringLiteral("count")).toInt(), 3);
    QCOMPARE(entryLines(1), bluetooth);
    QByteArrayList movedUp;
    for (const QByteArray &line : logReplay) {
        // "Link3" is five characters long, so mid(5) keeps the rest of the line from the backslash
        // on. Apart from the index, the entry must be unchanged to the byte.
        movedUp.append(QByteArray("Link2") + line.mid(5));
    }
    QCOMPARE(entryLines(2), movedUp);
}

void LinkManagerTest::removeConfiguration()
{
    const SharedLinkConfigurationPtr kept = addConfiguration(QStringLiteral("Kept"));
    // The shared pointer held here keeps the configuration alive after its removal, so its link
    // can still be checked.
    const SharedLinkConfigurationPtr removed = addConfiguration(QStringLiteral("Removed"));
    QVERIFY(_manager->createConnectedLink(removed));
    QTRY_VERIFY_WITH_TIMEOUT(removed->link()->isConnected(), 5000);

    _manager->removeConfiguration(removed.get());
    QVERIFY(!removed->link());
    QVERIFY(_manager->links().isEmpty());
    QCOMPARE(configurationNames(), QStringList({QStringLiteral("Kept")}));
    // Nothing here asked for a save: removing a configuration writes the list by itself.
    QCOMPARE(linkSettings().value(QStringLiteral("count")).toInt(), 1);

    // A configuration the manager does not know: a warning, and the list is saved all the same.
    QSettings().remove(QStringLiteral("LinkConfigurations"));
    TestLinkConfiguration stranger(QStringLiteral("Stranger"));
    QTest::ignoreMessage(QtWarningMsg, "called with unknown config");
    _manager->removeConfiguration(&stranger);
    // The group was wiped just before, so this count can only come from the save made by the call
    // with the unknown configuration.
    QCOMPARE(linkSettings().value(QStringLiteral("count")).toInt(), 1);
    QTest::ignoreMessage(QtWarningMsg, "Internal error");
    _manager->removeConfiguration(nullptr);
}

void LinkManagerTest::editingCopyConnectsNothing()
{
    const SharedLinkConfigurationPtr config = addConfiguration(QStringLiteral("Before"));
    // The editable copy, as startConfigurationEditing hands it out (LinkConfiguration::duplicate).
    LinkConfiguration *copy = new TestLinkConfiguration(testConfig(config));

    // The copy is not in the manager's list, so the request has no configuration to act on and
    // must make no link.
    _manager->createConnectedLink(copy);
    QVERIFY(!copy->link());
    QVERIFY(_manager->links().isEmpty());

    copy->setName(QStringLiteral("After"));
    QSignalSpy nameChanged(config.get(), &LinkConfiguration::nameChanged);
    // The original object takes over the edited values and stays in the list, so shared pointers
    // to it remain valid. The copy is handed over here and is not touched again.
    _manager->endConfigurationEditing(config.get(), copy);
    QCOMPARE(config->name(), QStringLiteral("After"));
    QVERIFY(nameChanged.count() >= 1);
    QCOMPARE(linkSettings().value(QStringLiteral("Link0/name")).toString(), QStringLiteral("After"));

    QTest::ignoreMessage(QtWarningMsg, "Internal error");
    _manager->endConfigurationEditing(config.get(), nullptr);
    QTest::ignoreMessage(QtWarningMsg, "Internal error");
    QVERIFY(!_manager->startConfigurationEditing(nullptr));
}

void LinkManagerTest::startAutoConnectedLinks()
{
    const SharedLinkConfigurationPtr manual = addConfiguration(QStringLiteral("Manual"));
    const SharedLinkConfigurationPtr automatic = addConfiguration(QStringLiteral("Automatic"));
    automatic->setAutoConnect(true);
    _manager->startAutoConnectedLinks();
    QVERIFY(!manual->link());
    QVERIFY(automatic->link());
    // Starting the links also marks the configuration as one whose connection was asked for; the
    // manual one must stay unmarked.
    QVERIFY(automatic->connectRequested());
    QVERIFY(!manual->connectRequested());
}

void LinkManagerTest::shutdownWaitsForVehiclesWithBound_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<bool>("vehicleGoes");

    QTest::newRow("link closes, vehicle goes") << int(TestLinkConfiguration::Connects) << true;
    // The wait is bounded: a vehicle whose link never closes must not keep the program from closing.
    QTest::newRow("stuck link keeps its vehicle") << int(TestLinkConfiguration::IgnoresDisconnect) << false;
}

void LinkManagerTest::shutdownWaitsForVehiclesWithBound()
{
    QFETCH(int, behaviour);
    QFETCH(bool, vehicleGoes);

    OBKManualClock clock;
    // Installed before the vehicle manager is set up, so that timers started from here on can be
    // counted and moved by the test.
    OBKClockScope scope(&clock);
    OBKApplication::wireComms();
    MultiVehicleManager::instance()->init();
    const SharedLinkConfigurationPtr config =
        addConfiguration(QStringLiteral("Vehicle link"), static_cast<TestLinkConfiguration::Behaviour>(behaviour));
    QVERIFY(_manager->createConnectedLink(config));
    auto *link = TestLinkManager::testLink(config.get());
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 5000);
    // One heartbeat is enough to make a vehicle, and it exists as soon as the feed returns.
    link->feed(CommsTestFrames::heartbeat());
    const QmlObjectListModel *vehicles = MultiVehicleManager::instance()->vehicles();
    QCOMPARE(vehicles->count(), 1);

    if (!vehicleGoes) {
        // Announced for the stuck row only, because an announced message that never comes fails
        // the case.
        QTest::ignoreMessage(QtWarningMsg, "shutdown: vehicles still present after 5000 ms: 1");
    }
    // The clock moves from inside the shutdown's wait: its give-up timer is still pending 1 ms
    // before the 5 s and gone at them.
    bool returned = false;
    // The vehicle core's own timers (heartbeat, link checks) stay pending throughout, once the
    // new vehicle's activation has run.
    clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
    // The new vehicle's connect sequence, unanswered here, runs its course first: its time-outs
    // are not the shutdown's.
    auto *vehicle = vehicles->value<Vehicle *>(0);
    // The comma expression moves the manual clock by 500 ms at each poll and then checks the
    // vehicle. The 20000 ms limit is real time.
    QTRY_VERIFY_WITH_TIMEOUT((clock.advance(500), vehicle->initialConnectComplete()), 20000);
    // The baseline for the checks below: timers that are pending before the shutdown adds its own.
    const int othersPending = clock.pendingTimers();
    // The value -1 means that the probe below measured nothing, which is what the row with the
    // departing vehicle expects.
    int pendingJustBefore = -1;
    int pendingAt = -1;
    QObject context;
    // A zero timer fires when the event loop next runs, which is inside the shutdown's wait, as
    // nothing else here runs the loop before it. The context object drops the call if the test
    // leaves early, when the captured locals would be gone.
    QTimer::singleShot(0, &context, [&] {
        if (returned || vehicles->count() == 0) {
            return;
        }
        // 4999 + 1 makes the 5000 ms bound, with a count of pending timers taken on each side of
        // the last millisecond.
        clock.advance(4999);
        pendingJustBefore = clock.pendingTimers();
        clock.advance(1);
        pendingAt = clock.pendingTimers();
    });
    const qint64 start = clock.msecs();
    _manager->shutdown();
    returned = true;
    QCOMPARE(vehicles->count(), vehicleGoes ? 0 : 1);
    // No manual time passes when the vehicle goes at once; otherwise it is exactly the 5000 ms
    // moved by the probe.
    QCOMPARE(clock.msecs() - start, vehicleGoes ? 0 : 5000);
    // The one timer above the baseline is the shutdown's own, and a millisecond later it must be
    // gone again.
    QCOMPARE(pendingJustBefore, vehicleGoes ? -1 : othersPending + 1);
    QCOMPARE(pendingAt, vehicleGoes ? -1 : othersPending);

    testConfig(config)->behaviour = TestLinkConfiguration::Connects;
    link->disconnect();
    // The vehicle manager is a singleton that outlives this case, so no vehicle may be left in it
    // for the next one.
    QCOMPARE(vehicles->count(), 0);
}

void LinkManagerTest::serialBaudRatesAndTypeNames()
{
    const QStringList rates = _manager->serialBaudRates();
    QCOMPARE(rates.count(QStringLiteral("57600")), 1);
    QVERIFY(rates.contains(QStringLiteral("921600")));
    for (qsizetype i = 1; i < rates.size(); ++i) {
        // Compared as numbers, since as text "115200" would sort before "57600". Strictly rising
        // order also rules out a rate listed twice.
        QVERIFY(rates.at(i - 1).toInt() < rates.at(i).toInt());
    }
    QCOMPARE(_manager->linkTypeStrings(), QStringList({QStringLiteral("Serial"), QStringLiteral("UDP"), QStringLiteral("TCP"),
                                                       QStringLiteral("Bluetooth"), QStringLiteral("Log Replay")}));
}

OBK_REGISTER_TEST(LinkManagerTest);
#include "LinkManagerTest.moc"
