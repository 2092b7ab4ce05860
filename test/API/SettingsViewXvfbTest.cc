/*
 * Drives the settings view of the real main window with clicks and property changes, then checks
 * what it shows and what the settings hold. Each case starts with the same guard: away from the
 * test display it hands itself to XvfbRun to be run there and returns, and on the display it does
 * the real work. There, init() resets the window settings, the case puts its own settings, log
 * entries or peer vehicle in place, and the window is created with its engine. Items are then
 * looked up by object name, mostly with timed retries because pages load and bindings settle
 * through the event loop. cleanup() ends each case by dropping the window and then the engine.
 */
#include "Vehicle/PeerVehicleFixture.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "API/OBKCorePlugin.h"
#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/MavlinkActionsSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsTestHelpers.h"
#include "Utilities/Logging/LogManager.h"
#include "Utilities/Logging/LogModel.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The settings view in the program's main window, in a real window of a real X server:
// its page list and search, a page it loads, and the pages that follow the active vehicle.
class SettingsViewXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase() once, and init() and cleanup() around every other slot here.
    // Each of those other slots is a test of its own, so none may rely on state left by another.
    void initTestCase();
    void init();
    void cleanup();
    void searchListsMatchingSectionsOnly();
    void unmutingAtVolumeZeroGivesAudio();
    void logTransferPageFollowsTheVehicle();
    void linkStatusCountsTheVehiclesTraffic();
    void everyPageLoadsCleanly();
    void flyViewSectionsAndActionRows();
    void forwardingHostFollowsTheSwitch();
    void logViewerOpensTheCategoriesDialog();
    void logViewerShowsLongCategoriesWhole();

private:
    // Name of the environment flag that tells the two runs of a case apart. Every XvfbRun call
    // that asks or sets up which run this is must get this same name.
    static constexpr const char *envFlag = "OBK_SETTINGS_VIEW_ON_DISPLAY";
    // Creates the main window and brings up its settings. Returns false at the first step that
    // fails, so callers wrap it in QVERIFY and must prepare settings and models before calling it.
    bool openSettings();
    // Looks an item up by object name below the window's content item. It dereferences _window, so
    // the window must have been created first, and callers check for a null result where the item
    // may not be there yet.
    QQuickItem *find(const QString &name) const { return XvfbRun::find(_window->contentItem(), name); }
    // Object names of the visible items whose name starts with `prefix`.
    QStringList visibleNames(const QString &prefix) const
    {
        return XvfbRun::visibleNames(_window->contentItem(), prefix);
    }

    // Declared before the window so that the window is destroyed first by default as well: members
    // go in reverse order, and QML objects have to be gone before the engine that made them.
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
};

void SettingsViewXvfbTest::initTestCase()
{
    XvfbRun::prepareWindowProcess(envFlag);
}

void SettingsViewXvfbTest::init()
{
    // In the run that only launches the case on the display, no window is created, so there are no
    // window settings to reset.
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    XvfbRun::freshWindowSettings();
}

void SettingsViewXvfbTest::cleanup()
{
    // The order matters: the window's bindings and contexts belong to the engine, so the window
    // goes first. Both resets do nothing when the case never created a window.
    _window.reset();
    _engine.reset();
}

bool SettingsViewXvfbTest::openSettings()
{
    // The engine is handed over as the owning pointer member, so it stays alive next to the window
    // until cleanup().
    _window.reset(XvfbRun::createMainWindow(_engine));
    if (!_window) {
        return false;
    }
    if (!QTest::qWaitForWindowExposed(_window.get())) {
        return false;
    }
    // QML functions with untyped parameters take QVariant, so the string is wrapped in one. With
    // another argument type the method would not be found and the call would return false.
    if (!QMetaObject::invokeMethod(_window.get(), "showSettingsTool", Q_ARG(QVariant, QString()))) {
        return false;
    }
    // The view opens on the General page.
    return QTest::qWaitFor([this] { return find(QStringLiteral("settingsPage_General")) != nullptr; }, 10000);
}

