#include "SarvoPeer.h"

#include "FactSystem/Fact.h"
#include "Joystick/JoystickManager.h"
#include "Joystick/VirtualJoysticks.h"
#include "Sarvo/SarvoChannelMap.h"
#include "Sarvo/SarvoService.h"
#include "Settings/SarvoSettings.h"
#include "Settings/SettingsManager.h"
#include "common/MainWindowFixture.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The Sarvo settings page in the program's main window on Xvfb, reached by clicks, signing in
// to the service's stand-in (its addresses through OBK_SARVO_*): signed out, a session conflict
// that keeps the password for the forced sign-in, and signed in; the tool-bar indicator with its
// dialogs, and the mapping page's detection, driven by an SDL virtual controller.
class SarvoSettingsXvfbTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

public:
    SarvoSettingsXvfbTest() : MainWindowFixture(envFlag, "SarvoSettingsXvfbTest", "sarvo-settings") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signInThroughConflict();
    void twoFactorCodeRejected();
    void indicatorConnectsTower();
    void indicatorDialogs();
    void detectAssignsControllerInputs();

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
    // A plugged pad of four axes (at rest) and four buttons, the joystick manager's active one,
    // set up as the program does at start.
    bool plugPad();
    bool signInFromSettings();
    // The indicator's page, opened by a click unless it is open already.
    bool openIndicator()
    {
        QQuickItem *page = find(QStringLiteral("sarvoPage"));
        return (page && page->isVisible()) || (clickShown(QStringLiteral("sarvoIndicator")) && shown(QStringLiteral("sarvoPage")));
    }
    QQuickItem *dialogButton(const QString &title, const QString &button);

    std::unique_ptr<SarvoPeer> _peer;
    std::unique_ptr<VirtualJoysticks> _devices;
    int _pad = -1;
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
    _devices.reset();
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

