#include "GeoTag/GeoTagTestFiles.h"
#include "QmlControls/OBKFileDialogController.h"
#include "QmlControls/OBKPalette.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Vehicle/MainWindowVehicleTest.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "common/OBKTestMain.h"
#include "common/SitlVehicle.h"
#include "common/XvfbRun.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtQml/QJSValue>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <functional>

// The Analyze view in the program's main window on a real X server, reached from the view
// chooser: which pages wait for a vehicle, the onboard logs and vibration pages over the scripted
// vehicle, and a page moved into a window of its own.
class AnalyzeViewXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    AnalyzeViewXvfbTest() : MainWindowVehicleTest(envFlag, "AnalyzeViewXvfbTest", "analyze-view") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init();
    void cleanup();
    void vehiclePagesWaitForAVehicle();
    void pageButtonsShowTheirIcons();
    void onboardLogsListedAndDownloaded();
    void onboardLogFolderDialogTakesTheLogsFolder();
    void vibration();
    void consoleTalksToTheShell();
    void consoleSaysTheShellIsSilent();
    void consoleOnTheArduPilotCopter();
    void messageViewShowsEveryField();
    void messageViewChartsAField();
    void messageViewSetsARate();
    void logViewerPopsOut();
    void geoTagsPhotos();

private:
    static constexpr const char *envFlag = "OBK_ANALYZE_VIEW_ON_DISPLAY";

    bool openAnalyzeView();
    // Types "help" into the console and waits, on the program's clock, for the notice that the
    // shell has not answered; keeps a screenshot of it.
    void helpGoesUnanswered(const QString &screenshotName);
    QString text(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }
};

void AnalyzeViewXvfbTest::init()
{
    if (XvfbRun::onDisplay(envFlag)) {
        setUpCase();
    }
}

void AnalyzeViewXvfbTest::cleanup()
{
    if (XvfbRun::onDisplay(envFlag)) {
        tearDownCase();
    }
}

bool AnalyzeViewXvfbTest::openAnalyzeView()
{
    return openWindow() && clickShown(QStringLiteral("viewSelectButton")) && clickShown(QStringLiteral("selectView_analyze"))
           && shown(QStringLiteral("analyzeView"));
}

void AnalyzeViewXvfbTest::vehiclePagesWaitForAVehicle()
{
    if (!onDisplay()) {
        return;
    }
    // Without a vehicle the view opens on the log viewer.
    QVERIFY(openAnalyzeView());
    QVERIFY(shown(QStringLiteral("logViewerPage")));
    QVERIFY(find(QStringLiteral("analyzePageButton_0"))->property("checked").toBool());
    screenshot(QStringLiteral("log-viewer"));

    // "Onboard Logs" waits for a vehicle, and stops waiting when one connects.
    QVERIFY(clickShown(QStringLiteral("analyzePageButton_1")));
    QVERIFY(shown(QStringLiteral("analyzeRequiresVehicle")));
    QCOMPARE(text(QStringLiteral("analyzeRequiresVehicle")), QStringLiteral("Requires a connected vehicle"));
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("logViewerPage")), kWaitMs);
    screenshot(QStringLiteral("requires-vehicle"));
    QVERIFY(startVehicle({{"autopilot", 3}, {"type", 2}, {"heartbeatMs", 250}}));
    QVERIFY(shown(QStringLiteral("onboardLogPage")));
    QVERIFY(!find(QStringLiteral("analyzeRequiresVehicle"))->isVisible());
    screenshot(QStringLiteral("onboard-logs"));
}

