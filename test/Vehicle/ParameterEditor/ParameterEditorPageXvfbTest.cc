#include "Vehicle/Parameter/ParameterPeer.h"
#include "Vehicle/VehicleCommsFixture.h"
#include "common/SitlVehicle.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "API/OBKCorePlugin.h"
#include "QmlControls/OBKFileDialogController.h"
#include "Utilities/OBKAppMessages.h"
#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>
#include <limits>
#include <memory>

// The parameter page in the program's main window, on a real X server, with the scripted vehicle
// serving the offline Copter parameters over UDP: what the operator finds, edits and resets.
class ParameterEditorPageXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void listsAndSearch();
    void editAndReset();
    void toolsMenuByClicks();
    void px4VehicleConfigurationReset();
    void writtenParameterShowsModified();
    void writtenParameterShowsModifiedOnTheArduPilotCopter();
    void parameterFileOverLossyLink();
    void hostileFilesByClicks();

private:
    static constexpr const char *envFlag = "OBK_PARAMETER_PAGE_ON_DISPLAY";
    // Starts the peer with that autopilot's offline parameters, makes its vehicle active and shows
    // the page; null on failure.
    QQuickItem *showPage(MAV_AUTOPILOT autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA);
    // The same up to the main window, with `peerConfig` added to the peer's configuration; `load`
    // loads the parameters in place of asking for the list once.
    bool openMainWindow(MAV_AUTOPILOT autopilot, const QJsonObject &peerConfig = {}, const std::function<bool()> &load = {});
    // Vehicle Configuration > Parameters, by clicks.
    bool openParametersByClicks();
    // The page once it shows, with its controller; null after the bound.
    QQuickItem *shownPage();
    QQuickItem *find(const QString &name) const { return XvfbRun::find(_window->contentItem(), name); }
    QObject *openDialog(const QString &title) const;
    // Types into the search field, one key at a time, without moving the clock.
    void type(const QString &text);
    QStringList shownRows() const;
    // The category buttons from top to bottom; empty until each has a place of its own.
    QStringList categoryOrder() const;
    void screenshot(const QString &name) const;
    // Clicks the Tools button and waits until its menu has finished opening; null on failure.
    QQuickItem *openToolsMenu();
    // As a pointer does: onto the entry first, then the click.
    void clickMenuEntry(QQuickItem *entry);
    // Writes `value` to the parameter shown in the page's only row, through its dialog.
    void writeShownValue(const QString &name, const QString &value);

    std::unique_ptr<ParameterPeer> _peer;
    // The real vehicle's links and the vehicle, for the case that connects one.
    std::unique_ptr<VehicleCommsFixture> _comms;
    std::unique_ptr<SitlVehicle> _sitl;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    QObject *_controller = nullptr;
};

void ParameterEditorPageXvfbTest::initTestCase()
{
    if (XvfbRun::onDisplay(envFlag)) {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QGuiApplication::setQuitOnLastWindowClosed(false);
        SettingsTestHelpers::useIniSettingsFile();
        SettingsManager::instance()->init();
        // No first-run prompt over the page.
        SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(OBKCorePlugin::initialSetupPromptId());
        QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
        return;
    }
    XvfbRun::requireXvfb();
}

void ParameterEditorPageXvfbTest::cleanup()
{
    _controller = nullptr;
    _window.reset();
    _engine.reset();
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
    _comms.reset();
    _sitl.reset();
}

QQuickItem *ParameterEditorPageXvfbTest::showPage(MAV_AUTOPILOT autopilot)
{
    if (!openMainWindow(autopilot)) {
        return nullptr;
    }
    QMetaObject::invokeMethod(_window.get(), "showVehicleConfigParametersPage");
    return shownPage();
}

