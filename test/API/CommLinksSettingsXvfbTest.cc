/*
 * Drives the settings pages by clicks and field edits, then checks what arrived in QSettings, in
 * the settings' facts, in LinkManager and, for some cases, in a second run of the program. Each
 * case first asks whether it is on the display; if not, it has XvfbRun run it there and returns,
 * so the code after that check works with a real window. Before each case on the display the
 * settings are made fresh, and the cases rely on this when they expect no saved links. The main
 * window and its QML engine are made per case and taken down in cleanup(), window first.
 */
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/OrbiskProcess.h"
#include "common/ScriptedVehicle.h"
#include "common/XvfbRun.h"

#include "Comms/LinkManager.h"
#include "Comms/OBKSerialPortInfo.h"
#include "Comms/SerialConfiguration.h"
#include "Comms/UDPConfiguration.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/AutoConnectSettings.h"
#include "Settings/LogManagerSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/VideoSettings.h"
#include "Vehicle/MultiVehicleManager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The settings pages of links, video, application logging and the developer pages, in the
// program's main window on a real X server, against real peers: the scripted vehicle over TCP
// and over a socat pseudo-terminal, the tests' RTSP server, and the program itself restarted on
// the settings the pages saved.
class CommLinksSettingsXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tcpLinkAddConnectEditDelete();
    void udpLinkWithBadPortIsRefused();
    void serialLinkToPtyConnects();
    void dynamicLinksAreNotListed();
    void nmeaDeviceFollowsTheSetting();
    void videoRtspSourceSavedAndPlayed();
    void diskLoggingWritesOnNextStart();
    void debugPagesFollowTheBuild();

private:
    // One name shared by prepareWindowProcess(), onDisplay() and runCurrentCaseOnDisplay(). All of
    // them must use the same one, or a case cannot tell whether it is already on the display.
    static constexpr const char *envFlag = "OBK_COMMLINKS_VIEW_ON_DISPLAY";
    bool openPage(const QString &key, const QString &objectName);
    // Needs _window, since the search starts at its content item. A hidden item is found too, and
    // the result is null when there is none, so the cases wait for an item before they use it.
    QQuickItem *find(const QString &name) const { return XvfbRun::find(_window->contentItem(), name); }
    // The item when it is on screen: the dialogs' items exist while the dialogs are closed too.
    QQuickItem *shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible() ? item : nullptr;
    }
    // Pictures are for people to look at; no check depends on them.
    void shot(const QString &name) const;
    void clickInList(const QString &name);
    // Types into a text field the way editing ends: the text, then editingFinished.
    static void type(QQuickItem *field, const QString &text);
    static void choose(QQuickItem *combo, const QString &text);
    static int savedLinkCount();
    // Starts the program on the settings this process saved; the caller waits on its output.
    static void startProgramOnSavedSettings(OrbiskProcess::Home &home, OrbiskProcess &program);

    // Declared before _window so that it is destroyed after it: the window's QML items need their
    // engine to the end.
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
};

void CommLinksSettingsXvfbTest::initTestCase()
{
    // Runs once, ahead of init() and the first case.
    XvfbRun::prepareWindowProcess(envFlag);
}

void CommLinksSettingsXvfbTest::init()
{
    // Off the display the case only hands itself over, so there is nothing to set up.
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    // The settings are reset before the window exists, so the pages load the fresh values. Checks
    // such as "no saved links" or the NMEA device being "Disabled" start from here.
    XvfbRun::freshWindowSettings();
    MultiVehicleManager::instance()->init();
}

void CommLinksSettingsXvfbTest::cleanup()
{
    // Links are closed while the window and engine still exist. This also runs after a failed
    // check, which may have left a link connected.
    if (XvfbRun::onDisplay(envFlag)) {
        LinkManager::instance()->disconnectAll();
    }
    // The window goes before the engine that its items run on.
    _window.reset();
    _engine.reset();
}

