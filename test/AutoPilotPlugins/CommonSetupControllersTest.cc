/*
 * Tests the controllers behind the WiFi bridge and Syslink pages, and the filter for script names.
 * Data tables first check the static conversions between texts and packed parameter words. The
 * tests on a vehicle then run the same conversions through real parameters: startVehicle() loads
 * them from a scripted peer and makes the vehicle active, and only then is a controller built.
 * Command results are not awaited from the peer but emitted on the vehicle, so a test decides
 * which answer the controller sees and when.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/Common/ESP8266ComponentController.h"
#include "AutoPilotPlugins/Common/ScriptingComponent.h"
#include "AutoPilotPlugins/Common/SyslinkComponentController.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The WiFi bridge's packed texts and numbers, the Syslink address and the script names a
// vehicle may list.
class CommonSetupControllersTest : public QObject
{
    Q_OBJECT

private slots:
    // Clears the active vehicle while its peer still exists. The conversion tests pass through
    // here too, with no peer to reset, which is harmless on an empty pointer.
    void cleanup()
    {
        OBKTest::setActiveVehicleNow(nullptr);
        _peer.reset();
    }
    void bridgeText_data();
    void bridgeText();
    void bridgeNumbers();
    void syslinkAddress_data();
    void syslinkAddress();
    void scriptNames_data();
    void scriptNames();
    void controllersAreQmlTypes();
    void bridgeOnVehicle();
    void bridgeCommands();
    void syslinkOnVehicle();

private:
    // A scripted vehicle whose default component has `params` and whose WiFi bridge (component
    // 240) has `bridge`; made the active vehicle.
    Vehicle *startVehicle(const QJsonArray &params, const QJsonArray &bridge);
    // Keeps the scripted vehicle alive for the whole test: the pointer returned by startVehicle()
    // is borrowed from its fixture and must not be used after cleanup().
    std::unique_ptr<ParameterPeer> _peer;
};

namespace {
// The value is 64 bits wide so that a full unsigned 32-bit word fits; an int would turn words from
// 0x80000000 up negative.
QJsonObject bridgeWord(const QString &name, qint64 value)
{
    return QJsonObject{{"name", name}, {"value", value}, {"type", 5}};
}

// The parameters every bridge has, its name and password words all "AAAA".
QJsonArray bridgeBaseParams(qint64 version, qint64 baud)
{
    QJsonArray params{bridgeWord("SW_VER", version), bridgeWord("UART_BAUDRATE", baud)};
    // Makes WIFI_SSID1 to WIFI_SSID4 and the same for the password. 0x41 is "A", so four words
    // read back as sixteen of them, with no zero byte to end the text.
    for (const char *base : {"WIFI_SSID", "WIFI_PASSWORD"}) {
        for (int i = 1; i <= 4; ++i) {
            params.append(bridgeWord(QStringLiteral("%1%2").arg(base).arg(i), 0x41414141));
        }
    }
    return params;
}
} // namespace

// Returns null when the peer does not start or the load fails, so callers check the pointer before
// they build a controller. `bridge` must hold at least one parameter in the tests here, as each
// expects component 240 to load.
Vehicle *CommonSetupControllersTest::startVehicle(const QJsonArray &params, const QJsonArray &bridge)
{
    _peer = std::make_unique<ParameterPeer>();
    if (!_peer->start({{"list", params}, {"components", QJsonObject{{"240", bridge}}}}) || !_peer->loadAll()) {
        return nullptr;
    }
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
    return _peer->fixture().vehicle();
}

// A text fills four words of four bytes, the first character in the lowest byte. "abc" is 61 62
// 63, padded with a zero byte, and so becomes 0x00636261; unused words are zero.
void CommonSetupControllersTest::bridgeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<quint32>>("words");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("abc") << "abc" << QList<quint32>{0x00636261u, 0, 0, 0} << "abc";
    // Sixteen bytes fill the words completely. No zero byte is kept back to end the text, so
    // reading must also stop after the fourth word.
    QTest::newRow("16 bytes") << "0123456789abcdef"
                              << QList<quint32>{0x33323130u, 0x37363534u, 0x62613938u, 0x66656463u} << "0123456789abcdef";
    // What goes beyond sixteen bytes is dropped without an error: WXYZ is lost and the words equal
    // those of the row above.
    QTest::newRow("20 bytes cut") << "0123456789abcdefWXYZ"
                                  << QList<quint32>{0x33323130u, 0x37363534u, 0x62613938u, 0x66656463u} << "0123456789abcdef";
    QTest::newRow("empty") << "" << QList<quint32>{0, 0, 0, 0} << "";
    // Two-byte characters count as two of the sixteen bytes.
    QTest::newRow("utf-8") << QString::fromUtf8("\xc3\xa9t\xc3\xa9") << QList<quint32>{0xc374a9c3u, 0xa9u, 0, 0}
                           << QString::fromUtf8("\xc3\xa9t\xc3\xa9");
}

void CommonSetupControllersTest::bridgeText()
{
    QFETCH(QString, text);
    QFETCH(QList<quint32>, words);
    QFETCH(QString, readBack);
    QCOMPARE(ESP8266ComponentController::packWords(text), words);
    // The bytes of the words have to be joined before they are decoded as UTF-8. In the last row
    // the second accented letter is split: its c3 is the top byte of the first word, its a9 the
    // low byte of the second.
    QCOMPARE(ESP8266ComponentController::unpackWords(words), readBack);
}

void CommonSetupControllersTest::bridgeNumbers()
{
    // The top byte, the next byte and the low 16 bits are the three numbers: 0x01020003 reads
    // 1.2.3. The next line fills the low part to its limit, which must not spill into the middle
    // number.
    QCOMPARE(ESP8266ComponentController::versionText((1u << 24) | (2u << 16) | 3u), QStringLiteral("1.2.3"));
    QCOMPARE(ESP8266ComponentController::versionText((1u << 24) | (3u << 16) | 65535u), QStringLiteral("1.3.65535"));
    // The first octet is the least significant byte.
    QCOMPARE(ESP8266ComponentController::ipAddressText(192u | (168u << 8) | (4u << 16) | (1u << 24)), QStringLiteral("192.168.4.1"));
    QCOMPARE(ESP8266ComponentController::ipAddressText(127u | (1u << 24)), QStringLiteral("127.0.0.1"));
    QCOMPARE(ESP8266ComponentController::baudIndexOf(57600), 0);
    QCOMPARE(ESP8266ComponentController::baudIndexOf(460800), 3);
    QCOMPARE(ESP8266ComponentController::baudIndexOf(921600), 4);
    // A rate outside the list is reported as index 4, the same as 921600. In the other direction
    // an index past the end, such as 7, gives 921600.
    QCOMPARE(ESP8266ComponentController::baudIndexOf(38400), 4);
    QCOMPARE(ESP8266ComponentController::baudOfIndex(1), 115200);
    QCOMPARE(ESP8266ComponentController::baudOfIndex(7), 921600);
    // Text after a zero byte is not part of it.
    QCOMPARE(ESP8266ComponentController::unpackWords({0x00006261u, 0x64636261u, 0, 0}), QStringLiteral("ab"));
}

// Ten hexadecimal digits make 40 bits: the top 8 go to the high word, the remaining 32 to the low
// one. The text shown has its own column because the way back does not restore the input: letters
// come out in lower case and leading zeros are dropped, so "00000001" returns as "1".
void CommonSetupControllersTest::syslinkAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("high");
    QTest::addColumn<quint32>("low");
    QTest::addColumn<QString>("shown");
    QTest::newRow("default") << "E7E7E7E7E7" << 0xe7u << 0xe7e7e7e7u << "e7e7e7e7e7";
    QTest::newRow("small") << "00000001" << 0u << 1u << "1";
    // Text that cannot be read as a number gives address zero, not an error.
    QTest::newRow("not hexadecimal") << "zz" << 0u << 0u << "0";
}

void CommonSetupControllersTest::syslinkAddress()
{
    QFETCH(QString, text);
    QFETCH(quint32, high);
    QFETCH(quint32, low);
    QFETCH(QString, shown);
    const QPair<quint32, quint32> words = SyslinkComponentController::addressWords(text);
    QCOMPARE(words.first, high);
    QCOMPARE(words.second, low);
    QCOMPARE(SyslinkComponentController::addressText(high, low), shown);
}

// A plain name is a bare file name with no path in it. Two dots are refused only as the whole name
// or as part of a path, so "a..b.lua" passes. Slash, backslash, drive colon and control characters
// are refused on whichever platform the test runs.
void CommonSetupControllersTest::scriptNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("script") << "mission.lua" << true;
    QTest::newRow("dots inside") << "a..b.lua" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("parent") << "../x.lua" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("backslash") << "..\\x.lua" << false;
    QTest::newRow("drive") << "C:x.lua" << false;
    QTest::newRow("control") << "a\nb.lua" << false;
}

void CommonSetupControllersTest::scriptNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(ScriptingComponent::plainScriptName(name), plain);
}

void CommonSetupControllersTest::controllersAreQmlTypes()
{
    // The pages make their controller by name: an unregistered one leaves the page blank.
    QQmlEngine engine;
    // No vehicle is active here, so both controllers must also be constructible without one.
    for (const char *type : {"ESP8266ComponentController", "SyslinkComponentController"}) {
        QQmlComponent component(&engine);
        component.setData(QByteArray("import OBK\n") + type + " {}", QUrl());
        // create() returns null when the type is unknown, and the component then holds the reason.
        // Otherwise the caller owns the object; declared last, it is destroyed before the
        // component and the engine.
        std::unique_ptr<QObject> controller(component.create());
        QVERIFY2(controller, qPrintable(component.errorString()));
    }
}

// The bridge's properties on its own parameters: a written name lands packed in the four words,
// the baud rate by index, and the station texts stay empty on a bridge without them.
void CommonSetupControllersTest::bridgeOnVehicle()
{
    Vehicle *vehicle = startVehicle(QJsonArray{QJsonObject{{"name", "SYS_ID"}, {"value", 1}}},
                                    bridgeBaseParams((1 << 24) | (3 << 16) | 65535, 57600));
    QVERIFY(vehicle);
    ESP8266ComponentController controller;
    QCOMPARE(controller.version(), QStringLiteral("1.3.65535"));
    // The bridge was given no address parameter, so this is the address the controller falls back
    // to.
    QCOMPARE(controller.wifiIPAddress(), QStringLiteral("192.168.4.1"));
    QCOMPARE(controller.wifiSSID(), QStringLiteral("AAAAAAAAAAAAAAAA"));

    QSignalSpy ssidChanged(&controller, &ESP8266ComponentController::wifiSSIDChanged);
    controller.setWifiSSID(QStringLiteral("abc"));
    // A lower bound, since one name is spread over four parameters and may be announced more than
    // once.
    QVERIFY(ssidChanged.count() >= 1);
    ParameterManager *params = vehicle->parameterManager();
    QCOMPARE(params->getParameter(240, "WIFI_SSID1")->rawValue().toUInt(), 0x00636261u);
    // The old name filled all four words. Reading back alone would not reveal a leftover, because
    // "abc" already ends at the zero byte in the first word, so the last word is checked by
    // itself.
    QCOMPARE(params->getParameter(240, "WIFI_SSID4")->rawValue().toUInt(), 0u);
    QCOMPARE(controller.wifiSSID(), QStringLiteral("abc"));

    QSignalSpy baudChanged(&controller, &ESP8266ComponentController::baudIndexChanged);
    QCOMPARE(controller.baudIndex(), 0);
    // Index 7 is past the end and is written as 921600, which then reads back as index 4: one real
    // change, one signal.
    controller.setBaudIndex(7);
    QCOMPARE(params->getParameter(240, "UART_BAUDRATE")->rawValue().toInt(), 921600);
    QCOMPARE(controller.baudIndex(), 4);
    QCOMPARE(baudChanged.count(), 1);
    // A negative index is ignored and leaves the rate as it was, unlike one that is too large.
    controller.setBaudIndex(-1);
    QCOMPARE(params->getParameter(240, "UART_BAUDRATE")->rawValue().toInt(), 921600);

    // This bridge has no station parameters: the write has no effect and must not create any.
    controller.setWifiSSIDSta(QStringLiteral("station"));
    QVERIFY(controller.wifiSSIDSta().isEmpty());
    QVERIFY(!params->parameterExists(240, "WIFI_SSIDSTA1"));
}

// Restart and factory reset: busy until the bridge accepts that very command; an acceptance of
// the other command, of another component, or a refusal leaves it busy.
void CommonSetupControllersTest::bridgeCommands()
{
    Vehicle *vehicle = startVehicle(QJsonArray{QJsonObject{{"name", "SYS_ID"}, {"value", 1}}},
                                    bridgeBaseParams(1, 921600));
    QVERIFY(vehicle);
    ESP8266ComponentController controller;
    QSignalSpy busyChanged(&controller, &ESP8266ComponentController::busyChanged);
    // Stands in for the bridge's answer. The vehicle's signal is emitted directly, so the
    // controller has reacted by the time the next line checks it.
    auto result = [vehicle](int component, int command, int result) {
        emit vehicle->mavCommandResult(vehicle->id(), component, command, result, 0);
    };

    controller.reboot();
    QVERIFY(controller.busy());
    QCOMPARE(busyChanged.count(), 1);
    QCOMPARE(vehicle->sentCommands().last().targetCompId, 240);
    QCOMPARE(vehicle->sentCommands().last().command, int(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN));
    // Right component with the wrong command, then the right command from the wrong component. The
    // single busy check after the refusal covers these two as well.
    result(240, MAV_CMD_PREFLIGHT_STORAGE, MAV_RESULT_ACCEPTED);
    result(1, MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, MAV_RESULT_ACCEPTED);
    // The text must match exactly; 246 is the number of the reboot command.
    QTest::ignoreMessage(QtWarningMsg, "ESP8266ComponentController command 246 rejected.");
    result(240, MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, MAV_RESULT_DENIED);
    QVERIFY(controller.busy());
    result(240, MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, MAV_RESULT_ACCEPTED);
    QVERIFY(!controller.busy());
    // One change for going busy and one for finishing; the three answers that did not count caused
    // none.
    QCOMPARE(busyChanged.count(), 2);

    // After a factory reset the bridge's parameters are read again.
    controller.restoreDefaults();
    QVERIFY(controller.busy());
    QCOMPARE(vehicle->sentCommands().last().command, int(MAV_CMD_PREFLIGHT_STORAGE));
    // The storage command serves several actions, chosen by param1; 2 is the reset to defaults.
    QCOMPARE(vehicle->sentCommands().last().param1, 2.0F);
    // Counted beforehand so that requests from the first load are not taken for the new one.
    const qsizetype requests = _peer->framesAtPeer("PARAM_REQUEST_LIST", {{"target_component", 240}}).size();
    result(240, MAV_CMD_PREFLIGHT_STORAGE, MAV_RESULT_ACCEPTED);
    QVERIFY(!controller.busy());
    // Busy ends at once, but the request still has to travel to the peer, so this waits for the
    // count to grow.
    QTRY_VERIFY_WITH_TIMEOUT(_peer->framesAtPeer("PARAM_REQUEST_LIST", {{"target_component", 240}}).size() > requests,
                             OBKTest::peerStartMs);
}

void CommonSetupControllersTest::syslinkOnVehicle()
{
    // The radio parameters sit on the vehicle's default component, which is why they are looked up
    // with -1 below and not with 240.
    Vehicle *vehicle = startVehicle(QJsonArray{QJsonObject{{"name", "SLNK_RADIO_CHAN"}, {"value", 80}},
                                               QJsonObject{{"name", "SLNK_RADIO_RATE"}, {"value", 2}},
                                               QJsonObject{{"name", "SLNK_RADIO_ADDR1"}, {"value", 0}},
                                               QJsonObject{{"name", "SLNK_RADIO_ADDR2"}, {"value", 0}}},
                                    QJsonArray{bridgeWord("SW_VER", 1)});
    QVERIFY(vehicle);
    SyslinkComponentController controller;
    QSignalSpy addressChanged(&controller, &SyslinkComponentController::radioAddressChanged);
    controller.setRadioAddress(QStringLiteral("E7E7E7E7E7"));
    ParameterManager *params = vehicle->parameterManager();
    QCOMPARE(params->getParameter(-1, "SLNK_RADIO_ADDR1")->rawValue().toUInt(), 0xe7u);
    QCOMPARE(params->getParameter(-1, "SLNK_RADIO_ADDR2")->rawValue().toUInt(), 0xe7e7e7e7u);
    QCOMPARE(controller.radioAddress(), QStringLiteral("e7e7e7e7e7"));
    QVERIFY(addressChanged.count() >= 1);

    QSignalSpy rateChanged(&controller, &SyslinkComponentController::radioRateChanged);
    // The rate starts at 2. The value 3 is refused, and the 2 after it changes nothing; had 3 been
    // taken, both calls would have signalled.
    controller.setRadioRate(3);
    controller.setRadioRate(2);
    QCOMPARE(rateChanged.count(), 0);
    controller.setRadioRate(0);
    QCOMPARE(controller.radioRate(), 0);
    QCOMPARE(rateChanged.count(), 1);
    controller.setRadioChannel(125);
    QCOMPARE(params->getParameter(-1, "SLNK_RADIO_CHAN")->rawValue().toInt(), 125);
}

OBK_REGISTER_TEST(CommonSetupControllersTest);
#include "CommonSetupControllersTest.moc"