void SettingsViewXvfbTest::searchListsMatchingSectionsOnly()
{
    // Outside the display run the body must not go on: the launch call runs this same case again
    // with the flag set, and that second run takes the path below.
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SettingsViewXvfbTest");
        return;
    }
    QVERIFY(openSettings());
    QVERIFY(visibleNames(QStringLiteral("settingsButton_")).size() > 10);
    // The list starts collapsed: page buttons are shown, but no section entries until a page is
    // chosen or a search matches.
    QVERIFY(visibleNames(QStringLiteral("settingsSection_")).isEmpty());

    QQuickItem *search = find(QStringLiteral("settings_searchField"));
    QVERIFY(search);
    // The spaces around the word and its mixed case are deliberate: the query has to match after
    // trimming and without regard to case. It also appears neither in the page name nor in the
    // title of the section found, so the match comes from something inside the section.
    search->setProperty("text", QStringLiteral("  TLog "));
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(QStringLiteral("settingsButton_")), QStringList{QStringLiteral("settingsButton_Telemetry")},
                              10000);
    // No further wait here: the section entries must already be filtered by the time the buttons
    // are.
    QCOMPARE(visibleNames(QStringLiteral("settingsSection_")), QStringList{QStringLiteral("settingsSection_Telemetry_2")});
    QQuickItem *logging = find(QStringLiteral("settingsSection_Telemetry_2"));
    QCOMPARE(logging->property("text").toString(), QStringLiteral("Logging"));

    // Choosing the section shows the Telemetry page with that section alone.
    XvfbRun::click(logging);
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("settingsPage_Telemetry")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(QStringLiteral("settingsGroup_")), QStringList{QStringLiteral("settingsGroup_Logging")},
                              10000);
    QVERIFY(find(QStringLiteral("settingsCheckBox_telemetrySave"))->isVisible());

    // An empty query lists every page again, collapsed.
    search->setProperty("text", QString());
    QTRY_VERIFY_WITH_TIMEOUT(visibleNames(QStringLiteral("settingsButton_")).size() > 10, 10000);
    QVERIFY(visibleNames(QStringLiteral("settingsSection_")).isEmpty());
}

void SettingsViewXvfbTest::unmutingAtVolumeZeroGivesAudio()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SettingsViewXvfbTest");
        return;
    }
    AppSettings *app = SettingsManager::instance()->appSettings();
    // Volume zero and muted together, set before the view opens: clearing the mute flag alone
    // would leave the operator with no sound.
    app->audioVolume()->setRawValue(0);
    app->audioMuted()->setRawValue(true);
    QVERIFY(openSettings());
    QQuickItem *volume = find(QStringLiteral("settingsAudioVolume"));
    QVERIFY(volume);
    // Searched for inside the volume control and not in the whole window, as the box has a general
    // name that another control could share.
    QQuickItem *enable = XvfbRun::find(volume, QStringLiteral("enableCheckBox"));
    QVERIFY(enable && enable->isVisible());
    QVERIFY(!enable->property("checked").toBool());
    QVERIFY(!find(QStringLiteral("settingsAudioTest"))->isEnabled());

    XvfbRun::click(enable);
    // One click has two effects: the volume goes from 0 to 75 and the mute flag is cleared. Only
    // the volume is waited for, so the flag must be cleared no later than that.
    QTRY_COMPARE_WITH_TIMEOUT(app->audioVolume()->rawValue().toInt(), 75, 10000);
    QCOMPARE(app->audioMuted()->rawValue().toBool(), false);
    QVERIFY(enable->property("checked").toBool());
    QVERIFY(find(QStringLiteral("settingsAudioTest"))->isEnabled());

    // Muting again keeps the volume.
    XvfbRun::click(enable);
    QTRY_COMPARE_WITH_TIMEOUT(app->audioMuted()->rawValue().toBool(), true, 10000);
    QCOMPARE(app->audioVolume()->rawValue().toInt(), 75);
    QVERIFY(!find(QStringLiteral("settingsAudioTest"))->isEnabled());
}

