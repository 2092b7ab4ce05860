#include "Vehicle/MainWindowVehicleTest.h"
#include "common/LayoutCheck.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"
#include "Joystick/VirtualJoysticks.h"

#include "API/OBKCorePlugin.h"
#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "AutoPilotPlugins/VehicleComponent.h"
#include "FactSystem/Fact.h"
#include "Joystick/Joystick.h"
#include "Joystick/JoystickManager.h"
#include "QmlControls/OBKPalette.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/VideoSettings.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtGui/QColor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>

namespace {

struct Kind
{
    const char *name;
    int autopilot;
    int type;
    const char *params;
    // PX4's airframe (SYS_AUTOSTART), set as after its setup so that the pages that wait for it
    // show; 0 for ArduPilot.
    int airframe;
    // And the geometry that airframe sets up: CA_AIRFRAME and its rotors, CA_ROTOR_COUNT.
    int geometry;
    int rotors;
    // ArduPilot's frame class where its offline set leaves it undefined (the copter's): the pages
    // that wait for a frame said only "Frame setup must be completed" and went unseen.
    int frameClass;
};

// The vehicles whose pages differ: PX4 and ArduPilot, each of the kinds its pages depend on.
constexpr Kind kKinds[] = {
    {"px4-multirotor", 12, 2, "px4/PX4.OfflineEditing.params", 4001, 0, 4, 0},
    {"px4-fixedwing", 12, 1, "px4/PX4.OfflineEditing.params", 2100, 1, 1, 0},
    {"apm-copter", 3, 2, "ardupilot/offline-editing/Copter.OfflineEditing.params", 0, 0, 0, 1},
    {"apm-plane", 3, 1, "ardupilot/offline-editing/Plane.OfflineEditing.params", 0, 0, 0, 0},
    {"apm-rover", 3, 10, "ardupilot/offline-editing/Rover.OfflineEditing.params", 0, 0, 0, 0},
    {"apm-sub", 3, 12, "ardupilot/offline-editing/Sub.OfflineEditing.params", 0, 0, 0, 0},
};

struct Look
{
    QSize size;
    bool dark;
    QString name() const
    {
        return QStringLiteral("%1x%2-%3")
            .arg(size.width())
            .arg(size.height())
            .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }
};

const Look kLooks[] = {{{1280, 720}, false}, {{1920, 1080}, true}, {{1280, 720}, true}, {{1920, 1080}, false}};

// OBK_SCREENS=all walks every kind in every size and palette; otherwise each kind is seen once
// and every size and palette at least once.
bool everyLook()
{
    return qgetenv("OBK_SCREENS") == "all";
}

// A walk's row: the kind of vehicle in one size and palette ("copter-1280x720-light").
QString kindRow(int kind, int look)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(kKinds[kind].name), kLooks[look].name());
}

void addKindRow(int kind, int look)
{
    QTest::newRow(qPrintable(kindRow(kind, look))) << kind << look;
}

// An eight-channel transmitter's sticks at rest: throttle down, the rest centred, a mode switch in
// its middle; the channels it lacks are marked unused, as a vehicle sends them.
QJsonObject rcChannels()
{
    QJsonObject fields{{"chancount", 8}, {"rssi", 200}, {"chan1_raw", 1500}, {"chan2_raw", 1500}, {"chan3_raw", 1000},
                       {"chan4_raw", 1500}, {"chan5_raw", 1500}, {"chan6_raw", 1000}, {"chan7_raw", 1000}, {"chan8_raw", 1000}};
    for (int channel = 9; channel <= 18; ++channel) {
        fields.insert(QStringLiteral("chan%1_raw").arg(channel), 65535);
    }
    return fields;
}

// The vehicle's onboard logs, listed and never downloaded: a small one, a long flight's, and one
// from before the clock was set (time 0).
QJsonArray logEntries()
{
    return {QJsonObject{{"id", 1}, {"size", 2048}, {"time", 1588842301 - 86400}},
            QJsonObject{{"id", 2}, {"size", 187654321}, {"time", 1588842301}},
            QJsonObject{{"id", 3}, {"size", 524288}, {"time", 0}}};
}

} // namespace

// Every view, page, panel and indicator drop-down of the main window, reached by clicks as an
// operator does, at 1280 x 720 and 1920 x 1080 in the light and dark palettes, with no vehicle
// and with the scripted vehicle as each kind the pages depend on (serving its full parameter
// set). Each is photographed and looked at (LayoutCheck): nothing too small to use, cut, drawn
// over another text or off screen.
class ScreensXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    ScreensXvfbTest() : MainWindowVehicleTest(envFlag, "ScreensXvfbTest", "screens") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutVehicle_data();
    void withoutVehicle();
    void withVehicle_data();
    void withVehicle();
    void withJoystick_data();
    void withJoystick();
    void languageBoxShowsTheProgramsLanguage();

private:
    static constexpr const char *envFlag = "OBK_SCREENS_ON_DISPLAY";

    bool open(const Look &look);
    // The scripted vehicle as that kind, serving its parameters, in a mode, its plan read.
    Vehicle *startKind(const Kind &kind);
    // Photographs the window as `name` and keeps what the layout check finds.
    void look(const QString &name);
    bool showView(const QString &view);
    // Waits until the map on show, if any, has all the tiles it asked for (or their failures).
    bool mapSettled();
    // Clicks the item of that name, first scrolling the flickable it lies in so that it is in view.
    bool clickInView(const QString &name);
    bool closeDrawer();
    void walkSettings();
    // The link editor of the Comm Links page with each kind of link's form.
    void walkLinkEditor();
    // The rest of a long page in the flickable of that name, a screen at a time (three at most),
    // each looked at as `name`-2, -3 and so on.
    void lookDownThePage(const QString &name, const QString &flickable);
    void walkAnalyze();
    void walkSetup();
    // A summary tile that shows no text at all tells the operator nothing (the ESC tile of a plane,
    // the Power tile with every battery monitor off), nor does a height without its unit.
    void summaryTilesSaySomething();
    // What a look misses on some setup pages: a rover's motor test names its outputs (no "unable to
    // determine motor count" above eight motors), a combo box shows its value, the channel monitor
    // shows channels or says it has none.
    void setupPageSaysSomething();
    // The firmware page with nothing plugged in says so, and names the program, not the process.
    void firmwarePageSaysSomething();
    void walkIndicators();
    void walkPlan();
    void walkOtherViews();
    void sendTelemetry();
    // Two items (by object name) that must not cover each other while both are shown.
    void apart(const QString &first, const QString &second, const QString &shot);
    // The labels the terrain strip's axis of that name draws (whole numbers) must differ: a short
    // span split evenly labelled the strip of an empty plan "0 0 1 1 1".
    void axisLabelsDistinct(const QString &name);
    // Every picture the window asked for and could not load: an image item in the error state
    // now, or a load the program logged as failed since the case began (an item gone since).
    void imagesLoaded(const QString &shot);

    std::unique_ptr<LogLineRecorder> _log;
    std::unique_ptr<VirtualJoysticks> _joysticks;
    QString _row;
    QStringList _faults;
    QStringList _seen;
};

