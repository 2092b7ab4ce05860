/*
 * Checks how a link configuration tracks its live link, when it counts as active, what its copies
 * carry over and which video sources it accepts. The tests usually change one property and then
 * compare the getter with the number of signals a spy has seen. Where a spy is created therefore
 * matters: signals from the preparation before it are not counted. Links are held by shared
 * pointers in the tests, since the configuration itself does not keep them alive. The video source
 * cases are table driven, with the data function supplying rows to the test of the same name.
 */
#include "Comms/LogReplayConfiguration.h"
#include "common/OBKTestMain.h"
#include "common/TestLink.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The stored description of a link: its weak hold on the live link, the active state, copying
// and the video source as the video code accepts it.
class LinkConfigurationTest : public QObject
{
    Q_OBJECT

private slots:
    void setLinkSignalsOnlyOnChange();
    void neverKeepsItsLinkAlive();
    void disconnectTellsTheUserInterfaceLater();
    void waitingAutoConnectConfigurationIsActive();
    void autoConnectChangeSignalOrder();
    void copiesShareTheLinkButNotForwarding();
    void copyFromUsesTheTypesAutoConnect();
    void duplicateByType();
    void videoSource_data();
    void videoSource();
    void videoSourceFromSettings();
};

namespace LinkConfigurationTestData {
// The map has the same three keys as a stored source, so it serves both as input and as the
// expected result.
QVariantMap rtsp(const QString &address)
{
    return {{"type", "rtsp"}, {"address", address}, {"stunServer", ""}};
}
} // namespace LinkConfigurationTestData

void LinkConfigurationTest::setLinkSignalsOnlyOnChange()
{
    auto config = std::make_shared<TestLinkConfiguration>("one");
    auto link = std::make_shared<TestLink>(config);
    QSignalSpy linkChanged(config.get(), &LinkConfiguration::linkChanged);
    QSignalSpy activeChanged(config.get(), &LinkConfiguration::linkActiveChanged);

    config->setLink(link);
    QCOMPARE(config->link(), link.get());
    QVERIFY(config->linkActive());
    QCOMPARE(linkChanged.count(), 1);
    QCOMPARE(activeChanged.count(), 1);

    // Setting the same link again must leave both counts at 1; only the change to null below
    // brings them to 2.
    config->setLink(link);
    QCOMPARE(linkChanged.count(), 1);
    QCOMPARE(activeChanged.count(), 1);

    config->setLink(nullptr);
    QCOMPARE(config->link(), nullptr);
    QVERIFY(!config->linkActive());
    QCOMPARE(linkChanged.count(), 2);
    QCOMPARE(activeChanged.count(), 2);
}

void LinkConfigurationTest::neverKeepsItsLinkAlive()
{
    auto config = std::make_shared<TestLinkConfiguration>("one");
    std::weak_ptr<TestLink> watch;
    {
        // This local pointer is the last owner, so the link is destroyed at the closing brace
        // although the configuration was given it.
        auto link = std::make_shared<TestLink>(config);
        watch = link;
        config->setLink(link);
    }
    QVERIFY(watch.expired());
    // The getter must answer null after the link has died, with no setLink(nullptr) call to clear
    // it.
    QCOMPARE(config->link(), nullptr);
    QVERIFY(!config->linkActive());
}

void LinkConfigurationTest::disconnectTellsTheUserInterfaceLater()
{
    auto config = std::make_shared<TestLinkConfiguration>("one");
    auto link = std::make_shared<TestLink>(config);
    config->setLink(link);
    QVERIFY(link->connectLink());
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 5000);
    // Created after the connection is up, so signals from setLink and connecting are not counted.
    QSignalSpy linkChanged(config.get(), &LinkConfiguration::linkChanged);
    link->disconnect();
    // Still 0 when disconnect returns: the notice is not sent inside the call. The wait below runs
    // the event loop, which lets it arrive.
    QCOMPARE(linkChanged.count(), 0);
    QVERIFY(linkChanged.wait(1000));
}