void SettingsViewXvfbTest::logTransferPageFollowsTheVehicle()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SettingsViewXvfbTest");
        return;
    }
    // The full object name serves as the prefix for visibleNames(), so a size of 1 means shown and
    // an empty list means hidden.
    const QString button = QStringLiteral("settingsButton_PX4 Log Transfer");
    QVERIFY(openSettings());
    // The premise of the first check: with no active vehicle the page is offered.
    QVERIFY(!MultiVehicleManager::instance()->activeVehicle());
    QTRY_VERIFY_WITH_TIMEOUT(visibleNames(button).size() == 1, 10000);

    PeerVehicleFixture peer;
    QString error;
    QVERIFY2(peer.start(QJsonObject(), &error, false, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR), qPrintable(error));
    OBKTest::setActiveVehicleNow(peer.vehicle());
    // Confirms that the peer really came up with ArduPilot firmware, since that is what should
    // hide the PX4 page. Without this, a wrong vehicle would look like a fault in the list.
    QVERIFY(peer.vehicle()->apmFirmware());
    QTRY_VERIFY_WITH_TIMEOUT(visibleNames(button).isEmpty(), 10000);
    // The rest of the list stays.
    QVERIFY(visibleNames(QStringLiteral("settingsButton_Telemetry")).size() == 1);

    // Deactivated while the peer still exists. The peer is destroyed when this function returns,
    // whereas the window stays open until cleanup().
    OBKTest::setActiveVehicleNow(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(visibleNames(button).size() == 1, 10000);
}

void SettingsViewXvfbTest::linkStatusCountsTheVehiclesTraffic()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SettingsViewXvfbTest");
        return;
    }
    QVERIFY(openSettings());
    QVERIFY(QMetaObject::invokeMethod(find(QStringLiteral("settingsView")), "showSettingsPage",
                                      Q_ARG(QVariant, QStringLiteral("Telemetry"))));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("linkStatus_received")), 10000);
    // Gives the text of one link status value, or an empty string while the item is missing or
    // hidden. A comparison then fails or is retried, and no null pointer is followed.
    const auto shown = [this](const char *key) {
        QQuickItem *value = find(QStringLiteral("linkStatus_") + QLatin1String(key));
        return value && value->isVisible() ? value->property("text").toString() : QString();
    };
    QCOMPARE(shown("received"), QStringLiteral("Not Connected"));

    // Every tenth frame the vehicle numbers never reaches the wire.
    PeerVehicleFixture peer;
    QString error;
    QVERIFY2(peer.start({{"loss", QJsonObject{{"every", 10}}}}, &error), qPrintable(error));
    OBKTest::setActiveVehicleNow(peer.vehicle());
    // 80 frames with every tenth one lost leave about 72 to arrive, which is enough to pass the
    // count waited for below.
    peer.peer().command({{"do", "send"}, {"name", "SYSTEM_TIME"}, {"fields", QJsonObject{{"time_boot_ms", 1}}}, {"count", 80}});
    // The totals are published every 31 frames received.
    QTRY_VERIFY_WITH_TIMEOUT(peer.vehicle()->mavlinkReceivedCount() >= 62, 30000);
    Vehicle *vehicle = peer.vehicle();
    QVERIFY(vehicle->mavlinkLossCount() > 0);
    // Sent counts what the vehicle numbered: received and lost.
    QCOMPARE(vehicle->mavlinkSentCount(), vehicle->mavlinkReceivedCount() + vehicle->mavlinkLossCount());
    // Both sides are read again on each retry, so a total published in the meantime does not fail
    // the check. Once this value agrees, the other values are expected to agree too.
    QTRY_COMPARE_WITH_TIMEOUT(shown("received"), QString::number(vehicle->mavlinkReceivedCount()), 10000);
    QCOMPARE(shown("sent"), QString::number(vehicle->mavlinkSentCount()));
    QCOMPARE(shown("lost"), QString::number(vehicle->mavlinkLossCount()));
    QCOMPARE(shown("lossRate"), QString::number(qRound(vehicle->mavlinkLossPercent())) + QLatin1Char('%'));
    // A loss below half a percent would round to 0%. One frame in ten is far above that, so a zero
    // here would mean the loss never reached the page.
    QVERIFY(shown("lossRate") != QStringLiteral("0%"));

    OBKTest::setActiveVehicleNow(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(shown("lost"), QStringLiteral("Not Connected"), 10000);
}