// Opens the settings and then one page, and returns false at the first step that fails. The key is
// the text in the page list and objectName the page's own name; they can differ, as in "Comm
// Links" and "settingsPage_CommLinks".
bool CommLinksSettingsXvfbTest::openPage(const QString &key, const QString &objectName)
{
    _window.reset(XvfbRun::createMainWindow(_engine));
    // Clicks and pictures need a window that is really on the screen, so nothing goes on before it
    // is exposed.
    if (!_window || !QTest::qWaitForWindowExposed(_window.get())) {
        return false;
    }
    // A fixed size keeps the layout, and with it the need to scroll, the same on each run.
    _window->resize(1024, 768);
    // The function belongs to the QML window, so it is called by name and its untyped parameter is
    // passed as a QVariant.
    if (!QMetaObject::invokeMethod(_window.get(), "showSettingsTool", Q_ARG(QVariant, QString()))) {
        return false;
    }
    // The settings open on the General page; once it exists, the page list can be searched and
    // clicked.
    if (!QTest::qWaitFor([this] { return find(QStringLiteral("settingsPage_General")) != nullptr; }, 10000)) {
        return false;
    }
    // A failed check inside clickInList() returns from that method only. The wait below then runs
    // out and openPage() reports false.
    clickInList(QStringLiteral("settingsButton_") + key);
    return QTest::qWaitFor([this, objectName] { return find(objectName) != nullptr; }, 10000);
}

void CommLinksSettingsXvfbTest::clickInList(const QString &name)
{
    // The page list scrolls: the entry is brought into its view first.
    QQuickItem *entry = find(name);
    QQuickItem *list = find(QStringLiteral("settings_buttonList"));
    // Both are used below without further checks, so a missing entry or list ends the method here.
    QVERIFY(entry && list);
    // The position is relative to the visible part of the list: negative means above it, more than
    // its height means below it.
    const qreal top = entry->mapToItem(list, QPointF(0, 0)).y();
    if (top < 0 || top + entry->height() > list->height()) {
        // Scrolls so that the entry's top lands in the middle. With contentY 0, a list 600 high
        // and an entry at 900, the new contentY is 0 + 900 - 300 = 600, and the entry then stands
        // at 300.
        const qreal contentY = list->property("contentY").toReal() + top - list->height() / 2;
        // Near the start the middle cannot be reached: contentY 150 and an entry at -100 give 150
        // - 100 - 300 = -250, which becomes 0 and shows the entry at 50.
        list->setProperty("contentY", qMax<qreal>(0, contentY));
    }
    XvfbRun::click(entry);
}

// The result of saving is dropped on purpose, so a picture that cannot be written does not fail
// the case. A second picture of the same name replaces the first.
void CommLinksSettingsXvfbTest::shot(const QString &name) const
{
    QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
    (void)_window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/%1.png").arg(name));
}

void CommLinksSettingsXvfbTest::type(QQuickItem *field, const QString &text)
{
    QVERIFY(field);
    // Setting the text from code does not count as the end of editing, so the field's handlers
    // would not run without the signal sent next.
    field->setProperty("text", text);
    QVERIFY(QMetaObject::invokeMethod(field, "editingFinished"));
}

// Picks an entry by its text, the way a user does, so the case does not depend on the entry's
// position.
void CommLinksSettingsXvfbTest::choose(QQuickItem *combo, const QString &text)
{
    QVERIFY(combo);
    int index = -1;
    // The combo box's find() answers -1 when no entry has this text; the check below then names
    // the text.
    QVERIFY(QMetaObject::invokeMethod(combo, "find", Q_RETURN_ARG(int, index), Q_ARG(QString, text)));
    QVERIFY2(index >= 0, qPrintable(text));
    // The index is set before "activated" is sent, so a handler reading the current entry sees the
    // new one. Changing the index from code does not send that signal by itself.
    combo->setProperty("currentIndex", index);
    QVERIFY(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index)));
}

int CommLinksSettingsXvfbTest::savedLinkCount()
{
    // A new QSettings on each call reads the application's current values, including those just
    // stored by other objects in this process. A missing key counts as 0 links.
    QSettings settings;
    return settings.value(QStringLiteral("LinkConfigurations/count"), 0).toInt();
}

// Copies this process's settings file into the other program's home and starts the program there,
// so the two do not share one file. A failed check returns from this helper only, and the caller's
// wait then fails.
void CommLinksSettingsXvfbTest::startProgramOnSavedSettings(OrbiskProcess::Home &home, OrbiskProcess &program)
{
    QSettings settings;
    // Writes pending changes to disk; the copy below takes the file, not the values in memory.
    settings.sync();
    QDir().mkpath(QFileInfo(home.settingsFile()).path());
    // QFile::copy() refuses to overwrite, so a file already there has to go first.
    QFile::remove(home.settingsFile());
    QVERIFY(QFile::copy(settings.fileName(), home.settingsFile()));
    program.skipLeakChecks();
    QVERIFY(program.start({QStringLiteral("--allow-multiple")}));
}