void LinkConfigurationTest::waitingAutoConnectConfigurationIsActive()
{
    TestLinkConfiguration config("auto");
    QVERIFY(!config.linkActive());
    config.setAutoConnect(true);
    // Auto-connect alone does not make a configuration active; a connect request is needed as
    // well, and a disconnect by the user overrides both.
    QVERIFY(!config.linkActive());
    // Placed after setAutoConnect because that call emits linkActiveChanged too, even when the
    // active state stays false.
    QSignalSpy activeChanged(&config, &LinkConfiguration::linkActiveChanged);
    config.setConnectRequested(true);
    QVERIFY(config.linkActive());
    config.setUserDisconnected(true);
    QVERIFY(!config.linkActive());
    config.setUserDisconnected(true);
    // One signal for the connect request and one for the user's disconnect; repeating the
    // disconnect adds none.
    QCOMPARE(activeChanged.count(), 2);
}

void LinkConfigurationTest::autoConnectChangeSignalOrder()
{
    TestLinkConfiguration config("auto");
    QStringList order;
    connect(&config, &LinkConfiguration::autoConnectChanged, this, [&order] { order << "autoConnectChanged"; });
    connect(&config, &LinkConfiguration::linkActiveChanged, this, [&order] { order << "linkActiveChanged"; });
    // False is already the initial value, so no signal is expected.
    config.setAutoConnect(false);
    QVERIFY(order.isEmpty());
    config.setAutoConnect(true);
    // Listeners to linkActiveChanged run second, after those told of the auto-connect change
    // itself.
    QCOMPARE(order, QStringList({"autoConnectChanged", "linkActiveChanged"}));
}

void LinkConfigurationTest::copiesShareTheLinkButNotForwarding()
{
    auto config = std::make_shared<TestLinkConfiguration>("forward");
    auto link = std::make_shared<TestLink>(config);
    config->setLink(link);
    // The values set here differ from those expected in the copy wherever a field is not carried
    // over; the 4 reconnect attempts, for instance, must read 0 there.
    config->setDynamic(true);
    config->setForwardingLink(true);
    config->setHighLatency(true);
    config->setAutoConnect(true);
    config->setConnectRequested(true);
    config->setReconnectAttempts(4);
    config->setVideoSource(LinkConfigurationTestData::rtsp("rtsp://10.0.0.2:8554/main"));

    TestLinkConfiguration copy(config.get());
    QCOMPARE(copy.link(), link.get());
    QCOMPARE(copy.name(), QStringLiteral("forward"));
    QVERIFY(copy.dynamic());
    QVERIFY(copy.highLatency());
    QVERIFY(copy.autoConnect());
    QCOMPARE(copy.videoSource(), config->videoSource());
    // Forwarding, the connect request and the attempt count belong to the original's running state
    // and are not inherited, unlike its link and settings.
    QVERIFY(!copy.forwardingLink());
    QVERIFY(!copy.connectRequested());
    QCOMPARE(copy.reconnectAttempts(), 0);
}

void LinkConfigurationTest::copyFromUsesTheTypesAutoConnect()
{
    auto source = std::make_shared<TestLinkConfiguration>("source");
    auto link = std::make_shared<TestLink>(source);
    source->setLink(link);
    source->setAutoConnect(true);
    source->setHighLatency(true);
    source->setVideoSource(LinkConfigurationTestData::rtsp("rtsp://camera.local/stream"));

    TestLinkConfiguration target("target");
    // The spies watch the target from before the copy, so a count of 1 shows that copyFrom
    // announces a changed value exactly once.
    QSignalSpy nameChanged(&target, &LinkConfiguration::nameChanged);
    QSignalSpy videoChanged(&target, &LinkConfiguration::videoSourceChanged);
    target.copyFrom(source.get());
    // The base class must set auto-connect through the virtual method, so that a type's own
    // override takes part in copying. Assigning the field directly would leave this count at 0.
    QCOMPARE(target.autoConnectOverrideCalls, 1);
    QCOMPARE(target.link(), link.get());
    QCOMPARE(target.name(), QStringLiteral("source"));
    QCOMPARE(nameChanged.count(), 1);
    QVERIFY(target.autoConnect());
    QVERIFY(target.highLatency());
    QCOMPARE(videoChanged.count(), 1);
    QCOMPARE(target.videoSource(), source->videoSource());
}

void LinkConfigurationTest::duplicateByType()
{
    LogReplayConfiguration replay("flight.tlog");
    replay.setFilename("/logs/flight.tlog");
    // The caller owns the returned object, hence the unique pointer.
    std::unique_ptr<LinkConfiguration> copy(LinkConfiguration::duplicate(&replay));
    QVERIFY(copy);
    QCOMPARE(copy->linkType(), LinkConfiguration::TypeLogReplay);
    QCOMPARE(qobject_cast<LogReplayConfiguration *>(copy.get())->filename(), QStringLiteral("/logs/flight.tlog"));

    // TypeLast matches no concrete configuration class, so there is nothing to create and the
    // result is null, as it is for a null source.
    TestLinkConfiguration config("last", LinkConfiguration::TypeLast);
    QCOMPARE(LinkConfiguration::duplicate(&config), nullptr);
    QCOMPARE(LinkConfiguration::duplicate(nullptr), nullptr);
}