void ScreensXvfbTest::initTestCase()
{
    // Room for the larger window: a window past the screen's edge is not drawn there.
    XvfbRun::setScreenSize(1920, 1080);
    prepareProcess();
}

void ScreensXvfbTest::init()
{
    if (XvfbRun::onDisplay(envFlag)) {
        _log = std::make_unique<LogLineRecorder>(QString());
        setUpCase();
        _faults.clear();
        _seen.clear();
    }
}

void ScreensXvfbTest::cleanup()
{
    if (XvfbRun::onDisplay(envFlag)) {
        tearDownCase();
        if (_joysticks) {
            _joysticks.reset();
            delete JoystickManager::instance();
        }
        _log.reset();
        OBKPalette::setGlobalTheme(OBKPalette::Dark);
    }
}

bool ScreensXvfbTest::open(const Look &look)
{
    SettingsManager::instance()->appSettings()->indoorPalette()->setRawValue(look.dark ? 1 : 0);
    OBKPalette::setGlobalTheme(look.dark ? OBKPalette::Dark : OBKPalette::Light);
    if (!openWindow()) {
        return false;
    }
    _window->resize(look.size);
    return QTest::qWaitFor([&] { return _window->size() == look.size; }, kWaitMs) && shown(QStringLiteral("mainToolBar"));
}

bool ScreensXvfbTest::mapSettled()
{
    QObject *map = nullptr;
    for (const char *name : {"flyViewMap", "planViewMap"}) {
        QQuickItem *item = find(QLatin1String(name));
        if (item && item->isVisible()) {
            map = item;
        }
    }
    return !map || QTest::qWaitFor([map] { return !map->property("loading").toBool(); }, kWaitMs);
}

void ScreensXvfbTest::look(const QString &name)
{
    const QString shot = _row + QLatin1Char('-') + name;
    _seen << name;
    // A Plan View shot taken while the plan's exchange with the vehicle runs shows the bar's buttons
    // greyed out and a progress bar (the rows with a vehicle begin once its plan is read).
    if (QQuickItem *planBar = find(QStringLiteral("planToolBar")); name.startsWith(QLatin1String("plan-")) && planBar
        && !QTest::qWaitFor([planBar] { return !planBar->property("_sync").toBool(); }, 5000)) {
        _faults << QStringLiteral("%1: plan still syncing with the vehicle").arg(shot);
    }
    (void) OBKTest::waitForFrameSwap(_window.get(), kWaitMs);
    _window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/screens-%1.png").arg(shot));
    for (const QString &fault : LayoutCheck::problems(_window.get(), layoutAllowances)) {
        // Each on its own line as well: the failure's message is cut short.
        qWarning().noquote() << "layout:" << shot << fault;
        _faults << QStringLiteral("%1: %2").arg(shot, fault);
    }
    imagesLoaded(shot);
}

void ScreensXvfbTest::imagesLoaded(const QString &shot)
{
    const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        // QQuickImageBase::Error
        if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 3) {
            const QString fault = QStringLiteral("%1: picture %2 not loaded").arg(shot, item->property("source").toString());
            if (!_faults.contains(fault)) {
                qWarning().noquote() << "image:" << fault;
                _faults << fault;
            }
        }
        for (QQuickItem *child : item->childItems()) {
            visit(child);
        }
    };
    visit(_window->contentItem());
    static const QRegularExpression failedLoad(QStringLiteral(R"((Cannot open|Error decoding|Cannot load|Failed to get image)\b.*)"));
    for (const QString &line : _log->linesAtLeast(QtWarningMsg)) {
        const QRegularExpressionMatch match = failedLoad.match(line);
        const QString fault = QStringLiteral("%1: %2").arg(_row, match.captured(0));
        if (match.hasMatch() && !_faults.contains(fault)) {
            _faults << fault;
        }
    }
}

bool ScreensXvfbTest::showView(const QString &view)
{
    const QString chooser = find(QStringLiteral("toolDrawer")) && find(QStringLiteral("toolDrawer"))->isVisible()
                                ? QStringLiteral("toolDrawerLogoButton")
                                : QStringLiteral("viewSelectButton");
    return clickShown(chooser) && clickShown(QStringLiteral("selectView_") + view);
}

bool ScreensXvfbTest::clickInView(const QString &name)
{
    QQuickItem *item = shown(name);
    if (!item) {
        return false;
    }
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable")) {
            continue;
        }
        auto *content = up->property("contentItem").value<QQuickItem *>();
        const qreal top = item->mapToItem(content, QPointF()).y();
        const qreal bottom = qMax(0.0, up->property("contentHeight").toReal() - up->height());
        const qreal contentY = up->property("contentY").toReal();
        if (top < contentY || top + item->height() > contentY + up->height()) {
            up->setProperty("contentY", qBound(0.0, top - up->height() / 3, bottom));
        }
        break;
    }
    if (!OBKTest::waitForFrameSwap(_window.get(), kWaitMs)) {
        return false;
    }
    XvfbRun::click(item);
    return true;
}

bool ScreensXvfbTest::closeDrawer()
{
    QObject *drawer = _window->findChild<QObject *>(QStringLiteral("indicatorDrawer"));
    if (!drawer || !drawer->property("visible").toBool()) {
        return true;
    }
    // A press outside closes it, as an operator does.
    QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(_window->width() - 5, _window->height() - 5));
    return QTest::qWaitFor([drawer] { return !drawer->property("visible").toBool(); }, kWaitMs);
}

void ScreensXvfbTest::walkSettings()
{
    // The developer pages too, which the operator's build does not list.
    QVERIFY(OBKTest::setDeveloperPagesShown(_engine.get(), true));
    QVERIFY(showView(QStringLiteral("settings")));
    QVERIFY(shown(QStringLiteral("settingsPage_General")));
    const QStringList pages = XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("settingsButton_"));
    QVERIFY(pages.size() > 10);
    for (const QString &button : pages) {
        QVERIFY2(clickInView(button), qPrintable(button));
        const QString key = button.mid(QStringLiteral("settingsButton_").size());
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("settings_rightPanel")), kWaitMs);
        // The page is loaded once the button is the checked one.
        QTRY_VERIFY_WITH_TIMEOUT(find(button)->property("checked").toBool(), kWaitMs);
        const QString name = QStringLiteral("settings-")
                             + key.toLower().replace(QRegularExpression(QStringLiteral("[ /]")), QStringLiteral("-"));
        look(name);
        lookDownThePage(name, QStringLiteral("settingsPageFlickable"));
    }
}