void CommLinksSettingsXvfbTest::tcpLinkAddConnectEditDelete()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "CommLinksSettingsXvfbTest");
        return;
    }
    // Two peers on their own ports: the link is first saved for one and later edited to point at
    // the other, so a connection shows which address was used.
    ScriptedVehicle vehicle;
    ScriptedVehicle laterVehicle;
    QString error;
    QVERIFY2(vehicle.start({{"transport", "tcp"}}, &error), qPrintable(error));
    QVERIFY2(laterVehicle.start({{"transport", "tcp"}}, &error), qPrintable(error));
    QVERIFY(openPage(QStringLiteral("Comm Links"), QStringLiteral("settingsPage_CommLinks")));

    // Added as TCP to the vehicle's port; nothing is saved before "Save".
    XvfbRun::click(find(QStringLiteral("commLinkAdd")));
    // Waits with shown(), because find() would also be satisfied by the closed dialog's items.
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("commLinkTypeCombo")), 10000);
    choose(find(QStringLiteral("commLinkTypeCombo")), QStringLiteral("TCP"));
    // The TCP fields come on screen only after the type is chosen, so they are awaited before
    // being filled.
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("tcpPortField")), 10000);
    find(QStringLiteral("commLinkNameField"))->setProperty("text", QStringLiteral("Boat"));
    find(QStringLiteral("tcpHostField"))->setProperty("text", QStringLiteral("127.0.0.1"));
    find(QStringLiteral("tcpPortField"))->setProperty("text", QString::number(vehicle.port()));
    // The fields are complete at this point, so a count above zero would mean that typing alone
    // stores a link.
    QCOMPARE(savedLinkCount(), 0);
    shot(QStringLiteral("commlinks-add-tcp"));
    XvfbRun::click(find(QStringLiteral("commLinkSave")));
    QTRY_COMPARE_WITH_TIMEOUT(savedLinkCount(), 1, 10000);
    // Saving also closes the dialog; the link list is used next and must not be covered by it.
    QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("commLinkSave")), 10000);
    QCOMPARE(QSettings().value(QStringLiteral("LinkConfigurations/Link0/port")).toInt(), int(vehicle.port()));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("commLink_Boat")), 10000);

    // Connected: the vehicle appears, and a live link cannot be edited.
    XvfbRun::click(find(QStringLiteral("commLinkConnect_Boat")));
    // A vehicle in the list takes more than an open socket: the scripted peer has to be heard over
    // the link, hence the longer limit.
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->vehicles()->count() > 0, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("commLinkState_Boat"))->property("text").toString(), QStringLiteral("Connected"),
                              10000);
    QVERIFY(!find(QStringLiteral("commLinkEdit_Boat"))->isEnabled());
    QCOMPARE(find(QStringLiteral("commLinkConnect_Boat"))->property("text").toString(), QStringLiteral("Disconnect"));
    shot(QStringLiteral("commlinks-tcp-connected"));
    // The same button now disconnects. The vehicle has to leave the list before the link can be
    // edited again.
    XvfbRun::click(find(QStringLiteral("commLinkConnect_Boat")));
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->vehicles()->count(), 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("commLinkEdit_Boat"))->isEnabled(), 10000);

    // Edited while disconnected: the other vehicle's port, connecting on start. "Cancel" first keeps
    // the saved link as it was.
    XvfbRun::click(find(QStringLiteral("commLinkEdit_Boat")));
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("tcpPortField")), 10000);
    // A port that differs from the saved one, so that a "Cancel" which stored it would show in the
    // check below.
    find(QStringLiteral("tcpPortField"))->setProperty("text", QStringLiteral("1"));
    XvfbRun::click(find(QStringLiteral("commLinkCancel")));
    // Asks with find() that the field is gone, not just hidden, so the next wait cannot be met by
    // the cancelled dialog's field.
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("tcpPortField")), 10000);
    QCOMPARE(QSettings().value(QStringLiteral("LinkConfigurations/Link0/port")).toInt(), int(vehicle.port()));
    XvfbRun::click(find(QStringLiteral("commLinkEdit_Boat")));
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("tcpPortField")), 10000);
    // The reopened dialog starts from the saved port, not from the cancelled "1".
    QCOMPARE(find(QStringLiteral("tcpPortField"))->property("text").toString(), QString::number(vehicle.port()));
    find(QStringLiteral("tcpPortField"))->setProperty("text", QString::number(laterVehicle.port()));
    // One click turns the option on, which the stored "auto" value confirms after saving.
    XvfbRun::click(find(QStringLiteral("commLinkAutoConnect")));
    XvfbRun::click(find(QStringLiteral("commLinkSave")));
    QTRY_COMPARE_WITH_TIMEOUT(QSettings().value(QStringLiteral("LinkConfigurations/Link0/port")).toInt(), int(laterVehicle.port()),
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("commLinkSave")), 10000);
    QCOMPARE(QSettings().value(QStringLiteral("LinkConfigurations/Link0/auto")).toBool(), true);

    // The next start connects to the new port.
    {
        // The block ends the program and its home before the deletion steps begin. The program
        // refers to the home, so the home is declared first and destroyed last.
        OrbiskProcess::Home home;
        OrbiskProcess program(home);
        startProgramOnSavedSettings(home, program);
        // The peer itself reports the connection, so this proves what the started program did and
        // not merely what its settings say. An empty answer means the time ran out.
        QVERIFY2(!laterVehicle.waitForEvent(QStringLiteral("connected"), {}, OrbiskProcess::kTimeoutMs).isEmpty(),
                 qPrintable(program.output()));
        QVERIFY2(program.quit(), qPrintable(program.endReport()));
    }

    // Deleted only once confirmed.
    XvfbRun::click(find(QStringLiteral("commLinkDelete_Boat")));
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("commLinkDeleteCancel")), 10000);
    shot(QStringLiteral("commlinks-delete-confirm"));
    XvfbRun::click(find(QStringLiteral("commLinkDeleteCancel")));
    QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("commLinkDeleteCancel")), 10000);
    // Cancelling the question must leave the stored link alone.
    QCOMPARE(savedLinkCount(), 1);
    XvfbRun::click(find(QStringLiteral("commLinkDelete_Boat")));
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("commLinkDeleteConfirm")), 10000);
    XvfbRun::click(find(QStringLiteral("commLinkDeleteConfirm")));
    QTRY_COMPARE_WITH_TIMEOUT(savedLinkCount(), 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("commLink_Boat")), 10000);
    // The link has to leave the manager's list in memory as well as the settings.
    QCOMPARE(LinkManager::instance()->linkConfigurations()->count(), 0);
}