// A code refused with no message of the server's own still tells the operator why.
void SarvoSettingsXvfbTest::twoFactorCodeRejected()
{
    // A process of its own: the service reads its addresses once a process.
    if (!onDisplay(XvfbRun::Child::Fresh)) {
        return;
    }
    answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signin"), 200, ok({{"require2fa", true}, {"tempToken", "tmp1"}}));
    answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/2fa/validate"), 400, QJsonObject{{"status", "fail"}});
    SettingsManager::instance()->sarvoSettings()->username()->setRawValue(QStringLiteral("pilot1"));

    QVERIFY(openWindow());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QVERIFY(clickShown(QStringLiteral("settingsButton_Sarvo")));
    find(QStringLiteral("sarvoPassword"))->setProperty("text", QStringLiteral("pa55-W0rd"));
    QVERIFY(clickShown(QStringLiteral("sarvoSignInButton")));
    QQuickItem *code = shown(QStringLiteral("sarvoTwoFactorCode"));
    QVERIFY(code);
    QCOMPARE(text(QStringLiteral("sarvoStatusText")), QStringLiteral("Waiting for the two-factor authentication code"));
    XvfbRun::click(code);
    for (const char digit : QByteArray("123456")) {
        QTest::keyClick(_window.get(), digit);
    }
    QCOMPARE(code->property("text").toString(), QStringLiteral("123456"));
    QVERIFY(clickShown(QStringLiteral("sarvoSubmitCodeButton")));
    QQuickItem *error = shown(QStringLiteral("sarvoErrorText"));
    QVERIFY(error);
    QCOMPARE(error->property("text").toString(), QStringLiteral("HTTP error 400"));
    // The code can be entered again.
    QCOMPARE(text(QStringLiteral("sarvoStatusText")), QStringLiteral("Waiting for the two-factor authentication code"));
    QVERIFY(shown(QStringLiteral("sarvoTwoFactorCode")));
    screenshot(QStringLiteral("two-factor-rejected"));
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
    // A process of its own: the service reads its addresses once a process, so after another case it
    // would sign in to that case's stand-in, long gone.
    if (!onDisplay(XvfbRun::Child::Fresh)) {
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

bool SarvoSettingsXvfbTest::plugPad()
{
    _devices = std::make_unique<VirtualJoysticks>();
    _pad = _devices->attach(QStringLiteral("Pad"), 4, 4);
    for (int axis = 0; axis < 4; ++axis) {
        if (_pad < 0 || !_devices->setAxis(_pad, axis, 0)) {
            return false;
        }
    }
    // In the program's start-up order: the service hears of the active joystick from then on.
    SarvoService::instance()->init();
    JoystickManager *manager = JoystickManager::instance();
    manager->init();
    Joystick *pad = manager->joystickByName(QStringLiteral("Pad"));
    return pad && manager->activeJoystick() == pad;
}

bool SarvoSettingsXvfbTest::signInFromSettings()
{
    answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signin"), 200,
           ok({{"token", "tok"}, {"user", QJsonObject{{"_id", "u1"}, {"username", "pilot1"}, {"organization", "o1"}, {"role", "pilot"}}}}));
    answerSessionData();
    SettingsManager::instance()->sarvoSettings()->username()->setRawValue(QStringLiteral("pilot1"));
    if (!openWindow() || !clickShown(QStringLiteral("viewSelectButton")) || !clickShown(QStringLiteral("selectView_settings"))
        || !clickShown(QStringLiteral("settingsButton_Sarvo")) || !shown(QStringLiteral("sarvoPassword"))) {
        return false;
    }
    find(QStringLiteral("sarvoPassword"))->setProperty("text", QStringLiteral("pa55-W0rd"));
    return clickShown(QStringLiteral("sarvoSignInButton"))
        && QTest::qWaitFor([&] { return text(QStringLiteral("sarvoStatusText")).startsWith(QLatin1String("Signed in as pilot1")); }, kWaitMs);
}

// The button of the shown dialog with that title, once both are drawn.
QQuickItem *SarvoSettingsXvfbTest::dialogButton(const QString &title, const QString &button)
{
    QQuickItem *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            if (!XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_title"), title)) {
                return false;
            }
            for (const char *name : {"popupDialog_acceptButton", "popupDialog_rejectButton"}) {
                if (QQuickItem *item = XvfbRun::findVisible(_window->contentItem(), QLatin1String(name), button)) {
                    found = item;
                }
            }
            return found != nullptr;
        },
        kWaitMs);
    if (!found) {
        screenshot(QStringLiteral("no-dialog-") + title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    }
    return found;
}

