/*
 * Drives a SarvoChannelMap from a virtual SDL joystick, from fake joysticks with a chosen identity
 * and from a scripted HID game pad, then compares the channel values, signals and stored settings
 * that come out. init() gives each test an empty settings group, no HID devices and a new map, and
 * cleanup() drops the map before the joystick and the script it was given. attachHid() puts the
 * HID pad in place and feed() pushes raw values through its reader, so those results can be read
 * at once. Input that passes through a joystick or the reader's poll arrives later, and those
 * checks wait with QTRY. Channels count from 1 to 32, and one without a source reads 50.
 */
#include "Sarvo/SarvoChannelMap.h"
#include "Sarvo/SarvoHidInput.h"
#include "ScriptedHidDevices.h"

#include "Joystick/FakeJoystick.h"
#include "Joystick/JoystickSDL.h"
#include "Joystick/JoystickSDLUtils.h"
#include "Joystick/VirtualJoysticks.h"
#include "Settings/SettingsManager.h"
#include "common/OBKTestMain.h"

#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

// A controller with the identity a real one reports.
class IdentifiedJoystick : public FakeJoystick
{
public:
    // The default of 4 axes and 4 buttons differs on purpose from the scripted pad's 2 and 8, so
    // axisCount() and buttonCount() tell which of the two inputs the map is reading.
    IdentifiedJoystick(const QString &guid, quint16 vendor, quint16 product, int axes = 4, int buttons = 4)
        : FakeJoystick(QStringLiteral("Stick"), axes, buttons), _guid(guid), _vendor(vendor), _product(product)
    {
    }
    QString guid() const override { return _guid; }
    quint16 vendorId() const override { return _vendor; }
    quint16 productId() const override { return _product; }
    // The same path as the scripted device in attachHid(); the identity and the path agree on both
    // sides there.
    QString path() const override { return QStringLiteral("/dev/hidraw3"); }

private:
    QString _guid;
    quint16 _vendor;
    quint16 _product;
};

namespace {

// Shortens the expected and assigned values in the tests: the defaults give a source that is not
// inverted and a momentary button.
SarvoChannelConfig config(int type, int index, bool inverted = false, int mode = SarvoChannelMap::Momentary)
{
    return {type, index, inverted, mode};
}

} // namespace

// The channel vector from a hand controller: the scale, inversion, toggles, the stored choices
// per controller, and the controller read as a HID device behind the SDL adapter.
class SarvoChannelMapTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void virtualJoystickDrivesChannels();
    void values_data();
    void values();
    void toggleButton();
    void refusedConfigurations();
    void hidControllerStoresApart();
    void hidOnlyControllerWithoutHid();
    void storedEntriesThatDoNotFit();

private:
    // A map reading the scripted HID game pad (2 axes, 8 buttons) under guid "g1".
    void attachHid();
    void feed(const QList<float> &axes, const QList<bool> &buttons);

    // Handed to the HID layer by address in init(), so it has to keep its place while a test runs;
    // tests change its devices, reports and failRead directly.
    ScriptedHidDevices _hid;
    SarvoChannelMap *_map = nullptr;
    // Owned here and deleted in cleanup(). The map is given the bare pointer, so the joystick has
    // to outlive the map's use of it.
    IdentifiedJoystick *_stick = nullptr;
};

void SarvoChannelMapTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void SarvoChannelMapTest::init()
{
    // Removes the whole group with all keys below it before the map is made. A layout left by an
    // earlier test would otherwise replace the first-seen mapping that several tests expect.
    QSettings().remove(QStringLiteral("Sarvo"));
    // Assigning a fresh value empties devices, queued reports and the failRead flag, while the
    // address passed on the next line stays the same.
    _hid = ScriptedHidDevices();
    sdl3::SetHidScript(&_hid);
    _map = new SarvoChannelMap;
}

void SarvoChannelMapTest::cleanup()
{
    // The map goes first, while the joystick it may still hold and the HID script behind its
    // reader both exist.
    delete _map;
    _map = nullptr;
    delete _stick;
    _stick = nullptr;
    sdl3::SetHidScript(nullptr);
}