void AnalyzeViewXvfbTest::pageButtonsShowTheirIcons()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openAnalyzeView());
    // Each page's button shows its icon beside its title; three of the icons were missing files.
    const QVariantList pages = find(QStringLiteral("analyzeView"))->property("pages").toList();
    QCOMPARE(pages.size(), 6);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QQuickItem *button = shown(QStringLiteral("analyzePageButton_%1").arg(i));
        QVERIFY(button);
        QQuickItem *icon = nullptr;
        QQuickItem *title = nullptr;
        const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (!icon && child->inherits("QQuickImage") && child->isVisible()) {
                    icon = child;
                }
                if (!title && child->inherits("QQuickText") && child->isVisible()) {
                    title = child;
                }
                look(child);
            }
        };
        look(button);
        QVERIFY2(icon, qPrintable(button->property("text").toString()));
        // The title beside it is whole ("MAVLink Inspector" ran past the column).
        QVERIFY(title);
        QVERIFY2(title->mapToItem(button, QPointF(title->property("contentWidth").toReal(), 0)).x() <= button->width(),
                 qPrintable(title->property("text").toString()));
        // 1 is Image.Ready: a missing file leaves it at Error with nothing painted.
        QTRY_COMPARE_WITH_TIMEOUT(icon->property("status").toInt(), 1, kWaitMs);
        QVERIFY(icon->property("paintedWidth").toReal() > 0);
    }
    screenshot(QStringLiteral("page-buttons"));
}

void AnalyzeViewXvfbTest::onboardLogsListedAndDownloaded()
{
    if (!onDisplay()) {
        return;
    }
    const QString copterLog = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/ardupilot-dataflash/copter-4.7-sitl-flight.bin");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile small(dir.filePath(QStringLiteral("small.bin")));
    QVERIFY(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(2000, 'x'));
    small.close();
    // 2020-05-07 and the day before.
    const QJsonArray entries{QJsonObject{{"id", 1}, {"file", small.fileName()}, {"time", 1588842301 - 86400}},
                             QJsonObject{{"id", 2}, {"file", copterLog}, {"time", 1588842301}},
                             QJsonObject{{"id", 3}, {"file", small.fileName()}, {"time", 0}}};

    QVERIFY(openAnalyzeView());
    QVERIFY(startVehicle({{"autopilot", 3}, {"type", 2}, {"heartbeatMs", 250}, {"logs", QJsonObject{{"entries", entries}}}}));
    QVERIFY(clickShown(QStringLiteral("analyzePageButton_1")));
    QQuickItem *page = shown(QStringLiteral("onboardLogPage"));
    QVERIFY(page);
    // The page lists the vehicle's logs as it opens.
    QQuickItem *list = find(QStringLiteral("onboardLogList"));
    QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 3, kWaitMs);
    // The table, not the buttons beside it, takes most of the page (it was a sliver a few pixels
    // wide while the buttons stretched across).
    QVERIFY2(list->width() > page->width() * 0.6,
             qPrintable(QStringLiteral("table %1 of a page %2 wide").arg(list->width()).arg(page->width())));
    QVERIFY(list->height() > page->height() * 0.5);
    screenshot(QStringLiteral("onboard-logs-listed"));

    // The copter's flight (id 1: ArduPilot counts its logs from 1, the page from 0), chosen by its
    // check box, downloads into the folder the dialog gives.
    QQuickItem *copter = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(copter = XvfbRun::findVisible(list, QStringLiteral("onboardLogSelect_1")), kWaitMs);
    XvfbRun::click(copter);
    QTRY_VERIFY_WITH_TIMEOUT(copter->property("checked").toBool(), kWaitMs);
    const QString downloads = dir.filePath(QStringLiteral("downloads"));
    QVERIFY(QDir().mkpath(downloads));
    OBKFileDialogController::setTestNextFile(downloads);
    QVERIFY(clickShown(QStringLiteral("onboardLogDownload")));
    QQuickItem *status = find(QStringLiteral("onboardLogStatus_1"));
    QVERIFY(status);
    // The 2.3 MB log comes in 90-byte pieces: a bar beside its status shows how far it is.
    QQuickItem *bar = nullptr;
    QVERIFY(advanceUntil([&] {
        bar = XvfbRun::findVisible(list, QStringLiteral("onboardLogProgress_1"));
        return bar && bar->property("value").toDouble() > 0.3;
    }, 120000));
    QVERIFY(bar->property("value").toDouble() < 1.0);
    QVERIFY(bar->width() > page->width() * 0.1);
    QVERIFY(status->property("text").toString().endsWith(QLatin1String("/s)")));
    screenshot(QStringLiteral("onboard-logs-progress"));
    QVERIFY(advanceUntil([&] { return status->property("text").toString() == QLatin1String("Downloaded"); }, 120000));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), kWaitMs);
    const QStringList files = QDir(downloads).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile written(QDir(downloads).filePath(files.first()));
    QFile original(copterLog);
    QVERIFY(written.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll() == original.readAll());
    screenshot(QStringLiteral("onboard-logs-downloaded"));
}