// Connected to a tower with a controller plugged: "Take Control" asks first; a tower under another
// pilot asks to override, and the override goes out; the radio starts and control is given back;
// "Connect MAVLink" with two devices on the tower asks which one.
void SarvoSettingsXvfbTest::indicatorDialogs()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(plugPad());
    // The controller reaches the channels only while signed in.
    SarvoChannelMap *channels = SarvoService::instance()->channelMap();
    QVERIFY(!channels->hasActiveJoystick());
    SarvoSettings *settings = SettingsManager::instance()->sarvoSettings();
    settings->autostartVideo()->setRawValue(false);
    settings->autoConnectMavlink()->setRawValue(false);
    settings->spectatorClaimOnConnect()->setRawValue(false);
    QVERIFY(signInFromSettings());
    QTRY_VERIFY_WITH_TIMEOUT(channels->hasActiveJoystick(), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("toolDrawerLogoButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_fly")));
    QVERIFY(clickShown(QStringLiteral("sarvoIndicator")));
    QVERIFY(clickShown(QStringLiteral("sarvoTerminal_T1")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("sarvoIndicator_value")), QStringLiteral("North"), kWaitMs);

    // The first claim finds another pilot; the override is granted.
    const QJsonObject pilot{{"pilot", QJsonObject{{"override", false}, {"user", QJsonObject{{"_id", "u1"}}}}}};
    answer(QStringLiteral("PUT"), QStringLiteral("/api/v1/towers/M1"), 409, {{"status", "fail"}, {"type", "tower_under_control"}});
    _peer->command({{"do", "route"}, {"method", "PUT"}, {"path", "/api/v1/towers/M1"}, {"status", 200}, {"body", ok({})}});
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200,
           ok({{"data", QJsonArray{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"name", "North"}, {"is_online", true}, {"userControl", pilot}}}}}));
    QVERIFY(openIndicator());
    QQuickItem *take = shown(QStringLiteral("sarvoControlButton"));
    QVERIFY(take);
    QTRY_VERIFY2_WITH_TIMEOUT(take->isEnabled(), qPrintable(text(QStringLiteral("sarvoBlockedReason"))), kWaitMs);
    QCOMPARE(take->property("text").toString(), QStringLiteral("Take Control"));
    XvfbRun::click(take);
    QQuickItem *confirm = dialogButton(QStringLiteral("Take Control"), QStringLiteral("Yes"));
    QVERIFY(confirm);
    screenshot(QStringLiteral("take-control"));
    XvfbRun::click(confirm);
    const QJsonObject claim = _peer->waitForEvent(QStringLiteral("request"), {{"method", "PUT"}});
    QCOMPARE(QJsonDocument::fromJson(claim.value("body").toString().toUtf8()).object(), (QJsonObject{{"userControl", pilot}}));

    QQuickItem *overrideYes = dialogButton(QStringLiteral("Override Pilot"), QStringLiteral("Yes"));
    QVERIFY(overrideYes);
    screenshot(QStringLiteral("override-pilot"));
    XvfbRun::click(overrideYes);
    const QJsonObject forced = _peer->waitForEvent(QStringLiteral("request"), {{"method", "PUT"}});
    QCOMPARE(QJsonDocument::fromJson(forced.value("body").toString().toUtf8()).object()
                 .value("userControl").toObject().value("pilot").toObject().value("override"), QJsonValue(true));
    QVERIFY(_peer->waitForFrameWith(QStringLiteral("towers:hw_control")).contains(QLatin1String("init_radio")));
    QVERIFY(openIndicator());
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("sarvoControlButton")), QStringLiteral("Release Control"), kWaitMs);
    screenshot(QStringLiteral("piloting"));
    QVERIFY(clickShown(QStringLiteral("sarvoControlButton")));
    QVERIFY(_peer->waitForFrameWith(QStringLiteral("towers:hw_control")).contains(QLatin1String("stop_radio")));

    // Two devices on the tower: the operator picks one.
    _peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/M1/mavlink-port"), 200, ok({{"data", QJsonObject{{"port", 14550}}}}));
    QVERIFY(openIndicator());
    QVERIFY(clickShown(QStringLiteral("sarvoConnectMavlinkButton")));
    QVERIFY(!_peer->waitForFrame(QStringLiteral(R"(42["tower:get_mavlink_devices")")).isEmpty());
    _peer->emitEvent(QStringLiteral("tower:show_mavlink_devices"),
                     {QJsonObject{{"tower_id", "T1"}, {"devices", QJsonArray{QJsonObject{{"device_path", "/dev/ttyS0"}, {"name", "GPS"}},
                                                                              QJsonObject{{"device_path", "/dev/ttyS1"}, {"name", "FC"}}}}}});
    QQuickItem *device = shown(QStringLiteral("sarvoDevice_/dev/ttyS1"));
    QVERIFY(device);
    QCOMPARE(device->property("text").toString(), QStringLiteral("FC (/dev/ttyS1)"));
    QVERIFY(XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_title"), QStringLiteral("Select MAVLink Device")));
    screenshot(QStringLiteral("mavlink-device"));
    XvfbRun::click(device);
    QCOMPARE(_peer->waitForFrame(QStringLiteral(R"(42["tower:mavlink_on")")),
             QStringLiteral(R"(42["tower:mavlink_on",{"devicePath":"/dev/ttyS1","towerId":"T1"}])"));
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("sarvoDevice_/dev/ttyS1")) || !find(QStringLiteral("sarvoDevice_/dev/ttyS1"))->isVisible(),
                             kWaitMs);

    // Signing out takes the controller back from the channels.
    SarvoService::instance()->signOut();
    QTRY_VERIFY_WITH_TIMEOUT(!channels->hasActiveJoystick(), kWaitMs);
}