void ScreensXvfbTest::walkLinkEditor()
{
    QVERIFY(clickInView(QStringLiteral("settingsButton_Comm Links")));
    QTRY_VERIFY_WITH_TIMEOUT(XvfbRun::findVisible(_window->contentItem(), QStringLiteral("commLinkAdd")), kWaitMs);
    QVERIFY(clickInView(QStringLiteral("commLinkAdd")));
    QQuickItem *types = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((types = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("commLinkTypeCombo"))), kWaitMs);
    const int count = types->property("count").toInt();
    QVERIFY(count > 1);
    for (int type = 0; type < count; ++type) {
        // As a choice from the list: the box reports it activated.
        QVERIFY(QMetaObject::invokeMethod(types, "activated", Q_ARG(int, type)));
        QTRY_COMPARE_WITH_TIMEOUT(types->property("currentIndex").toInt(), type, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("commLinkForm"))->property("status").toInt() == 1, kWaitMs);
        look(QStringLiteral("settings-link-")
             + types->property("currentText").toString().toLower().replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-")));
    }
    QVERIFY(clickShown(QStringLiteral("commLinkCancel")));
}

void ScreensXvfbTest::lookDownThePage(const QString &name, const QString &flickable)
{
    QQuickItem *page = XvfbRun::findVisible(_window->contentItem(), flickable);
    for (int screen = 2; page && screen <= 4; ++screen) {
        const qreal end = page->property("contentHeight").toReal() - page->height();
        const qreal at = page->property("contentY").toReal();
        if (at >= end - 1) {
            break;
        }
        page->setProperty("contentY", qMin(end, at + page->height() * 0.9));
        look(QStringLiteral("%1-%2").arg(name).arg(screen));
    }
}

void ScreensXvfbTest::walkAnalyze()
{
    QVERIFY(showView(QStringLiteral("analyze")));
    QVERIFY(shown(QStringLiteral("analyzeView")));
    for (int page = 0; find(QStringLiteral("analyzePageButton_%1").arg(page)); ++page) {
        const QString button = QStringLiteral("analyzePageButton_%1").arg(page);
        QVERIFY2(clickShown(button), qPrintable(button));
        QVERIFY2(QTest::qWaitFor([&] { return find(button)->property("checked").toBool(); }, kWaitMs), qPrintable(button));
        // The inspector lists what arrives once it is open: with a vehicle, its first messages.
        QQuickItem *messages = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("messageViewMessages"));
        if (messages && !_row.startsWith(QLatin1String("none"))) {
            QTRY_VERIFY_WITH_TIMEOUT(messages->property("count").toInt() > 0, kWaitMs);
        }
        // The log table lists logs or says why it has none (it was a header over nothing); the
        // vehicle's logs are listed as the page opens (PX4's from its card's log folder).
        if (QQuickItem *logs = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("onboardLogList"))) {
            if (!_row.startsWith(QLatin1String("none"))) {
                QTRY_VERIFY_WITH_TIMEOUT(logs->property("count").toInt() > 0, kWaitMs);
            }
            QVERIFY(logs->property("count").toInt() > 0 || XvfbRun::findVisible(logs, QStringLiteral("onboardLogEmpty")));
        }
        look(QStringLiteral("analyze-%1").arg(find(button)->property("text").toString().toLower().replace(QLatin1Char(' '), QLatin1Char('-'))));
    }
}

void ScreensXvfbTest::walkSetup()
{
    QVERIFY(showView(QStringLiteral("vehicleConfig")));
    QVERIFY(shown(QStringLiteral("vehicleConfig_root")));
    look(QStringLiteral("setup-summary"));
    summaryTilesSaySomething();
    // A PX4 vehicle reports its release, as an ArduPilot one does (the tile said "Unknown").
    if (_row.startsWith(QLatin1String("px4-"))) {
        QQuickItem *version = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("px4AirframeSummary_firmwareVersion"));
        QVERIFY(version);
        QCOMPARE(version->property("valueText").toString(), QStringLiteral("1.15.0"));
    }
    QStringList pages = XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("vehicleConfig_comp_"));
    pages << QStringLiteral("vehicleConfig_onboardFilesButton") << QStringLiteral("vehicleConfig_parametersButton")
          << QStringLiteral("vehicleConfig_firmwareButton");
    for (const QString &page : std::as_const(pages)) {
        if (!find(page) || !find(page)->isVisible()) {
            continue;
        }
        QVERIFY2(clickInView(page), qPrintable(page));
        QTRY_VERIFY_WITH_TIMEOUT(find(page)->property("checked").toBool(), kWaitMs);
        // The channel monitor shows what arrives while it is open, as a transmitter streams it.
        if (XvfbRun::findVisible(_window->contentItem(), QStringLiteral("rawChannelNone"))) {
            _peer->command({{"do", "send"}, {"name", "RC_CHANNELS"}, {"fields", rcChannels()}});
            QTRY_VERIFY_WITH_TIMEOUT(XvfbRun::findVisible(_window->contentItem(), QStringLiteral("rawChannel0")), kWaitMs);
        }
        const QString name = QStringLiteral("setup-") + page.section(QLatin1Char('_'), -1).toLower();
        look(name);
        setupPageSaysSomething();
        // The rest of a long page: its lower sections went unseen.
        lookDownThePage(name, QStringLiteral("setupPageFlickable"));
        // A parameter's editor, opened from its row.
        if (page == QLatin1String("vehicleConfig_parametersButton")) {
            const QStringList rows = XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("parameterEditor_row_"));
            QVERIFY(!rows.isEmpty());
            QVERIFY(clickShown(rows.first()));
            const auto dialogShown = [this] {
                for (const char *part : {"valueField", "valueComboBox", "readOnlyValueLabel"}) {
                    if (XvfbRun::findVisible(_window->contentItem(), QLatin1String(part))) {
                        return true;
                    }
                }
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT(dialogShown(), kWaitMs);
            look(QStringLiteral("parameter-editor-dialog"));
            QTest::keyClick(_window.get(), Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!dialogShown(), kWaitMs);
        }
        // Expanded sections lengthen the list; the next page is scrolled to.
    }
}