void AnalyzeViewXvfbTest::onboardLogFolderDialogTakesTheLogsFolder()
{
    if (!onDisplay()) {
        return;
    }
    // A fresh save folder: its Logs folder is empty, as on a first flight.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SettingsTestHelpers::setSavePath(dir.filePath(QStringLiteral("Orbisk")));
    const QString logs = SettingsManager::instance()->appSettings()->logSavePath();
    QVERIFY(QDir(logs).exists());
    QFile small(dir.filePath(QStringLiteral("small.bin")));
    QVERIFY(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(3000, 'y'));
    small.close();
    const QJsonArray entries{QJsonObject{{"id", 1}, {"file", small.fileName()}, {"time", 1588842301}}};

    QVERIFY(openAnalyzeView());
    QVERIFY(startVehicle({{"autopilot", 3}, {"type", 2}, {"heartbeatMs", 250}, {"logs", QJsonObject{{"entries", entries}}}}));
    QVERIFY(clickShown(QStringLiteral("analyzePageButton_1")));
    QQuickItem *list = shown(QStringLiteral("onboardLogList"));
    QVERIFY(list);
    QQuickItem *entry = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(entry = XvfbRun::findVisible(list, QStringLiteral("onboardLogSelect_0")), kWaitMs);
    XvfbRun::click(entry);
    QTRY_VERIFY_WITH_TIMEOUT(entry->property("checked").toBool(), kWaitMs);

    // The dialog opens in the Logs folder, and that folder can be chosen as it is.
    QVERIFY(clickShown(QStringLiteral("onboardLogDownload")));
    const auto openButton = [this]() -> QQuickItem * {
        QQuickItem *found = nullptr;
        const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (!found && child->isVisible() && child->inherits("QQuickAbstractButton")
                    && child->property("text").toString().remove(QLatin1Char('&')) == QLatin1String("Open")) {
                    found = child;
                }
                look(child);
            }
        };
        look(_window->contentItem());
        return found;
    };
    QTRY_VERIFY_WITH_TIMEOUT(openButton(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(openButton()->isEnabled(), kWaitMs);
    screenshot(QStringLiteral("onboard-logs-folder"));
    QVERIFY(XvfbRun::clickWhenStill(_window.get(), openButton, kWaitMs));
    QQuickItem *status = find(QStringLiteral("onboardLogStatus_0"));
    QVERIFY(status);
    QVERIFY(advanceUntil([&] { return status->property("text").toString() == QLatin1String("Downloaded"); }, 120000));
    QCOMPARE(QDir(logs).entryList(QDir::Files).size(), 1);
}

void AnalyzeViewXvfbTest::vibration()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openAnalyzeView());
    QVERIFY(startVehicle({{"autopilot", 3}, {"type", 2}, {"heartbeatMs", 250}}));
    QVERIFY(clickShown(QStringLiteral("analyzePageButton_5")));
    QVERIFY(shown(QStringLiteral("vibrationPage")));
    // Nothing reported yet.
    QVERIFY(shown(QStringLiteral("vibrationNotAvailable")));
    screenshot(QStringLiteral("vibration-none"));

    _peer->command({{"do", "send"}, {"name", "VIBRATION"},
                    {"fields", QJsonObject{{"vibration_x", 120}, {"vibration_y", 29.6}, {"vibration_z", 0},
                                           {"clipping_0", 3}, {"clipping_1", 0}, {"clipping_2", 7}}}});
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("vibrationLabelX")), QStringLiteral("X (120)"), kWaitMs);
    QCOMPARE(text(QStringLiteral("vibrationLabelY")), QStringLiteral("Y (30)"));
    QCOMPARE(text(QStringLiteral("vibrationClip3")), QStringLiteral("Accel 3: 7"));
    QVERIFY(!find(QStringLiteral("vibrationNotAvailable"))->isVisible());
    // 120 is past the top of the bar: it is full, no more.
    QQuickItem *bar = find(QStringLiteral("vibrationBarX"));
    QCOMPARE(bar->property("fill").toDouble(), 1.0);
    // The marks have their values beside them, level with the bars.
    QQuickItem *scale = shown(QStringLiteral("vibrationScale"));
    QVERIFY(scale);
    QStringList marks;
    const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (child->isVisible() && child->inherits("QQuickText") && !child->property("text").toString().trimmed().isEmpty()) {
                marks.append(child->property("text").toString());
                const qreal middle = child->mapToItem(bar, QPointF(0, child->height() / 2)).y();
                if (child->property("text").toString() == QLatin1String("30")) {
                    QVERIFY(qAbs(middle - bar->height() * 2 / 3) < 2);
                }
            }
            look(child);
        }
    };
    look(scale);
    QCOMPARE(marks, (QStringList{"0", "30", "60", "90"}));
    screenshot(QStringLiteral("vibration-120"));
}