void SettingsViewXvfbTest::everyPageLoadsCleanly()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SettingsViewXvfbTest");
        return;
    }
    // The log viewer's model, as the program has it.
    LogManager logManager;
    QVERIFY(openSettings());
    // Started after the view is open, so the lines checked at the end come from switching pages
    // and not from building the window.
    LogLineRecorder log{QString()};
    QQuickItem *panel = find(QStringLiteral("settings_rightPanel"));
    QVERIFY(panel);
    // Page key and the object name of the page it loads.
    const QList<QPair<QString, QString>> pages = {
        {"General", "settingsPage_General"}, {"Fly View", "settingsPage_FlyView"},
        {"3D View", "settingsPage_3DView"}, {"Plan View", "settingsPage_PlanView"},
        {"ADSB Server", "settingsPage_ADSBServer"}, {"Comm Links", "settingsPage_CommLinks"},
        {"App Logging", "settingsPage_AppLogging"}, {"App Log Viewer", "settingsPage_AppLogViewer"},
        {"Maps", "settingsPage_Maps"}, {"NTRIP/RTK", "settingsPage_NTRIPRTK"},
        {"PX4 Log Transfer", "settingsPage_PX4LogTransfer"}, {"Remote ID", "settingsPage_RemoteID"},
        {"Sarvo", "settingsPage_Sarvo"}, {"Telemetry", "settingsPage_Telemetry"}, {"Video", "settingsPage_Video"},
        {"Updates", "settingsPage_Updates"}, {"Help", "settingsPage_Help"}, {"Mock Link", "settingsPage_MockLink"},
        {"Debug", "settingsPage_Debug"}, {"Palette Test", "settingsPage_PaletteTest"}};
    for (const auto &[key, objectName] : pages) {
        QVERIFY(QMetaObject::invokeMethod(find(QStringLiteral("settingsView")), "showSettingsPage", Q_ARG(QVariant, key)));
        // The panel's item is null while no page is loaded. That case yields an empty name, which
        // matches no entry of the table, so the wait goes on until the right page is there.
        QTRY_COMPARE_WITH_TIMEOUT(panel->property("item").value<QQuickItem *>()
                                      ? panel->property("item").value<QQuickItem *>()->objectName()
                                      : QString(),
                                  objectName, 10000);
    }
    // Nothing the pages or the view ran into along the way.
    const QStringList problems = log.lines().filter(QRegularExpression(QStringLiteral("qrc:/qml/Orbisk/(AppSettings/|Controls/AppSettings)")));
    // Only log lines that name a QML file of the settings pages or their controls count, so
    // unrelated output does not fail the test. The lines themselves become the failure message.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void SettingsViewXvfbTest::flyViewSectionsAndActionRows()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SettingsViewXvfbTest");
        return;
    }
    // An empty actions folder, and a stored file name that is no longer there.
    QTemporaryDir saveDir;
    // Has to be set before the view opens so that the action rows see the empty folder. The
    // temporary directory lives until the end of the case, as long as the checks need it.
    SettingsTestHelpers::setSavePath(saveDir.path());
    QVERIFY(QDir().mkpath(saveDir.filePath(QStringLiteral("MavlinkActions"))));
    Fact *flyViewActions = SettingsManager::instance()->mavlinkActionsSettings()->flyViewActionsFile();
    flyViewActions->setRawValue(QStringLiteral("gone.json"));
    QVERIFY(openSettings());

    XvfbRun::click(find(QStringLiteral("settingsButton_Fly View")));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("settingsPage_FlyView")), 10000);
    const QStringList allSections = {QStringLiteral("settingsGroup_General"), QStringLiteral("settingsGroup_GuidedCommands"),
                                     QStringLiteral("settingsGroup_MAVLinkActions"), QStringLiteral("settingsGroup_VirtualJoystick"),
                                     QStringLiteral("settingsGroup_InstrumentPanel")};
    // The comparison covers the order too: the groups must appear on the page in the order of this
    // list.
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(QStringLiteral("settingsGroup_")), allSections, 10000);
    // With no action files to choose from, both rows are shown but disabled. The stored name of a
    // missing file is not offered either: the text is the "none" entry.
    for (const char *row : {"flyViewActionsCombo", "joystickActionsCombo"}) {
        QQuickItem *combo = find(QLatin1String(row));
        QVERIFY(combo && combo->isVisible());
        QVERIFY(!combo->isEnabled());
        QCOMPARE(combo->property("currentText").toString(), QStringLiteral("<None>"));
    }
    // Showing "none" must not write back to the setting, or an operator would lose the choice
    // merely by opening the page while the file is away.
    QCOMPARE(flyViewActions->rawValue().toString(), QStringLiteral("gone.json"));

    // A section alone, then the whole page again from its button.
    XvfbRun::click(find(QStringLiteral("settingsSection_Fly View_3")));
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(QStringLiteral("settingsGroup_")), QStringList{QStringLiteral("settingsGroup_VirtualJoystick")},
                              10000);
    XvfbRun::click(find(QStringLiteral("settingsButton_Fly View")));
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(QStringLiteral("settingsGroup_")), allSections, 10000);
}

