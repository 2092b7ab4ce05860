#include "Comms/LogReplayLink.h"
#include "Comms/LogReplayLinkController.h"
#include "QmlControls/OBKFileDialogController.h"
#include "QmlControls/OBKPalette.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "common/MainWindowFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The log viewer in the program's main window on Xvfb, reached from the view chooser by clicks,
// with the shared sample logs.
class LogViewerPageXvfbTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

public:
    LogViewerPageXvfbTest() : MainWindowFixture(envFlag, "LogViewerPageXvfbTest", "log-viewer", kWaitMs) {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { (void) setUpWindowCase(); }
    void cleanup();
    void chartAndMap();
    void chartAxesReadOnTheDarkPalette();
    void changedOnlyOnPx4Log();
    void telemetryReplayRefusedWithVehicle();
    void telemetryLogShowsMessageView();
    void damagedLogNotice();
    void prefixedDataFlashLogNotice();
    void damagedLogModeBar();
    void simulatedPx4LogHeader();

private:
    static constexpr const char *envFlag = "OBK_LOG_VIEWER_PAGE_ON_DISPLAY";
    static constexpr int kWaitMs = 60000;

    // Opens the main window, the Analyze view and the log viewer, and loads the log as the file
    // dialog would hand it over; the page, or null.
    QQuickItem *openLog(const QString &path);
    int listCount(const QString &name) const;
    // Types into the field panel's search, replacing what was there.
    bool search(const QString &text);
    // From the main window to the log viewer, then the log given to the file dialog of one of
    // its open buttons; the page once the log is loaded, or null.
    QQuickItem *openByButton(const QString &button, const QString &path);

    std::unique_ptr<PeerVehicleFixture> _vehicle;
};

void LogViewerPageXvfbTest::cleanup()
{
    closeWindow();
    if (_vehicle) {
        OBKTest::setActiveVehicleNow(nullptr);
        _vehicle.reset();
    }
}