// Each row gives the source set beforehand, the source then passed to the setter, the value
// expected from the getter and the number of signals for the second call.
void LinkConfigurationTest::videoSource_data()
{
    QTest::addColumn<QVariantMap>("initial");
    QTest::addColumn<QVariantMap>("given");
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<int>("signals");
    const QVariantMap valid = LinkConfigurationTestData::rtsp("rtsp://10.0.0.2:8554/main");
    QVariantMap extra = valid;
    extra.insert("label", "front camera");
    extra.insert("stunServer", "");
    QTest::newRow("extra keys dropped") << QVariantMap() << extra << valid << 1;
    QTest::newRow("same source again") << valid << valid << valid << 0;
    // An empty type clears the source whatever the address says, so the leftover address is not
    // stored.
    QTest::newRow("empty type clears") << valid << QVariantMap{{"type", ""}, {"address", "x"}} << QVariantMap() << 1;
    QTest::newRow("empty map clears") << valid << QVariantMap() << QVariantMap() << 1;
    QTest::newRow("nothing to clear") << QVariantMap() << QVariantMap() << QVariantMap() << 0;
    // A rejected source leaves the earlier one in place and sends no signal; it does not clear it.
    // The same holds for the port 0 and unknown type rows.
    QTest::newRow("rtsp without host ignored") << valid << LinkConfigurationTestData::rtsp("rtsp:///main") << valid << 0;
    QTest::newRow("rtsp port 0 ignored") << valid << LinkConfigurationTestData::rtsp("rtsp://10.0.0.2:0/main") << valid << 0;
    // UDP addresses are a plain host and port without a scheme. The stunServer key is added on
    // storing although the input lacks it.
    QTest::newRow("udp host and port")
        << QVariantMap() << QVariantMap{{"type", "udp-h264"}, {"address", "0.0.0.0:5600"}}
        << QVariantMap{{"type", "udp-h264"}, {"address", "0.0.0.0:5600"}, {"stunServer", ""}} << 1;
    // Type names are case sensitive: the address is well formed, and only the capitals in the type
    // cause the refusal.
    QTest::newRow("unknown type ignored") << valid << QVariantMap{{"type", "RTSP"}, {"address", "rtsp://h/x"}} << valid << 0;
}

void LinkConfigurationTest::videoSource()
{
    QFETCH(QVariantMap, initial);
    QFETCH(QVariantMap, given);
    TestLinkConfiguration config("video");
    // Set before the spy exists, so its own signal does not enter the count.
    config.setVideoSource(initial);
    QSignalSpy changed(&config, &LinkConfiguration::videoSourceChanged);
    config.setVideoSource(given);
    QTEST(config.videoSource(), "stored");
    QTEST(int(changed.count()), "signals");
    if (!changed.isEmpty()) {
        // The signal carries the stored map rather than the given one; in the first row it arrives
        // without the label key.
        QCOMPARE(changed.first().first().toMap(), config.videoSource());
    }
}

void LinkConfigurationTest::videoSourceFromSettings()
{
    // Declared before the settings so it is destroyed after them: QSettings writes pending changes
    // on destruction and needs the directory until then.
    QTemporaryDir dir;
    QSettings settings(dir.filePath("links.ini"), QSettings::IniFormat);
    // The loader is given only the root and appends the video_source key itself.
    settings.setValue("LinkConfigurations/Link0/video_source", LinkConfigurationTestData::rtsp("rtsp://192.168.1.5/live"));

    TestLinkConfiguration config("video");
    config.loadVideoSourceSettings(settings, "LinkConfigurations/Link0");
    QCOMPARE(config.videoSource().value("address").toString(), QStringLiteral("rtsp://192.168.1.5/live"));
    // A root without the key clears what was set before.
    config.loadVideoSourceSettings(settings, "LinkConfigurations/Link1");
    QVERIFY(config.videoSource().isEmpty());
}

OBK_REGISTER_TEST(LinkConfigurationTest);
#include "LinkConfigurationTest.moc"