bool ParameterEditorPageXvfbTest::openMainWindow(MAV_AUTOPILOT autopilot, const QJsonObject &peerConfig,
                                                 const std::function<bool()> &load)
{
    _peer = std::make_unique<ParameterPeer>();
    QJsonObject params;
    if (autopilot == MAV_AUTOPILOT_PX4) {
        // PX4 asks for the parameter hash first; answering it saves waiting for the list request.
        params = {{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")}, {"hash", true}};
    } else {
        params = {{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params")}};
    }
    if (!_peer->start(params, autopilot, peerConfig)) {
        return false;
    }
    if (!(load ? load() : _peer->loadAll())) {
        return false;
    }
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());

    _window.reset(XvfbRun::createMainWindow(_engine));
    if (!_window) {
        return false;
    }
    _window->resize(1280, 800);
    // Bounds, not checks: the main window and the vehicle's setup pages take far longer to come
    // up under the sanitizers on a busy machine (the default 5 s for the window is no bound there).
    return QTest::qWaitForWindowExposed(_window.get(), OBKTest::peerStartMs);
}

QQuickItem *ParameterEditorPageXvfbTest::shownPage()
{
    QQuickItem *page = nullptr;
    if (!QTest::qWaitFor([&] { return (page = find(QStringLiteral("parameterEditor"))) && page->isVisible(); },
                         OBKTest::peerStartMs)) {
        return nullptr;
    }
    _controller = page->property("controller").value<QObject *>();
    return _controller ? page : nullptr;
}

QObject *ParameterEditorPageXvfbTest::openDialog(const QString &title) const
{
    const QList<QObject *> objects = _window->findChildren<QObject *>();
    for (QObject *object : objects) {
        if (object->inherits("QQuickPopup") && object->property("opened").toBool()
            && object->property("title").toString() == title) {
            return object;
        }
    }
    return nullptr;
}

void ParameterEditorPageXvfbTest::type(const QString &text)
{
    QQuickItem *field = find(QStringLiteral("parameterEditor_searchField"));
    QVERIFY(field);
    field->forceActiveFocus();
    for (const QChar c : text) {
        QTest::keyClick(_window.get(), c.toLatin1());
    }
}

QStringList ParameterEditorPageXvfbTest::shownRows() const
{
    QStringList rows;
    auto *model = _controller->property("parameters").value<QAbstractItemModel *>();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QString name = model->index(row, 1).data().toString();
        rows << name;
    }
    return rows;
}

QStringList ParameterEditorPageXvfbTest::categoryOrder() const
{
    // Delegates are visual children only: walk the item tree.
    QMap<qreal, QString> byTop;
    int count = 0;
    QList<QQuickItem *> items{_window->contentItem()};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        items += item->childItems();
        if (item->objectName().startsWith(QLatin1String("parameterEditor_category_")) && item->isVisible()) {
            byTop.insert(item->mapToScene(QPointF()).y(), item->objectName().mid(25));
            ++count;
        }
    }
    return byTop.size() == count ? byTop.values() : QStringList();
}

void ParameterEditorPageXvfbTest::screenshot(const QString &name) const
{
    // Kept for a person to look at.
    _window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/%1.png").arg(name));
}

void ParameterEditorPageXvfbTest::listsAndSearch()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "ParameterEditorPageXvfbTest");
        return;
    }
    QVERIFY(showPage());

    // Categories top to bottom, once laid out: "Standard" first, "Other" last.
    QStringList order;
    QTRY_VERIFY_WITH_TIMEOUT((order = categoryOrder()).size() > 2, 10000);
    QCOMPARE(order.first(), QStringLiteral("Standard"));
    QCOMPARE(order.last(), QStringLiteral("Other"));
    screenshot(QStringLiteral("ParameterEditorPage"));

    // Two words: only parameters holding both, after one search 300 ms past the last key.
    QSignalSpy searched(_controller, SIGNAL(searchCompleted()));
    type(QStringLiteral("batt volt"));
    _peer->run(200);
    QCOMPARE(searched.count(), 0);
    _peer->run(100);
    QCOMPARE(searched.count(), 1);
    _peer->run(1000);
    QCOMPARE(searched.count(), 1);
    const QStringList both = shownRows();
    QVERIFY(!both.isEmpty());
    for (const QString &name : both) {
        Fact *fact = _peer->manager()->getParameter(-1, name);
        const QString text = name + ' ' + fact->shortDescription() + ' ' + fact->longDescription();
        QVERIFY2(text.contains("batt", Qt::CaseInsensitive) && text.contains("volt", Qt::CaseInsensitive),
                 qPrintable(name));
        QVERIFY(find("parameterEditor_row_" + name));
    }
    // One word alone finds more.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(_window.get(), Qt::Key_Backspace);
    }
    _peer->run(300);
    QCOMPARE(searched.count(), 2);
    QVERIFY(shownRows().size() > both.size());

    // "[" is no expression: it finds the parameters that hold it.
    QTest::keyClick(_window.get(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("["));
    _peer->run(300);
    QCOMPARE(searched.count(), 3);
    QStringList bracket;
    for (const QString &name : _peer->manager()->parameterNames(-1)) {
        Fact *fact = _peer->manager()->getParameter(-1, name);
        if ((name + fact->shortDescription() + fact->longDescription()).contains('[')) {
            bracket << name;
        }
    }
    QStringList shown = shownRows();
    shown.sort();
    bracket.sort();
    QCOMPARE(shown, bracket);
}

