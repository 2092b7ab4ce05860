/*
 * Drives a link registry directly and compares what it returns with fixed values, without starting
 * any connection. Each test makes its own registry on the stack, so channel numbers start again at
 * 1 and no instance is left over for the next test. The MAVLink library's per-channel status is
 * shared by the whole process, however, and outlives each registry.
 */
#include "TestLinkRegistry.h"
#include "common/OBKTestMain.h"

#include "MAVLink/MAVLinkCodec.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Channel allocation and the live-link look-ups of the link registry.
class LinkRegistryTest : public QObject
{
    Q_OBJECT

private slots:
    void channelsOneToFifteenThenNone();
    void freedChannelIsHandedOutAgain();
    void newChannelIsIdleAndSendsMavlink1();
    void lookUpsOnTheLinkList();
    void instanceFollowsTheRegistry();
    void supportForwardingFlag();
};

// Channel 0 is never handed out, yet its bit counts as used: 15 allocations give 1 to 15 and the
// mask ends as 0xFFFF, all 16 bits. The next request returns 255 as the "no channel" value.
void LinkRegistryTest::channelsOneToFifteenThenNone()
{
    TestLinkRegistry registry;
    for (int channel = 1; channel <= 15; ++channel) {
        QCOMPARE(int(registry.allocateMavlinkChannel()), channel);
    }
    QTest::ignoreMessage(QtWarningMsg, "allocateMavlinkChannel: all channels reserved!");
    QCOMPARE(int(registry.allocateMavlinkChannel()), 255);
    QCOMPARE(registry.usedChannelMask(), 0xFFFFu);
}

// Allocation takes the lowest free number. With 1 to 5 taken and 3 freed, the next two calls fill
// the gap with 3 and then go on to 6.
void LinkRegistryTest::freedChannelIsHandedOutAgain()
{
    TestLinkRegistry registry;
    for (int n = 0; n < 5; ++n) {
        registry.allocateMavlinkChannel();
    }
    registry.freeMavlinkChannel(3);
    registry.freeMavlinkChannel(255); // only a debug line
    QCOMPARE(int(registry.allocateMavlinkChannel()), 3);
    QCOMPARE(int(registry.allocateMavlinkChannel()), 6);
}

void LinkRegistryTest::newChannelIsIdleAndSendsMavlink1()
{
    TestLinkRegistry registry;
    // Leave channel 1 in the middle of a packet and on protocol version 2 first, so that the
    // checks below pass only if allocation itself resets both.
    mavlink_status_t *status = mavlink_get_channel_status(1);
    status->parse_state = MAVLINK_PARSE_STATE_GOT_SEQ;
    mavlink_set_proto_version(1, 2);
    QCOMPARE(int(registry.allocateMavlinkChannel()), 1);
    QCOMPARE(status->parse_state, MAVLINK_PARSE_STATE_IDLE);
    QCOMPARE(mavlink_get_proto_version(1), 1u);
}

void LinkRegistryTest::lookUpsOnTheLinkList()
{
    TestLinkRegistry registry;
    auto forwarding = std::make_shared<TestLink>(std::make_shared<TestLinkConfiguration>("MAVLink Forwarding Link"));
    // Added before the UDP link of the same name, so a look-up that ignored the link type would
    // return this one.
    auto serialNamedAlike = std::make_shared<TestLink>(
        std::make_shared<TestLinkConfiguration>("MAVLink Support Forwarding Link", LinkConfiguration::TypeSerial));
    auto support = std::make_shared<TestLink>(std::make_shared<TestLinkConfiguration>("MAVLink Support Forwarding Link"));
    // Never added to the registry, so looking it up must give a null pointer.
    auto gone = std::make_shared<TestLink>(std::make_shared<TestLinkConfiguration>("gone"));
    registry.addLink(forwarding);
    registry.addLink(serialNamedAlike);
    registry.addLink(support);

    QCOMPARE(registry.sharedLinkInterfacePointerForLink(support.get()), SharedLinkInterfacePtr(support));
    QCOMPARE(registry.sharedLinkInterfacePointerForLink(gone.get()), SharedLinkInterfacePtr());
    QCOMPARE(registry.links(), QList<SharedLinkInterfacePtr>({forwarding, serialNamedAlike, support}));

    QCOMPARE(registry.udpLinkNamed("MAVLink Forwarding Link"), SharedLinkInterfacePtr(forwarding));
    QCOMPARE(registry.udpLinkNamed("MAVLink Support Forwarding Link"), SharedLinkInterfacePtr(support));
    // Names are matched with case: a lower-case "f" finds nothing.
    QCOMPARE(registry.udpLinkNamed("MAVLink forwarding link"), SharedLinkInterfacePtr());

    // The local shared pointer keeps the link alive after removal, so the null results come from
    // the registry's list and not from a destroyed link.
    registry.removeLink(forwarding);
    QCOMPARE(registry.sharedLinkInterfacePointerForLink(forwarding.get()), SharedLinkInterfacePtr());
    QCOMPARE(registry.udpLinkNamed("MAVLink Forwarding Link"), SharedLinkInterfacePtr());
}

void LinkRegistryTest::instanceFollowsTheRegistry()
{
    QCOMPARE(LinkRegistry::instance(), nullptr);
    {
        // The inner scope destroys the registry before the last check, which needs instance() to
        // be null again.
        TestLinkRegistry registry;
        QCOMPARE(LinkRegistry::instance(), &registry);
    }
    QCOMPARE(LinkRegistry::instance(), nullptr);
}

void LinkRegistryTest::supportForwardingFlag()
{
    TestLinkRegistry registry;
    QVERIFY(!registry.mavlinkSupportForwardingEnabled());
    QSignalSpy changed(&registry, &LinkRegistry::mavlinkSupportForwardingEnabledChanged);
    registry.enableSupportForwarding();
    registry.enableSupportForwarding();
    QVERIFY(registry.mavlinkSupportForwardingEnabled());
    // The signal is emitted for each call, even when the flag is already set.
    QCOMPARE(changed.count(), 2);
}

OBK_REGISTER_TEST(LinkRegistryTest);
#include "LinkRegistryTest.moc"
