/*
 * Writes an ASS subtitle file beside a video recording, with telemetry values as an overlay.
 * startCapturingTelemetry collects the facts, writes the header and starts a one-second timer;
 * each tick then appends one block of dialogue lines, until stopCapturingTelemetry stops the timer
 * and closes the file. The choice of facts and the layout are fixed at the start, while the values
 * are read at each tick. A tick with no active vehicle or no open file writes nothing.
 */
#include "SubtitleWriter.h"

#include "FactSystem/Fact.h"
#include "QmlControls/FactValueGrid.h"
#include "QmlControls/InstrumentValueData.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MultiVehicleManager.h"

#include <QtCore/QDate>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTextStream>
#include <QtCore/QTime>

#include <cmath>

OBK_LOGGING_CATEGORY(SubtitleWriterLog, "Video.SubtitleWriter")

namespace {

constexpr int kColumns = 3;
constexpr int kBlockMsecs = 1000;

// Blocks begin and end on whole seconds, so the two digits chopped off are zeros: 61000 ms gives
// 0:01:01.000 and then 0:01:01.0.
QString assTime(qint64 msecs)
{
    return QTime(0, 0).addMSecs(int(msecs)).toString(QStringLiteral("H:mm:ss.zzz")).chopped(2);
}

} // namespace

SubtitleWriter::SubtitleWriter(QObject *parent)
    : QObject(parent)
    , _timer(new OBKTimer(this))
    , _factSource(&SubtitleWriter::_telemetryBarFacts)
    , _vehiclePresent([] { return MultiVehicleManager::instance()->activeVehicle() != nullptr; })
{
    _timer->setInterval(kBlockMsecs);
    (void) connect(_timer, &OBKTimer::timeout, this, &SubtitleWriter::_captureTelemetry);
}

SubtitleWriter::~SubtitleWriter() = default;

// Builds a temporary grid on the telemetry bar's settings group and gathers the facts of its
// cells, column by column. The grid is destroyed on return, so the facts must not depend on it for
// their lifetime.
QList<Fact *> SubtitleWriter::_telemetryBarFacts()
{
    FactValueGrid grid;
    grid.setProperty("settingsGroup", QStringLiteral("TelemetryBarUserSettings"));
    // QML completes the objects it creates, but this grid is made in C++, so the step is called by
    // name if the grid has it. The settings group must be set before.
    if (grid.metaObject()->indexOfMethod("componentComplete()") >= 0) {
        QMetaObject::invokeMethod(&grid, "componentComplete", Qt::DirectConnection);
    }
    if (grid.columns()->count() == 0) {
        grid.applyPreset(QString());
    }
    QList<Fact *> facts;
    for (int column = 0; column < grid.columns()->count(); ++column) {
        const auto *cells = grid.columns()->value<QmlObjectListModel *>(column);
        for (int row = 0; cells && row < cells->count(); ++row) {
            const auto *cell = cells->value<InstrumentValueData *>(row);
            if (cell && cell->fact()) {
                facts.append(cell->fact());
            }
        }
    }
    return facts;
}

QString SubtitleWriter::subtitlePath(const QString &videoFile)
{
    const QFileInfo info(videoFile);
    // Only the last suffix is replaced: flight.1.mp4 gives flight.1.ass in the same folder.
    return QStringLiteral("%1/%2.ass").arg(info.path(), info.completeBaseName());
}

void SubtitleWriter::startCapturingTelemetry(const QString &videoFile, QSize size)
{
    // A new recording may start while another is being captured. Ticks stop before the facts and
    // size change, and the file is closed because a QFile must not be renamed while open.
    _timer->stop();
    _file.close();
    _size = size;
    // Per recording: a later stream of another width gets columns of its own.
    _columnWidth = int((size.width() + 100) * 0.25);
    _facts.clear();
    for (Fact *fact : _factSource ? _factSource() : QList<Fact *>()) {
        if (fact) {
            _facts.append(fact);
        }
    }

    _file.setFileName(subtitlePath(videoFile));
    qCDebug(SubtitleWriterLog) << "Writing overlay to file:" << _file.fileName();
    // On failure the timer stays stopped, so no ticks follow for this recording. An existing file
    // of the same name is overwritten.
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qCWarning(SubtitleWriterLog) << "Unable to write subtitle data to file";
        return;
    }

    QTextStream stream(&_file);
    // The play resolution equals the video size, so positions in the dialogue lines are video
    // pixels. The font grows with the width: 1280 gives size 24.
    stream << "[Script Info]\n"
           << "Title: Orbisk Subtitle Telemetry file\n"
           << "ScriptType: v4.00+\n"
           << "WrapStyle: 0\n"
           << "ScaledBorderAndShadow: yes\n"
           << "YCbCr Matrix: TV.601\n"
           << "PlayResX: " << size.width() << "\n"
           << "PlayResY: " << size.height() << "\n"
           << "\n"
           << "[V4+ Styles]\n"
           << "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
              "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
              "MarginL, MarginR, MarginV, Encoding\n"
           << "Style: Default,Monospace," << size.width() * 12 / 640
           << ",&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,1,10,10,10,1\n"
           << "\n"
           << "[Events]\n"
           << "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
           << "\n";
    stream.flush();

    // The subtitle clock starts with the recording; ticks without a vehicle skip only their block.
    _startMsecs = OBKClock::nowMsecs();
    _timer->start();
}

