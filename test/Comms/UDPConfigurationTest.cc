/*
 * Checks how a UDP link configuration turns typed text into targets, finds them again for removal,
 * saves and reloads them, and takes on and gives back the auto-connect port and target.
 * Table-driven tests pair a _data method, which fills the rows, with a method of the same name
 * that runs once per row on a fresh configuration. The settings manager is shared by the whole run
 * and initialised once, while stored settings are wiped after each test. A test that depends on
 * auto-connect facts therefore sets them itself first.
 */
#include "Comms/UDPConfiguration.h"
#include "FactSystem/Fact.h"
#include "Settings/AutoConnectSettings.h"
#include "Settings/SettingsManager.h"
#include "common/OBKTestMain.h"

#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Qt Test finds the slots by name and runs them in the order declared here; initTestCase and
// cleanup are its own hooks, run before the first test and after each one.
class UDPConfigurationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void addHostText_data();
    void addHostText();
    void removeHostByNameOrAddress_data();
    void removeHostByNameOrAddress();
    void settingsRoundTrip();
    void settingsSkipIncompleteTargetsAndDefaultThePort();
    void autoConnectAppliesTheAutoConnectTarget_data();
    void autoConnectAppliesTheAutoConnectTarget();
    void duplicateCopiesTargetsIndependently();
};

void UDPConfigurationTest::initTestCase()
{
    // Has to come before the tests that reach the auto-connect facts through this instance.
    SettingsManager::instance()->init();
}

void UDPConfigurationTest::cleanup()
{
    // Runs after each data row as well, so keys written under Root or LinkConfigurations/Link0 are
    // not found by a later test.
    QSettings().clear();
}

void UDPConfigurationTest::addHostText_data()
{
    // The texts are added in order to one configuration whose local port is 14551, so that number
    // in an expected list shows the fallback at work.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("hostList");

    QTest::newRow("host and port") << QStringList{"10.0.0.5:14550"} << QStringList{"10.0.0.5:14550"};
    QTest::newRow("added twice") << QStringList{"10.0.0.5:14550", "10.0.0.5:14550"} << QStringList{"10.0.0.5:14550"};
    QTest::newRow("host alone takes the local port") << QStringList{"10.0.0.5"} << QStringList{"10.0.0.5:14551"};
    QTest::newRow("blanks trimmed") << QStringList{"  10.0.0.5 :14552"} << QStringList{"10.0.0.5:14552"};
    // A colon with nothing behind it counts as a port that was given, so the result is 0 and not
    // the local port.
    QTest::newRow("trailing colon is port 0") << QStringList{"10.0.0.5:"} << QStringList{"10.0.0.5:0"};
    QTest::newRow("port not a number is 0") << QStringList{"10.0.0.5:abc"} << QStringList{"10.0.0.5:0"};
    // A second colon rejects the whole text; nothing is listed, not even the host. The IPv6
    // literal below falls under the same result.
    QTest::newRow("three parts") << QStringList{"10.0.0.5:1:2"} << QStringList{};
    QTest::newRow("IPv6 literal") << QStringList{"::1"} << QStringList{};
    QTest::newRow("blanks only") << QStringList{"   "} << QStringList{};
    QTest::newRow("name resolved, listed by name") << QStringList{"localhost:5000"} << QStringList{"localhost:5000"};
    // Kept and listed by name; it is looked up again on every connect.
    QTest::newRow("name unresolved") << QStringList{"no-such-host.invalid:5000"}
                                     << QStringList{"no-such-host.invalid:5000"};
    // Host and port together identify a target, so only an exact repeat is dropped.
    QTest::newRow("same host other port")
        << QStringList{"10.0.0.5:1", "10.0.0.5:2"} << QStringList{"10.0.0.5:1", "10.0.0.5:2"};
}

void UDPConfigurationTest::addHostText()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, hostList);

    UDPConfiguration config(QStringLiteral("Hosts"));
    config.setLocalPort(14551);
    for (const QString &text : texts) {
        config.addHost(text);
    }
    QCOMPARE(config.hostList(), hostList);
    // Both views must agree in number: an unresolved name still holds a target, and a rejected
    // text leaves none.
    QCOMPARE(config.targetHosts().size(), hostList.size());
}

void UDPConfigurationTest::removeHostByNameOrAddress_data()
{
    QTest::addColumn<QString>("removeText");
    QTest::addColumn<QStringList>("remaining");

    QTest::newRow("by name") << "localhost:5000" << QStringList{"10.0.0.5:14550"};
    // Finds the entry listed as localhost through its resolved address, so the row needs a machine
    // where that name gives 127.0.0.1.
    QTest::newRow("by resolved address") << "127.0.0.1:5000" << QStringList{"10.0.0.5:14550"};
    QTest::newRow("other port") << "localhost:5001" << QStringList{"localhost:5000", "10.0.0.5:14550"};
    QTest::newRow("host alone uses the local port") << "10.0.0.5" << QStringList{"localhost:5000"};
    QTest::newRow("unknown") << "10.9.9.9:1" << QStringList{"localhost:5000", "10.0.0.5:14550"};
}

void UDPConfigurationTest::removeHostByNameOrAddress()
{
    QFETCH(QString, removeText);
    QFETCH(QStringList, remaining);

    UDPConfiguration config(QStringLiteral("Hosts"));
    config.setLocalPort(14550);
    config.addHost(QStringLiteral("localhost:5000"));
    config.addHost(QStringLiteral("10.0.0.5"));
    // Attached after the two additions, so it counts only what the removal emits.
    QSignalSpy changed(&config, &UDPConfiguration::hostListChanged);
    config.removeHost(removeText);
    QCOMPARE(config.hostList(), remaining);
    // Two targets left means nothing matched and no signal may come; one left means exactly one
    // signal.
    QCOMPARE(changed.count(), remaining.size() == 2 ? 0 : 1);
}