void SettingsViewXvfbTest::forwardingHostFollowsTheSwitch()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SettingsViewXvfbTest");
        return;
    }
    MavlinkSettings *mavlink = SettingsManager::instance()->mavlinkSettings();
    // Forwarding is on and a host is stored before the view opens, so the field has to come up
    // enabled and filled from the settings.
    mavlink->forwardMavlink()->setRawValue(true);
    mavlink->forwardMavlinkHostName()->setRawValue(QStringLiteral("10.1.2.3:14445"));
    QVERIFY(openSettings());
    QVERIFY(QMetaObject::invokeMethod(find(QStringLiteral("settingsView")), "showSettingsPage", Q_ARG(QVariant, QStringLiteral("Telemetry"))));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("settingsTextField_forwardMavlinkHostName")), 10000);
    // This pointer is used again after the switch is clicked, so the test also relies on the field
    // being disabled in place and not replaced by a new item.
    QQuickItem *host = find(QStringLiteral("settingsTextField_forwardMavlinkHostName"));
    QVERIFY(host->isEnabled());
    QCOMPARE(host->property("text").toString(), QStringLiteral("10.1.2.3:14445"));

    // Switched off from its toggle: the field is disabled and keeps its text.
    XvfbRun::click(find(QStringLiteral("settingsCheckBox_forwardMavlink")));
    // The setting is waited for first, then the field that follows it. A failure thus shows
    // whether the toggle or the binding is at fault.
    QTRY_COMPARE_WITH_TIMEOUT(mavlink->forwardMavlink()->rawValue().toBool(), false, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!host->isEnabled(), 10000);
    QCOMPARE(host->property("text").toString(), QStringLiteral("10.1.2.3:14445"));
    QCOMPARE(mavlink->forwardMavlinkHostName()->rawValue().toString(), QStringLiteral("10.1.2.3:14445"));
}

