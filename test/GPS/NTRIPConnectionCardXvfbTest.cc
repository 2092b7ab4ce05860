#include "RTCMTestFrames.h"
#include "Vehicle/MainWindowVehicleTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/ScriptedVehicle.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "GPS/NTRIPManager.h"
#include "PositionManager/OBKPositionManager.h"
#include "Settings/NTRIPSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QJsonObject>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// The NTRIP/RTK settings page in the main window on a real X server, connected to the scripted
// caster: what the connection delivers shows inside the Connection card without moving its
// button.
class NTRIPConnectionCardXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    NTRIPConnectionCardXvfbTest() : MainWindowVehicleTest(envFlag, "NTRIPConnectionCardXvfbTest", "ntrip-card") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init();
    void cleanup();
    void messageTypesKeepTheButtonInPlace();
    void connectWaitsForAHost();

private:
    static constexpr const char *envFlag = "OBK_NTRIP_CARD_ON_DISPLAY";
};

void NTRIPConnectionCardXvfbTest::init()
{
    if (XvfbRun::onDisplay(envFlag)) {
        setUpCase();
    }
}

void NTRIPConnectionCardXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    SettingsManager::instance()->ntripSettings()->ntripServerConnectEnabled()->setRawValue(false);
    _fixture->clock.advance(NTRIPManager::kDebounceMsecs);
    (void) QTest::qWaitFor([] { return NTRIPManager::instance()->connectionStatus() == NTRIPManager::Disconnected; }, kWaitMs);
    tearDownCase();
}

void NTRIPConnectionCardXvfbTest::messageTypesKeepTheButtonInPlace()
{
    if (!onDisplay()) {
        return;
    }
    ScriptedVehicle caster;
    caster.setScript(QStringLiteral("ntrip-caster.js"));
    QString error;
    QVERIFY2(caster.start({{"reply", "ICY 200 OK\r\n"}}, &error), qPrintable(error));
    NTRIPManager *manager = NTRIPManager::instance();
    manager->init();
    NTRIPSettings *settings = SettingsManager::instance()->ntripSettings();
    settings->ntripServerHostAddress()->setRawValue(QStringLiteral("127.0.0.1"));
    settings->ntripServerPort()->setRawValue(caster.port());
    settings->ntripMountpoint()->setRawValue(QStringLiteral("MP"));
    // The ground station's own position is the rover position the caster gets without a vehicle fix.
    OBKPositionManager::instance()->setGcsPosition(QGeoCoordinate(47.5, 8.25, 500));

    QVERIFY(openWindow());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QVERIFY(clickShown(QStringLiteral("settingsButton_NTRIP/RTK")));
    QVERIFY(clickShown(QStringLiteral("ntripConnectButton")));
    QVERIFY(advanceUntil([&] { return manager->connectionStatus() == NTRIPManager::Connected; }));
    QQuickItem *button = shown(QStringLiteral("ntripConnectButton"));
    QQuickItem *card = find(QStringLiteral("settingsGroup_NTRIPConnection"));
    QVERIFY(button && card);
    QTRY_COMPARE_WITH_TIMEOUT(button->property("text").toString(), QStringLiteral("Disconnect"), kWaitMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    QQuickItem *ggaSource = shown(QStringLiteral("ntripGgaSource"));
    QVERIFY(ggaSource);
    QCOMPARE(ggaSource->property("text").toString(), QStringLiteral("GGA Source: GCS Position"));
    const QPointF place = button->mapToScene(QPointF());
    const qreal width = card->width();

    // A base station's usual mix: a chip for each message type, more than fit on one line.
    const QList<int> types{1005, 1074, 1084, 1094, 1124, 1230, 1019, 1020, 1042, 1046, 1077, 1087};
    for (const int type : types) {
        caster.command({{"do", "send"}, {"hex", QString::fromLatin1(RTCMTestFrames::frame(type, 24).toHex())}});
    }
    QVERIFY(advanceUntil([&] {
        return XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("ntripMessageChip")).size() == types.size();
    }));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    // The chips wrap inside the card: it keeps its width, and the button stays under the pointer
    // (the card grew with them and moved it).
    QCOMPARE(card->width(), width);
    QCOMPARE(button->mapToScene(QPointF()), place);
    // Data is flowing: nothing is said about stale data.
    QVERIFY(!find(QStringLiteral("ntripStaleNotice"))->isVisible());
    screenshot(QStringLiteral("message-types"));

    // Then the caster falls silent: once no data came for a while, the card says so.
    QVERIFY(advanceUntil([this] {
        QQuickItem *notice = find(QStringLiteral("ntripStaleNotice"));
        return notice && notice->isVisible();
    }));
    QCOMPARE(manager->connectionStatus(), NTRIPManager::Connected);
    QCOMPARE(shown(QStringLiteral("ntripStaleNotice"))->property("text").toString(),
             QStringLiteral("Connected but no data received recently"));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("data-stale"));
}

// Without a caster's host there is nothing to connect to: the button waits for one.
void NTRIPConnectionCardXvfbTest::connectWaitsForAHost()
{
    if (!onDisplay()) {
        return;
    }
    NTRIPManager::instance()->init();
    NTRIPSettings *settings = SettingsManager::instance()->ntripSettings();
    settings->ntripServerHostAddress()->setRawValue(QString());
    QVERIFY(openWindow());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QVERIFY(clickShown(QStringLiteral("settingsButton_NTRIP/RTK")));
    QQuickItem *button = shown(QStringLiteral("ntripConnectButton"));
    QVERIFY(button);
    QCOMPARE(button->property("text").toString(), QStringLiteral("Connect"));
    QVERIFY(!button->isEnabled());
    screenshot(QStringLiteral("no-host"));
    settings->ntripServerHostAddress()->setRawValue(QStringLiteral("caster.invalid"));
    QTRY_VERIFY(button->isEnabled());
    settings->ntripServerHostAddress()->setRawValue(QString());
}

OBK_REGISTER_TEST(NTRIPConnectionCardXvfbTest);
#include "NTRIPConnectionCardXvfbTest.moc"