void AnalyzeViewXvfbTest::consoleTalksToTheShell()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openAnalyzeView());
    QVERIFY(startVehicle({{"autopilot", 12}, {"type", 2}, {"heartbeatMs", 250}}));
    QVERIFY(clickShown(QStringLiteral("analyzePageButton_3")));
    // On the desktop the command is typed into the screen, behind the prompt.
    QQuickItem *screen = shown(QStringLiteral("mavlinkConsoleScreen"));
    QVERIFY(screen);
    QVERIFY(!find(QStringLiteral("mavlinkConsoleCommand"))->isVisible());
    QQuickItem *page = find(QStringLiteral("mavlinkConsolePage"));
    QVERIFY(page);
    const auto command = [&] {
        QVariant value;
        QMetaObject::invokeMethod(page, "typedCommand", Q_RETURN_ARG(QVariant, value));
        return value.toString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(text(QStringLiteral("mavlinkConsoleScreen")).contains(QStringLiteral("&gt;") + QChar(0x00A0)),
                             kWaitMs);
    XvfbRun::click(screen);
    for (const char c : QByteArray("warn foo")) {
        QTest::keyClick(_window.get(), c);
    }
    QCOMPARE(command(), QStringLiteral("warn foo"));
    QTest::keyClick(_window.get(), Qt::Key_Return);
    // The shell's answer, its warning in colour.
    // The document keeps the console's no-break spaces as characters.
    const QString warning = QStringLiteral("<span style=\" color:%1;\">WARN</span>%2foo")
                                .arg(OBKPalette().colorOrange().name(), QChar(0x00A0));
    QTRY_VERIFY_WITH_TIMEOUT(text(QStringLiteral("mavlinkConsoleScreen")).contains(warning), kWaitMs);
    QCOMPARE(command(), QString());
    // Up brings the command back behind the shell's output.
    QTest::keyClick(_window.get(), Qt::Key_Up);
    QCOMPARE(command(), QStringLiteral("warn foo"));
    QVERIFY(text(QStringLiteral("mavlinkConsoleScreen")).contains(warning));
    screenshot(QStringLiteral("console"));
}

void AnalyzeViewXvfbTest::consoleSaysTheShellIsSilent()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openAnalyzeView());
    // An ArduPilot copter has no shell: it answers nothing at all.
    QVERIFY(startVehicle({{"autopilot", 3}, {"type", 2}, {"heartbeatMs", 250}, {"shell", false}}));
    helpGoesUnanswered(QStringLiteral("console-no-shell"));
}

void AnalyzeViewXvfbTest::helpGoesUnanswered(const QString &screenshotName)
{
    QVERIFY(clickShown(QStringLiteral("analyzePageButton_3")));
    QQuickItem *screen = shown(QStringLiteral("mavlinkConsoleScreen"));
    QVERIFY(screen);
    QVERIFY(!find(QStringLiteral("mavlinkConsoleNoAnswer"))->isVisible());
    XvfbRun::click(screen);
    for (const char c : QByteArray("help")) {
        QTest::keyClick(_window.get(), c);
    }
    QTest::keyClick(_window.get(), Qt::Key_Return);
    QVERIFY(advanceUntil([&] { return find(QStringLiteral("mavlinkConsoleNoAnswer"))->isVisible(); }));
    QVERIFY(shown(QStringLiteral("mavlinkConsoleNoAnswer")));
    screenshot(screenshotName);
}