QQuickItem *ParameterEditorPageXvfbTest::openToolsMenu()
{
    XvfbRun::click(find(QStringLiteral("parameterEditor_toolsButton")));
    QObject *menu = nullptr;
    // Clicked only once the menu has finished opening: items move while it grows.
    const bool opened = QTest::qWaitFor(
        [&] {
            menu = _window->findChild<QObject *>(QStringLiteral("parameterEditor_toolsMenu"));
            return menu && menu->property("opened").toBool();
        },
        10000);
    if (!opened) {
        return nullptr;
    }
    // Clicks go where the entries were last drawn: wait for a frame of the open menu.
    if (!OBKTest::waitForFrameSwap(_window.get(), 10000)) {
        return nullptr;
    }
    return menu->property("contentItem").value<QQuickItem *>();
}

void ParameterEditorPageXvfbTest::clickMenuEntry(QQuickItem *entry)
{
    QVERIFY(entry);
    const QPoint centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint();
    QTest::mouseMove(_window.get(), centre);
    QTRY_VERIFY_WITH_TIMEOUT(entry->property("highlighted").toBool(), 10000);
    QTest::mouseClick(_window.get(), Qt::LeftButton, {}, centre);
}

void ParameterEditorPageXvfbTest::editAndReset()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "ParameterEditorPageXvfbTest");
        return;
    }
    QVERIFY(showPage());
    const QString name = QStringLiteral("ACRO_BAL_PITCH");
    Fact *fact = _peer->manager()->getParameter(-1, name);
    QVERIFY(fact);
    // The vehicle's metadata gives it a range (0 to 3).
    QVERIFY(fact->rawMax().toDouble() < 100);
    type(name);
    _peer->run(300);
    QCOMPARE(shownRows(), QStringList{name});

    QTRY_VERIFY_WITH_TIMEOUT(find("parameterEditor_value_" + name), 10000);
    XvfbRun::click(find("parameterEditor_value_" + name));
    // The page drops the dialog once it has closed.
    QPointer<QObject> dialog;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog(name)), 10000);
    auto *field = dialog->findChild<QQuickItem *>(QStringLiteral("valueField"));
    auto *error = dialog->findChild<QQuickItem *>(QStringLiteral("validationErrorLabel"));
    auto *save = dialog->findChild<QQuickItem *>(QStringLiteral("popupDialog_acceptButton"));
    QVERIFY(field && error && save);

    // Out of range: the dialog stays with the reason and nothing is sent.
    const QString tooBig = QString::number(fact->rawMax().toDouble() + 10);
    field->setProperty("text", tooBig);
    XvfbRun::click(save);
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 10000);
    QVERIFY(dialog->property("opened").toBool());
    QVERIFY(!error->property("text").toString().isEmpty());
    screenshot(QStringLiteral("ParameterEditorDialogRefused"));

    // In range: one PARAM_SET of the parameter's type, and the dialog closes.
    field->setProperty("text", QStringLiteral("2.5"));
    XvfbRun::click(save);
    const QJsonObject set = _peer->peer().waitForEvent("paramSet", {{"name", name}});
    QVERIFY(!set.isEmpty());
    QCOMPARE(set.value("type").toInt(), 9);
    QCOMPARE(set.value("bytes").toString(), QStringLiteral("00002040")); // 2.5 as a little-endian float
    const QList<QJsonObject> frames = _peer->framesAtPeer("PARAM_SET");
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().value("param_type").toInt(), 9);
    QCOMPARE(frames.first().value("param_value").toDouble(), 2.5);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->property("opened").toBool(), 10000);

    // Tools > Reset all to defaults, clicked and confirmed: COMMAND_LONG 245 (2, -1) to component 1.
    QVERIFY(openToolsMenu());
    clickMenuEntry(find(QStringLiteral("parameterEditor_toolResetDefaults")));
    QObject *confirm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((confirm = openDialog(QStringLiteral("Reset All"))), 10000);
    XvfbRun::click(confirm->findChild<QQuickItem *>(QStringLiteral("popupDialog_acceptButton")));
    QList<QJsonObject> commands;
    QTRY_VERIFY_WITH_TIMEOUT(_peer->fixture().flushToPeer() && !(commands = _peer->fixture().commandsAtPeer(245)).isEmpty(),
                             10000);
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands.first().value("name").toString(), QStringLiteral("COMMAND_LONG"));
    const QJsonObject command = commands.first().value("fields").toObject();
    QCOMPARE(command.value("target_component").toInt(), 1);
    QCOMPARE(command.value("param1").toDouble(), 2.0);
    QCOMPARE(command.value("param2").toDouble(), -1.0);
}