void CommLinksSettingsXvfbTest::udpLinkWithBadPortIsRefused()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "CommLinksSettingsXvfbTest");
        return;
    }
    QVERIFY(openPage(QStringLiteral("Comm Links"), QStringLiteral("settingsPage_CommLinks")));
    XvfbRun::click(find(QStringLiteral("commLinkAdd")));
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("commLinkTypeCombo")), 10000);
    choose(find(QStringLiteral("commLinkTypeCombo")), QStringLiteral("UDP"));
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("udpPortField")), 10000);
    // Set once before the loop: the refused attempts must not clear the name, as the good port
    // below is saved with it.
    find(QStringLiteral("commLinkNameField"))->setProperty("text", QStringLiteral("Radio"));
    // Above the range, zero, not a number, nothing: each refused beside the field.
    for (const QString &port : {QStringLiteral("70000"), QStringLiteral("0"), QStringLiteral("14550x"), QString()}) {
        // The field takes each value as plain text, so the refusal tested is the one made on
        // "Save".
        find(QStringLiteral("udpPortField"))->setProperty("text", port);
        XvfbRun::click(find(QStringLiteral("commLinkSave")));
        // The port goes into the failure message, because every round fails on the same line.
        QTRY_VERIFY2_WITH_TIMEOUT(shown(QStringLiteral("udpPortFieldError")), qPrintable(port), 10000);
        QCOMPARE(find(QStringLiteral("udpPortFieldError"))->property("text").toString(), QStringLiteral("Enter a port from 1 to 65535"));
        if (port == QLatin1String("70000")) {
            shot(QStringLiteral("commlinks-udp-bad-port"));
        }
        // The dialog stays open and nothing was stored or listed.
        QVERIFY(shown(QStringLiteral("commLinkSave")));
        QCOMPARE(savedLinkCount(), 0);
        // The count alone could stay 0 while an entry was already written, so the entry's own key
        // is checked too.
        QVERIFY(!QSettings().contains(QStringLiteral("LinkConfigurations/Link0/name")));
        QCOMPARE(LinkManager::instance()->linkConfigurations()->count(), 0);
        // Typing clears the error.
        find(QStringLiteral("udpPortField"))->setProperty("text", QStringLiteral("1"));
        // Setting the property does not send textEdited, which belongs to user input, so it is
        // sent by hand. The error has to disappear in each round; otherwise the next round would
        // be satisfied by the old message.
        QVERIFY(QMetaObject::invokeMethod(find(QStringLiteral("udpPortField")), "textEdited"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("udpPortFieldError")), 10000);
    }

    // A good port then saves the link.
    find(QStringLiteral("udpPortField"))->setProperty("text", QStringLiteral("14551"));
    // The same dialog is used again, so this also shows that earlier refusals do not block a valid
    // port.
    XvfbRun::click(find(QStringLiteral("commLinkSave")));
    QTRY_COMPARE_WITH_TIMEOUT(savedLinkCount(), 1, 10000);
    QCOMPARE(QSettings().value(QStringLiteral("LinkConfigurations/Link0/port")).toInt(), 14551);
}