void AnalyzeViewXvfbTest::consoleOnTheArduPilotCopter()
{
    if (!onDisplay()) {
        return;
    }
    // The real ArduPilot copter: it offers no shell over MAVLink, and says nothing back.
    QVERIFY(openAnalyzeView());
    quint16 port = 0;
    QVERIFY(_fixture->udpLink(QStringLiteral("SITL copter"), false, &port));
    SitlVehicle copter;
    QString error;
    QVERIFY2(copter.start(SitlVehicle::Kind::Copter, port, &error), qPrintable(error));
    // Its first HEARTBEAT takes seconds, far more on a loaded machine.
    QTRY_VERIFY2_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(1), copter.output().right(2000).constData(),
                              120000);
    Vehicle *vehicle = MultiVehicleManager::instance()->getVehicleById(1);
    QVERIFY(advanceUntil([&] { return MultiVehicleManager::instance()->activeVehicle() == vehicle; }));
    QVERIFY(vehicle->apmFirmware());
    helpGoesUnanswered(QStringLiteral("console-ardupilot-copter"));
}

void AnalyzeViewXvfbTest::messageViewShowsEveryField()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openAnalyzeView());
    // At 1280x720 the list of fields was a box some five rows high over an empty area.
    _window->resize(1280, 720);
    QVERIFY(startVehicle({{"autopilot", 12}, {"type", 2}, {"heartbeatMs", 250}}));
    QVERIFY(clickShown(QStringLiteral("analyzePageButton_4")));
    QVERIFY(shown(QStringLiteral("mavlinkMessageViewPage")));
    _peer->command({{"do", "send"}, {"name", "ATTITUDE"}, {"fields", QJsonObject{{"roll", 0.25}}}});
    _peer->command({{"do", "send"}, {"name", "GLOBAL_POSITION_INT"},
                    {"fields", QJsonObject{{"lat", 473977420}, {"lon", 85455940}, {"alt", 488000}}}});
    QVERIFY(clickShown(QStringLiteral("messageViewMessage_GLOBAL_POSITION_INT")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("messageViewMessageName")), QStringLiteral("GLOBAL_POSITION_INT (33)"),
                              kWaitMs);
    QQuickItem *fields = shown(QStringLiteral("messageViewFields"));
    QVERIFY(fields);
    QTRY_COMPARE_WITH_TIMEOUT(fields->property("count").toInt(), 9, kWaitMs);
    // Every field in view, none left to scroll to.
    QTRY_VERIFY_WITH_TIMEOUT(fields->height() + 1 >= fields->property("contentHeight").toReal(), kWaitMs);
    QVERIFY(shown(QStringLiteral("messageViewPlot0_hdg")));
    screenshot(QStringLiteral("message-view-fields"));
}