void ParameterEditorPageXvfbTest::toolsMenuByClicks()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "ParameterEditorPageXvfbTest");
        return;
    }
    QVERIFY(showPage());
    QQuickItem *button = find(QStringLiteral("parameterEditor_toolsButton"));
    QVERIFY(button);
    // The pointer is far from the button: the menu still opens right under it.
    QTest::mouseMove(_window.get(), QPoint(5, _window->height() - 5));
    QQuickItem *content = openToolsMenu();
    QVERIFY(content);
    QObject *menu = _window->findChild<QObject *>(QStringLiteral("parameterEditor_toolsMenu"));
    const QPointF buttonBottomLeft = button->mapToScene(QPointF(0, button->height()));
    const QPointF menuTopLeft = content->parentItem()->mapToScene(QPointF());
    // Right under the button; moved left only as far as the window's edge needs.
    const qreal menuRight = menuTopLeft.x() + content->parentItem()->width();
    QVERIFY2(qAbs(menuTopLeft.y() - buttonBottomLeft.y()) < 2 && menuTopLeft.x() <= buttonBottomLeft.x() + 1
                 && menuRight >= buttonBottomLeft.x() && menuRight <= _window->width(),
             qPrintable(QStringLiteral("menu at %1,%2, button bottom at %3,%4")
                            .arg(menuTopLeft.x()).arg(menuTopLeft.y()).arg(buttonBottomLeft.x()).arg(buttonBottomLeft.y())));
    screenshot(QStringLiteral("ParameterEditorToolsMenu"));
    // ArduPilot has no vehicle configuration to go back to: the entry is not in the menu at all.
    QVERIFY(!find(QStringLiteral("parameterEditor_toolResetVehicleConfiguration")));
    QCOMPARE(menu->property("count").toInt(), 8);

    // Each entry clicked opens its own question, and only that one.
    const QList<QPair<QString, QString>> entries{
        {QStringLiteral("parameterEditor_toolResetDefaults"), QStringLiteral("Reset All")},
        {QStringLiteral("parameterEditor_toolReboot"), QStringLiteral("Reboot Vehicle")},
    };
    for (const auto &[entry, title] : entries) {
        if (!menu->property("opened").toBool()) {
            QVERIFY(openToolsMenu());
        }
        QQuickItem *item = find(entry);
        QVERIFY2(item, qPrintable(entry));
        clickMenuEntry(item);
        QObject *question = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((question = openDialog(title)), qPrintable(entry), 10000);
        for (const auto &[otherEntry, otherTitle] : entries) {
            QVERIFY2(otherTitle == title || !openDialog(otherTitle), qPrintable(entry));
        }
        XvfbRun::click(question->findChild<QQuickItem *>(QStringLiteral("popupDialog_rejectButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!openDialog(title), 10000);
    }
    // Cancelled questions send nothing.
    QVERIFY(_peer->fixture().flushToPeer());
    QVERIFY(_peer->fixture().commandsAtPeer(245).isEmpty());
    QVERIFY(_peer->fixture().commandsAtPeer(246).isEmpty());
}

void ParameterEditorPageXvfbTest::px4VehicleConfigurationReset()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "ParameterEditorPageXvfbTest");
        return;
    }
    QVERIFY(showPage(MAV_AUTOPILOT_PX4));
    QVERIFY(openToolsMenu());
    QObject *menu = _window->findChild<QObject *>(QStringLiteral("parameterEditor_toolsMenu"));
    // Off ArduPilot the entry is in the menu, third, right after the firmware's defaults; PX4 also
    // has the RC-to-parameter bindings to clear, just before the reboot.
    QCOMPARE(menu->property("count").toInt(), 10);
    QQuickItem *entry = find(QStringLiteral("parameterEditor_toolResetVehicleConfiguration"));
    QVERIFY(entry);
    QQuickItem *third = nullptr;
    QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, third), Q_ARG(int, 2)));
    QCOMPARE(third, entry);
    QCOMPARE(entry->property("text").toString(), QStringLiteral("Reset to vehicle's configuration defaults"));
    // The longest entry is shown whole, not cut short.
    QVERIFY(entry->property("implicitWidth").toReal() <= entry->width());
    screenshot(QStringLiteral("ParameterEditorToolsMenuPX4"));

    // Clicked and confirmed: SYS_AUTOCONFIG set to 2 on the vehicle, and no storage command.
    clickMenuEntry(entry);
    QObject *confirm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((confirm = openDialog(QStringLiteral("Reset All"))), 10000);
    XvfbRun::click(confirm->findChild<QQuickItem *>(QStringLiteral("popupDialog_acceptButton")));
    const QJsonObject set = _peer->peer().waitForEvent("paramSet", {{"name", "SYS_AUTOCONFIG"}});
    QVERIFY(!set.isEmpty());
    QCOMPARE(set.value("type").toInt(), 6);
    QCOMPARE(set.value("bytes").toString(), QStringLiteral("02000000")); // 2 as a little-endian INT32
    QCOMPARE(_peer->framesAtPeer("PARAM_SET", {{"param_id", "SYS_AUTOCONFIG"}}).size(), 1);
    QVERIFY(_peer->fixture().commandsAtPeer(245).isEmpty());

    // Clearing the bindings unbinds each of the three tuning channels on the vehicle.
    QVERIFY(openToolsMenu());
    QQuickItem *clearRc = find(QStringLiteral("parameterEditor_toolClearRCToParam"));
    QVERIFY(clearRc);
    QCOMPARE(clearRc->property("text").toString(), QStringLiteral("Clear all RC to Param"));
    QQuickItem *beforeReboot = nullptr;
    QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, beforeReboot), Q_ARG(int, 8)));
    QCOMPARE(beforeReboot, clearRc);
    clickMenuEntry(clearRc);
    QTRY_COMPARE_WITH_TIMEOUT(_peer->framesAtPeer("PARAM_MAP_RC", {{"param_index", -2}}).size(), 3, 10000);
}