void ScreensXvfbTest::summaryTilesSaySomething()
{
    const std::function<bool(QQuickItem *)> showsText = [&showsText](QQuickItem *item) {
        if (!item->isVisible()) {
            return false;
        }
        if (!item->property("text").toString().trimmed().isEmpty()) {
            return true;
        }
        const QList<QQuickItem *> children = item->childItems();
        return std::any_of(children.begin(), children.end(), showsText);
    };
    const QStringList tiles = XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("vehicleSummary_tile_"));
    QVERIFY(!tiles.isEmpty());
    for (const QString &tile : tiles) {
        // The visible one: a submarine's hidden airframe tile shares its name with the frame tile.
        QQuickItem *content = XvfbRun::findVisible(XvfbRun::findVisible(_window->contentItem(), tile),
                                                   QStringLiteral("vehicleSummary_tileContent"));
        QVERIFY2(content, qPrintable(tile));
        if (!showsText(content)) {
            _faults << QStringLiteral("%1-setup-summary: %2 shows no text").arg(_row, tile);
        }
    }
    // A height alone says nothing ("15.000" showed for the return altitude).
    static const QRegularExpression bareNumber(QStringLiteral("^-?[0-9.,]+$"));
    for (const QString &row : XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("flightSafetySummary_rtl"))) {
        const QString value = find(row)->property("valueText").toString();
        if (bareNumber.match(value).hasMatch()) {
            _faults << QStringLiteral("%1-setup-summary: %2 shows '%3' without a unit").arg(_row, row, value);
        }
    }
}

void ScreensXvfbTest::walkIndicators()
{
    QQuickItem *toolBar = shown(QStringLiteral("mainToolBar"));
    QVERIFY(toolBar);
    QStringList indicators = {QStringLiteral("mainStatusIndicator"), QStringLiteral("flightModeIndicator"),
                              QStringLiteral("messageIndicator")};
    for (const QString &name : XvfbRun::visibleNames(toolBar, QString())) {
        if (name.endsWith(QLatin1String("Indicator_mouseArea"))) {
            indicators << name.chopped(int(QStringLiteral("_mouseArea").size()));
        }
    }
    // The flight mode's settings open from the chevron beside it (ArduPilot's copter, PX4).
    indicators << QStringLiteral("flightModeSettingsButton");
    indicators.removeDuplicates();
    for (const QString &indicator : std::as_const(indicators)) {
        if (!find(indicator) || !find(indicator)->isVisible()) {
            continue;
        }
        QVERIFY2(clickShown(indicator), qPrintable(indicator));
        QObject *drawer = _window->findChild<QObject *>(QStringLiteral("indicatorDrawer"));
        (void) QTest::qWaitFor([drawer] { return drawer && drawer->property("opened").toBool(); }, 3000);
        look(QStringLiteral("indicator-") + indicator);
        // The expanded page, with the settings beside the status.
        if (QQuickItem *expand = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("indicatorExpandButton"))) {
            XvfbRun::click(expand);
            look(QStringLiteral("indicator-") + indicator + QStringLiteral("-expanded"));
            // ArduPilot's battery failsafes: without a battery monitor the page beside the status was empty.
            if (indicator == QLatin1String("batteryIndicator") && _row.startsWith(QLatin1String("apm-"))
                && !XvfbRun::findVisible(_window->contentItem(), QStringLiteral("group:BATT_FS_LOW_ACT"))
                && !XvfbRun::findVisible(_window->contentItem(), QStringLiteral("apmBatteryNoMonitor"))) {
                _faults << QStringLiteral("%1-indicator-batteryIndicator-expanded: no failsafes and no word why").arg(_row);
            }
        }
        // A menu (the flight modes) closes with Escape, a drawer with a press outside.
        QTest::keyClick(_window.get(), Qt::Key_Escape);
        QVERIFY2(closeDrawer(), qPrintable(indicator));
    }
}