void AnalyzeViewXvfbTest::messageViewChartsAField()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openAnalyzeView());
    QVERIFY(startVehicle({{"autopilot", 12}, {"type", 2}, {"heartbeatMs", 250}}));
    QVERIFY(clickShown(QStringLiteral("analyzePageButton_4")));
    QVERIFY(shown(QStringLiteral("mavlinkMessageViewPage")));
    _peer->command({{"do", "send"}, {"name", "BATTERY_STATUS"}, {"fields", QJsonObject{{"id", 1}, {"current_consumed", 250}}}});
    QVERIFY(shown(QStringLiteral("messageViewChartHint")));
    QVERIFY(clickShown(QStringLiteral("messageViewMessage_BATTERY_STATUS [1]")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("messageViewMessageName")), QStringLiteral("BATTERY_STATUS [1] (147)"), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("messageViewPlot0_current_consumed")));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("messageViewPlot0_current_consumed"))->property("checked").toBool(), kWaitMs);
    // A field plotted in one chart cannot go into the other.
    QVERIFY(!find(QStringLiteral("messageViewPlot1_current_consumed"))->property("enabled").toBool());
    for (int i = 0; i < 5; ++i) {
        _peer->command({{"do", "send"}, {"name", "BATTERY_STATUS"}, {"fields", QJsonObject{{"id", 1}, {"current_consumed", 250 + 40 * i}}}});
    }
    // Only the chart with a field takes room; it redraws on the program's clock.
    QQuickItem *panel = find(QStringLiteral("messageViewChartPanel0"));
    QVERIFY(panel && panel->isVisible());
    QVERIFY(!find(QStringLiteral("messageViewChartPanel1"))->isVisible());
    QVERIFY(!find(QStringLiteral("messageViewChartHint"))->isVisible());
    // The list of a long message leaves the chart room to be read.
    QQuickItem *page = find(QStringLiteral("mavlinkMessageViewPage"));
    QTRY_VERIFY2_WITH_TIMEOUT(panel->height() >= page->height() / 4,
                              qPrintable(QStringLiteral("chart %1 high on a page %2 high").arg(panel->height()).arg(page->height())),
                              kWaitMs);
    const auto pointCount = [panel] {
        const QJSValue plotted = panel->property("_plotted").value<QJSValue>();
        QObject *series = plotted.property(0).property("series").toQObject();
        return series ? series->property("count").toInt() : 0;
    };
    // The chart plots what came lately by the program's clock, which runs ahead here: the vehicle
    // keeps reporting while it does.
    int sent = 0;
    QVERIFY(advanceUntil([&] {
        _peer->command({{"do", "send"}, {"name", "BATTERY_STATUS"}, {"fields", QJsonObject{{"id", 1}, {"current_consumed", 450 + sent++}}}});
        return pointCount() > 0;
    }, kWaitMs));
    screenshot(QStringLiteral("message-view"));
}

void AnalyzeViewXvfbTest::messageViewSetsARate()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openAnalyzeView());
    // The vehicle keeps the rates it is given; ATTITUDE (30) goes at 50 Hz unless told otherwise.
    const QJsonObject intervals{{"defaults", QJsonObject{{"30", 20000}}}};
    QVERIFY(startVehicle({{"autopilot", 12}, {"type", 2}, {"heartbeatMs", 250}, {"intervals", intervals}}));
    QVERIFY(clickShown(QStringLiteral("analyzePageButton_4")));
    QVERIFY(shown(QStringLiteral("mavlinkMessageViewPage")));
    _peer->command({{"do", "send"}, {"name", "ATTITUDE"}, {"fields", QJsonObject{{"roll", 0.5}}}});
    QVERIFY(clickShown(QStringLiteral("messageViewMessage_ATTITUDE")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("messageViewMessageName")), QStringLiteral("ATTITUDE (30)"), kWaitMs);
    // Chosen, the message shows the rate the vehicle reports for it.
    QQuickItem *setRate = shown(QStringLiteral("messageViewSetRate"));
    QVERIFY(setRate);
    const auto shows = [setRate](const char *rate) {
        return setRate->property("displayText").toString() == QLatin1String(rate);
    };
    // The vehicle's own requests at connection go first; they may wait on the program's clock.
    QVERIFY(advanceUntil([&] { return shows("50Hz"); }));

    // "2Hz" from the list the box opens.
    XvfbRun::click(setRate);
    auto *popup = setRate->property("popup").value<QObject *>();
    QVERIFY(popup);
    QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), kWaitMs);
    int index = -1;
    QVERIFY(QMetaObject::invokeMethod(setRate, "find", Q_RETURN_ARG(int, index), Q_ARG(QString, QStringLiteral("2Hz"))));
    QVERIFY(index >= 0);
    auto *list = popup->property("contentItem").value<QQuickItem *>();
    QVERIFY(list);
    const auto choice = [list, index] {
        QQuickItem *item = nullptr;
        (void)QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item && item->isVisible() ? item : nullptr;
    };
    QVERIFY(XvfbRun::clickWhenStill(_window.get(), choice, kWaitMs));

    // The vehicle is told 500,000 us for message 30, and the rate it then reports is shown.
    const QJsonObject kept = _peer->waitForEvent(QStringLiteral("messageInterval"), {{"messageId", 30}}, kWaitMs);
    QCOMPARE(kept.value("intervalUs").toInt(), 500000);
    QVERIFY(advanceUntil([&] { return shows("2Hz"); }));
    QTRY_VERIFY_WITH_TIMEOUT(!popup->property("visible").toBool(), kWaitMs);
    screenshot(QStringLiteral("message-view-rate"));
}