bool LogViewerPageXvfbTest::search(const QString &text)
{
    QQuickItem *field = shown(QStringLiteral("logViewerFieldSearch"));
    if (!field) {
        return false;
    }
    XvfbRun::click(field);
    field->forceActiveFocus();
    QTest::keyClick(_window.get(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text) {
        QTest::keyClick(_window.get(), c.toLatin1());
    }
    return field->property("text").toString() == text;
}

int LogViewerPageXvfbTest::listCount(const QString &name) const
{
    QQuickItem *list = find(name);
    return list ? list->property("count").toInt() : -1;
}

QQuickItem *LogViewerPageXvfbTest::openLog(const QString &path)
{
    if (!openWindow()) {
        return nullptr;
    }
    if (!clickShown(QStringLiteral("viewSelectButton")) || !clickShown(QStringLiteral("selectView_analyze"))
        || !clickShown(QStringLiteral("analyzePageButton_0"))) {
        return nullptr;
    }
    QQuickItem *page = shown(QStringLiteral("logViewerPage"));
    if (!page) {
        return nullptr;
    }
    QMetaObject::invokeMethod(page, "loadFile", Q_ARG(QVariant, path));
    QObject *controller = page->property("controller").value<QObject *>();
    if (!QTest::qWaitFor([&] { return controller->property("hasLoadedLog").toBool(); }, kWaitMs)) {
        return nullptr;
    }
    return page;
}

void LogViewerPageXvfbTest::chartAndMap()
{
    if (!onDisplay()) {
        return;
    }
    QQuickItem *page = openLog(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/ardupilot-dataflash/copter-4.7-sitl-flight.bin"));
    QVERIFY(page);
    QCOMPARE(find("logViewerFileName")->property("text").toString(), QStringLiteral("copter-4.7-sitl-flight.bin"));
    screenshot(QStringLiteral("opened"));

    // Two fields found with the panel's search and ticked give two lines.
    QVERIFY(search(QStringLiteral("att.roll")));
    QVERIFY(clickShown(QStringLiteral("logViewerField_ATT.Roll")));
    QVERIFY(search(QStringLiteral("att.pitch")));
    QVERIFY(clickShown(QStringLiteral("logViewerField_ATT.Pitch")));
    QQuickItem *chart = find(QStringLiteral("logViewerChart"));
    QTRY_COMPARE_WITH_TIMEOUT(chart->property("lineCount").toInt(), 2, kWaitMs);
    QVERIFY(find("logViewerBarModes")->isVisible());

    // A drag across the plot zooms to the dragged span.
    QObject *view = chart->property("chart").value<QObject *>();
    const double fullSpan = view->property("fullMax").toDouble() - view->property("fullMin").toDouble();
    QQuickItem *mouse = shown(QStringLiteral("logViewerChartMouse"));
    QVERIFY(mouse);
    const QPoint from = mouse->mapToScene(QPointF(mouse->width() * 0.25, mouse->height() / 2)).toPoint();
    const QPoint to = mouse->mapToScene(QPointF(mouse->width() * 0.75, mouse->height() / 2)).toPoint();
    QTest::mousePress(_window.get(), Qt::LeftButton, {}, from);
    for (int x = from.x(); x <= to.x(); x += 20) {
        QTest::mouseMove(_window.get(), QPoint(x, from.y()));
    }
    QTest::mouseRelease(_window.get(), Qt::LeftButton, {}, to);
    QTRY_VERIFY_WITH_TIMEOUT(view->property("zoomed").toBool(), kWaitMs);
    const double span = view->property("zoomMax").toDouble() - view->property("zoomMin").toDouble();
    QVERIFY2(span > fullSpan * 0.4 && span < fullSpan * 0.6, qPrintable(QString::number(span / fullSpan)));

    // A click places the cursor; its pop-up names the mode.
    XvfbRun::click(mouse);
    QQuickItem *popup = shown(QStringLiteral("logViewerCursorPopup"));
    QVERIFY(popup);
    QStringList rows;
    QList<QQuickItem *> items{popup};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        items += item->childItems();
        if (item->objectName() == QLatin1String("logViewerCursorRow")) {
            rows.append(item->property("text").toString());
        }
    }
    QVERIFY2(!rows.isEmpty() && rows.first().startsWith(QStringLiteral("Mode: ")), qPrintable(rows.join('|')));
    screenshot(QStringLiteral("chart"));

    // The Map tab draws the flight as a red line.
    QVERIFY(clickShown(QStringLiteral("logViewerTab_Map")));
    QQuickItem *track = shown(QStringLiteral("logViewerTrack"));
    QVERIFY(track);
    QVERIFY(track->property("path").toList().size() > 10);
    QCOMPARE(track->property("line").value<QObject *>()->property("color").value<QColor>(), QColor(Qt::red));
    // Below the map the GPS altitude, on the zoom and cursor of the main chart.
    QQuickItem *alt = shown(QStringLiteral("logViewerAltChart"));
    QVERIFY(alt);
    QCOMPARE(alt->property("field").toString(), QStringLiteral("GPS.Alt"));
    QTRY_VERIFY_WITH_TIMEOUT(alt->property("pointCount").toInt() > 10, kWaitMs);
    QCOMPARE(alt->property("zoomMin").toDouble(), view->property("zoomMin").toDouble());
    QCOMPARE(alt->property("zoomMax").toDouble(), view->property("zoomMax").toDouble());
    QCOMPARE(alt->property("cursorTime").toDouble(), view->property("cursorTime").toDouble());
    screenshot(QStringLiteral("map"));
}

namespace {

// The parts of `area` that hold something drawn, one after another along the rows (Qt::Vertical)
// or the columns (Qt::Horizontal): runs of lines with a pixel apart from the area's most common
// colour, each cut to the lines it spans. A gap of two lines or less (between two glyphs) does not
// end a run.
QList<QRect> drawnRuns(const QImage &image, const QRect &area, Qt::Orientation along)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    const bool rows = along == Qt::Vertical;
    const int first = rows ? area.top() : area.left();
    const int last = rows ? area.bottom() : area.right();
    QList<QRect> runs;
    int start = -1;
    for (int line = first; line <= last + 1; ++line) {
        bool drawn = false;
        for (int across = rows ? area.left() : area.top(); line <= last && across <= (rows ? area.right() : area.bottom()); ++across) {
            const QRgb pixel = rows ? image.pixel(across, line) : image.pixel(line, across);
            if (OBKTest::contrastRatio(QColor::fromRgb(pixel), QColor::fromRgb(background)) > 1.2) {
                drawn = true;
                break;
            }
        }
        if (drawn && start < 0) {
            start = line;
            if (!runs.isEmpty() && start - (rows ? runs.last().bottom() : runs.last().right()) <= 3) {
                start = rows ? runs.last().top() : runs.last().left();
                runs.removeLast();
            }
        } else if (!drawn && start >= 0) {
            runs << (rows ? QRect(area.left(), start, area.width(), line - start) : QRect(start, area.top(), line - start, area.height()));
            start = -1;
        }
    }
    return runs;
}

} // namespace