void ScreensXvfbTest::walkPlan()
{
    QVERIFY(showView(QStringLiteral("plan")));
    QVERIFY(shown(QStringLiteral("planViewToolStrip")) || shown(QStringLiteral("mainView_plan")));
    QVERIFY(mapSettled());
    // The plan is read from the vehicle when it connects (mission, fence and rally points in turn),
    // and the rows with a vehicle wait for that before the walk begins.
    if (QQuickItem *planBar = find(QStringLiteral("planToolBar"))) {
        QElapsedTimer syncing;
        syncing.start();
        const bool over = QTest::qWaitFor([planBar] { return !planBar->property("_sync").toBool(); }, 2 * kWaitMs);
        qInfo().noquote() << _row << (over ? "plan sync over after" : "plan sync still running after") << syncing.elapsed() << "ms in the Plan View";
    }
    look(QStringLiteral("plan-empty"));
    // While the plan offers templates the panel shows them from its top, and no greyed-out item
    // editor below them (with a vehicle the panel scrolled to the planned home's editor).
    if (QQuickItem *tree = find(QStringLiteral("planTreeView")); tree && XvfbRun::findVisible(tree, QStringLiteral("planTemplate_Survey"))) {
        if (tree->property("contentY").toReal() > 0) {
            _faults << QStringLiteral("%1-plan-empty: plan panel scrolled to %2").arg(_row).arg(tree->property("contentY").toReal());
        }
        if (XvfbRun::findVisible(tree, QStringLiteral("missionItemEditor_0"))) {
            _faults << QStringLiteral("%1-plan-empty: an item editor shows under the templates").arg(_row);
        }
    }
    // In a short window the height strip starts folded: opened by its button.
    if (XvfbRun::findVisible(_window->contentItem(), QStringLiteral("planStatus_unfold"))) {
        QVERIFY(clickShown(QStringLiteral("planStatus_unfold")));
        QVERIFY(shown(QStringLiteral("planStatus_stats")));
    }
    axisLabelsDistinct(QStringLiteral("distanceAxis"));
    axisLabelsDistinct(QStringLiteral("heightAxis"));
    // The statistics strip, and back (a second click on the shown strip keeps its button checked).
    QVERIFY(clickShown(QStringLiteral("planStatus_stats")));
    QVERIFY(clickShown(QStringLiteral("planStatus_stats")));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("planStatus_stats"))->property("checked").toBool(), kWaitMs);
    look(QStringLiteral("plan-stats"));
    // Every row of the statistics inside the strip (at 1280 x 720 the last ran off the window).
    if (QQuickItem *stats = find(QStringLiteral("planMissionStats")); stats && stats->height() < stats->implicitHeight() - 1) {
        _faults << QStringLiteral("%1-plan-stats: statistics %2 px high, need %3").arg(_row).arg(stats->height()).arg(stats->implicitHeight());
    }
    QVERIFY(clickShown(QStringLiteral("planStatus_terrain")));
    // A survey from its template: the pattern's editor and the mission's strip.
    if (XvfbRun::findVisible(_window->contentItem(), QStringLiteral("planTemplate_Survey"))) {
        QVERIFY(clickInView(QStringLiteral("planTemplate_Survey")));
        QTRY_VERIFY_WITH_TIMEOUT(!XvfbRun::findVisible(_window->contentItem(), QStringLiteral("planTemplate_Survey")), kWaitMs);
        look(QStringLiteral("plan-survey"));
        // A fixed-wing plan's landing pattern: the "Land" marker, and the takeoff marker under it (both at
        // the map's centre in a new plan), covered the start of the "Landing Area" label.
        apart(QStringLiteral("landingLandIndicator"), QStringLiteral("landingAreaLabel"), QStringLiteral("plan-survey"));
        QQuickItem *takeoff = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("takeoffIndicator"));
        QQuickItem *label = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("landingAreaLabel"));
        if (takeoff && label && takeoff->mapRectToScene(takeoff->boundingRect()).intersects(label->mapRectToScene(label->boundingRect()))
            && label->z() <= takeoff->z()) {
            _faults << QStringLiteral("%1-plan-survey: the takeoff marker is drawn over the Landing Area label").arg(_row);
        }
        // A rover's mission time counts its cruise speed alone: the speeds of multirotors and fixed
        // wings, by those names, were offered for it.
        if (_row.startsWith(QLatin1String("apm-rover-"))) {
            QQuickItem *cruise = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("missionDefaultsCruiseSpeedLabel"));
            if (!cruise || cruise->property("text").toString() != QLatin1String("Cruise speed")
                || XvfbRun::findVisible(_window->contentItem(), QString(), QStringLiteral("MR - Flight speed"))) {
                _faults << QStringLiteral("%1-plan-survey: a rover's expected speeds are not its cruise speed alone").arg(_row);
            }
        }
    }
    // The plan bar's menu, and the question Clear asks before it empties a plan with items.
    if (XvfbRun::findVisible(_window->contentItem(), QStringLiteral("planToolbar_menu"))) {
        QVERIFY(clickShown(QStringLiteral("planToolbar_menu")));
        QVERIFY(shown(QStringLiteral("planToolbar_download")));
        look(QStringLiteral("plan-menu"));
        QObject *menu = _window->findChild<QObject *>(QStringLiteral("planToolbarMenu"));
        QVERIFY(menu && QMetaObject::invokeMethod(menu, "close"));
        QTRY_VERIFY_WITH_TIMEOUT(!XvfbRun::findVisible(_window->contentItem(), QStringLiteral("planToolbar_download")), kWaitMs);
    }
    if (QQuickItem *clear = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("planToolbar_clear"));
        clear && clear->isEnabled() && XvfbRun::findVisible(_window->contentItem(), QStringLiteral("planAction_pattern"))
        && !XvfbRun::findVisible(_window->contentItem(), QStringLiteral("planTemplate_Survey"))) {
        XvfbRun::click(clear);
        QQuickItem *cancel = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((cancel = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_rejectButton"))), kWaitMs);
        look(QStringLiteral("plan-clear-question"));
        XvfbRun::click(cancel);
        QTRY_VERIFY_WITH_TIMEOUT(!XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_rejectButton")), kWaitMs);
    }
    // The pattern chooser that drops from the tool strip, once the plan has items (while it offers
    // templates the tool is greyed out and the chooser was never seen). A vehicle with one pattern
    // has no chooser: the tool adds it at once.
    QQuickItem *pattern = find(QStringLiteral("planAction_pattern"));
    if (pattern && pattern->isVisible() && pattern->isEnabled() && pattern->property("text").toString() == QLatin1String("Pattern")) {
        XvfbRun::click(pattern);
        (void) QTest::qWaitFor(
            [this] { return !XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("planPattern_")).isEmpty(); }, 3000);
        look(QStringLiteral("plan-pattern-chooser"));
        QTest::keyClick(_window.get(), Qt::Key_Escape);
        if (!XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("planPattern_")).isEmpty()) {
            XvfbRun::click(pattern);
        }
    }
}

void ScreensXvfbTest::walkOtherViews()
{
    for (const char *view : {"firmware", "vehicleFiles", "joystick"}) {
        QVERIFY(showView(QLatin1String(view)));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("toolDrawer"))->isVisible(), kWaitMs);
        // The vehicle's card is listed (it said "List directory failed"), and a folder of its logs opens.
        const bool files = qstrcmp(view, "vehicleFiles") == 0 && !_row.startsWith(QLatin1String("none"));
        const QStringList path = _row.startsWith(QLatin1String("px4-")) ? QStringList{"fs", "microsd", "log"}
                                                                        : QStringList{"APM", "LOGS", "00000001.BIN"};
        if (files) {
            QTRY_VERIFY_WITH_TIMEOUT(XvfbRun::findVisible(_window->contentItem(), QStringLiteral("ftpFileBrowser_row_") + path[0]), kWaitMs);
            QQuickItem *error = find(QStringLiteral("ftpFileBrowser_error"));
            QVERIFY(error && !error->isVisible());
        }
        look(QLatin1String(view));
        if (files) {
            for (int step = 0; step < 2; ++step) {
                QVERIFY(clickShown(QStringLiteral("ftpFileBrowser_row_") + path[step]));
                QTRY_VERIFY_WITH_TIMEOUT(XvfbRun::findVisible(_window->contentItem(), QStringLiteral("ftpFileBrowser_row_") + path[step + 1]), kWaitMs);
            }
            look(QStringLiteral("vehicleFiles-folder"));
        }
        if (qstrcmp(view, "firmware") == 0) {
            firmwarePageSaysSomething();
        }
    }
    QVERIFY(showView(QStringLiteral("fly")));
}