void SarvoChannelMapTest::attachHid()
{
    // Vendor, product and path repeat those of the joystick made on the next line. The device has
    // to be listed before setActiveJoystick(), which is when the map decides between HID and
    // joystick input.
    _hid.devices = {{{"/dev/hidraw3", 0x1209, 0x4F54, QString(), 1, 5}, kScriptedGamepadDescriptor, true}};
    _stick = new IdentifiedJoystick(QStringLiteral("g1"), 0x1209, 0x4F54);
    _map->setActiveJoystick(_stick);
    QVERIFY(_map->usingHid());
}

// What the HID reader hands on: any floats, including ones no device sends.
void SarvoChannelMapTest::feed(const QList<float> &axes, const QList<bool> &buttons)
{
    // The reader is found as a child object of the map, and its signal is emitted on its behalf.
    // Delivery is direct, so callers compare channel values right after feed() returns without
    // waiting. A controller must have been attached through HID first.
    emit _map->findChild<SarvoHidInput *>()->rawInputChanged(axes, buttons);
}

void SarvoChannelMapTest::virtualJoystickDrivesChannels()
{
    QVERIFY(JoystickSDLUtils::initSubsystem());
    {
        // The inner block ends the life of the virtual devices before the SDL subsystem is shut
        // down below.
        VirtualJoysticks devices;
        const int id = devices.attach(QStringLiteral("Pad"), 4, 2);
        QVERIFY(id >= 0);
        const QMap<QString, Joystick *> found = JoystickSDL::discover();
        Joystick *pad = found.value(QStringLiteral("Pad"));
        QVERIFY(pad);
        QVERIFY(pad->isVirtual());

        QSignalSpy source(_map, &SarvoChannelMap::inputSourceChanged);
        _map->setActiveJoystick(pad);
        QCOMPARE(source.count(), 2); // the empty release, then the attachment
        QVERIFY(_map->hasActiveJoystick());
        QVERIFY(!_map->usingHid());
        QCOMPARE(_map->axisCount(), 4);
        // First seen: its four axes drive channels 1 to 4, and nothing is stored yet.
        for (int channel = 1; channel <= 32; ++channel) {
            // Channels 1 to 4 take the pad's axes by default; 5 to 32 have no source.
            QCOMPARE(_map->channelConfig(channel).sourceType, channel <= 4 ? int(SarvoChannelMap::Axis) : int(SarvoChannelMap::None));
        }
        const QString group = SarvoChannelMap::settingsGroup(pad->guid());
        QVERIFY(group.startsWith(QStringLiteral("Sarvo/ChannelMaps/")));
        // The default mapping lives in memory only: attaching a controller must not create a
        // settings group until the user edits something.
        QVERIFY(!QSettings().childGroups().contains(QStringLiteral("Sarvo")));

        QVERIFY(devices.setAxis(id, 0, -32768));
        QVERIFY(devices.setAxis(id, 1, 0));
        QVERIFY(devices.setAxis(id, 2, 32767));
        QVERIFY(devices.setAxis(id, 3, 32767));
        // Axis values -32768, 0, 32767 and 32767 become 0, 50, 100 and 100. The fifth value
        // belongs to channel 5, which has no source and rests at 50.
        QTRY_COMPARE_WITH_TIMEOUT(_map->channelVector().mid(0, 5), (QList<int>{0, 50, 100, 100, 50}), 10000);

        // One edit stores every channel of this controller, four keys each, and nothing else.
        _map->setChannelConfig(4, config(SarvoChannelMap::Axis, 3, true));
        // Axis 3 still stands at 32767, so the same input that read 100 now reads 0. The new
        // setting applies without any further movement of the stick.
        QTRY_COMPARE_WITH_TIMEOUT(_map->channelValue(4), 0, 10000);
        QSettings settings;
        settings.beginGroup(group);
        // Nothing sits directly in the controller's group; the keys are one level down, in a
        // subgroup named by the channel number.
        QCOMPARE(settings.childKeys(), QStringList());
        QCOMPARE(settings.childGroups().size(), 32);
        // The list of groups is taken once, before the loop body enters a subgroup, so the nested
        // beginGroup() and endGroup() do not disturb the iteration.
        for (const QString &channel : settings.childGroups()) {
            settings.beginGroup(channel);
            QStringList keys = settings.childKeys();
            keys.sort();
            QCOMPARE(keys, (QStringList{"buttonMode", "inverted", "sourceIndex", "sourceType"}));
            settings.endGroup();
        }
        QCOMPARE(settings.value(QStringLiteral("4/inverted")).toBool(), true);
        settings.endGroup();

        // Unplugged: the channels fall back to rest and the capture is given back.
        _map->setActiveJoystick(nullptr);
        // Channel 4 rests at 50 too, although it is inverted: the centre of an axis is the same
        // both ways.
        QCOMPARE(_map->channelVector(), QList<int>(32, 50));
        QVERIFY(!_map->hasActiveJoystick());
        // The test owns the discovered joysticks. They are stopped and deleted only after the map
        // has let go of the pad.
        for (Joystick *joystick : found) {
            joystick->stop();
        }
        qDeleteAll(found);
    }
    JoystickSDL::clearDiscoveryCache();
    JoystickSDLUtils::shutdownSubsystem();
}