// The chart's axis texts read on the dark palette (they were the chart's own dark grey), and the
// time axis's title is whole (it was cut to "..." for want of room under the time labels).
void LogViewerPageXvfbTest::chartAxesReadOnTheDarkPalette()
{
    if (!onDisplay()) {
        return;
    }
    SettingsManager::instance()->appSettings()->indoorPalette()->setRawValue(1);
    OBKPalette::setGlobalTheme(OBKPalette::Dark);
    QVERIFY(openLog(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/px4-ulog/sample_px4_events.ulg")));
    QVERIFY(search(QStringLiteral("battery_status.voltage")));
    QStringList fields;
    QTRY_VERIFY_WITH_TIMEOUT(!(fields = XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("logViewerField_"))).isEmpty(),
                             kWaitMs);
    QVERIFY(clickShown(fields.first()));
    QQuickItem *chart = find(QStringLiteral("logViewerChart"));
    QTRY_COMPARE_WITH_TIMEOUT(chart->property("lineCount").toInt(), 1, kWaitMs);
    QQuickItem *view = chart->property("chart").value<QQuickItem *>();
    // The time axis spans the 31 s flight: topics logged with a zero stamp once stretched it from
    // the clock's origin, and the line sat at the right edge.
    const double span = view->property("fullMax").toDouble() - view->property("fullMin").toDouble();
    QVERIFY2(span > 30 && span < 32, qPrintable(QString::number(span)));
    // The log is stamped from the Unix epoch: its elapsed time counts from its first record, not
    // from 1970.
    const QStringList labels = view->property("axisLabelTexts").toStringList();
    QCOMPARE(labels.size(), 5);
    QCOMPARE(labels.first(), QStringLiteral("0s"));
    QVERIFY2(labels.last() == QStringLiteral("30s") || labels.last() == QStringLiteral("31s"), qPrintable(labels.join(' ')));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("chart-dark"));
    const QImage image = _window->grabWindow();
    const QRectF plot = view->property("plotArea").toRectF();

    // Left of the plot, from the plot outwards, past the ticks: the values, then the axis's title.
    const QRect left = view->mapRectToScene(QRectF(0, plot.y(), plot.x() - 7, plot.height())).toAlignedRect();
    QList<QRect> runs = drawnRuns(image, left, Qt::Horizontal);
    QVERIFY2(runs.size() >= 2 && runs.last().width() >= 10,
             qPrintable(QStringLiteral("%1 texts left of the plot, the nearest %2 px wide").arg(runs.size()).arg(runs.value(runs.size() - 1).width())));
    const QList<std::pair<QString, QRect>> texts{{QStringLiteral("values"), runs.last()},
                                                 {QStringLiteral("value title"), runs.at(runs.size() - 2)}};
    // Under the plot: our own time labels, then the axis's title.
    const QRect below = view->mapRectToScene(QRectF(plot.x(), plot.bottom() + 3, plot.width(), view->height() - plot.bottom() - 3))
                            .toAlignedRect();
    runs = drawnRuns(image, below, Qt::Vertical);
    QVERIFY2(runs.size() >= 2, qPrintable(QStringLiteral("%1 texts under the plot").arg(runs.size())));
    const QRect timeTitle = runs.at(1);
    for (const auto &[name, area] : texts + QList<std::pair<QString, QRect>>{{QStringLiteral("time title"), timeTitle}}) {
        const double contrast = LayoutCheck::drawnContrast(image, area);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1 at %2,%3: contrast %4").arg(name).arg(area.x()).arg(area.y()).arg(contrast)));
    }
    QObject *timeAxis = view->property("axisX").value<QObject *>();
    const QString title = timeAxis->property("titleText").toString();
    QCOMPARE(title, QStringLiteral("Elapsed"));
    const QList<QRect> drawnTitle = drawnRuns(image, timeTitle, Qt::Horizontal);
    QVERIFY(!drawnTitle.isEmpty());
    const int drawnWidth = drawnTitle.last().right() - drawnTitle.first().left() + 1;
    const qreal textWidth = QFontMetricsF(timeAxis->property("titleFont").value<QFont>()).horizontalAdvance(title);
    QVERIFY2(drawnWidth >= textWidth * 0.8, qPrintable(QStringLiteral("time title %1 px wide, \"%2\" is %3").arg(drawnWidth).arg(title).arg(textWidth)));
}