void CommLinksSettingsXvfbTest::serialLinkToPtyConnects()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        // After the class's other cases in one process the link did not connect (cause not found yet).
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "CommLinksSettingsXvfbTest", XvfbRun::Drawing::Quick, XvfbRun::Child::Fresh);
        return;
    }
    // Pseudo-terminals are never listed by the system: the port list is told about the link's end.
    QTemporaryDir dir;
    const QString linkEnd = dir.filePath(QStringLiteral("ttyObkSettings"));
    const QString peerEnd = dir.filePath(QStringLiteral("ttyObkSettingsPeer"));
    QProcess socat;
    QString error;
    // Gives two named ends of one line: what is written to one is read from the other. The program
    // opens linkEnd and the scripted vehicle peerEnd.
    QVERIFY2(OBKTest::startPtyPair(socat, linkEnd, peerEnd, &error), qPrintable(error));
    OBKSerialPortInfo::PortData port;
    port.portName = QFileInfo(linkEnd).fileName();
    port.systemLocation = linkEnd;
    port.description = QStringLiteral("Settings test port");
    // The lambda holds its own copy of the port data, so it does not depend on the local variable.
    OBKSerialPortInfo::setPortDataSource([port] { return QList<OBKSerialPortInfo::PortData>{port}; });
    // Runs when the case ends, also after a failed check. The real port list comes back first,
    // then the links are closed while the pseudo-terminal still exists, and only then is socat
    // stopped. It is declared after socat, so it runs before that process object is destroyed.
    const auto restorePorts = qScopeGuard([&socat] {
        OBKSerialPortInfo::setPortDataSource({});
        LinkManager::instance()->disconnectAll();
        socat.kill();
        (void)socat.waitForFinished(5000);
    });
    ScriptedVehicle vehicle;
    QVERIFY2(vehicle.start({{"transport", "serial"}, {"path", peerEnd}}, &error), qPrintable(error));

    QVERIFY(openPage(QStringLiteral("Comm Links"), QStringLiteral("settingsPage_CommLinks")));
    XvfbRun::click(find(QStringLiteral("commLinkAdd")));
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("serialPortCombo")), 10000);
    // Serial is what "Add" starts with where the platform has serial ports.
    QCOMPARE(find(QStringLiteral("commLinkTypeCombo"))->property("currentIndex").toInt(), 0);
    // The combo shows a display name made from the path, whereas the path itself is what gets
    // saved, as checked further down.
    QCOMPARE(find(QStringLiteral("serialPortCombo"))->property("currentText").toString(),
             SerialConfiguration::displayNameForPort(linkEnd));
    choose(find(QStringLiteral("serialBaudCombo")), QStringLiteral("57600"));
    find(QStringLiteral("commLinkNameField"))->setProperty("text", QStringLiteral("Telemetry Radio"));
    shot(QStringLiteral("commlinks-add-serial"));
    XvfbRun::click(find(QStringLiteral("commLinkSave")));
    QTRY_COMPARE_WITH_TIMEOUT(savedLinkCount(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("commLinkSave")), 10000);
    // The full path is stored, so the link can be opened without the list that supplied the port.
    QCOMPARE(QSettings().value(QStringLiteral("LinkConfigurations/Link0/portName")).toString(), linkEnd);
    QCOMPARE(QSettings().value(QStringLiteral("LinkConfigurations/Link0/baud")).toInt(), 57600);

    // The item names end in the link's name exactly as typed, space included.
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("commLinkConnect_Telemetry Radio")), 10000);
    XvfbRun::click(find(QStringLiteral("commLinkConnect_Telemetry Radio")));
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->vehicles()->count() > 0, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("commLinkState_Telemetry Radio"))->property("text").toString(),
                              QStringLiteral("Connected"), 10000);
}