void ScreensXvfbTest::setupPageSaysSomething()
{
    QQuickItem *root = _window->contentItem();
    // The motor test shows the motors of the vehicle, or says it has none to test: never "unable to
    // determine motor count" above eight motors (a rover's outputs, a plane's throttle motor, an
    // ArduPilot plane that tests only a QuadPlane's lift motors).
    if (find(QStringLiteral("motorComponent")) && find(QStringLiteral("motorComponent"))->isVisible()) {
        QVERIFY(!XvfbRun::findVisible(root, QStringLiteral("motorComponent_countUnknown")));
        QStringList motors;
        for (int motor = 1; QQuickItem *button = XvfbRun::findVisible(root, QStringLiteral("motorComponent_motor%1").arg(motor)); ++motor) {
            motors << button->property("text").toString();
        }
        const bool none = XvfbRun::findVisible(root, QStringLiteral("motorComponent_notAvailable"));
        static const QList<std::pair<QString, QStringList>> expected{
            {"px4-multirotor", {"1", "2", "3", "4"}}, {"px4-fixedwing", {"1"}}, {"apm-copter", {"A", "B", "C", "D"}},
            {"apm-plane", {}}, {"apm-rover", {"Throttle", "Steering", "Throttle Left", "Throttle Right"}}};
        for (const auto &[kind, names] : expected) {
            if (_row.startsWith(kind + QLatin1Char('-'))) {
                QCOMPARE(motors, names);
                QCOMPARE(none, names.isEmpty());
            }
        }
    }
    if (XvfbRun::findVisible(root, QString(), QStringLiteral("Raw Channel Monitor"))) {
        QVERIFY(XvfbRun::findVisible(root, QStringLiteral("rawChannel0")) || XvfbRun::findVisible(root, QStringLiteral("rawChannelNone")));
    }
    if (QQuickItem *steps = XvfbRun::findVisible(root, QStringLiteral("lights_steps"))) {
        QVERIFY(!steps->property("currentText").toString().isEmpty());
    }
    // A generated page with no section for this vehicle says where its settings are. Its note stayed
    // hidden behind the battery sections' repeater (an item, visible, with nothing to show).
    const std::function<void(QQuickItem *)> notBlank = [&](QQuickItem *item) {
        if (!item->isVisible()) {
            return;
        }
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName() != QLatin1String("vehicleConfigPage_emptyText")) {
                notBlank(child);
                continue;
            }
            const QList<QQuickItem *> siblings = item->childItems();
            const bool sectionShown = std::any_of(siblings.cbegin(), siblings.cend(), [child](QQuickItem *other) {
                return other != child && other->isVisible() && other->height() > 0;
            });
            if (!sectionShown && !child->isVisible()) {
                _faults << QStringLiteral("%1: %2 shows nothing").arg(_row, item->parentItem() ? item->parentItem()->objectName() : QString());
            }
        }
    };
    notBlank(root);
    // A section's picture is drawn large enough to be read: at a line and a half high the
    // lettering of the return altitude's could not be.
    const qreal lineHeight = QFontMetricsF(QGuiApplication::font()).height();
    const std::function<void(QQuickItem *)> picturesReadable = [&](QQuickItem *item) {
        if (!item->isVisible()) {
            return;
        }
        if (item->objectName() == QLatin1String("configSectionPicture") && item->property("paintedHeight").toReal() < lineHeight * 3) {
            _faults << QStringLiteral("%1: section picture %2 drawn %3 px high")
                           .arg(_row, item->property("source").toString())
                           .arg(item->property("paintedHeight").toReal());
        }
        for (QQuickItem *child : item->childItems()) {
            picturesReadable(child);
        }
    };
    picturesReadable(root);
    // A switch that stands alone on a page sits beside its label, not across the page from it.
    for (const char *name : {"scripting_enable", "subMotor_arm"}) {
        if (QQuickItem *toggle = XvfbRun::findVisible(root, QLatin1String(name)); toggle && toggle->width() > toggle->implicitWidth() + 1) {
            _faults << QStringLiteral("%1: switch %2 %3 px from its label").arg(_row, QLatin1String(name)).arg(toggle->width() - toggle->implicitWidth());
        }
    }
}

void ScreensXvfbTest::firmwarePageSaysSomething()
{
    QQuickItem *root = _window->contentItem();
    QQuickItem *ports = XvfbRun::findVisible(root, QStringLiteral("firmwarePortCombo"));
    QVERIFY(ports);
    if (ports->property("currentIndex").toInt() < 0) {
        QCOMPARE(ports->property("displayText").toString(), QStringLiteral("No board found"));
    }
    QQuickItem *status = XvfbRun::findVisible(root, QStringLiteral("firmwareStatusLog"));
    QVERIFY(status);
    QTRY_VERIFY_WITH_TIMEOUT(status->property("text").toString().contains(QLatin1String("Orbisk - Brakka Mod can upgrade")), kWaitMs);
}

void ScreensXvfbTest::apart(const QString &first, const QString &second, const QString &shot)
{
    QQuickItem *a = XvfbRun::findVisible(_window->contentItem(), first);
    QQuickItem *b = XvfbRun::findVisible(_window->contentItem(), second);
    if (a && b && a->mapRectToScene(a->boundingRect()).intersects(b->mapRectToScene(b->boundingRect()))) {
        _faults << QStringLiteral("%1-%2: %3 covers %4").arg(_row, shot, first, second);
    }
}

void ScreensXvfbTest::axisLabelsDistinct(const QString &name)
{
    QQuickItem *strip = find(QStringLiteral("terrainStatus"));
    QVERIFY(strip);
    auto *axis = strip->property(qPrintable(name)).value<QObject *>();
    QVERIFY2(axis, qPrintable(name));
    const double min = axis->property("min").toDouble();
    const double max = axis->property("max").toDouble();
    QVERIFY2(max > min, qPrintable(name));
    QList<double> ticks;
    // QValueAxis::TicksDynamic (0): ticks from the anchor a fixed step apart; TicksFixed: an even split.
    if (axis->property("tickType").toInt() == 0) {
        const double step = axis->property("tickInterval").toDouble();
        QVERIFY2(step > 0, qPrintable(name));
        const double anchor = axis->property("tickAnchor").toDouble();
        for (double at = anchor + std::ceil((min - anchor) / step) * step; at <= max + step * 1e-9; at += step) {
            ticks << at;
        }
    } else {
        const int count = axis->property("tickCount").toInt();
        for (int i = 0; i < count; ++i) {
            ticks << min + (max - min) * i / (count - 1);
        }
    }
    QStringList labels;
    for (const double tick : std::as_const(ticks)) {
        labels << QString::number(qRound64(tick));
    }
    QStringList distinct = labels;
    distinct.removeDuplicates();
    if (distinct.size() != labels.size()) {
        _faults << QStringLiteral("%1-plan-empty: %2 labels repeat: %3").arg(_row, name, labels.join(QLatin1Char(' ')));
    }
}