void LogViewerPageXvfbTest::changedOnlyOnPx4Log()
{
    if (!onDisplay()) {
        return;
    }
    QQuickItem *page = openLog(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/px4-ulog/sample_px4_events.ulg"));
    QVERIFY(page);
    QVERIFY(clickShown(QStringLiteral("logViewerTab_Parameters")));
    QVERIFY(shown(QStringLiteral("logViewerParameterList")));
    // PX4 logs a default only for a value that differs from it: "Changed only" keeps every row
    // here, and the rows with a default name it.
    const QVariantList parameters = page->property("parser").value<QObject *>()->property("parameters").toList();
    int withDefault = 0;
    for (const QVariant &parameter : parameters) {
        withDefault += parameter.toMap().value("hasDefault").toBool() ? 1 : 0;
    }
    QVERIFY(withDefault > 0);
    QTRY_COMPARE_WITH_TIMEOUT(listCount(QStringLiteral("logViewerParameterList")), parameters.size(), kWaitMs);
    QVERIFY(find(QStringLiteral("logViewerChangedOnly"))->property("checked").toBool());
    screenshot(QStringLiteral("parameters"));
    QVERIFY(clickShown(QStringLiteral("logViewerChangedOnly")));
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("logViewerChangedOnly"))->property("checked").toBool(), kWaitMs);
    QCOMPARE(listCount(QStringLiteral("logViewerParameterList")), parameters.size());
}

void LogViewerPageXvfbTest::telemetryReplayRefusedWithVehicle()
{
    if (!onDisplay()) {
        return;
    }
    _vehicle = std::make_unique<PeerVehicleFixture>();
    QString error;
    QVERIFY2(_vehicle->start(QJsonObject(), &error), qPrintable(error));
    OBKTest::setActiveVehicleNow(_vehicle->vehicle());

    QVERIFY(openWindow());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_analyze")));
    QVERIFY(shown(QStringLiteral("logViewerPage")));
    QVERIFY(clickShown(QStringLiteral("logViewerOpenTlog")));
    QQuickItem *text = shown(QStringLiteral("logViewerMessageText"));
    QVERIFY(text);
    QCOMPARE(text->property("text").toString(),
             QStringLiteral("Close active vehicle connections before starting telemetry replay."));
    screenshot(QStringLiteral("tlog-refused"));
}

void LogViewerPageXvfbTest::telemetryLogShowsMessageView()
{
    if (!onDisplay()) {
        return;
    }
    // Without a vehicle a telemetry log starts its replay: its controls and the message view take the
    // chart tab's place.
    QQuickItem *page = openLog(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/mavlink-tlog/copter-4.7-sitl-flight.tlog"));
    QVERIFY(page);
    QVERIFY(shown(QStringLiteral("mavlinkMessageViewPage")));
    QVERIFY(shown(QStringLiteral("logViewerReplayPlay")));
    screenshot(QStringLiteral("tlog-message-view"));

    // Clearing during the replay ends it: its link is disconnected, not only forgotten.
    auto *replay = page->findChild<LogReplayLinkController *>();
    QVERIFY(replay);
    const QPointer<LogReplayLink> link = replay->link();
    QVERIFY(link);
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("logViewerClear")));
    QTRY_VERIFY_WITH_TIMEOUT(!link || !link->isConnected(), kWaitMs);
    QVERIFY(!replay->link());
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("logViewerReplayPlay"))->isVisible(), kWaitMs);
}

