#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/Common/ESP8266ComponentController.h"
#include "AutoPilotPlugins/Common/ScriptingComponent.h"
#include "AutoPilotPlugins/Common/SyslinkComponentController.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

#include <memory>

// The WiFi bridge's packed texts and numbers, the Syslink address and the script names a
// vehicle may list.
class CommonSetupControllersTest : public QObject
{
    Q_OBJECT

private slots:
    void bridgeText_data();
    void bridgeText();
    void bridgeNumbers();
    void syslinkAddress_data();
    void syslinkAddress();
    void scriptNames_data();
    void scriptNames();
    void controllersAreQmlTypes();
};

void CommonSetupControllersTest::bridgeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<quint32>>("words");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("abc") << "abc" << QList<quint32>{0x00636261u, 0, 0, 0} << "abc";
    QTest::newRow("16 bytes") << "0123456789abcdef"
                              << QList<quint32>{0x33323130u, 0x37363534u, 0x62613938u, 0x66656463u} << "0123456789abcdef";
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
    QCOMPARE(ESP8266ComponentController::unpackWords(words), readBack);
}

void CommonSetupControllersTest::bridgeNumbers()
{
    QCOMPARE(ESP8266ComponentController::versionText((1u << 24) | (2u << 16) | 3u), QStringLiteral("1.2.3"));
    QCOMPARE(ESP8266ComponentController::versionText((1u << 24) | (3u << 16) | 65535u), QStringLiteral("1.3.65535"));
    // The first octet is the least significant byte.
    QCOMPARE(ESP8266ComponentController::ipAddressText(192u | (168u << 8) | (4u << 16) | (1u << 24)), QStringLiteral("192.168.4.1"));
    QCOMPARE(ESP8266ComponentController::ipAddressText(127u | (1u << 24)), QStringLiteral("127.0.0.1"));
    QCOMPARE(ESP8266ComponentController::baudIndexOf(57600), 0);
    QCOMPARE(ESP8266ComponentController::baudIndexOf(460800), 3);
    QCOMPARE(ESP8266ComponentController::baudIndexOf(921600), 4);
    QCOMPARE(ESP8266ComponentController::baudIndexOf(38400), 4);
    QCOMPARE(ESP8266ComponentController::baudOfIndex(1), 115200);
    QCOMPARE(ESP8266ComponentController::baudOfIndex(7), 921600);
    // Text after a zero byte is not part of it.
    QCOMPARE(ESP8266ComponentController::unpackWords({0x00006261u, 0x64636261u, 0, 0}), QStringLiteral("ab"));
}

void CommonSetupControllersTest::syslinkAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("high");
    QTest::addColumn<quint32>("low");
    QTest::addColumn<QString>("shown");
    QTest::newRow("default") << "E7E7E7E7E7" << 0xe7u << 0xe7e7e7e7u << "e7e7e7e7e7";
    QTest::newRow("small") << "00000001" << 0u << 1u << "1";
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
    for (const char *type : {"ESP8266ComponentController", "SyslinkComponentController"}) {
        QQmlComponent component(&engine);
        component.setData(QByteArray("import OBK\n") + type + " {}", QUrl());
        std::unique_ptr<QObject> controller(component.create());
        QVERIFY2(controller, qPrintable(component.errorString()));
    }
}

OBK_REGISTER_TEST(CommonSetupControllersTest);
#include "CommonSetupControllersTest.moc"