void CommLinksSettingsXvfbTest::dynamicLinksAreNotListed()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "CommLinksSettingsXvfbTest");
        return;
    }
    // What auto-connect makes: a dynamic configuration beside one the operator saved.
    auto *automatic = new UDPConfiguration(QStringLiteral("UDP Link (AutoConnect)"));
    // This flag sets the two configurations apart; both are in the manager before the page is
    // built.
    automatic->setDynamic(true);
    automatic->setAutoConnect(true);
    (void)LinkManager::instance()->addConfiguration(automatic);
    (void)LinkManager::instance()->addConfiguration(new UDPConfiguration(QStringLiteral("Saved")));
    QVERIFY(openPage(QStringLiteral("Comm Links"), QStringLiteral("settingsPage_CommLinks")));
    // Comparing the whole list catches both mistakes: a dynamic link that is shown and a saved one
    // that is left out.
    QTRY_COMPARE_WITH_TIMEOUT(XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("commLink_")),
                              QStringList{QStringLiteral("commLink_Saved")}, 10000);
    shot(QStringLiteral("commlinks-list"));
}

void CommLinksSettingsXvfbTest::nmeaDeviceFollowsTheSetting()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "CommLinksSettingsXvfbTest");
        return;
    }
    Fact *device = SettingsManager::instance()->autoConnectSettings()->autoConnectNmeaPort();
    // The starting value matters: the case is about the change away from "Disabled".
    QCOMPARE(device->rawValue().toString(), QStringLiteral("Disabled"));
    QVERIFY(openPage(QStringLiteral("Comm Links"), QStringLiteral("settingsPage_CommLinks")));
    QQuickItem *combo = find(QStringLiteral("nmeaDeviceCombo"));
    QVERIFY(combo);
    QTRY_COMPARE_WITH_TIMEOUT(combo->property("currentText").toString(), QStringLiteral("Disabled"), 10000);
    // With the device disabled, neither the UDP port nor the baud rate has a meaning, so both stay
    // hidden.
    QVERIFY(!shown(QStringLiteral("nmeaUdpPortField")));
    QVERIFY(!shown(QStringLiteral("nmeaBaudCombo")));

    choose(combo, QStringLiteral("UDP Port"));
    QTRY_COMPARE_WITH_TIMEOUT(device->rawValue().toString(), QStringLiteral("UDP Port"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("nmeaUdpPortField")), 10000);
    // A UDP source has no baud rate: choosing it brings up its own field only.
    QVERIFY(!shown(QStringLiteral("nmeaBaudCombo")));
}

