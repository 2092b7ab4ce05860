/*
 * Loads the real MainWindow.qml in its own engine and tests it from outside, through invoked QML
 * functions, object names, properties and mouse clicks. init() starts every test on cleared
 * settings; most tests then call markPromptsShown() before loadWindow(), so that the first-run
 * prompt does not cover what they look at. Dialogs are found by title among the open ones and
 * answered with clickButton(), which also steps the clock past the closing transition. cleanup()
 * takes things down in dependency order: window and engine, active vehicle, then the fixture with
 * its clock.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "API/OBKCorePlugin.h"
#include "AppUpdate/AppUpdateManager.h"
#include "common/AppUpdateManagerTestAccess.h"
#include "FactSystem/SettingsFact.h"
#include "MissionManager/PlanMasterController.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/UnitsSettings.h"
#include "Utilities/Logging/LogManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The main window as the program loads it, on fresh settings and the manual
// animation clock (its timers run on it): first-run prompts, close checks,
// critical vehicle messages, view-switch guard and saved geometry.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstRunPreferencesShownOnce();
    void imperialUnitsChangeOnlyVisibleFacts();
    void closeChecksAskInOrder_data();
    void closeChecksAskInOrder();
    void closeRequestRefusedWhileAsking();
    void criticalMessagesShowPlainTextAndMarkMore();
    void messageDialogs_data();
    void messageDialogs();
    void advancedModeQuestions_data();
    void advancedModeQuestions();
    void viewSwitchGuard_data();
    void viewSwitchGuard();
    void settingsToolOffersTheLogPage();
    void freshStartIsCentredAtDefaultSize();
    void geometryIsSavedAfterChanges();
    void storedStateIsRestored_data();
    void storedStateIsRestored();
    void updateBannerDetailsOpenTheDialog();

private:
    // Loads the window; `preflight` counts showPreFlightChecklistIfNeeded from
    // before the window completes.
    QQuickWindow *loadWindow();
    void unloadWindow();
    QObject *openDialog(const QString &title) const;
    QList<QObject *> openDialogs() const;
    void clickButton(QObject *dialog, const char *objectName);
    static void markPromptsShown();
    // Makes a vehicle the active one.
    void activateVehicle();

    // Members are destroyed in reverse order, so the window goes before the engine that runs its
    // bindings, and the fixture goes last.
    std::unique_ptr<QuickControlFixture> _fixture;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    std::unique_ptr<QSignalSpy> _preflight;
    std::unique_ptr<Vehicle> _vehicle;
};

void MainWindowTest::initTestCase()
{
    QuickControlFixture::initTestCase();
    // Several tests close the only window; without this Qt would ask the application to quit while
    // further tests are still to run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void MainWindowTest::init()
{
    // The file is cleared before the manager is restarted, so the new manager reads no old values.
    // The language is set last, on the new instance; dialogs are looked up by their displayed
    // titles, so it has to be the same in every test.
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
    SettingsManager::instance()->appSettings()->qLocaleLanguage()->setRawValue(75);
    _fixture = std::make_unique<QuickControlFixture>();
}

void MainWindowTest::cleanup()
{
    // The window goes first, while the vehicle its bindings may refer to still exists. The vehicle
    // is then made inactive before it is deleted, so the manager is not left pointing at a
    // destroyed object.
    unloadWindow();
    OBKTest::setActiveVehicleNow(nullptr);
    QVERIFY(!MultiVehicleManager::instance()->activeVehicle());
    _vehicle.reset();
    _fixture.reset();
}

void MainWindowTest::activateVehicle()
{
    // The test owns the vehicle and the manager is only told that it is active; cleanup() has to
    // undo both, in that order.
    _vehicle = std::make_unique<Vehicle>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    OBKTest::setActiveVehicleNow(_vehicle.get());
    QCOMPARE(MultiVehicleManager::instance()->activeVehicle(), _vehicle.get());
}

void MainWindowTest::markPromptsShown()
{
    // Must run after init() has reset the settings and before loadWindow(), since the window
    // decides on its prompts while loading. The two tests about the Preferences prompt leave this
    // call out.
    SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(OBKCorePlugin::initialSetupPromptId());
}

// Returns null if the QML cannot be created or the window is not exposed in time. It replaces
// _engine at once, so a second load within one test needs unloadWindow() first, or the old window
// would outlive its engine.
QQuickWindow *MainWindowTest::loadWindow()
{
    _engine.reset(OBKCorePlugin::instance()->createQmlApplicationEngine(nullptr));
    QQmlComponent component(_engine.get(), QUrl(QStringLiteral("qrc:/qml/Orbisk/MainWindow.qml")));
    // Creation is split in two so that the spy can be attached between beginCreate() and
    // completeCreate(). With a plain create(), a signal sent from Component.onCompleted would be
    // missed.
    QObject *object = component.beginCreate(_engine->rootContext());
    if (!object) {
        qWarning() << component.errorString();
        return nullptr;
    }
    _window.reset(qobject_cast<QQuickWindow *>(object));
    // The signal is declared in QML and has no C++ member pointer, hence the string form. Each
    // load makes a new spy, so counts start at 0 for every window.
    _preflight = std::make_unique<QSignalSpy>(object, SIGNAL(showPreFlightChecklistIfNeeded()));
    component.completeCreate();
    if (!QTest::qWaitForWindowExposed(_window.get())) {
        return nullptr;
    }
    return _window.get();
}

void MainWindowTest::unloadWindow()
{
    // The spy and the window go before the engine, which must outlive the objects created with it.
    _preflight.reset();
    _window.reset();
    _engine.reset();
}

QList<QObject *> MainWindowTest::openDialogs() const
{
    QList<QObject *> dialogs;
    // Popups are QObjects and not items, so the object tree is searched instead of childItems().
    const QList<QObject *> objects = _window->findChildren<QObject *>();
    for (QObject *object : objects) {
        // The "buttons" property tells message dialogs from other popups such as drawers. "opened"
        // turns true only when the popup is visible and no transition is running, so a dialog that
        // is still closing is not counted.
        if (object->inherits("QQuickPopup") && object->property("buttons").isValid() && object->property("opened").toBool()) {
            dialogs.append(object);
        }
    }
    return dialogs;
}

// Exact match on the title as displayed; null if no open dialog has it, which tests also use to
// show that a dialog is absent.
QObject *MainWindowTest::openDialog(const QString &title) const
{
    const QList<QObject *> dialogs = openDialogs();
    for (QObject *dialog : dialogs) {
        if (dialog->property("title").toString() == title) {
            return dialog;
        }
    }
    return nullptr;
}

// Returns void because QVERIFY leaves with a bare return. The button is searched inside the given
// dialog, as every dialog uses the same two object names.
void MainWindowTest::clickButton(QObject *dialog, const char *objectName)
{
    auto *button = dialog->findChild<QQuickItem *>(QLatin1String(objectName));
    QVERIFY2(button, objectName);
    QVERIFY(button->isVisible());
    QTest::mouseClick(_window.get(), Qt::LeftButton, Qt::NoModifier, QuickControlFixture::centreOf(button));
    // Closing runs its transition on the animation clock.
    _fixture->clock().step(500);
}

void MainWindowTest::firstRunPreferencesShownOnce()
{
    AppSettings *app = SettingsManager::instance()->appSettings();
    QVERIFY(loadWindow());
    QObject *prompt = openDialog(QStringLiteral("Preferences"));
    QVERIFY(prompt);
    // The checklist signal has to wait until the prompt is answered; it is counted once after Ok.
    QCOMPARE(_preflight->count(), 0);

    // The choices write the enumeration's values, not their positions: PX4 Pro is 12,
    // a submarine 12 as well.
    const QList<QPair<const char *, Fact *>> choices{{"preferredFirmware", app->preferredFirmwareClass()},
                                                     {"preferredVehicle", app->preferredVehicleClass()}};
    for (const auto &[name, fact] : choices) {
        auto *combo = prompt->findChild<QQuickItem *>(QLatin1String(name));
        QVERIFY2(combo, name);
        // The position of the last entry, which is what the combo box passes on. The fact must end
        // up with the value 12 belonging to that entry, so a combo that stored the position itself
        // would fail wherever the two differ.
        const int last = fact->enumStrings().size() - 1;
        // Emits the combo's signal directly, as if the user had picked the entry, without opening
        // its list.
        QVERIFY(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, last)));
        QCOMPARE(fact->rawValue().toInt(), 12);
    }

    clickButton(prompt, "popupDialog_acceptButton");
    QVERIFY(openDialogs().isEmpty());
    QCOMPARE(app->firstRunPromptIdsShown()->rawValue().toString(), QStringLiteral("3"));
    QCOMPARE(_preflight->count(), 1);
    // Ok carries the preferences over to the plan editor's offline vehicle.
    QCOMPARE(app->offlineEditingFirmwareClass()->rawValue().toInt(), 12);
    QCOMPARE(app->offlineEditingVehicleClass()->rawValue().toInt(), 12);
    unloadWindow();

    QVERIFY(loadWindow());
    QVERIFY(openDialogs().isEmpty());
    // This is the second window's own spy: with no prompt to wait for, the signal comes during
    // loading.
    QCOMPARE(_preflight->count(), 1);
}

void MainWindowTest::imperialUnitsChangeOnlyVisibleFacts()
{
    UnitsSettings *units = SettingsManager::instance()->unitsSettings();
    auto *area = qobject_cast<SettingsFact *>(units->areaUnits());
    QVERIFY(area);
    // A hidden unit stands for one the user is not offered. Choosing a system of units must leave
    // it alone, so its value is remembered here and compared after both switches.
    area->setVisible(false);
    const QVariant areaBefore = area->rawValue();
    QVERIFY(loadWindow());
    QObject *prompt = openDialog(QStringLiteral("Preferences"));
    QVERIFY(prompt);
    auto *system = prompt->findChild<QQuickItem *>(QStringLiteral("systemOfUnits"));
    QVERIFY(system);

    // Index 1 selects the imperial units and index 0, further down, the metric ones.
    QVERIFY(QMetaObject::invokeMethod(system, "activated", Q_ARG(int, 1)));
    QCOMPARE(units->horizontalDistanceUnits()->rawValue().toInt(), int(UnitsSettings::HorizontalDistanceUnitsFeet));
    QCOMPARE(units->verticalDistanceUnits()->rawValue().toInt(), int(UnitsSettings::VerticalDistanceUnitsFeet));
    QCOMPARE(units->speedUnits()->rawValue().toInt(), int(UnitsSettings::SpeedUnitsFeetPerSecond));
    QCOMPARE(units->temperatureUnits()->rawValue().toInt(), int(UnitsSettings::TemperatureUnitsFarenheit));
    QCOMPARE(area->rawValue(), areaBefore);
    // Emitting "activated" does not move the combo itself, so the index shown here must follow
    // from the changed facts.
    QCOMPARE(system->property("currentIndex").toInt(), 1);

    QVERIFY(QMetaObject::invokeMethod(system, "activated", Q_ARG(int, 0)));
    QCOMPARE(units->horizontalDistanceUnits()->rawValue().toInt(), int(UnitsSettings::HorizontalDistanceUnitsMeters));
    QCOMPARE(units->temperatureUnits()->rawValue().toInt(), int(UnitsSettings::TemperatureUnitsCelsius));
    QCOMPARE(area->rawValue(), areaBefore);
    area->setVisible(true);
}

// The rows stop at the first "No": a refused question ends the sequence, so later questions must
// not appear. With "Yes, No" both titles are asked and the window stays open.
void MainWindowTest::closeChecksAskInOrder_data()
{
    QTest::addColumn<QStringList>("answers");   // "Yes" or "No", one per question
    QTest::addColumn<QStringList>("questions"); // titles asked, in order
    QTest::addColumn<bool>("closed");

    const QString mission = QStringLiteral("Unsaved Mission");
    const QString connections = QStringLiteral("Active Vehicle Connections");
    QTest::newRow("Yes, Yes closes") << QStringList{"Yes", "Yes"} << QStringList{mission, connections} << true;
    QTest::newRow("No keeps it open") << QStringList{"No"} << QStringList{mission} << false;
    QTest::newRow("Yes, No keeps it open") << QStringList{"Yes", "No"} << QStringList{mission, connections} << false;
}

void MainWindowTest::closeChecksAskInOrder()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, questions);
    QFETCH(bool, closed);

    markPromptsShown();
    QVERIFY(loadWindow());
    // The active vehicle gives the second question its reason, and the dirty flags set below give
    // the first one. Both are needed for the two-question rows.
    activateVehicle();
    auto *plan = _window->findChild<QQuickItem *>(QStringLiteral("mainView_plan"));
    QVERIFY(plan);
    auto *planController = qobject_cast<PlanMasterController *>(plan->property("planMasterController").value<QObject *>());
    QVERIFY(planController);
    planController->setDirtyForSave(true);
    planController->setDirtyForUpload(true);

    // close() returns false because the window rejects the close event and asks first; the real
    // closing happens after the last "Yes".
    QVERIFY(!_window->close());
    for (int i = 0; i < answers.size(); ++i) {
        QObject *question = openDialog(questions.at(i));
        QVERIFY2(question, qPrintable(questions.at(i)));
        // Questions come one after another: the next one opens only when the previous has been
        // answered, so exactly one is open on each pass.
        QCOMPARE(openDialogs().size(), 1);
        clickButton(question, answers.at(i) == QLatin1String("Yes") ? "popupDialog_acceptButton" : "popupDialog_rejectButton");
    }
    QVERIFY(openDialogs().isEmpty());
    // _forceClose marks that all checks were passed, which lets the window's own second close
    // request through. It must stay false after a "No".
    QCOMPARE(_window->property("_forceClose").toBool(), closed);
    QCOMPARE(_window->isVisible(), !closed);
    if (!closed) {
        // A later close starts again from the first check.
        QVERIFY(!_window->close());
        QVERIFY(openDialog(questions.first()));
    }
}

void MainWindowTest::closeRequestRefusedWhileAsking()
{
    markPromptsShown();
    QVERIFY(loadWindow());
    activateVehicle();

    // The plan has no unsaved changes here, so the connections question is the first to come up.
    QVERIFY(!_window->close());
    QObject *question = openDialog(QStringLiteral("Active Vehicle Connections"));
    QVERIFY(question);
    // A second request while the question is open is refused as well and must not stack another
    // dialog.
    QVERIFY(!_window->close());
    QCOMPARE(openDialogs().size(), 1);

    clickButton(question, "popupDialog_rejectButton");
    QVERIFY(_window->isVisible());
    // If the guard stayed set after "No", later close requests would be refused without a
    // question.
    QVERIFY(!_window->property("_reentrantCloseGuard").toBool());

    // Without a vehicle nothing is asked.
    OBKTest::setActiveVehicleNow(nullptr);
    QVERIFY(!MultiVehicleManager::instance()->activeVehicle());
    QVERIFY(_window->close());
    QVERIFY(_window->property("_forceClose").toBool());
}

void MainWindowTest::criticalMessagesShowPlainTextAndMarkMore()
{
    markPromptsShown();
    QVERIFY(loadWindow());
    auto *popup = _window->findChild<QObject *>(QStringLiteral("criticalVehicleMessagePopup"));
    auto *text = _window->findChild<QQuickItem *>(QStringLiteral("criticalVehicleMessageText"));
    auto *more = _window->findChild<QQuickItem *>(QStringLiteral("additionalErrorsTab"));
    QVERIFY(popup && text && more);

    // Tags, a link and an entity together: the text has to appear character for character, so a
    // message from a vehicle cannot format the popup or place a link in it.
    const QString first = QStringLiteral("<b>Motor</b> <a href=\"http://x\">fail</a> &amp; <font color=red>stop</font>");
    QVERIFY(QMetaObject::invokeMethod(_window.get(), "showCriticalVehicleMessage", Q_ARG(QVariant, first)));
    // Either property will do, because "opened" is still false while the opening transition runs.
    QVERIFY(popup->property("opened").toBool() || popup->property("visible").toBool());
    QCOMPARE(text->property("text").toString(), first);
    QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(!more->isVisible());

    // A message that arrives while the popup is showing does not replace the first text; it sets
    // the flag that makes the extra tab visible.
    QVERIFY(QMetaObject::invokeMethod(_window.get(), "showCriticalVehicleMessage", Q_ARG(QVariant, QStringLiteral("second"))));
    QCOMPARE(text->property("text").toString(), first);
    QVERIFY(popup->property("additionalMessagesReceived").toBool());
    QVERIFY(more->isVisible());

    // Lets the popup finish opening, so that the area is at its final place when it is clicked.
    _fixture->clock().step(500);
    auto *area = _window->findChild<QQuickItem *>(QStringLiteral("criticalVehicleMessageArea"));
    QVERIFY(area);
    QTest::mouseClick(_window.get(), Qt::LeftButton, Qt::NoModifier, QuickControlFixture::centreOf(area));
    _fixture->clock().step(500);
    QVERIFY(!popup->property("visible").toBool());
    // The flag is cleared on closing; otherwise the next single message would be marked as having
    // more behind it.
    QVERIFY(!popup->property("additionalMessagesReceived").toBool());

    // Suppressed messages open nothing.
    _window->setProperty("suppressCriticalVehicleMessages", true);
    QVERIFY(QMetaObject::invokeMethod(_window.get(), "showCriticalVehicleMessage", Q_ARG(QVariant, QStringLiteral("third"))));
    QVERIFY(!popup->property("visible").toBool());
}

// Names starting with "Orbisk." go through the QML singleton, the others are functions of the
// window. In the reboot row the text is what the dialog shows, which is longer than the message
// passed in.
void MainWindowTest::messageDialogs_data()
{
    QTest::addColumn<QString>("call"); // how the message reaches the window
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("acceptText");
    QTest::addColumn<QString>("rejectText"); // empty: no reject button

    QTest::newRow("application message") << "_showMessageDialog" << "Low disk space" << "Ok" << "";
    QTest::newRow("reboot question") << "_showRebootVehicleDialog"
                                     << "Settings changed. Click Ok to reboot the vehicle now." << "Ok" << "Cancel";
    QTest::newRow("a service's request") << "Orbisk.showMessageDialog" << "Low disk space" << "Ok" << "";
}

// "Yes" leaves the mode equal to enable and "No" leaves it at !enable: for "off, No" the mode
// starts on and stays on, so the last column is true.
void MainWindowTest::advancedModeQuestions_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("advanced"); // showAdvancedUI afterwards, starting from !enable

    QTest::newRow("on, Yes") << true << "popupDialog_acceptButton" << true;
    QTest::newRow("on, No") << true << "popupDialog_rejectButton" << false;
    QTest::newRow("off, Yes") << false << "popupDialog_acceptButton" << false;
    QTest::newRow("off, No") << false << "popupDialog_rejectButton" << true;
}

void MainWindowTest::advancedModeQuestions()
{
    QFETCH(bool, enable);
    QFETCH(QString, answer);
    QFETCH(bool, advanced);

    OBKCorePlugin *plugin = OBKCorePlugin::instance();
    // Starts from the opposite mode, so that "Yes" makes a visible change and "No" can be told
    // from it.
    plugin->setShowAdvancedUI(!enable);
    markPromptsShown();
    QVERIFY(loadWindow());
    QVERIFY(QMetaObject::invokeMethod(_window.get(), "showAdvancedModeQuestion", Q_ARG(QVariant, enable)));
    QObject *question = openDialog(QStringLiteral("Advanced Mode"));
    QVERIFY(question);
    QCOMPARE(question->property("text").toString(),
             enable ? plugin->showAdvancedUIMessage() : QStringLiteral("Turn off Advanced Mode?"));
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid throughout the call.
    clickButton(question, answer.toLatin1().constData());
    QCOMPARE(plugin->showAdvancedUI(), advanced);
    // The plugin is shared by all tests in the process, so advanced mode is put back on.
    plugin->setShowAdvancedUI(true);
}

void MainWindowTest::messageDialogs()
{
    QFETCH(QString, call);
    QFETCH(QString, text);
    QFETCH(QString, acceptText);
    QFETCH(QString, rejectText);

    markPromptsShown();
    QVERIFY(loadWindow());
    const QString title = QStringLiteral("Notice");
    if (call.startsWith(QLatin1String("Orbisk."))) {
        // A QML singleton exists once per engine, so it has to be fetched from the engine that
        // loaded this window.
        QObject *global = _engine->singletonInstance<QObject *>(qmlTypeId("OBK", 1, 0, "Orbisk"));
        QVERIFY(global);
        QVERIFY(QMetaObject::invokeMethod(global, "showMessageDialog", Q_ARG(QObject *, _window.get()), Q_ARG(QString, title),
                                          Q_ARG(QString, text)));
    } else {
        // The reboot function adds its own sentence: "Settings changed." goes in and "Settings
        // changed. Click Ok to reboot the vehicle now." is expected in the dialog.
        const QString message = call.contains(QLatin1String("Reboot")) ? QStringLiteral("Settings changed.") : text;
        // Untyped QML function parameters are QVariant to the meta-object system, and the call
        // fails if Q_ARG names another type. The singleton's function above takes QObject and
        // QString arguments instead.
        QVERIFY(QMetaObject::invokeMethod(_window.get(), call.toLatin1().constData(), Q_ARG(QVariant, title),
                                          Q_ARG(QVariant, message)));
    }
    QObject *dialog = openDialog(title);
    QVERIFY(dialog);
    QCOMPARE(dialog->property("text").toString(), text);
    auto *accept = dialog->findChild<QQuickItem *>(QStringLiteral("popupDialog_acceptButton"));
    auto *reject = dialog->findChild<QQuickItem *>(QStringLiteral("popupDialog_rejectButton"));
    // Both buttons exist in every dialog; one without a reject choice merely hides that button, so
    // visibility is compared and not presence.
    QVERIFY(accept && reject);
    QCOMPARE(accept->property("text").toString(), acceptText);
    QCOMPARE(reject->isVisible(), !rejectText.isEmpty());
    if (!rejectText.isEmpty()) {
        QCOMPARE(reject->property("text").toString(), rejectText);
    }
    clickButton(dialog, "popupDialog_acceptButton");
    QVERIFY(openDialogs().isEmpty());
}

// A switch is allowed when there is no blocking reason and no more errors than before: 1 against 0
// is refused, 1 against 1 passes. A blocking reason is shown in the toast as it stands.
void MainWindowTest::viewSwitchGuard_data()
{
    QTest::addColumn<QString>("blockedReason");
    QTest::addColumn<int>("errorCount");
    QTest::addColumn<int>("previousCount");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("toast"); // empty: none shown

    QTest::newRow("nothing in the way") << "" << 0 << 0 << true << "";
    QTest::newRow("an invalid field") << "" << 1 << 0 << false << "Please correct the invalid value before continuing";
    QTest::newRow("errors that were there before") << "" << 1 << 1 << true << "";
    QTest::newRow("a calibration blocks") << "Calibration in progress" << 0 << 0 << false << "Calibration in progress";
}

void MainWindowTest::viewSwitchGuard()
{
    QFETCH(QString, blockedReason);
    QFETCH(int, errorCount);
    QFETCH(int, previousCount);
    QFETCH(bool, allowed);
    QFETCH(QString, toast);

    markPromptsShown();
    QVERIFY(loadWindow());
    QQmlContext *context = qmlContext(_window.get());
    QVERIFY(context);
    // "globals" is an id in the window's QML, not an object name, so findChild() could not find
    // it; the window's context resolves ids.
    QObject *globals = context->objectForName(QStringLiteral("globals"));
    QVERIFY(globals);
    globals->setProperty("navigationBlockedReason", blockedReason);
    _window->setProperty("validationErrorCount", errorCount);
    // The count is set on the window and read back through globals, which shows that the two are
    // linked.
    QCOMPARE(globals->property("validationErrorCount").toInt(), errorCount);

    QVariant result;
    // A QML function hands its result back as a QVariant, so the return argument must have that
    // type too.
    QVERIFY(QMetaObject::invokeMethod(_window.get(), "allowViewSwitch", Q_RETURN_ARG(QVariant, result),
                                      Q_ARG(QVariant, previousCount), Q_ARG(QVariant, true)));
    QCOMPARE(result.toBool(), allowed);
    auto *validationToast = _window->findChild<QObject *>(QStringLiteral("validationToast"));
    QVERIFY(validationToast);
    QCOMPARE(validationToast->property("visible").toBool(), !toast.isEmpty());
    if (!toast.isEmpty()) {
        QCOMPARE(validationToast->property("text").toString(), toast);
    }

    // The view choice opens only when a switch is allowed.
    if (previousCount == 0) {
        // This call passes no earlier error count, so the row that starts with one error is left
        // out.
        QVERIFY(QMetaObject::invokeMethod(_window.get(), "showToolSelectDialog"));
        auto *drawer = _window->findChild<QObject *>(QStringLiteral("indicatorDrawer"));
        QVERIFY(drawer);
        QCOMPARE(drawer->property("visible").toBool(), allowed);
    }
}

void MainWindowTest::settingsToolOffersTheLogPage()
{
    LogManager manager;
    markPromptsShown();
    QVERIFY(loadWindow());
    // The page is chosen by its displayed title, while the loaded page is found by its object name
    // below.
    QVERIFY(QMetaObject::invokeMethod(_window.get(), "showSettingsTool", Q_ARG(QVariant, QStringLiteral("App Log Viewer"))));
    auto *drawer = _window->findChild<QQuickItem *>(QStringLiteral("toolDrawer"));
    QVERIFY(drawer && drawer->isVisible());
    QVERIFY(!_window->property("flyViewActive").toBool());
    // The page may be created some time after the drawer is shown, so the lookup is repeated while
    // events are handled.
    QTRY_VERIFY_WITH_TIMEOUT(_window->findChild<QQuickItem *>(QStringLiteral("settingsPage_AppLogViewer")), 5000);

    QVERIFY(QMetaObject::invokeMethod(_window.get(), "showFlyView"));
    QVERIFY(!drawer->isVisible());
    QVERIFY(_window->property("flyViewActive").toBool());
    // Hiding the drawer unloads its tool.
    QTRY_VERIFY_WITH_TIMEOUT(!_window->findChild<QQuickItem *>(QStringLiteral("settingsPage_AppLogViewer")), 5000);
}

void MainWindowTest::freshStartIsCentredAtDefaultSize()
{
    markPromptsShown();
    QVERIFY(loadWindow());
    const QScreen *screen = _window->screen();
    const QRect available = screen->geometry();
    // Pixels per millimetre, from dots per inch. At 101.6 dpi this gives 4, so the window should
    // be 250 * 4 = 1000 by 150 * 4 = 600 pixels; on a screen 800 wide, qMin cuts the width to 800.
    const qreal density = screen->physicalDotsPerInch() / 25.4;
    const int width = qMin(qRound(250 * density), available.width());
    const int height = qMin(qRound(150 * density), available.height());
    // One pixel of tolerance covers differences in rounding between QML and this calculation.
    QVERIFY2(qAbs(_window->width() - width) <= 1, qPrintable(QString::number(_window->width())));
    QVERIFY2(qAbs(_window->height() - height) <= 1, qPrintable(QString::number(_window->height())));
    // Printed with a failed position check, since a single coordinate says little without the size
    // and the screen.
    const QString where = QStringLiteral("%1,%2 %3x%4 on %5x%6").arg(_window->x()).arg(_window->y()).arg(_window->width())
                              .arg(_window->height()).arg(available.width()).arg(available.height());
    // The offscreen platform keeps a window's 2-pixel frame on the screen.
    QVERIFY2(qAbs(_window->x() - (available.width() - _window->width()) / 2) <= 2, qPrintable(where));
    QVERIFY2(qAbs(_window->y() - (available.height() - _window->height()) / 2) <= 2, qPrintable(where));
}

void MainWindowTest::geometryIsSavedAfterChanges()
{
    markPromptsShown();
    QVERIFY(loadWindow());
    _window->setGeometry(QRect(31, 42, 700, 500));
    // Changes are saved after a delay: nothing is stored after 400 ms, and everything is by 600
    // ms. This keeps a drag or resize from writing the settings at every step.
    _fixture->clock().step(400);
    QVERIFY(!QSettings().contains(QStringLiteral("MainWindowState/width")));
    _fixture->clock().step(200);
    // QSettings objects for the same file share their data within a process, so this one also sees
    // what the window writes later on.
    QSettings stored;
    stored.beginGroup(QStringLiteral("MainWindowState"));
    QCOMPARE(stored.value(QStringLiteral("x")).toInt(), 31);
    QCOMPARE(stored.value(QStringLiteral("y")).toInt(), 42);
    QCOMPARE(stored.value(QStringLiteral("width")).toInt(), 700);
    QCOMPARE(stored.value(QStringLiteral("height")).toInt(), 500);
    QCOMPARE(stored.value(QStringLiteral("visibility")).toInt(), int(QWindow::Windowed));

    // Maximised: only the visibility changes, the windowed geometry stays.
    _window->showMaximized();
    // Passes the save delay again. Had the maximised size been stored, x, width and height would
    // no longer be 31, 700 and 500, and there would be no windowed geometry to return to.
    _fixture->clock().step(600);
    QCOMPARE(stored.value(QStringLiteral("visibility")).toInt(), int(QWindow::Maximized));
    QCOMPARE(stored.value(QStringLiteral("x")).toInt(), 31);
    QCOMPARE(stored.value(QStringLiteral("width")).toInt(), 700);
    QCOMPARE(stored.value(QStringLiteral("height")).toInt(), 500);
}

// The first column is what the settings hold, the second what the window must start with; they
// differ for the states in which it could not be seen.
void MainWindowTest::storedStateIsRestored_data()
{
    QTest::addColumn<int>("storedVisibility");
    QTest::addColumn<int>("visibility");

    QTest::newRow("windowed") << int(QWindow::Windowed) << int(QWindow::Windowed);
    QTest::newRow("maximised") << int(QWindow::Maximized) << int(QWindow::Maximized);
    // A window stored hidden or minimised would start out of the operator's sight.
    QTest::newRow("hidden") << int(QWindow::Hidden) << int(QWindow::Windowed);
    QTest::newRow("minimised") << int(QWindow::Minimized) << int(QWindow::Windowed);
}

void MainWindowTest::storedStateIsRestored()
{
    QFETCH(int, storedVisibility);
    QFETCH(int, visibility);

    markPromptsShown();
    {
        // Written before loadWindow(), as the window reads its state while loading. The inner
        // scope ends the QSettings object first, which flushes the values.
        QSettings stored;
        stored.beginGroup(QStringLiteral("MainWindowState"));
        stored.setValue(QStringLiteral("x"), 13);
        stored.setValue(QStringLiteral("y"), 17);
        stored.setValue(QStringLiteral("width"), 640);
        stored.setValue(QStringLiteral("height"), 480);
        stored.setValue(QStringLiteral("visibility"), storedVisibility);
    }
    QVERIFY(loadWindow());
    QCOMPARE(int(_window->visibility()), visibility);
    // The stored rectangle is the windowed one, so it cannot be compared with a maximised window,
    // which takes its size from the screen.
    if (visibility == QWindow::Windowed) {
        QCOMPARE(_window->geometry(), QRect(13, 17, 640, 480));
    }
}

void MainWindowTest::updateBannerDetailsOpenTheDialog()
{
    AppUpdateManager *manager = AppUpdateManager::instance();
    // The update manager is shared, so its state is reset on every way out, including the early
    // return of a failed check.
    const auto restore = qScopeGuard([manager]() { AppUpdateManagerTestAccess::show(manager, {}); });
    markPromptsShown();
    QVERIFY(loadWindow());
    auto *banner = _window->findChild<QQuickItem *>(QStringLiteral("appUpdateBanner"));
    QVERIFY(banner);
    QVERIFY(!banner->isVisible());

    // An error state is enough to show the banner, but the dialog must wait for the click on the
    // details.
    AppUpdateManagerTestAccess::show(manager, {.state = AppUpdateManager::Error,
                                               .errorString = QStringLiteral("update download failed: 404")});
    QVERIFY(banner->isVisible());
    QVERIFY(!openDialog(QStringLiteral("Application Update")));
    // Searched inside the banner, so the click is sure to land on the banner's own button.
    auto *details = banner->findChild<QQuickItem *>(QStringLiteral("appUpdateBannerDetails"));
    QVERIFY(details);
    QTest::mouseClick(_window.get(), Qt::LeftButton, Qt::NoModifier, QuickControlFixture::centreOf(details));
    _fixture->clock().step(500);
    // The dialog may still be loading or opening after the step; openDialog() finds it only once
    // it is fully open.
    QTRY_VERIFY_WITH_TIMEOUT(openDialog(QStringLiteral("Application Update")), 5000);
}

OBK_REGISTER_TEST(MainWindowTest);
#include "MainWindowTest.moc"