void SubtitleWriter::stopCapturingTelemetry()
{
    qCDebug(SubtitleWriterLog) << "Stopping writing";
    _timer->stop();
    _file.close();
}

void SubtitleWriter::_captureTelemetry()
{
    if (!_vehiclePresent || !_vehiclePresent()) {
        qCWarning(SubtitleWriterLog) << "Attempting to capture fact data with no active vehicle!";
        return;
    }
    if (!_file.isOpen()) {
        return;
    }

    QStringList names;
    QStringList values;
    for (const QPointer<Fact> &fact : std::as_const(_facts)) {
        // The pointer turns null once its fact is destroyed. Skipping it for both lists keeps
        // names and values paired by index.
        if (!fact) {
            continue;
        }
        names.append(QStringLiteral("%1:").arg(fact->shortDescription()));
        // The value as the telemetry bar shows it: cooked, with the fact's decimal places.
        values.append(QStringLiteral("%1 %2").arg(fact->cookedValueString(), fact->cookedUnits()));
    }

    const qint64 elapsed = OBKClock::nowMsecs() - _startMsecs;
    // Ticks do not land exactly on the second, so the end is rounded: 2040 ms gives the block from
    // 1000 to 2000. The lower limit makes a tick at 400 ms give 0 to 1000 instead of a negative
    // start.
    const qint64 end = qMax<qint64>(kBlockMsecs, qRound64(double(elapsed) / kBlockMsecs) * kBlockMsecs);
    const QString start = assTime(end - kBlockMsecs);
    const QString stop = assTime(end);
    // Facts fill the columns from top to bottom: 7 facts need 3 rows and split into 3, 3 and 1,
    // while 4 need 2 rows and leave the third column empty.
    const int rows = int(std::ceil(double(names.size()) / kColumns));

    QTextStream stream(&_file);
    const int y = _size.height() - 30;
    for (int column = 0; column < kColumns; ++column) {
        const qsizetype first = qsizetype(column) * rows;
        const QStringList columnNames = rows > 0 ? names.mid(first, rows) : QStringList();
        const QStringList columnValues = rows > 0 ? values.mid(first, rows) : QStringList();
        // For a width of 1280 a column is 345 wide, so the first column's names end at x 285, as
        // an3 anchors them bottom right, and its values begin at 295, by the style's bottom-left
        // alignment. Equal line counts and one y keep each value level with its name.
        stream << QStringLiteral("Dialogue: 0,%3,%4,Default,,0,0,0,,{\\an3\\pos(%1,%2)}%5\n")
                      .arg((column + 1) * _columnWidth - 60)
                      .arg(y)
                      .arg(start, stop, columnNames.join(QStringLiteral("\\N")));
        // The numbers fill %1 and %2 first; the texts then go in through one call, so a percent
        // sign in a value or unit is not read as a placeholder.
        stream << QStringLiteral("Dialogue: 0,%3,%4,Default,,0,0,0,,{\\pos(%1,%2)}%5\n")
                      .arg((column + 1) * _columnWidth - 50)
                      .arg(y)
                      .arg(start, stop, columnValues.join(QStringLiteral("\\N")));
    }
    stream << QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,{\\pos(10,35)}%3\n")
                  .arg(start, stop, QDate::currentDate().toString(QLocale::system().dateFormat(QLocale::ShortFormat)));
    // Pushes the block out to the file now, so finished blocks do not wait in a buffer until the
    // file is closed.
    stream.flush();
}