void SettingsViewXvfbTest::logViewerOpensTheCategoriesDialog()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SettingsViewXvfbTest");
        return;
    }
    // Created before the window, so that the log manager exists by the time the log viewer's page
    // is loaded.
    LogManager logManager;
    _window.reset(XvfbRun::createMainWindow(_engine));
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    QQuickItem *root = _window->contentItem();
    // Passes a lookup function and not an item, because the target may not exist or be visible yet
    // when the wait begins. The result is false if the click could not be made in time.
    const auto clickVisible = [this, root](const QString &name) {
        return XvfbRun::clickWhenStill(_window.get(), [root, name] { return XvfbRun::findVisible(root, name); }, 10000);
    };

    // From the tool bar, as an operator: the view chooser, the settings, the log viewer's page.
    QVERIFY(clickVisible(QStringLiteral("viewSelectButton")));
    QVERIFY(clickVisible(QStringLiteral("selectView_settings")));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("settingsPage_General")), 10000);
    QQuickItem *pageButton = find(QStringLiteral("settingsButton_App Log Viewer"));
    QVERIFY(pageButton);
    // The page list may reach below the window: bring the button into view first.
    for (QQuickItem *up = pageButton->parentItem(); up; up = up->parentItem()) {
        // Walks up to the nearest scrolling ancestor and stops there. The class is private to Qt
        // Quick, so it is recognised by name; inherits() also accepts types derived from it, such
        // as a list view.
        if (up->inherits("QQuickFlickable")) {
            auto *content = up->property("contentItem").value<QQuickItem *>();
            // Measured in the content's own coordinates, so the value does not depend on how far
            // the list is scrolled now.
            const qreal top = pageButton->mapToItem(content, QPointF()).y();
            const qreal end = qMax(0.0, up->property("contentHeight").toReal() - up->height());
            // Puts the button a third of the way down, kept within the scroll range. With a view
            // 600 high, content of 1500 and the button at 1200, the range ends at 900; 1200 - 200
            // = 1000 is cut to 900 and the button appears at 300. For a button at 100 the result
            // would be -100, so the list stays at 0.
            up->setProperty("contentY", qBound(0.0, top - up->height() / 3, end));
            break;
        }
    }
    QVERIFY(clickVisible(QStringLiteral("settingsButton_App Log Viewer")));
    QTRY_VERIFY_WITH_TIMEOUT(XvfbRun::findVisible(root, QStringLiteral("settingsPage_AppLogViewer")), 10000);

    QVERIFY(clickVisible(QStringLiteral("categoriesButton")));
    QTRY_VERIFY_WITH_TIMEOUT(XvfbRun::findVisible(root, QStringLiteral("categoryTree")), 10000);
    QQuickItem *search = XvfbRun::findVisible(root, QStringLiteral("categorySearchField"));
    QVERIFY(search);
    search->setProperty("text", QStringLiteral("linkmanager"));
    QQuickItem *results = nullptr;
    // The assignment is part of the condition on purpose: each retry looks the item up again, and
    // the pointer is set once the wait succeeds.
    QTRY_VERIFY_WITH_TIMEOUT((results = XvfbRun::findVisible(root, QStringLiteral("categorySearchResults"))), 10000);
    // The search applies a moment after typing: then only the link manager's categories are left.
    QTRY_VERIFY_WITH_TIMEOUT(results->property("count").toInt() > 0 && results->property("count").toInt() <= 3, 10000);
    // The results take the place of the category tree; the two are not shown together.
    QVERIFY(!XvfbRun::findVisible(root, QStringLiteral("categoryTree")));

    // Saving an image does not create folders, so the target folder is made first. mkpath() also
    // succeeds when it already exists.
    QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
    (void) OBKTest::waitForFrameSwap(_window.get(), 10000);
    // Taken after waiting for a frame swap, so that the picture shows the filtered list and not an
    // earlier frame.
    QVERIFY(_window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/settings-logging-categories.png")));
}