void ScreensXvfbTest::sendTelemetry()
{
    const auto send = [this](const char *name, const QJsonObject &fields) {
        _peer->command({{"do", "send"}, {"name", name}, {"fields", fields}});
    };
    send("GPS_RAW_INT", {{"fix_type", 6}, {"lat", 473977420}, {"lon", 85455940}, {"alt", 488000}, {"eph", 70},
                         {"epv", 120}, {"vel", 0}, {"cog", 9000}, {"satellites_visible", 17}});
    send("GLOBAL_POSITION_INT", {{"lat", 473977420}, {"lon", 85455940}, {"alt", 488000}, {"relative_alt", 0}, {"hdg", 9000}});
    send("HOME_POSITION", {{"latitude", 473977420}, {"longitude", 85455940}, {"altitude", 488000}});
    send("SYS_STATUS", {{"onboard_control_sensors_present", 0x2f}, {"onboard_control_sensors_enabled", 0x2f},
                        {"onboard_control_sensors_health", 0x2f}, {"voltage_battery", 15800}, {"current_battery", 1250},
                        {"battery_remaining", 76}});
    send("BATTERY_STATUS", {{"id", 0}, {"voltages", QJsonArray{3950, 3950, 3950, 3950, 65535, 65535, 65535, 65535, 65535, 65535}},
                            {"current_battery", 1250}, {"current_consumed", 420}, {"battery_remaining", 76}, {"temperature", 3100}});
    send("RADIO_STATUS", {{"rssi", 180}, {"remrssi", 170}, {"txbuf", 90}, {"noise", 40}, {"remnoise", 45}});
    send("RC_CHANNELS", rcChannels());
    send("VIBRATION", {{"vibration_x", 12}, {"vibration_y", 9.5}, {"vibration_z", 22}});
    send("STATUSTEXT", {{"severity", 4}, {"text", "Preflight: compass calibration recommended"}});
}

void ScreensXvfbTest::withoutVehicle_data()
{
    QTest::addColumn<int>("lookIndex");
    for (int i = 0; i < 4; ++i) {
        QTest::newRow(qPrintable(kLooks[i].name())) << i;
    }
}

void ScreensXvfbTest::withoutVehicle()
{
    if (!onDisplay()) {
        return;
    }
    QFETCH(int, lookIndex);
    const Look &shape = kLooks[lookIndex];
    _row = QStringLiteral("none-") + shape.name();
    // A video source: its settings show, and the video takes the small frame beside the map.
    SettingsManager::instance()->videoSettings()->videoSource()->setRawValue(QStringLiteral("UDP h.264 Video Stream"));
    QVERIFY(open(shape));
    QVERIFY(mapSettled());
    // Nothing is sent to the source: the small frame says it waits, and for what (it was a black box).
    QVERIFY(shown(QStringLiteral("noVideoOverlay")));
    QCOMPARE(find(QStringLiteral("noVideoTitle"))->property("text").toString(), QStringLiteral("Waiting for video"));
    QCOMPARE(find(QStringLiteral("noVideoSource"))->property("text").toString(), QStringLiteral("UDP h.264 Video Stream"));
    // At these sizes the frame has room for it under the title.
    QVERIFY(find(QStringLiteral("noVideoSource"))->isVisible());
    look(QStringLiteral("fly"));
    // The video's picture-in-picture frame sat on the map's scale bar.
    apart(QStringLiteral("flyViewPipView"), QStringLiteral("flyViewMapScale"), QStringLiteral("fly"));
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    look(QStringLiteral("view-chooser"));
    QVERIFY(closeDrawer());
    walkPlan();
    walkAnalyze();
    walkOtherViews();
    walkSettings();
    walkLinkEditor();
    QVERIFY2(_faults.isEmpty(), qPrintable(_faults.join(QLatin1Char('\n'))));
}

Vehicle *ScreensXvfbTest::startKind(const Kind &kind)
{
    QJsonObject params{{"file", OBKTest::autopilotDataPath(QLatin1String(kind.params))}, {"hash", true}};
    // ArduPilot carries every value as a float holding it: sent byte-wise, its whole-number
    // parameters read as 0 (frame, servo functions and limits, light steps).
    if (kind.autopilot == 3) {
        params.insert(QStringLiteral("floatValues"), true);
    }
    if (kind.airframe) {
        params.insert(QStringLiteral("values"), QJsonObject{{"SYS_AUTOSTART", kind.airframe}, {"CA_AIRFRAME", kind.geometry},
                                                            {"CA_ROTOR_COUNT", kind.rotors}});
    }
    // ArduPilot as after its setup too: the radio calibrated (the flight modes page waits for it)
    // and, where the offline set leaves it undefined, a frame.
    if (kind.autopilot == 3) {
        QJsonObject values{{"RC1_MIN", 1000}};
        if (kind.frameClass) {
            values.insert(QStringLiteral("FRAME_CLASS"), kind.frameClass);
        }
        params.insert(QStringLiteral("values"), values);
    }
    // In a mode, as a vehicle is: custom modes on, PX4's Manual (main mode 1) or ArduPilot's first.
    // Until its plan is read too: the program's timers run on the fixture's clock, which only runs
    // while the test waits here. A plan message lost on a busy machine is asked for again after a
    // time-out on that clock, and with the clock stopped the Plan View's first sync never ended.
    return startVehicle({{"autopilot", kind.autopilot}, {"type", kind.type}, {"heartbeatMs", 250},
                                     {"baseMode", 1}, {"customMode", kind.autopilot == 12 ? 1 << 16 : 0},
                                     {"params", params}, {"logs", QJsonObject{{"entries", logEntries()}}}},
                                    [](Vehicle *v) {
                                        return v->parameterManager()->parametersReady() && v->initialPlanRequestComplete();
                                    },
                                    240000);
}

void ScreensXvfbTest::withVehicle_data()
{
    QTest::addColumn<int>("kindIndex");
    QTest::addColumn<int>("lookIndex");
    for (int kind = 0; kind < int(std::size(kKinds)); ++kind) {
        for (int shape = 0; shape < 4; ++shape) {
            if (everyLook() || shape == kind % 4) {
                addKindRow(kind, shape);
            }
        }
    }
}