void UDPConfigurationTest::settingsRoundTrip()
{
    UDPConfiguration saved(QStringLiteral("Saved"));
    saved.setLocalPort(14600);
    saved.addHost(QStringLiteral("10.0.0.5:14550"));
    saved.addHost(QStringLiteral("no-such-host.invalid:14551"));
    QSettings settings;
    saved.saveToSettings(settings, QStringLiteral("LinkConfigurations/Link0"));

    UDPConfiguration loaded(QStringLiteral("Loaded"));
    // Watches the load alone: the port must change to 14600 in a single step, with one signal.
    QSignalSpy portChanged(&loaded, &UDPConfiguration::localPortChanged);
    loaded.loadFromSettings(settings, QStringLiteral("LinkConfigurations/Link0"));
    QCOMPARE(loaded.localPort(), quint16(14600));
    QCOMPARE(loaded.hostList(), saved.hostList());
    QCOMPARE(portChanged.count(), 1);
    // Saving and loading must close any group they open, or later keys used with this object would
    // land below it.
    QVERIFY(settings.group().isEmpty());
}

void UDPConfigurationTest::settingsSkipIncompleteTargetsAndDefaultThePort()
{
    SettingsManager::instance()->autoConnectSettings()->udpListenPort()->setRawValue(14570);
    QSettings settings;
    settings.beginGroup(QStringLiteral("Root"));
    settings.setValue(QStringLiteral("hostCount"), 3);
    settings.setValue(QStringLiteral("host0"), QStringLiteral("10.0.0.1"));
    settings.setValue(QStringLiteral("port0"), 1);
    // There is no port1 key, so this target is dropped, yet loading must go on to host2 because
    // hostCount says 3.
    settings.setValue(QStringLiteral("host1"), QStringLiteral("10.0.0.2"));
    settings.setValue(QStringLiteral("host2"), QStringLiteral("10.0.0.3"));
    settings.setValue(QStringLiteral("port2"), 3);
    settings.endGroup();

    UDPConfiguration config(QStringLiteral("Partial"));
    config.loadFromSettings(settings, QStringLiteral("Root"));
    QCOMPARE(config.hostList(), (QStringList{"10.0.0.1:1", "10.0.0.3:3"}));
    // No "port" key: the auto-connect listening port.
    QCOMPARE(config.localPort(), quint16(14570));
}

void UDPConfigurationTest::autoConnectAppliesTheAutoConnectTarget_data()
{
    QTest::addColumn<QString>("targetIP");
    // The host added by hand stays first in both rows; a configured target is appended with the
    // port 14555 from the settings.
    QTest::addColumn<QStringList>("hostListWhileEnabled");

    QTest::newRow("no target") << QString() << QStringList{"10.0.0.9:7"};
    QTest::newRow("target") << "10.0.0.5" << QStringList{"10.0.0.9:7", "10.0.0.5:14555"};
}

void UDPConfigurationTest::autoConnectAppliesTheAutoConnectTarget()
{
    QFETCH(QString, targetIP);
    QFETCH(QStringList, hostListWhileEnabled);

    AutoConnectSettings *autoConnect = SettingsManager::instance()->autoConnectSettings();
    autoConnect->udpListenPort()->setRawValue(14560);
    autoConnect->udpTargetHostIP()->setRawValue(targetIP);
    autoConnect->udpTargetHostPort()->setRawValue(14555);

    UDPConfiguration config(QStringLiteral("UDP Link (AutoConnect)"));
    config.addHost(QStringLiteral("10.0.0.9:7"));
    QSignalSpy autoConnectChanged(&config, &LinkConfiguration::autoConnectChanged);
    config.setAutoConnect(true);
    QCOMPARE(config.localPort(), quint16(14560));
    QCOMPARE(config.hostList(), hostListWhileEnabled);
    // Setting the same state again must neither signal nor add the target a second time; the count
    // stays at 1.
    config.setAutoConnect(true);
    QCOMPARE(autoConnectChanged.count(), 1);

    config.setAutoConnect(false);
    QCOMPARE(config.localPort(), quint16(0));
    QCOMPARE(config.hostList(), QStringList{QStringLiteral("10.0.0.9:7")});
    QCOMPARE(autoConnectChanged.count(), 2);
}

void UDPConfigurationTest::duplicateCopiesTargetsIndependently()
{
    UDPConfiguration source(QStringLiteral("Source"));
    source.setLocalPort(14590);
    source.addHost(QStringLiteral("10.0.0.5:1"));
    // The caller owns the duplicate, which arrives as the base type; the cast below proves that
    // the copy is still a UDP configuration.
    std::unique_ptr<LinkConfiguration> copy(LinkConfiguration::duplicate(&source));
    auto *udpCopy = qobject_cast<UDPConfiguration *>(copy.get());
    QVERIFY(udpCopy);
    QCOMPARE(udpCopy->name(), QStringLiteral("Source"));
    QCOMPARE(udpCopy->localPort(), quint16(14590));
    QCOMPARE(udpCopy->hostList(), source.hostList());

    udpCopy->addHost(QStringLiteral("10.0.0.6:2"));
    udpCopy->removeHost(QStringLiteral("10.0.0.5:1"));
    QCOMPARE(source.hostList(), QStringList{QStringLiteral("10.0.0.5:1")});
}

OBK_REGISTER_TEST(UDPConfigurationTest);
#include "UDPConfigurationTest.moc"