void SarvoChannelMapTest::values_data()
{
    QTest::addColumn<float>("raw");
    QTest::addColumn<int>("plain");
    QTest::addColumn<int>("inverted");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("low end") << -32768.0f << 0 << 100;
    QTest::newRow("centre") << 0.0f << 50 << 50;
    QTest::newRow("high end") << 32767.0f << 100 << 0;
    QTest::newRow("beyond the range") << 90000.0f << 100 << 0;
    QTest::newRow("below the range") << -90000.0f << 0 << 100;
    // -16384 lies halfway between the low end and the centre, hence 25, and 100 - 25 = 75 when
    // inverted.
    QTest::newRow("a quarter") << -16384.0f << 25 << 75;
    QTest::newRow("not a number") << nan << 50 << 50;
    // Infinity is not treated as a very large value: 90000 is clamped to 100, while a value that
    // is not finite puts the channel at its centre of 50.
    QTest::newRow("infinite") << inf << 50 << 50;
}

void SarvoChannelMapTest::values()
{
    QFETCH(float, raw);
    QFETCH(int, plain);
    QFETCH(int, inverted);
    attachHid();
    // Channel 1 keeps axis 0 from the default mapping, so channels 1 and 2 read the same raw
    // value, one plain and one inverted.
    _map->setChannelConfig(2, config(SarvoChannelMap::Axis, 0, true));
    // Inversion does nothing to a button.
    _map->setChannelConfig(3, config(SarvoChannelMap::Button, 1, true));
    // Button 1 is pressed. Channel 3 must read 100 for it, where an inverted axis would give 0 at
    // its high end.
    feed({raw, 0.0f}, {false, true});
    QCOMPARE(_map->channelValue(1), plain);
    QCOMPARE(_map->channelValue(2), inverted);
    QCOMPARE(_map->channelValue(3), 100);
    // Channel numbers just outside 1 to 32 are answered with the rest value instead of reading
    // past the vector.
    QCOMPARE(_map->channelValue(0), 50);
    QCOMPARE(_map->channelValue(33), 50);
}