// The App Log Viewer at 1280x720: the category column holds the program's longest category
// names whole (they were cut to "QtLocationPlugin.QGeoTiledMapRe...").
void SettingsViewXvfbTest::logViewerShowsLongCategoriesWhole()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SettingsViewXvfbTest");
        return;
    }
    LogManager logManager;
    // The names are used twice: as the categories of the entries made here, and later as the texts
    // to look for on the page.
    const QStringList categories{QStringLiteral("QtLocationPlugin.QGeoTiledMapReplyOBK"),
                                 QStringLiteral("RemoteControl.RemoteControlCalibrationController:verbose")};
    for (const QString &category : categories) {
        LogEntry entry;
        // A fixed time keeps the saved picture the same from run to run.
        entry.timestamp = QDateTime(QDate(2026, 12, 19), QTime(14, 4, 12));
        entry.level = LogEntry::Warning;
        entry.category = category;
        entry.message = QStringLiteral("Tile fetch failed");
        // Built from the four fields above, so they have to be filled in first.
        entry.formatted = LogEntry::formatRecord(entry.timestamp, entry.level, entry.category, entry.message);
        logManager._handleEntry(entry);
    }
    // Flushes the model by hand, so that the rows are there before the window is created and do
    // not depend on when pending entries would be taken over otherwise.
    logManager.model()->_flushPending();
    _window.reset(XvfbRun::createMainWindow(_engine));
    QVERIFY(_window);
    // The size is part of the test, since whether a name fits depends on the room the column gets.
    // It is set before waiting for the window to be exposed.
    _window->resize(1280, 720);
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    QQuickItem *root = _window->contentItem();
    const auto clickVisible = [this, root](const QString &name) {
        return XvfbRun::clickWhenStill(_window.get(), [root, name] { return XvfbRun::findVisible(root, name); }, 10000);
    };
    QVERIFY(clickVisible(QStringLiteral("viewSelectButton")));
    QVERIFY(clickVisible(QStringLiteral("selectView_settings")));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("settingsPage_General")), 10000);
    QQuickItem *pageButton = find(QStringLiteral("settingsButton_App Log Viewer"));
    QVERIFY(pageButton);
    // Scrolls the page list just as the categories dialog test does, because at this height the
    // button may lie below the visible part.
    for (QQuickItem *up = pageButton->parentItem(); up; up = up->parentItem()) {
        if (up->inherits("QQuickFlickable")) {
            auto *content = up->property("contentItem").value<QQuickItem *>();
            const qreal top = pageButton->mapToItem(content, QPointF()).y();
            const qreal end = qMax(0.0, up->property("contentHeight").toReal() - up->height());
            up->setProperty("contentY", qBound(0.0, top - up->height() / 3, end));
            break;
        }
    }
    QVERIFY(clickVisible(QStringLiteral("settingsButton_App Log Viewer")));
    QQuickItem *page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((page = XvfbRun::findVisible(root, QStringLiteral("settingsPage_AppLogViewer"))), 10000);
    for (const QString &category : categories) {
        QQuickItem *cell = nullptr;
        // Looked up by the category text and only inside the page, so the same text elsewhere in
        // the window cannot stand in for the cell.
        QTRY_VERIFY_WITH_TIMEOUT((cell = XvfbRun::findVisible(page, QString(), category)), 10000);
        // A QML text item reports truncated when its text has been elided. The check is retried
        // because the column may still be getting its final width, and the message names the
        // category that did not fit.
        QTRY_VERIFY2_WITH_TIMEOUT(!cell->property("truncated").toBool(), qPrintable(category), 10000);
    }
    QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
    (void) OBKTest::waitForFrameSwap(_window.get(), 10000);
    QVERIFY(_window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/settings-app-log-long-categories.png")));
}

// The class uses Q_OBJECT and is defined in a source file, not a header, so the generated moc code
// has to be included below, after the class definition.
OBK_REGISTER_TEST(SettingsViewXvfbTest);
#include "SettingsViewXvfbTest.moc"