void ParameterEditorPageXvfbTest::writeShownValue(const QString &name, const QString &value)
{
    QQuickItem *shown = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((shown = find("parameterEditor_value_" + name)), 10000);
    XvfbRun::click(shown);
    QPointer<QObject> dialog;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog(name)), 10000);
    dialog->findChild<QQuickItem *>(QStringLiteral("valueField"))->setProperty("text", value);
    XvfbRun::click(dialog->findChild<QQuickItem *>(QStringLiteral("popupDialog_acceptButton")));
}

// A value written in the editor shows as changed at once: bold in its row and listed under
// "Modified". ArduPilot's parameter file gives a default only where the value differs from it;
// the others are at their default.
void ParameterEditorPageXvfbTest::writtenParameterShowsModified()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "ParameterEditorPageXvfbTest");
        return;
    }
    const QString written = QStringLiteral("ACRO_BAL_PITCH");
    const QString changedBefore = QStringLiteral("ACRO_BAL_ROLL");
    QList<ParameterPeer::Param> params = ParameterPeer::ardupilotParams(std::numeric_limits<int>::max());
    QHash<QString, QVariant> defaults;
    for (ParameterPeer::Param &param : params) {
        if (param.name == changedBefore) {
            defaults.insert(param.name, param.value);
            param.value = 0.5f;
        }
    }
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("@PARAM")));
    QFile pck(QDir(root.path()).filePath(QStringLiteral("@PARAM/param.pck?withdefaults=1")));
    QVERIFY(pck.open(QIODevice::WriteOnly));
    pck.write(ParameterPeer::packedParamFile(params, defaults));
    pck.close();
    // Values at a default outside the published range (FENCE_TOTAL 0) are no reason for a warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("default value which is outside")));
    QVERIFY(openMainWindow(MAV_AUTOPILOT_ARDUPILOTMEGA, {{"ftp", QJsonObject{{"root", root.path()}}}}));
    Fact *fact = _peer->manager()->getParameter(-1, written);
    QVERIFY(fact);
    QCOMPARE(fact->rawValue().toDouble(), 1.0);

    QVERIFY(openParametersByClicks());
    type(written);
    _peer->run(300);
    QCOMPARE(shownRows(), QStringList{written});
    QQuickItem *value = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((value = find("parameterEditor_value_" + written)), 10000);
    QVERIFY(!value->property("font").value<QFont>().bold());

    writeShownValue(written, QStringLiteral("2.5"));
    QVERIFY(!_peer->peer().waitForEvent("paramSet", {{"name", written}}).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(fact->rawValue().toDouble(), 2.5, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(value->property("font").value<QFont>().bold(), 10000);

    // Under "Modified": the parameter just written and the one the vehicle had changed before.
    XvfbRun::click(find(QStringLiteral("parameterEditor_clearButton")));
    XvfbRun::click(find(QStringLiteral("parameterEditor_tabModified")));
    // The cleared search text and the tab may each be searched for: the list settles on both.
    QStringList modified;
    const bool settled = QTest::qWaitFor([&] {
        _peer->run(100);
        modified = shownRows();
        modified.sort();
        return modified == QStringList{written, changedBefore};
    }, 10000);
    QVERIFY2(settled, qPrintable(modified.join(QLatin1Char(','))));
    QTRY_VERIFY_WITH_TIMEOUT(find("parameterEditor_row_" + written) && find("parameterEditor_row_" + changedBefore), 10000);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), 10000));
    screenshot(QStringLiteral("ParameterEditorModifiedAfterWrite"));
}