// "Detect" gives a channel the axis moved or the button pressed next; "Cancel" ends it.
void SarvoSettingsXvfbTest::detectAssignsControllerInputs()
{
    // A process of its own: the service reads its addresses once a process, so after another case it
    // would sign in to that case's stand-in, long gone.
    if (!onDisplay(XvfbRun::Child::Fresh)) {
        return;
    }
    QVERIFY(plugPad());
    QVERIFY(signInFromSettings());
    QVERIFY(clickShown(QStringLiteral("sarvoControlMappingButton")));
    QVERIFY(shown(QStringLiteral("sarvoControlMappingContent")));
    QCOMPARE(text(QStringLiteral("sarvoMappingController")), QString::fromUtf8("Pad — 4 axes, 4 buttons"));
    const auto value = [this](int channel) {
        QQuickItem *bar = find(QStringLiteral("sarvoChannelValue_%1").arg(channel));
        return bar ? bar->property("value").toDouble() : -1.0;
    };
    // The page has seen the pad's input: channel 1 follows axis 0.
    QVERIFY(_devices->setAxis(_pad, 0, -32768));
    QTRY_COMPARE_WITH_TIMEOUT(value(1), 0.0, kWaitMs);
    // The row's source type and index as its two boxes show them.
    const auto source = [this](int channel) {
        QQuickItem *type = find(QStringLiteral("sarvoChannelSource_%1").arg(channel));
        QQuickItem *index = find(QStringLiteral("sarvoChannelIndex_%1").arg(channel));
        return type && index ? qMakePair(type->property("currentIndex").toInt(), index->property("currentIndex").toInt()) : qMakePair(-2, -2);
    };
    QCOMPARE(source(5), qMakePair(0, -1));

    QVERIFY(clickShown(QStringLiteral("sarvoChannelDetect_5")));
    QCOMPARE(text(QStringLiteral("sarvoChannelDetect_5")), QStringLiteral("Cancel"));
    // A small drift is no choice; a full throw is.
    QVERIFY(_devices->setAxis(_pad, 3, 4000));
    QVERIFY(_devices->setAxis(_pad, 2, 32767));
    QTRY_COMPARE_WITH_TIMEOUT(source(5), qMakePair(1, 2), kWaitMs);
    QCOMPARE(text(QStringLiteral("sarvoChannelDetect_5")), QStringLiteral("Detect"));
    QTRY_COMPARE_WITH_TIMEOUT(value(5), 100.0, kWaitMs);

    QVERIFY(clickShown(QStringLiteral("sarvoChannelDetect_6")));
    QVERIFY(_devices->setButton(_pad, 3, true));
    QTRY_COMPARE_WITH_TIMEOUT(source(6), qMakePair(2, 3), kWaitMs);
    screenshot(QStringLiteral("detected"));

    QVERIFY(clickShown(QStringLiteral("sarvoChannelDetect_7")));
    QVERIFY(clickShown(QStringLiteral("sarvoChannelDetect_7")));
    QCOMPARE(text(QStringLiteral("sarvoChannelDetect_7")), QStringLiteral("Detect"));
    QVERIFY(_devices->setAxis(_pad, 1, 32767));
    QTRY_COMPARE_WITH_TIMEOUT(value(2), 100.0, kWaitMs);
    QCOMPARE(source(7), qMakePair(0, -1));
}

OBK_REGISTER_TEST(SarvoSettingsXvfbTest);
#include "SarvoSettingsXvfbTest.moc"