void SarvoChannelMapTest::toggleButton()
{
    attachHid();
    // Held while the channel becomes a toggle: no flip.
    feed({0, 0}, {true, false});
    _map->setChannelConfig(5, config(SarvoChannelMap::Button, 0, false, SarvoChannelMap::Toggle));
    // The button is already down, so its state counts as seen; a flip needs a release and a new
    // press.
    QCOMPARE(_map->channelValue(5), 0);
    // The value flips only when the button goes from up to down: the first press gives 100,
    // holding and releasing keep it, the second press gives 0.
    const QList<QPair<bool, int>> steps{{false, 0}, {true, 100}, {true, 100}, {false, 100}, {true, 0}, {false, 0}};
    for (const auto &[pressed, expected] : steps) {
        feed({0, 0}, {pressed, false});
        QCOMPARE(_map->channelValue(5), expected);
    }
    // At rest nothing is announced.
    QSignalSpy changed(_map, &SarvoChannelMap::channelVectorChanged);
    // The same input as the last step, so no channel changes and the signal must stay silent.
    feed({0, 0}, {false, false});
    QCOMPARE(changed.count(), 0);
}

void SarvoChannelMapTest::refusedConfigurations()
{
    // Without a controller any index is taken.
    _map->setChannelConfig(1, config(SarvoChannelMap::Axis, 40));
    QCOMPARE(_map->channelConfig(1).sourceIndex, 40);
    _map->setChannelConfig(1, config(SarvoChannelMap::None, 5, true, SarvoChannelMap::Toggle));
    // A channel without a source keeps none of the index, inversion or mode passed with it; it
    // equals a default configuration.
    QCOMPARE(_map->channelConfig(1), SarvoChannelConfig{});

    attachHid();
    QSignalSpy changed(_map, &SarvoChannelMap::channelConfigChanged);
    _map->setChannelConfig(0, config(SarvoChannelMap::Axis, 0));
    _map->setChannelConfig(33, config(SarvoChannelMap::Axis, 0));
    // With two axes the valid indexes are 0 and 1, so axisCount() is the first one refused. The
    // same kind of index was accepted above, when no controller set a limit.
    _map->setChannelConfig(6, config(SarvoChannelMap::Axis, _map->axisCount()));
    _map->setChannelConfig(6, config(SarvoChannelMap::Button, 0, false, -1));
    _map->setChannelConfig(6, config(7, 0));
    // One count covers all five calls: two channels outside 1 to 32, an axis past the end, an
    // unknown button mode and an unknown source type.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(_map->channelConfig(0), SarvoChannelConfig{});

    // The same usable controller again changes nothing.
    QSignalSpy source(_map, &SarvoChannelMap::inputSourceChanged);
    _map->setActiveJoystick(_stick);
    QCOMPARE(source.count(), 0);
}

void SarvoChannelMapTest::hidControllerStoresApart()
{
    attachHid();
    // The counts come from the HID descriptor, not from the fake joystick with its 4 axes and 4
    // buttons.
    QCOMPARE(_map->axisCount(), 2);
    QCOMPARE(_map->buttonCount(), 8);
    QCOMPARE(_map->channelConfig(2).sourceIndex, 1);
    QCOMPARE(_map->channelConfig(3).sourceType, int(SarvoChannelMap::None));
    _map->setChannelConfig(3, config(SarvoChannelMap::Button, 7));
    QSettings settings;
    // The key joins the guid with a suffix for HID input, so the same controller read as a
    // joystick has a layout of its own. The slash in the key does not open a further settings
    // level.
    QCOMPARE(SarvoChannelMap::settingsGroup(QStringLiteral("g1/hid-v1")), QStringLiteral("Sarvo/ChannelMaps/ZzEvaGlkLXYx"));
    QCOMPARE(settings.value(QStringLiteral("Sarvo/ChannelMaps/ZzEvaGlkLXYx/3/sourceIndex")).toInt(), 7);
    settings.beginGroup(QStringLiteral("Sarvo/ChannelMaps"));
    QCOMPARE(settings.childGroups(), QStringList{QStringLiteral("ZzEvaGlkLXYx")});
    settings.endGroup();

    // Reports from the device reach the channels through the reader's poll.
    QVERIFY(_hid.opened == "/dev/hidraw3");
    // One byte for each axis and one for the buttons: 00 gives 0 on channel 1, FF gives 100 on
    // channel 2, and 80 sets the highest bit, button 7, which drives channel 3.
    _hid.reports.enqueue(QByteArray::fromHex("00FF80"));
    QTRY_COMPARE_WITH_TIMEOUT(_map->channelVector().mid(0, 3), (QList<int>{0, 100, 100}), 10000);

    // A failing read leaves the controller unusable, channels at rest.
    _hid.failRead = true;
    QTRY_VERIFY_WITH_TIMEOUT(!_map->hasActiveJoystick(), 10000);
    QVERIFY(!_map->inputError().isEmpty());
    // Rest depends on the source: the two axis channels return to 50, the button channel to 0.
    QCOMPARE(_map->channelVector().mid(0, 3), (QList<int>{50, 50, 0}));
    // A report still on its way after the failure moves nothing.
    feed({32767.f, -32768.f}, QList<bool>(8, true));
    QCOMPARE(_map->channelVector().mid(0, 3), (QList<int>{50, 50, 0}));
}

