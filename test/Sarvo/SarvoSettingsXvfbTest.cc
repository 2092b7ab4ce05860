#include "SarvoPeer.h"

#include "FactSystem/Fact.h"
#include "Settings/SarvoSettings.h"
#include "Settings/SettingsManager.h"
#include "common/MainWindowTest.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include <QtCore/QJsonArray>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The Sarvo settings page in the program's main window on Xvfb, reached by clicks, signing in
// to the service's stand-in (its addresses through OBK_SARVO_*): signed out, a session conflict
// that keeps the password for the forced sign-in, and signed in.
class SarvoSettingsXvfbTest : public QObject, protected MainWindowTest
{
    Q_OBJECT

public:
    SarvoSettingsXvfbTest() : MainWindowTest(envFlag, "SarvoSettingsXvfbTest", "sarvo-settings") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signInThroughConflict();
    void indicatorConnectsTower();

private:
    static constexpr const char *envFlag = "OBK_SARVO_SETTINGS_ON_DISPLAY";

    QString text(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    void answer(const QString &method, const QString &path, int status, const QJsonObject &body)
    {
        _peer->command({{"do", "route"}, {"method", method}, {"path", path}, {"status", status}, {"replace", true}, {"body", body}});
    }

    static QJsonObject ok(QJsonObject fields)
    {
        fields.insert(QStringLiteral("status"), QStringLiteral("ok"));
        return fields;
    }
    void answerSessionData();

    std::unique_ptr<SarvoPeer> _peer;
};

void SarvoSettingsXvfbTest::initTestCase()
{
    prepareProcess();
}

void SarvoSettingsXvfbTest::init()
{
    if (!setUpWindowCase()) {
        return;
    }
    // No Secret Service here: the page shows its keychain notice.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    _peer = std::make_unique<SarvoPeer>();
    QString error;
    QVERIFY2(_peer->start(&error), qPrintable(error));
    qputenv("OBK_SARVO_API_URL", _peer->apiUrl().toString().toUtf8());
    qputenv("OBK_SARVO_WS_URL", _peer->socketUrl().toString().toUtf8());
}

void SarvoSettingsXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    closeWindow();
    _peer.reset();
}

void SarvoSettingsXvfbTest::signInThroughConflict()
{
    if (!onDisplay()) {
        return;
    }
    answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signin"), 200,
           ok({{"session_conflict", true}, {"existingSession", QJsonObject{{"userAgent", "Other/1.0"}, {"lastActiveAt", "2026-03-01T10:20:30Z"}}}}));
    answerSessionData();
    SettingsManager::instance()->sarvoSettings()->username()->setRawValue(QStringLiteral("pilot1"));

    QVERIFY(openWindow());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QVERIFY(clickShown(QStringLiteral("settingsButton_Sarvo")));
    QVERIFY(shown(QStringLiteral("settingsPage_Sarvo")));
    QVERIFY(shown(QStringLiteral("sarvoSignInButton")));
    QCOMPARE(text(QStringLiteral("sarvoStatusText")), QStringLiteral("Not signed in"));
    QVERIFY(!find(QStringLiteral("sarvoSignOutButton"))->isVisible());
    screenshot(QStringLiteral("signed-out"));

    find(QStringLiteral("sarvoPassword"))->setProperty("text", QStringLiteral("pa55-W0rd"));
    QVERIFY(clickShown(QStringLiteral("sarvoSignInButton")));
    QQuickItem *force = shown(QStringLiteral("sarvoForceSignInButton"));
    QVERIFY(force);
    QCOMPARE(force->property("text").toString(), QStringLiteral("End Other Session And Sign In"));
    QVERIFY(force->isEnabled());
    QCOMPARE(text(QStringLiteral("sarvoPassword")), QStringLiteral("pa55-W0rd"));
    QCOMPARE(text(QStringLiteral("sarvoErrorText")), QStringLiteral("This account is already signed in elsewhere"));
    screenshot(QStringLiteral("conflict"));

    answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signin"), 200,
           ok({{"token", "tok"}, {"user", QJsonObject{{"_id", "u1"}, {"username", "pilot1"}, {"organization", "o1"}, {"role", "pilot"}}}}));
    XvfbRun::click(force);
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("sarvoStatusText")), QStringLiteral("Signed in as pilot1 (organization Org One)"), kWaitMs);
    QCOMPARE(text(QStringLiteral("sarvoPassword")), QString());
    QVERIFY(shown(QStringLiteral("sarvoSignOutButton")));
    QVERIFY(!find(QStringLiteral("sarvoSignInButton"))->isVisible());
    // The session token found no Secret Service: it is kept in memory, and the page says so.
    QVERIFY(shown(QStringLiteral("sarvoKeychainNotice")));
    screenshot(QStringLiteral("signed-in"));

    QVERIFY(clickShown(QStringLiteral("sarvoSignOutButton")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("sarvoStatusText")), QStringLiteral("Not signed in"), kWaitMs);
}