void AnalyzeViewXvfbTest::logViewerPopsOut()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openAnalyzeView());
    QQuickItem *first = shown(QStringLiteral("logViewerPage"));
    QVERIFY(first);
    QVERIFY(clickShown(QStringLiteral("analyzePagePopout")));

    // The page moves to a window of its own, popped out; a fresh one takes its place.
    QQuickWindow *popup = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((popup = qobject_cast<QQuickWindow *>(first->window())) && popup != _window.get()
                                 && popup->isVisible(),
                             kWaitMs);
    QVERIFY(first->property("popped").toBool());
    QVERIFY(first->isVisible());
    QCOMPARE(popup->title(), QStringLiteral("Log Viewer"));
    QQuickItem *second = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((second = find(QStringLiteral("logViewerPage"))) && second != first && second->isVisible(),
                             kWaitMs);
    QVERIFY(!second->property("popped").toBool());
    // A popped page offers no second pop-out.
    QQuickItem *popoutInWindow = XvfbRun::find(popup->contentItem(), QStringLiteral("analyzePagePopout"));
    QVERIFY(popoutInWindow && !popoutInWindow->isVisible());
    screenshot(QStringLiteral("popped-out"));
    popup->close();
}

void AnalyzeViewXvfbTest::geoTagsPhotos()
{
    if (!onDisplay()) {
        return;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = GeoTagTestFiles::cameraLog(dir);
    QVERIFY(!log.isEmpty());
    const QString photos = dir.filePath(QStringLiteral("photos"));
    const QDateTime first(QDate(2024, 5, 1), QTime(12, 0, 0));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(GeoTagTestFiles::makePhoto(photos + QStringLiteral("/IMG_%1.jpg").arg(i), first.addSecs(5 * i)));
    }

    // No vehicle needed: the page opens from the view's list as it is.
    QVERIFY(openAnalyzeView());
    QVERIFY(clickShown(QStringLiteral("analyzePageButton_2")));
    QVERIFY(shown(QStringLiteral("geoTagPage")));
    for (const auto &[name, value] : {std::pair{QStringLiteral("geoTagLogFile"), log},
                                      std::pair{QStringLiteral("geoTagImageDirectory"), photos}}) {
        QQuickItem *field = shown(name);
        QVERIFY(field);
        XvfbRun::click(field);
        QTest::keySequence(_window.get(), QKeySequence::SelectAll);
        for (const QChar c : value) {
            QTest::keyClick(_window.get(), c.toLatin1());
        }
        QTest::keyClick(_window.get(), Qt::Key_Tab);
    }
    QVERIFY(clickShown(QStringLiteral("geoTagStart")));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("geoTagSummary")) && find(QStringLiteral("geoTagSummary"))->isVisible(), 120000);
    QCOMPARE(text(QStringLiteral("geoTagSummary")), QStringLiteral("Tagged: 3   Skipped: 0   Failed: 0"));
    QCOMPARE(text(QStringLiteral("geoTagStatus_2")), QStringLiteral("Tagged"));
    screenshot(QStringLiteral("geotag"));
    const QJsonObject tags = GeoTagTestFiles::exiftool(photos + QStringLiteral("/TAGGED/IMG_2.jpg"));
    QCOMPARE(tags.value("GPS:GPSLatitude").toDouble(), 33.5);
    QCOMPARE(tags.value("GPS:GPSLatitudeRef").toString(), QStringLiteral("S"));
}

OBK_REGISTER_TEST(AnalyzeViewXvfbTest);
#include "AnalyzeViewXvfbTest.moc"