bool ParameterEditorPageXvfbTest::openParametersByClicks()
{
    for (const char *name : {"viewSelectButton", "selectView_vehicleConfig", "vehicleConfig_parametersButton"}) {
        QQuickItem *item = nullptr;
        if (!QTest::qWaitFor([&] { return (item = XvfbRun::findVisible(_window->contentItem(), QString::fromLatin1(name))); },
                             OBKTest::peerStartMs)
            || !OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs)) {
            qWarning() << "not shown:" << name;
            return false;
        }
        XvfbRun::click(item);
    }
    return shownPage();
}

// An ArduPilot vehicle's parameter file over a link that loses a fifth of the datagrams and
// duplicates one in twenty, both ways, served as ArduPilot serves it (one session, the end told
// short of the size announced): the whole set comes as the file, and the page shows it. (Fill-in
// reads past the end and a refused second open gave the transfer up, for the list to follow.)
void ParameterEditorPageXvfbTest::parameterFileOverLossyLink()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "ParameterEditorPageXvfbTest");
        return;
    }
    const QList<ParameterPeer::Param> params = ParameterPeer::ardupilotParams(std::numeric_limits<int>::max());
    QVERIFY(!params.isEmpty());
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("@PARAM")));
    QFile pck(QDir(root.path()).filePath(QStringLiteral("@PARAM/param.pck?withdefaults=1")));
    QVERIFY(pck.open(QIODevice::WriteOnly));
    pck.write(ParameterPeer::packedParamFile(params));
    pck.close();

    const auto lossyLoad = [this] {
        const auto rule = [](double probability, int seed) { return QJsonObject{{"probability", probability}, {"seed", seed}}; };
        _peer->peer().command({{"do", "set"},
                               {"loss", rule(0.2, 1031)},
                               {"lossIn", rule(0.2, 1032)},
                               {"duplicate", rule(0.05, 1033)},
                               {"duplicateIn", rule(0.05, 1034)}});
        if (_peer->peer().waitForEvent(QStringLiteral("set")).isEmpty()) {
            return false;
        }
        _peer->manager()->refreshAllParameters();
        for (int step = 0; step < 600 && !_peer->manager()->parametersReady(); ++step) {
            _peer->run(100);
        }
        _peer->peer().command({{"do", "set"}, {"loss", QJsonValue()}, {"lossIn", QJsonValue()}, {"duplicate", QJsonValue()},
                               {"duplicateIn", QJsonValue()}});
        return _peer->manager()->parametersReady() && !_peer->peer().waitForEvent(QStringLiteral("set")).isEmpty();
    };
    QVERIFY(openMainWindow(MAV_AUTOPILOT_ARDUPILOTMEGA, {{"ftp", QJsonObject{{"root", root.path()}, {"ardupilot", true}}}},
                           lossyLoad));
    QVERIFY(!_peer->peer().events(QStringLiteral("lostIn")).isEmpty());
    QVERIFY(!_peer->manager()->missingParameters());
    QCOMPARE(_peer->manager()->parameterNames(-1).size(), params.size());
    QCOMPARE(_peer->framesAtPeer(QStringLiteral("PARAM_REQUEST_LIST")).size(), qsizetype(0));

    QVERIFY(openParametersByClicks());
    const QString last = params.last().name;
    type(last);
    _peer->run(300);
    QCOMPARE(shownRows(), QStringList{last});
    QTRY_VERIFY_WITH_TIMEOUT(find("parameterEditor_value_" + last), 10000);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), 10000));
    screenshot(QStringLiteral("ParameterEditorFileOverLossyLink"));
}