void ScreensXvfbTest::withVehicle()
{
    if (!onDisplay()) {
        return;
    }
    QFETCH(int, kindIndex);
    QFETCH(int, lookIndex);
    const Kind &kind = kKinds[kindIndex];
    const Look &shape = kLooks[lookIndex];
    _row = kindRow(kindIndex, lookIndex);
    QVERIFY(open(shape));
    Vehicle *vehicle = startKind(kind);
    QVERIFY(vehicle);
    // Every setup page's icon is one the program has (PX4's Sensors, Safety and tuning pages named
    // files it lacks, and showed no icon).
    for (const QVariant &entry : vehicle->autopilotPlugin()->vehicleComponents()) {
        const auto *component = entry.value<VehicleComponent *>();
        QVERIFY(component);
        if (!QFile::exists(QLatin1Char(':') + component->iconResource())) {
            _faults << QStringLiteral("%1: %2 has no icon %3").arg(_row, component->name(), component->iconResource());
        }
    }
    // And so are the vehicle's own pictures, which its firmware plug-in names.
    for (const QString &image : {vehicle->vehicleImageOpaque(), vehicle->vehicleImageOutline()}) {
        if (!QFile::exists(QLatin1Char(':') + image)) {
            _faults << QStringLiteral("%1: no vehicle picture %2").arg(_row, image);
        }
    }
    // Sent again until the position is in: a machine too busy to read its socket in time loses
    // datagrams, and the program rightly waits for the next.
    const QDeadlineTimer positionDeadline(kWaitMs);
    do {
        sendTelemetry();
    } while (!QTest::qWaitFor([vehicle] { return vehicle->coordinate().isValid(); }, 5000) && !positionDeadline.hasExpired());
    QVERIFY(vehicle->coordinate().isValid());
    QVERIFY(mapSettled());
    look(QStringLiteral("fly"));
    apart(QStringLiteral("flyViewPipView"), QStringLiteral("flyViewMapScale"), QStringLiteral("fly"));
    // The confirmation bar of a guided action.
    if (QQuickItem *takeoff = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("flyViewAction_takeoff"))) {
        XvfbRun::click(takeoff);
        QVERIFY(shown(QStringLiteral("guidedBarConfirm")));
        look(QStringLiteral("fly-takeoff-confirm"));
        QVERIFY(clickShown(QStringLiteral("guidedBarCancel")));
    }
    walkIndicators();
    walkPlan();
    walkAnalyze();
    walkSetup();
    walkOtherViews();
    QVERIFY2(_faults.isEmpty(), qPrintable(_faults.join(QLatin1Char('\n'))));
}

void ScreensXvfbTest::withJoystick_data()
{
    QTest::addColumn<int>("kindIndex");
    QTest::addColumn<int>("lookIndex");
    // One kind of each autopilot; the dark palette first (where its pages went unseen).
    for (const int kind : {0, 2}) {
        for (int shape = 0; shape < 4; ++shape) {
            if (everyLook() || kLooks[shape].dark) {
                addKindRow(kind, shape);
            }
        }
    }
}

void ScreensXvfbTest::withJoystick()
{
    if (!onDisplay()) {
        return;
    }
    QFETCH(int, kindIndex);
    QFETCH(int, lookIndex);
    const Kind &kind = kKinds[kindIndex];
    _row = QStringLiteral("joystick-") + kindRow(kindIndex, lookIndex);
    // A gamepad as most operators have: two sticks, triggers, a dozen buttons and a hat.
    _joysticks = std::make_unique<VirtualJoysticks>();
    QVERIFY(_joysticks->attach(QStringLiteral("Screens Gamepad"), 6, 12, 1) >= 0);
    JoystickManager::instance()->init();
    Joystick *joystick = JoystickManager::instance()->activeJoystick();
    QVERIFY(joystick);
    QVERIFY(open(kLooks[lookIndex]));
    QVERIFY(startKind(kind));

    const auto lookAtPage = [this](const QString &name) {
        QTRY_VERIFY_WITH_TIMEOUT(XvfbRun::findVisible(_window->contentItem(), QStringLiteral("calibrationNext")), kWaitMs);
        // The monitor shows the gamepad's axes as they are read (at the polling rate, on the clock).
        QVERIFY(advanceUntil([this] { return XvfbRun::findVisible(_window->contentItem(), QStringLiteral("rawChannel5")); }));
        look(name);
        // Its button assignments and its settings, each tab in turn.
        for (const QString &tab : {QStringLiteral("buttons"), QStringLiteral("settings")}) {
            if (QQuickItem *button = XvfbRun::findVisible(_window->contentItem(), tab + QStringLiteral("TabButton"))) {
                QVERIFY(clickInView(tab + QStringLiteral("TabButton")));
                QTRY_VERIFY_WITH_TIMEOUT(button->property("checked").toBool(), kWaitMs);
                look(name + QLatin1Char('-') + tab);
                lookDownThePage(name + QLatin1Char('-') + tab, QStringLiteral("joystickPageFlickable"));
            }
        }
    };
    // As plugged in, and once calibrated (the operator may switch it on).
    for (const bool calibrated : {false, true}) {
        joystick->settings()->calibrated()->setRawValue(calibrated);
        const QString state = calibrated ? QStringLiteral("calibrated") : QStringLiteral("plugged");
        QVERIFY(showView(QStringLiteral("vehicleConfig")));
        QVERIFY(clickInView(QStringLiteral("vehicleConfig_comp_Joystick")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("vehicleConfig_comp_Joystick"))->property("checked").toBool(), kWaitMs);
        lookAtPage(QStringLiteral("setup-joystick-") + state);
        QVERIFY(showView(QStringLiteral("joystick")));
        lookAtPage(QStringLiteral("joystick-") + state);
    }
    QVERIFY(showView(QStringLiteral("firmware")));
    firmwarePageSaysSomething();
    look(QStringLiteral("firmware"));
    QVERIFY(showView(QStringLiteral("fly")));
    QVERIFY2(_faults.isEmpty(), qPrintable(_faults.join(QLatin1Char('\n'))));
}

void ScreensXvfbTest::languageBoxShowsTheProgramsLanguage()
{
    if (!onDisplay()) {
        return;
    }
    // As a fresh install leaves it: no language stored. The tests run with LC_ALL=C.UTF-8, which
    // names no language, and the program speaks its own: the box says so (it said Ukrainian).
    QSettings().remove(QStringLiteral("qLocaleLanguage"));
    SettingsTestHelpers::restartSettingsManager();
    SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(OBKCorePlugin::initialSetupPromptId());
    QVERIFY(open(kLooks[0]));
    QVERIFY(showView(QStringLiteral("settings")));
    QQuickItem *box = shown(QStringLiteral("settingsComboBox_qLocaleLanguage"));
    QVERIFY(box);
    QCOMPARE(box->property("displayText").toString(), QStringLiteral("English"));
    _row = QStringLiteral("language");
    look(QStringLiteral("settings-general"));
    QVERIFY2(_faults.isEmpty(), qPrintable(_faults.join(QLatin1Char('\n'))));
}

OBK_REGISTER_TEST(ScreensXvfbTest);
#include "ScreensXvfbTest.moc"