void CommLinksSettingsXvfbTest::videoRtspSourceSavedAndPlayed()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "CommLinksSettingsXvfbTest");
        return;
    }
    QProcess sender;
    // The sender's errors go to the test's own error output, while its standard output stays
    // readable for the READY line.
    sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sender.start(QStringLiteral("/usr/bin/python3"), {OBKTest::peersDir() + QStringLiteral("/gst_sender.py"), QStringLiteral("rtsp")});
    QString error;
    // The sender is ready only after this line; it also carries the port used for the address
    // below.
    const QByteArray ready = OBKTest::waitForPeerLine(sender, "READY", OBKTest::peerStartMs, &error);
    QVERIFY2(!ready.isEmpty(), qPrintable(error));
    // Declared after sender, so the process is stopped on every way out of the case before its
    // object is destroyed.
    const auto stopSender = qScopeGuard([&sender] {
        sender.kill();
        (void)sender.waitForFinished(5000);
    });
    // Skips the five characters of "port=" and takes the rest of the line, so the port must come
    // last. A line ending in "port=5000" and a newline gives "5000" after trimming.
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/live").arg(QString::fromLatin1(ready.mid(ready.indexOf("port=") + 5)).trimmed());

    VideoSettings *video = SettingsManager::instance()->videoSettings();
    QVERIFY(openPage(QStringLiteral("Video"), QStringLiteral("settingsPage_Video")));
    QQuickItem *rtspField = find(QStringLiteral("settingsTextField_rtspUrl"));
    QQuickItem *udpField = find(QStringLiteral("settingsTextField_udpUrl"));
    QVERIFY(rtspField && udpField);
    // Goes to UDP first so that the next choice is a real change, and the two address fields are
    // seen swapping both ways.
    choose(find(QStringLiteral("settingsComboBox_videoSource")), QStringLiteral("UDP h.264 Video Stream"));
    QTRY_VERIFY_WITH_TIMEOUT(udpField->isVisible() && !rtspField->isVisible(), 10000);

    choose(find(QStringLiteral("settingsComboBox_videoSource")), QStringLiteral("RTSP Video Stream"));
    QTRY_VERIFY_WITH_TIMEOUT(rtspField->isVisible() && !udpField->isVisible(), 10000);
    QCOMPARE(video->videoSource()->rawValue().toString(), QStringLiteral("RTSP Video Stream"));
    // The address counts as entered when editing ends, so it goes through type() and not through
    // the text property alone.
    type(rtspField, url);
    QTRY_COMPARE_WITH_TIMEOUT(video->rtspUrl()->rawValue().toString(), url, 10000);

    // Recording format and the storage limit, in their section alone (the whole page is taller
    // than the window).
    clickInList(QStringLiteral("settingsSection_Video_2"));
    // Waits until the other groups are hidden; the controls used next then fit in the window and
    // can be clicked.
    QTRY_COMPARE_WITH_TIMEOUT(XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("settingsGroup_")),
                              QStringList{QStringLiteral("settingsGroup_LocalVideoStorage")}, 10000);
    choose(find(QStringLiteral("settingsComboBox_recordingFormat")), QStringLiteral("mkv"));
    XvfbRun::click(find(QStringLiteral("settingsCheckBox_enableStorageLimit")));
    // The size field is usable only while the limit is on, so this also shows that the click
    // worked.
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("settingsTextField_maxVideoSize"))->isEnabled(), 10000);
    type(find(QStringLiteral("settingsTextField_maxVideoSize")), QStringLiteral("2048"));
    shot(QStringLiteral("video-settings-rtsp"));
    {
        // The group puts "Video/" before each key below. The first value is awaited because
        // storing may lag behind the edit; it was the last one entered.
        QSettings settings;
        settings.beginGroup(QStringLiteral("Video"));
        QTRY_COMPARE_WITH_TIMEOUT(settings.value(QStringLiteral("maxVideoSize")).toUInt(), 2048u, 10000);
        QCOMPARE(settings.value(QStringLiteral("recordingFormat")).toUInt(), 0u);
        QCOMPARE(settings.value(QStringLiteral("enableStorageLimit")).toBool(), true);
        QCOMPARE(settings.value(QStringLiteral("rtspUrl")).toString(), url);
    }

    // The program started on these settings plays the stream in its Fly view.
    OrbiskProcess::Home home;
    OrbiskProcess program(home);
    // The environment is read when the process starts, so these changes come before start(). The
    // program is to draw in a window on this case's X display with Qt's default scene graph.
    program.unsetEnvironmentVariable(QStringLiteral("QT_QUICK_BACKEND"));
    program.setEnvironmentVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setEnvironmentVariable(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    {
        // The same steps as in startProgramOnSavedSettings(), written out because this start also
        // passes logging categories.
        QSettings settings;
        settings.sync();
        QDir().mkpath(QFileInfo(home.settingsFile()).path());
        QVERIFY(QFile::copy(settings.fileName(), home.settingsFile()));
    }
    program.skipLeakChecks();
    QVERIFY(program.start({QStringLiteral("--allow-multiple"),
                           QStringLiteral("--logging:Video.VideoManager,Video.GStreamer.GstVideoReceiver")}));
    // The proof is a line in the program's own output saying that decoding became active. Starting
    // up and connecting to the stream fit into the limit of 200 seconds.
    QVERIFY2(program.waitForOutput(QStringLiteral("decoding changed, active: yes"), 200000), qPrintable(program.output()));
    QVERIFY2(program.quit(), qPrintable(program.endReport()));
}

void CommLinksSettingsXvfbTest::diskLoggingWritesOnNextStart()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "CommLinksSettingsXvfbTest");
        return;
    }
    // Declared before the program, so the folder outlives the process that writes into it.
    QTemporaryDir saveDir;
    QVERIFY(openPage(QStringLiteral("App Logging"), QStringLiteral("settingsPage_AppLogging")));
    // The folder as the browse dialog sets it.
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(saveDir.path());
    const QString logs = saveDir.filePath(QStringLiteral("Logs"));
    // The label names the "Logs" folder inside the save path, which is where the log file is
    // looked for later.
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("loggingFolderLabel"))->property("text").toString(),
                              QStringLiteral("Log folder: ") + logs, 10000);
    XvfbRun::click(find(QStringLiteral("settingsCheckBox_diskLoggingEnabled")));
    QTRY_COMPARE_WITH_TIMEOUT(SettingsManager::instance()->logManagerSettings()->diskLoggingEnabled()->rawValue().toBool(), true,
                              10000);
    shot(QStringLiteral("app-logging-settings"));

    // The setting is tested by its effect on the next start, so a second program runs on a copy of
    // the settings.
    OrbiskProcess::Home home;
    OrbiskProcess program(home);
    startProgramOnSavedSettings(home, program);
    const QString logFile = logs + QStringLiteral("/AppLog.log");
    // A new QFileInfo on each try avoids a remembered size. The size of a missing file is 0, so
    // one check covers both "not there yet" and "still empty".
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(logFile).size() > 0, qPrintable(program.output()), OrbiskProcess::kTimeoutMs);
    QVERIFY2(program.quit(), qPrintable(program.endReport()));
}