// Files no parameter file is, chosen by clicks: refused at once with the reason, the page drawing
// on (a million lines held the window past 85 s, one line of 100 MB 54 s); and a file of as many
// parameters as a vehicle has opens its review at once, its rows made as they come into view.
void ParameterEditorPageXvfbTest::hostileFilesByClicks()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "ParameterEditorPageXvfbTest");
        return;
    }
    QVERIFY(showPage());
    // The application object's part: what the program tells the operator opens the window's box.
    const OBKAppMessages::Presenter previous = OBKAppMessages::setPresenter(
        [window = _window.get()](OBKAppMessages::Kind, const QString &message, const QString &) {
            (void) QMetaObject::invokeMethod(window, "_showMessageDialog",
                                             Q_ARG(QVariant, QCoreApplication::applicationName()), Q_ARG(QVariant, message));
        });
    const auto restore = qScopeGuard([&previous] { (void) OBKAppMessages::setPresenter(previous); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&dir](const QString &name, const QByteArray &text, qint64 size = 0) {
        QFile file(dir.filePath(name));
        const bool written = file.open(QIODevice::WriteOnly) && (size > 0 ? file.resize(size) : file.write(text) == text.size());
        return written ? file.fileName() : QString();
    };
    const auto loadByClicks = [this](const QString &path) {
        OBKFileDialogController::setTestNextFile(path);
        QQuickItem *menu = openToolsMenu();
        QVERIFY(menu);
        clickMenuEntry(find(QStringLiteral("parameterEditor_toolLoadFromFile")));
    };

    QByteArray million;
    million.reserve(4000000);
    for (int i = 0; i < 1000000; ++i) {
        million += "A 1\n";
    }
    const QString lines = write(QStringLiteral("million-lines.params"), million);
    const QString oneLine = write(QStringLiteral("one-line.params"), {}, qint64(100) * 1024 * 1024);
    QVERIFY(!lines.isEmpty() && !oneLine.isEmpty());
    const QList<std::pair<QString, QString>> refused{
        {lines, QStringLiteral("%1 is not a parameter file: it holds more than 65,535 parameter lines, more parameters "
                               "than a vehicle can have.").arg(lines)},
        {oneLine, QStringLiteral("%1 is not a parameter file: it holds 100.0 MiB, and a parameter file at most 8 MiB.")
                      .arg(oneLine)}};
    for (const auto &[path, message] : refused) {
        loadByClicks(path);
        QObject *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = openDialog(QCoreApplication::applicationName())), 10000);
        QCOMPARE(box->property("text").toString(), message);
        QVERIFY(OBKTest::waitForFrameSwap(_window.get(), 10000));
        screenshot(path == lines ? QStringLiteral("ParameterFileRefusedLines") : QStringLiteral("ParameterFileRefusedSize"));
        QVERIFY(XvfbRun::clickWhenStill(_window.get(), [this] {
            return XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_acceptButton"));
        }, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(!openDialog(QCoreApplication::applicationName()), 10000);
    }

    // As many new parameters as a vehicle can have.
    QByteArray whole;
    for (int i = 0; i < 65535; ++i) {
        whole += "1\t1\tNEW_" + QByteArray::number(i) + "\t" + QByteArray::number(i % 100) + "\t6\n";
    }
    loadByClicks(write(QStringLiteral("whole-vehicle.params"), whole));
    QObject *review = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((review = openDialog(QStringLiteral("Load Parameters"))), 10000);
    QQuickItem *list = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((list = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("diffList"))), 10000);
    QCOMPARE(list->property("count").toInt(), 65535);
    QTRY_VERIFY_WITH_TIMEOUT(XvfbRun::findVisible(list, QStringLiteral("diffRowCheckbox_NEW_0")), 10000);
    QCOMPARE(_controller->property("diffSelectedCount").toInt(), 65535);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), 10000));
    screenshot(QStringLiteral("ParameterFileWholeVehicle"));
    // The last row, scrolled to, says what the file gives.
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtEnd"));
    QQuickItem *last = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((last = XvfbRun::findVisible(list, QStringLiteral("diffFileValue_NEW_65534"))), 10000);
    QCOMPARE(last->property("text").toString(), QStringLiteral("34"));
    QVERIFY(XvfbRun::clickWhenStill(_window.get(), [this] {
        return XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_rejectButton"));
    }, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(!openDialog(QStringLiteral("Load Parameters")), 10000);
}

// The same against the real ArduPilot copter, whose parameter file gives a default only where the
// value differs from it.
void ParameterEditorPageXvfbTest::writtenParameterShowsModifiedOnTheArduPilotCopter()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "ParameterEditorPageXvfbTest");
        return;
    }
    _comms = std::make_unique<VehicleCommsFixture>();
    // The program's clock runs ahead while the test waits: the vehicle keeps real time.
    const auto advanceUntil = [this](const std::function<bool()> &done, int timeoutMs) {
        return QTest::qWaitFor([&] {
            _comms->clock.advance(20);
            return done();
        }, timeoutMs);
    };
    quint16 port = 0;
    QVERIFY(_comms->udpLink(QStringLiteral("SITL copter"), false, &port));
    _sitl = std::make_unique<SitlVehicle>();
    QString error;
    QVERIFY2(_sitl->start(SitlVehicle::Kind::Copter, port, &error), qPrintable(error));
    // Its first HEARTBEAT takes seconds, far more on a loaded machine; its parameters follow.
    Vehicle *vehicle = nullptr;
    QVERIFY2(advanceUntil([&] {
                 vehicle = MultiVehicleManager::instance()->getVehicleById(1);
                 return vehicle && MultiVehicleManager::instance()->activeVehicle() == vehicle
                        && vehicle->parameterManager()->parametersReady();
             }, 120000),
             _sitl->output().right(2000).constData());
    QVERIFY(vehicle->apmFirmware());
    const QString written = QStringLiteral("ACRO_BAL_PITCH");
    Fact *fact = vehicle->parameterManager()->getParameter(-1, written);
    QVERIFY(fact);
    QCOMPARE(fact->rawValue().toDouble(), 1.0);

    _window.reset(XvfbRun::createMainWindow(_engine));
    QVERIFY(_window);
    _window->resize(1280, 800);
    QVERIFY(QTest::qWaitForWindowExposed(_window.get(), OBKTest::peerStartMs));
    QVERIFY(openParametersByClicks());
    // Under "Modified", found by name: not there while at its default.
    XvfbRun::click(find(QStringLiteral("parameterEditor_tabModified")));
    QSignalSpy searched(_controller, SIGNAL(searchCompleted()));
    type(written);
    QVERIFY(advanceUntil([&] { return !searched.isEmpty(); }, 10000));
    QCOMPARE(shownRows(), QStringList());

    // Written on the "Full List" tab, it turns bold as the vehicle confirms it...
    XvfbRun::click(find(QStringLiteral("parameterEditor_tabFull")));
    QVERIFY(advanceUntil([&] { return shownRows() == QStringList{written}; }, 10000));
    QQuickItem *value = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((value = find("parameterEditor_value_" + written)), 10000);
    QVERIFY(!value->property("font").value<QFont>().bold());
    writeShownValue(written, QStringLiteral("2.5"));
    QVERIFY(advanceUntil([&] { return fact->rawValue().toDouble() == 2.5; }, 30000));
    QTRY_VERIFY_WITH_TIMEOUT(value->property("font").value<QFont>().bold(), 10000);

    // ...and is listed under "Modified" without a restart.
    searched.clear();
    XvfbRun::click(find(QStringLiteral("parameterEditor_tabModified")));
    QVERIFY(advanceUntil([&] { return !searched.isEmpty(); }, 10000));
    QCOMPARE(shownRows(), QStringList{written});
    QTRY_VERIFY_WITH_TIMEOUT(find("parameterEditor_row_" + written), 10000);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), 10000));
    screenshot(QStringLiteral("ParameterEditorModifiedOnTheArduPilotCopter"));
}

OBK_REGISTER_TEST(ParameterEditorPageXvfbTest);
#include "ParameterEditorPageXvfbTest.moc"
