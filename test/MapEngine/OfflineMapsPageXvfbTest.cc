/*
 * Works the offline maps page as an operator would, with clicks found by object name and a few
 * values written straight into the controls. Results are checked in three places: the items shown,
 * the set objects of OBKMapEngineManager, and the rows of the cache database read with SQL. On the
 * display, init() prepares settings and server, openMapsPage() builds the main window and goes to
 * the page, and cleanup() takes the window down again. A case started off the display hands itself
 * to XvfbRun and returns.
 */
#include "MapEngine/TileTestSupport.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "API/OBKCorePlugin.h"
#include "FactSystem/Fact.h"
#include "MapEngine/OBKCachedTileSet.h"
#include "MapEngine/OBKMapEngineManager.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/OfflineMapsSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Utilities/Network/OBKHttpTestServer.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

namespace {
// Bounds a single reaction of the page; the longer limit below is for steps that wait for tiles.
constexpr int kPageWaitMs = 10000;
constexpr int kPageDownloadWaitMs = 120000;
}

// The "Maps" settings page in the program's main window, in a real window of a real X server:
// its sections, and offline sets made, renamed and deleted from it against the scripted tile server.
class OfflineMapsPageXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sectionsAndDialogsLoadCleanly();
    void setMadeOnThePageDownloads();

private:
    static constexpr const char *envFlag = "OBK_OFFLINE_MAPS_PAGE_ON_DISPLAY";
    // False as soon as one step on the way fails; the window is then left for cleanup().
    bool openMapsPage();
    // Waits for the item, brings a settings-list entry into the list's view, and clicks it.
    bool clickShown(const QString &name);
    void screenshot(const QString &name) const
    {
        // Needs an open window. The result of save() is dropped, so a picture that cannot be
        // written does not fail a case.
        _window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/offline-maps-%1.png").arg(name));
    }
    QQuickItem *find(const QString &name) const { return XvfbRun::find(_window->contentItem(), name); }
    // The first visible item of that name, and with that text when one is given.
    QQuickItem *findVisible(const QString &name, const QString &text = QString()) const;
    QStringList visibleNames(const QString &prefix) const
    {
        return XvfbRun::visibleNames(_window->contentItem(), prefix);
    }
    // Null when no set has that name. The object is not the caller's, so it must not be used after
    // the set is deleted.
    OBKCachedTileSet *listedSet(const QString &name) const;
    QString sqlite(const QString &sql) const
    {
        return TileTestSupport::sqlite(_cacheDir.filePath(QStringLiteral("cache.db")), sql);
    }

    OBKHttpTestServer _server;
    QTemporaryDir _cacheDir;
    // Declared before _window, so that the window is destroyed first even when cleanup() has not
    // run.
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
};

void OfflineMapsPageXvfbTest::initTestCase()
{
    XvfbRun::prepareWindowProcess(envFlag);
}

void OfflineMapsPageXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    XvfbRun::freshWindowSettings();
    // Every tile of the custom map comes from the scripted server (one for the process, as the
    // map engine and its cache file are).
    if (!_server.running()) {
        QVERIFY(_server.start());
    }
    TileTestSupport::showServerTiles(_server, _cacheDir.filePath(QStringLiteral("cache.db")));
}

// Runs after each case, failed ones included. The window goes before the engine whose QML it runs;
// off the display both are null and nothing happens.
void OfflineMapsPageXvfbTest::cleanup()
{
    _window.reset();
    _engine.reset();
}

bool OfflineMapsPageXvfbTest::openMapsPage()
{
    // The window must be exposed before any click, as the steps below act on visible items.
    _window.reset(XvfbRun::createMainWindow(_engine));
    if (!_window || !QTest::qWaitForWindowExposed(_window.get())) {
        return false;
    }
    // The operator's way there: the view menu, Settings, then Maps.
    if (!clickShown(QStringLiteral("viewSelectButton")) || !clickShown(QStringLiteral("selectView_settings"))
        || !clickShown(QStringLiteral("settingsButton_Maps"))) {
        return false;
    }
    // The default set is always listed once the page has read the cache.
    return QTest::qWaitFor([this] { return findVisible(QStringLiteral("offlineSetRow_Default Tile Set")) != nullptr; },
                           kPageWaitMs);
}