// Damaged logs (made at build time from a sample) opened with "Open .ulg": each loads with
// what could be read, and a notice says the log is damaged; a whole log has none.
void LogViewerPageXvfbTest::damagedLogNotice()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_analyze")));
    QVERIFY(clickShown(QStringLiteral("analyzePageButton_0")));
    QQuickItem *page = shown(QStringLiteral("logViewerPage"));
    QVERIFY(page);
    QObject *controller = page->property("controller").value<QObject *>();
    QObject *parser = page->property("parser").value<QObject *>();
    const auto open = [&](const QString &path) {
        OBKFileDialogController::setTestNextFile(path);
        return clickShown(QStringLiteral("logViewerOpenUlg")) && QTest::qWaitFor([&] {
            return controller->property("currentLogPath").toString() == path && parser->property("parseComplete").toBool();
        }, kWaitMs);
    };

    QVERIFY(open(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/px4-ulog/sample_log_small.ulg")));
    QVERIFY(!find(QStringLiteral("logViewerWarning"))->isVisible());
    const int fields = parser->property("plottableFields").toStringList().size();
    QVERIFY(search(QStringLiteral("battery_status.voltage_v")));
    QVERIFY(clickShown(QStringLiteral("logViewerField_battery_status.voltage_v")));

    for (const char *name : {"unknown-type", "bad-utf8-format", "damaged-length-at-end"}) {
        QVERIFY(open(QStringLiteral(OBK_DAMAGED_LOGS_DIR "/%1.ulg").arg(QLatin1String(name))));
        QQuickItem *notice = shown(QStringLiteral("logViewerWarning"));
        QVERIFY2(notice, name);
        QCOMPARE(notice->property("text").toString(), QStringLiteral("Damaged log: some records could not be read"));
        // Beside it, what was read: the fields, and a chart of one.
        QVERIFY(parser->property("plottableFields").toStringList().size() > fields * 9 / 10);
        QVERIFY(search(QStringLiteral("battery_status.voltage_v")));
        QVERIFY(clickShown(QStringLiteral("logViewerField_battery_status.voltage_v")));
        QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("logViewerChart"))->property("lineCount").toInt(), 1, kWaitMs);
        screenshot(QStringLiteral("damaged-%1").arg(QLatin1String(name)));
    }
}

QQuickItem *LogViewerPageXvfbTest::openByButton(const QString &button, const QString &path)
{
    if (!openWindow() || !clickShown(QStringLiteral("viewSelectButton")) || !clickShown(QStringLiteral("selectView_analyze"))
        || !clickShown(QStringLiteral("analyzePageButton_0"))) {
        return nullptr;
    }
    QQuickItem *page = shown(QStringLiteral("logViewerPage"));
    if (!page) {
        return nullptr;
    }
    QObject *controller = page->property("controller").value<QObject *>();
    QObject *parser = page->property("parser").value<QObject *>();
    OBKFileDialogController::setTestNextFile(path);
    if (!clickShown(button) || !QTest::qWaitFor([&] {
            return controller->property("currentLogPath").toString() == path && parser->property("parseComplete").toBool();
        }, kWaitMs)) {
        return nullptr;
    }
    return page;
}

// A real log behind 64 bytes of something else opens from its first record, with a notice that
// bytes were skipped above the chart.
void LogViewerPageXvfbTest::prefixedDataFlashLogNotice()
{
    if (!onDisplay()) {
        return;
    }
    QFile clean(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/ardupilot-dataflash/copter-4.7-sitl-flight.bin"));
    QVERIFY(clean.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile prefixed(dir.filePath(QStringLiteral("prefixed.bin")));
    QVERIFY(prefixed.open(QIODevice::WriteOnly));
    prefixed.write(QByteArray(64, 'P') + clean.readAll());
    prefixed.close();

    QQuickItem *page = openByButton(QStringLiteral("logViewerOpenBin"), prefixed.fileName());
    QVERIFY(page);
    QQuickItem *notice = shown(QStringLiteral("logViewerWarning"));
    QVERIFY(notice);
    QCOMPARE(notice->property("text").toString(),
             QStringLiteral("Skipped 64 bytes before the first record: they are no part of the log"));
    QVERIFY(search(QStringLiteral("att.roll")));
    QVERIFY(clickShown(QStringLiteral("logViewerField_ATT.Roll")));
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("logViewerChart"))->property("lineCount").toInt(), 1, kWaitMs);
    QVERIFY(find(QStringLiteral("logViewerBarModes"))->isVisible());
    screenshot(QStringLiteral("prefixed-dataflash"));
}