void CommLinksSettingsXvfbTest::debugPagesFollowTheBuild()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "CommLinksSettingsXvfbTest");
        return;
    }
    // In the order in which listed() asks for them, which makes the lists comparable whatever
    // their order on screen.
    const QStringList debugPages = {QStringLiteral("settingsButton_Mock Link"), QStringLiteral("settingsButton_Debug"),
                                    QStringLiteral("settingsButton_Palette Test")};
    // visibleNames() matches by the beginning of a name, so the pattern keeps exact matches only;
    // "settingsButton_Debug" must not let a longer name through. The names go into the pattern
    // unescaped and so must be free of special characters.
    const auto listed = [this, &debugPages] {
        QStringList names;
        for (const QString &page : debugPages) {
            names << XvfbRun::visibleNames(_window->contentItem(), page).filter(QRegularExpression(QLatin1Char('^') + page + QLatin1Char('$')));
        }
        return names;
    };
    // Settings by clicks from the main window, as the operator opens it.
    _window.reset(XvfbRun::createMainWindow(_engine));
    QVERIFY(_window && QTest::qWaitForWindowExposed(_window.get()));
    _window->resize(1024, 768);
    // The second button appears only after the first is clicked, so each is awaited in turn.
    for (const char *name : {"viewSelectButton", "selectView_settings"}) {
        QQuickItem *item = nullptr;
        // The assignment sits inside the condition so that item keeps the button found by the
        // successful try.
        QTRY_VERIFY2_WITH_TIMEOUT((item = XvfbRun::findVisible(_window->contentItem(), QString::fromLatin1(name))), name, 10000);
        // A new frame is drawn before the click, so that it lands where the item is shown.
        QVERIFY(OBKTest::waitForFrameSwap(_window.get(), 10000));
        XvfbRun::click(item);
    }
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("settingsPage_General")), 10000);
    // Help on screen shows that the list is filled. Without this wait, the check for no developer
    // pages could pass on a list that is still empty.
    QTRY_VERIFY_WITH_TIMEOUT(this->shown(QStringLiteral("settingsButton_Help")), 10000);
    // The everyday build (a CMake "Debug" build) is the operator's: it lists none of them.
#ifdef OBK_DEVELOPER_BUILD
    QTRY_COMPARE_WITH_TIMEOUT(listed(), debugPages, 10000);
    // The Mock Link page says why it offers nothing.
    clickInList(QStringLiteral("settingsButton_Mock Link"));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("mockLinkText")), 10000);
#else
    QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList(), 10000);
#endif
    // The picture is taken after a new frame, so it shows the list as just checked.
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), 10000));
    shot(QStringLiteral("settings-list-this-build"));

    // Help shows the guide the program carries.
    clickInList(QStringLiteral("settingsButton_Help"));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("settingsPage_Help")), 10000);
    // Opens the first help entry; its text is shown on the page itself.
    XvfbRun::click(find(QStringLiteral("helpLink_0")));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("helpText"))->isVisible(), 10000);
    QVERIFY(find(QStringLiteral("helpText"))->property("text").toString().contains(QStringLiteral("ground-control station")));

    // What the other kind of build answers: the list follows ScreenTools.isDebug alone.
#ifdef OBK_DEVELOPER_BUILD
    QVERIFY(OBKTest::setDeveloperPagesShown(_engine.get(), false));
    QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList(), 10000);
#else
    // Flips the answer in the running engine, so one build covers both cases. The open list has to
    // follow without being reopened.
    QVERIFY(OBKTest::setDeveloperPagesShown(_engine.get(), true));
    QTRY_COMPARE_WITH_TIMEOUT(listed(), debugPages, 10000);
#endif
    shot(QStringLiteral("settings-list-other-build"));
}

OBK_REGISTER_TEST(CommLinksSettingsXvfbTest);
#include "CommLinksSettingsXvfbTest.moc"