// Every step of the way to the page goes through here, since an item often appears only after the
// click before it. An item that never shows leaves a screenshot with its name, to tell at which
// step the way ended.
bool OfflineMapsPageXvfbTest::clickShown(const QString &name)
{
    if (!QTest::qWaitFor([&] { return findVisible(name) != nullptr; }, kPageWaitMs)) {
        screenshot(QStringLiteral("not-shown-") + name);
        return false;
    }
    QQuickItem *item = findVisible(name);
    QQuickItem *list = find(QStringLiteral("settings_buttonList"));
    // An entry scrolled out of the list still counts as visible, but a click at its position would
    // miss the list. Items outside the list need no scrolling.
    if (list && list->isAncestorOf(item)) {
        const qreal top = item->mapToItem(list, QPointF(0, 0)).y();
        if (top < 0 || top + item->height() > list->height()) {
            // Puts the entry's top at the middle of the list. With a height of 400, contentY 0 and
            // the entry at 700, contentY becomes 500 and the entry sits at 200. Near the start the
            // result would be negative and is held at 0.
            list->setProperty("contentY", qMax<qreal>(0, list->property("contentY").toReal() + top - list->height() / 2));
            // Lets the list react to its new position before the click is aimed.
            QCoreApplication::processEvents();
        }
    }
    XvfbRun::click(item);
    return true;
}

QQuickItem *OfflineMapsPageXvfbTest::findVisible(const QString &name, const QString &text) const
{
    return XvfbRun::findVisible(_window->contentItem(), name, text);
}

// Goes through the manager's list rather than the page, so a case can compare the two. The first
// set of that name is returned.
OBKCachedTileSet *OfflineMapsPageXvfbTest::listedSet(const QString &name) const
{
    QmlObjectListModel *sets = OBKMapEngineManager::instance()->tileSets();
    for (int i = 0; i < sets->count(); ++i) {
        auto *set = sets->value<OBKCachedTileSet *>(i);
        if (set && set->name() == name) {
            return set;
        }
    }
    return nullptr;
}

void OfflineMapsPageXvfbTest::sectionsAndDialogsLoadCleanly()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "OfflineMapsPageXvfbTest");
        return;
    }
    // Recording starts before the window exists, so messages from loading the page are caught too.
    LogLineRecorder log{QString()};
    QVERIFY(openMapsPage());
    // Compared as a whole list: a missing section, an extra one or another order fails. The index
    // in this list is also the number in the names of the section entries below.
    const QStringList sections = {QStringLiteral("settingsGroup_MapProvider"), QStringLiteral("settingsGroup_OfflineMaps"),
                                  QStringLiteral("settingsGroup_Tokens"), QStringLiteral("settingsGroup_MapboxLogin"),
                                  QStringLiteral("settingsGroup_CustomMapURL"), QStringLiteral("settingsGroup_TileCache")};
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(QStringLiteral("settingsGroup_")), sections, kPageWaitMs);
    // The provider rows show the stored choice; tokens are never shown in the clear.
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("mapProviderCombo"))->property("currentText").toString(),
                              QStringLiteral("CustomURL"), kPageWaitMs);
    QCOMPARE(find(QStringLiteral("mapTypeCombo"))->property("currentText").toString(), QStringLiteral("Custom"));
    // 2 is TextInput.Password, which shows mask characters in place of the text.
    QCOMPARE(find(QStringLiteral("settingsTextField_mapboxToken"))->property("echoMode").toInt(), 2);

    // Each section alone, from the page list (opening the page showed its sections there).
    for (int i = 0; i < sections.size(); ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("settingsSection_Maps_%1").arg(i)), kPageWaitMs);
        XvfbRun::click(findVisible(QStringLiteral("settingsSection_Maps_%1").arg(i)));
        // A list of exactly one name: the chosen section is shown and all the others are hidden.
        QTRY_COMPARE_WITH_TIMEOUT(visibleNames(QStringLiteral("settingsGroup_")), QStringList{sections.at(i)}, kPageWaitMs);
    }
    // Clicking the page's own entry brings back all sections, and with them the buttons that the
    // dialogs below are opened from.
    XvfbRun::click(find(QStringLiteral("settingsButton_Maps")));
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(QStringLiteral("settingsGroup_")), sections, kPageWaitMs);

    // Every dialog of the page opens and closes: the set editor with its map, the default
    // set's details, import and export.
    const QList<QPair<QString, QString>> dialogs = {{"offlineAddButton", "offlineEditorContent"},
                                                    {"offlineSetRow_Default Tile Set", "offlineInfoContent"},
                                                    {"offlineImportButton", "offlineImportContent"},
                                                    {"offlineExportButton", "offlineExportContent"}};
    // The dialogs share the name of their reject button, so each must be gone before the next is
    // opened; otherwise the lookup could find the button of the one still closing.
    for (const auto &[button, content] : dialogs) {
        // Waits for the button to be enabled as well, since a click on a disabled one would open
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(button) && findVisible(button)->isEnabled(), kPageWaitMs);
        XvfbRun::click(findVisible(button));
        QTRY_VERIFY2_WITH_TIMEOUT(findVisible(content), qPrintable(content), kPageWaitMs);
        XvfbRun::click(findVisible(QStringLiteral("popupDialog_rejectButton")));
        QTRY_VERIFY2_WITH_TIMEOUT(!findVisible(content), qPrintable(content), kPageWaitMs);
    }
    // Only messages that name the settings pages' QML or the popup dialog count; whatever else the
    // program logs is left out.
    const QStringList problems = log.lines().filter(
        QRegularExpression(QStringLiteral("qrc:/qml/Orbisk/(AppSettings/|Controls/OBKPopupDialog)")));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// Follows one set through its whole life, checking after each step that page and database agree.