void SarvoSettingsXvfbTest::answerSessionData()
{
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/organization"), 200, ok({{"record", QJsonObject{{"title", "Org One"}}}}));
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/teams"), 200, ok({{"data", QJsonArray{}}}));
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200,
           ok({{"data", QJsonArray{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"name", "North"}, {"is_online", true}},
                                   QJsonObject{{"_id", "M2"}, {"id", "T2"}, {"name", "South"}, {"is_online", false}}}}}));
}

// Signed in, the tool bar's indicator lists the towers and connects one; its page then holds the
// tower's actions. The mapping page opens from the settings page, over the window.
void SarvoSettingsXvfbTest::indicatorConnectsTower()
{
    if (!onDisplay()) {
        return;
    }
    answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signin"), 200,
           ok({{"token", "tok"}, {"user", QJsonObject{{"_id", "u1"}, {"username", "pilot1"}, {"organization", "o1"}, {"role", "pilot"}}}}));
    answerSessionData();
    SarvoSettings *settings = SettingsManager::instance()->sarvoSettings();
    settings->username()->setRawValue(QStringLiteral("pilot1"));
    settings->showOfflineTerminals()->setRawValue(true);
    settings->autostartVideo()->setRawValue(false);
    settings->autoConnectMavlink()->setRawValue(false);
    settings->spectatorClaimOnConnect()->setRawValue(false);

    QVERIFY(openWindow());
    // The tool bar builds its indicators once the window stands; signed out, this one hides.
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("sarvoIndicator")), kWaitMs);
    QVERIFY(!find(QStringLiteral("sarvoIndicator"))->isVisible());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QVERIFY(clickShown(QStringLiteral("settingsButton_Sarvo")));
    find(QStringLiteral("sarvoPassword"))->setProperty("text", QStringLiteral("pa55-W0rd"));
    QVERIFY(clickShown(QStringLiteral("sarvoSignInButton")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("sarvoStatusText")), QStringLiteral("Signed in as pilot1 (organization Org One)"), kWaitMs);

    // The mapping page, over the window; no controller is plugged here.
    QVERIFY(clickShown(QStringLiteral("sarvoControlMappingButton")));
    QVERIFY(shown(QStringLiteral("sarvoControlMappingContent")));
    QCOMPARE(text(QStringLiteral("sarvoMappingNoController")), QStringLiteral("No controller is connected. Connect a controller to map channels."));
    QVERIFY(shown(QStringLiteral("sarvoChannelRow_1")));
    screenshot(QStringLiteral("control-mapping"));
    QQuickItem *close = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_rejectButton"), QStringLiteral("Close"));
    QVERIFY(close);
    XvfbRun::click(close);
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("sarvoControlMappingContent")), kWaitMs);

    // Back to the Fly view, under the main tool bar.
    QVERIFY(clickShown(QStringLiteral("toolDrawerLogoButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_fly")));
    QVERIFY(clickShown(QStringLiteral("sarvoIndicator")));
    QQuickItem *north = shown(QStringLiteral("sarvoTerminal_T1"));
    QVERIFY(north);
    QCOMPARE(north->property("text").toString(), QStringLiteral("North"));
    QQuickItem *south = shown(QStringLiteral("sarvoTerminal_T2"));
    QVERIFY(south);
    QVERIFY(!south->isEnabled());
    screenshot(QStringLiteral("indicator-towers"));
    XvfbRun::click(north);
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("sarvoIndicator_value")), QStringLiteral("North"), kWaitMs);

    QVERIFY(clickShown(QStringLiteral("sarvoIndicator")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("sarvoTerminal_T1")), QStringLiteral("North (Connected)"), kWaitMs);
    QVERIFY(shown(QStringLiteral("sarvoTerminalActions")));
    QQuickItem *control = shown(QStringLiteral("sarvoControlButton"));
    QVERIFY(control);
    QCOMPARE(control->property("text").toString(), QStringLiteral("Take Control"));
    // No controller: taking control is blocked, and the reason is shown.
    QVERIFY(!control->isEnabled());
    QCOMPARE(text(QStringLiteral("sarvoBlockedReason")), QStringLiteral("No joystick is connected"));
    QVERIFY(shown(QStringLiteral("sarvoConnectMavlinkButton")));
    screenshot(QStringLiteral("indicator-connected"));

    XvfbRun::click(shown(QStringLiteral("sarvoTerminal_T1")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("sarvoIndicator_value")), QString(), kWaitMs);
}

OBK_REGISTER_TEST(SarvoSettingsXvfbTest);
#include "SarvoSettingsXvfbTest.moc"