void SarvoChannelMapTest::hidOnlyControllerWithoutHid()
{
    // The controller usable only through HID, with no such device: the reader's reason.
    _stick = new IdentifiedJoystick(QStringLiteral("g2"), 0x1209, 0x4F54);
    _map->setActiveJoystick(_stick);
    QVERIFY(!_map->hasActiveJoystick());
    QCOMPARE(_map->inputError(), QStringLiteral("The selected controller is not available through HID."));
    // The joystick itself has four axes, but none are offered, since this controller is not read
    // through joystick input as a substitute.
    QCOMPARE(_map->axisCount(), 0);
    QVERIFY(!_map->hasAnyMappedChannel());

    // Any other controller falls back to its joystick input without a word.
    IdentifiedJoystick other(QStringLiteral("g3"), 0x1234, 0x5678, 3, 2);
    _map->setActiveJoystick(&other);
    QVERIFY(_map->hasActiveJoystick());
    QVERIFY(_map->inputError().isEmpty());
    QCOMPARE(_map->axisCount(), 3);
    QCOMPARE(_map->buttonCount(), 2);
    other.setAxis(0, 32767);
    QTRY_COMPARE_WITH_TIMEOUT(_map->channelValue(1), 100, 10000);
    // `other` lives on this function's stack, while cleanup() deletes the map later, so the map
    // has to release it here.
    _map->setActiveJoystick(nullptr);
}

void SarvoChannelMapTest::storedEntriesThatDoNotFit()
{
    QSettings settings;
    const QString group = SarvoChannelMap::settingsGroup(QStringLiteral("g1/hid-v1"));
    // Each entry holds sourceType, sourceIndex and buttonMode in that order. No "inverted" key is
    // written, and channel 1 below shows that a missing one reads as false.
    const QList<QPair<int, QList<int>>> stored{
        {1, {SarvoChannelMap::Button, 7, 1}}, // fits
        {2, {SarvoChannelMap::Axis, 2, 0}},   // the pad has two axes
        {3, {SarvoChannelMap::Button, 1, 2}}, // no such mode
        {4, {5, 0, 0}},                       // no such source
    };
    for (const auto &[channel, values] : stored) {
        settings.setValue(QStringLiteral("%1/%2/sourceType").arg(group).arg(channel), values.at(0));
        settings.setValue(QStringLiteral("%1/%2/sourceIndex").arg(group).arg(channel), values.at(1));
        settings.setValue(QStringLiteral("%1/%2/buttonMode").arg(group).arg(channel), values.at(2));
    }
    settings.sync();
    // Everything has to be stored before this call, since attaching the controller is what loads
    // its layout.
    attachHid();
    QCOMPARE(_map->channelConfig(1), config(SarvoChannelMap::Button, 7, false, SarvoChannelMap::Toggle));
    for (int channel = 2; channel <= 32; ++channel) {
        // An entry that does not fit is dropped as a whole. Channel 2 does not fall back to axis 1
        // either: once a layout is stored, the first-seen mapping is not applied.
        QCOMPARE(_map->channelConfig(channel), SarvoChannelConfig{});
    }
}

OBK_REGISTER_TEST(SarvoChannelMapTest);
#include "SarvoChannelMapTest.moc"