// The damaged ULog (a format that is no UTF-8, on a simulated vehicle's log) shows its modes
// where their records are: from the first vehicle status to the log's end, and the cursor, in
// the middle of the log after loading, names the mode there.
void LogViewerPageXvfbTest::damagedLogModeBar()
{
    if (!onDisplay()) {
        return;
    }
    QQuickItem *page = openByButton(QStringLiteral("logViewerOpenUlg"),
                                    QStringLiteral(OBK_DAMAGED_EPOCH_LOGS_DIR "/bad-utf8-format.ulg"));
    QVERIFY(page);
    QVERIFY(shown(QStringLiteral("logViewerWarning")));
    QObject *parser = page->property("parser").value<QObject *>();
    const QVariantList segments = parser->property("modeSegments").toList();
    QVERIFY(!segments.isEmpty());
    const double minimum = parser->property("minTimestamp").toDouble();
    const double maximum = parser->property("maxTimestamp").toDouble();
    // The simulated vehicle's 31 s log: its status from the first tenth of a second on.
    const double covered = segments.last().toMap().value("end").toDouble() - segments.first().toMap().value("start").toDouble();
    QVERIFY2(covered > (maximum - minimum) * 0.95, qPrintable(QString::number(covered)));
    QQuickItem *bar = shown(QStringLiteral("logViewerBarModes"));
    QVERIFY(bar);
    // The cursor sits in the middle of the log after loading: its pop-up names the mode there.
    QQuickItem *row = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((row = XvfbRun::findVisible(page, QStringLiteral("logViewerCursorRow"))), kWaitMs);
    QVERIFY2(row->property("text").toString().startsWith(QLatin1String("Mode: ")) && row->property("text").toString().size() > 6,
             qPrintable(row->property("text").toString()));
    screenshot(QStringLiteral("damaged-mode-bar"));
}

// A simulated vehicle's PX4 log is stamped from the Unix epoch: the header gives the date of its
// first record, and the counts beside the fields each stay on one line with their labels.
void LogViewerPageXvfbTest::simulatedPx4LogHeader()
{
    if (!onDisplay()) {
        return;
    }
    QQuickItem *page = openByButton(QStringLiteral("logViewerOpenUlg"),
                                    QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/px4-ulog/sample_px4_events.ulg"));
    QVERIFY(page);
    _window->resize(1280, 720);
    QTRY_COMPARE_WITH_TIMEOUT(_window->contentItem()->width(), 1280.0, kWaitMs);
    QObject *parser = page->property("parser").value<QObject *>();
    const QDateTime first = parser->property("startTime").toDateTime().addMSecs(
        qint64(parser->property("minTimestamp").toDouble() * 1000));
    QCOMPARE(first.toUTC().date(), QDate(2024, 3, 18));
    QCOMPARE(find(QStringLiteral("logViewerStartTime"))->property("text").toString(),
             QStringLiteral("Start time: ") + QLocale().toString(first.toLocalTime(), QLocale::ShortFormat));
    QQuickItem *panel = shown(QStringLiteral("logViewerFieldsPanel"));
    QVERIFY(panel);
    for (const char *name : {"logViewerFieldCount", "logViewerParameterCount", "logViewerEventCount"}) {
        QQuickItem *label = shown(QLatin1String(name));
        QVERIFY2(label, name);
        QCOMPARE(label->property("lineCount").toInt(), 1);
        QVERIFY2(label->mapToItem(panel, QPointF(label->width(), 0)).x() <= panel->width() + 0.5, name);
    }
    QCOMPARE(find(QStringLiteral("logViewerEventCount"))->property("text").toString(),
             QStringLiteral("Events: %1").arg(parser->property("events").toList().size()));
    screenshot(QStringLiteral("px4-simulated-header"));
}

OBK_REGISTER_TEST(LogViewerPageXvfbTest);
#include "LogViewerPageXvfbTest.moc"