// Later steps build on earlier ones: the set named here is the one renamed and then deleted.
void OfflineMapsPageXvfbTest::setMadeOnThePageDownloads()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "OfflineMapsPageXvfbTest");
        return;
    }
    QVERIFY(openMapsPage());
    XvfbRun::click(findVisible(QStringLiteral("offlineAddButton")));
    QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("offlineEditorMap")), kPageWaitMs);
    QQuickItem *map = findVisible(QStringLiteral("offlineEditorMap"));
    // The position and zoom of the editor's map choose the area to download. They are separate
    // from the two zoom levels set below, which choose the tile levels: 10 and 11 only.
    map->setProperty("center", QVariant::fromValue(QGeoCoordinate(46.0, 7.0)));
    map->setProperty("zoomLevel", 12);
    findVisible(QStringLiteral("offlineMinZoom"))->setProperty("value", 10);
    findVisible(QStringLiteral("offlineMaxZoom"))->setProperty("value", 11);
    // The image tiles alone: the elevation provider is not the scripted server.
    XvfbRun::click(findVisible(QStringLiteral("offlineFetchElevation")));
    // The click toggles the option, so it has to be on when the editor opens. The download must
    // not start before the manager has taken over the change.
    QTRY_VERIFY_WITH_TIMEOUT(!OBKMapEngineManager::instance()->fetchElevation(), kPageWaitMs);
    QQuickItem *count = findVisible(QStringLiteral("offlineEstimateCount"));
    // The estimate follows the changes above with a delay; once it is above 0, the text shown must
    // be the manager's own.
    QTRY_VERIFY_WITH_TIMEOUT(OBKMapEngineManager::instance()->tileCount() > 0, kPageWaitMs);
    QCOMPARE(count->property("text").toString(), OBKMapEngineManager::instance()->tileCountStr());
    // This concerns the tiles of the editor's map, not the set. Together with the frame waited for
    // next, it gives a screenshot with the map filled in.
    QTRY_VERIFY_WITH_TIMEOUT(!map->property("loading").toBool(), kPageDownloadWaitMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("editor"));
    // The zoom range is kept for the next set.
    QCOMPARE(SettingsManager::instance()->offlineMapsSettings()->minZoomLevelDownload()->rawValue().toInt(), 10);

    QQuickItem *name = findVisible(QStringLiteral("offlineSetNameField"));
    // The suggested name while the cache holds no set but the default one.
    QCOMPARE(name->property("text").toString(), QStringLiteral("Tile Set 001"));
    // A name already in use has to be refused in two ways, by a message and by a disabled download
    // button. The message is waited for, after which the button is checked at once.
    name->setProperty("text", QStringLiteral("Default Tile Set"));
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("offlineEditorProblem"))->property("text").toString(),
                              QStringLiteral("Tile set with this name already exists"), kPageWaitMs);
    QVERIFY(!findVisible(QStringLiteral("offlineDownloadButton"))->isEnabled());
    name->setProperty("text", QStringLiteral("Alps"));
    QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("offlineDownloadButton"))->isEnabled(), kPageWaitMs);
    XvfbRun::click(findVisible(QStringLiteral("offlineDownloadButton")));

    // The new set downloads and its row shows its size.
    QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("offlineSetRow_Alps")), kPageDownloadWaitMs);
    OBKCachedTileSet *alps = listedSet(QStringLiteral("Alps"));
    QVERIFY(alps);
    // Both are asked for, so a set that has stopped without all its tiles does not pass.
    QTRY_VERIFY_WITH_TIMEOUT(alps->complete() && !alps->downloading(), kPageDownloadWaitMs);
    QCOMPARE(alps->errorCount(), 0u);
    QVERIFY(alps->savedTileSize() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(findVisible(QStringLiteral("offlineSetStatus_Alps"))->property("text").toString(),
                              alps->savedTileSizeStr(), kPageWaitMs);
    // The text must begin with a digit other than 0, so a size shown as zero fails even if page
    // and set agree on it.
    QVERIFY(alps->savedTileSizeStr().contains(QRegularExpression(QStringLiteral("^[1-9]"))));
    screenshot(QStringLiteral("list"));
    // Read while the set exists: the queries below still need the id after the set is deleted,
    // when the object can no longer be asked.
    const QString id = QString::number(alps->id());
    // One row links each tile to the set, so the count must reach the set's total. It is retried
    // because the page can be ahead of the database.
    QTRY_COMPARE_WITH_TIMEOUT(sqlite(QStringLiteral("SELECT COUNT(*) FROM SetTiles WHERE setID = %1;").arg(id)),
                              QString::number(alps->totalTileCount()), kPageWaitMs);

    // Renamed from its details.
    XvfbRun::click(findVisible(QStringLiteral("offlineSetRow_Alps")));
    QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("offlineInfoName")), kPageWaitMs);
    findVisible(QStringLiteral("offlineInfoName"))->setProperty("text", QStringLiteral("Valais"));
    // Dialogs share the name of their accept button, so the text tells which one is meant: "Ok"
    // for the details, "Yes" for the question before deleting.
    XvfbRun::click(findVisible(QStringLiteral("popupDialog_acceptButton"), QStringLiteral("Ok")));
    QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("offlineSetRow_Valais")), kPageWaitMs);
    QVERIFY(!findVisible(QStringLiteral("offlineSetRow_Alps")));
    // Looked up by the old id: renaming must change the existing row, not make a new set.
    QTRY_COMPARE_WITH_TIMEOUT(sqlite(QStringLiteral("SELECT name FROM TileSets WHERE setID = %1;").arg(id)),
                              QStringLiteral("Valais"), kPageWaitMs);

    // Deleted from its details, once confirmed.
    XvfbRun::click(findVisible(QStringLiteral("offlineSetRow_Valais")));
    QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("offlineInfoDelete")), kPageWaitMs);
    QVERIFY(findVisible(QStringLiteral("offlineInfoDelete"))->isEnabled());
    XvfbRun::click(findVisible(QStringLiteral("offlineInfoDelete")));
    // The set is deleted only after this second dialog is accepted, so the case waits for its
    // button before clicking.
    QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("popupDialog_acceptButton"), QStringLiteral("Yes")), kPageWaitMs);
    XvfbRun::click(findVisible(QStringLiteral("popupDialog_acceptButton"), QStringLiteral("Yes")));
    QTRY_VERIFY_WITH_TIMEOUT(!findVisible(QStringLiteral("offlineSetRow_Valais")), kPageWaitMs);
    QVERIFY(!listedSet(QStringLiteral("Valais")));
    QTRY_COMPARE_WITH_TIMEOUT(sqlite(QStringLiteral("SELECT COUNT(*) FROM TileSets WHERE setID = %1;").arg(id)),
                              QStringLiteral("0"), kPageWaitMs);
    // Read once, without waiting: by the time the set's row is gone, its tile links must be gone
    // too.
    QCOMPARE(sqlite(QStringLiteral("SELECT COUNT(*) FROM SetTiles WHERE setID = %1;").arg(id)), QStringLiteral("0"));
    // Deleting a set leaves the default one in the list.
    QVERIFY(findVisible(QStringLiteral("offlineSetRow_Default Tile Set")));
}

OBK_REGISTER_TEST(OfflineMapsPageXvfbTest);
#include "OfflineMapsPageXvfbTest.moc"
