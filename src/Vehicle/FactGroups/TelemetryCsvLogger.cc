/*
 * Samples the vehicle's facts on a timer and appends each sample as one line of CSV text. Each
 * tick rebuilds the column list, checks it against the open file, opens a file when there is none
 * and logging is allowed, then writes the row. The steps share the open state of _file:
 * _initializeCsv() reports success only through it. _headerNames holds the unquoted names behind
 * the open file's header.
 */
#include "TelemetryCsvLogger.h"

#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QTextStream>

#include <algorithm>

OBK_LOGGING_CATEGORY(TelemetryCsvLoggerLog, "Vehicle.TelemetryCsvLogger")

TelemetryCsvLogger::TelemetryCsvLogger(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    _rowTimer.setInterval(kRowIntervalMsecs);
    (void) connect(&_rowTimer, &OBKTimer::timeout, this, &TelemetryCsvLogger::_writeCsvRow);
    _rowTimer.start();
}

TelemetryCsvLogger::~TelemetryCsvLogger() = default;

QString TelemetryCsvLogger::csvField(const QString &text)
{
    static const QString kSpecial = QStringLiteral(",\"\n\r");
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return kSpecial.contains(c); })) {
        return text;
    }
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too: a "b", c becomes "a ""b"", c".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The vehicle's own facts, then each group's facts, groups in name order.
QList<TelemetryCsvLogger::Column> TelemetryCsvLogger::_columns() const
{
    QList<Column> columns;
    for (const QString &name : _vehicle->factNames()) {
        columns.append({name, _vehicle->getFact(name)});
    }
    for (const QString &groupName : _vehicle->factGroupNames()) {
        FactGroup *group = _vehicle->getFactGroup(groupName);
        for (const QString &name : group->factNames()) {
            // Both parts go into one arg() call, so a percent sign and digit in the group name are
            // not taken for a place marker.
            columns.append({QStringLiteral("%1.%2").arg(groupName, name), group->getFact(name)});
        }
    }
    return columns;
}

QString TelemetryCsvLogger::_newFilePath() const
{
    // The time is written with dashes because Windows allows no colon in a file name.
    const QString name = QStringLiteral("%1 vehicle%2.csv")
                             .arg(OBKClock::nowUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")))
                             .arg(_vehicle->id());
    const SettingsManager *settings = SettingsManager::instance();
    const QString directory = settings ? settings->appSettings()->telemetrySavePath() : QString();
    return directory.isEmpty() ? QDir::current().absoluteFilePath(name) : QDir(directory).absoluteFilePath(name);
}

void TelemetryCsvLogger::_initializeCsv(const QList<Column> &columns)
{
    const SettingsManager *settings = SettingsManager::instance();
    if (!settings || !settings->mavlinkSettings()->saveCsvTelemetry()->rawValue().toBool()) {
        return;
    }
    _file.setFileName(_newFilePath());
    if (!_file.open(QIODevice::Append | QIODevice::Text)) {
        qCWarning(TelemetryCsvLoggerLog) << "unable to open file for csv logging, Stopping csv logging!";
        return;
    }
    _headerNames.clear();
    for (const Column &column : columns) {
        _headerNames.append(column.name);
    }
    qCDebug(TelemetryCsvLoggerLog) << "Facts logged to csv:" << _headerNames;
    QStringList header;
    for (const QString &name : std::as_const(_headerNames)) {
        header.append(csvField(name));
    }
    // The stream is local, so its destructor hands the header to _file before the caller writes
    // the first row.
    QTextStream stream(&_file);
    stream << QStringLiteral("Timestamp,") << header.join(QLatin1Char(',')) << '\n';
}

void TelemetryCsvLogger::_writeCsvRow()
{
    QList<Column> columns = _columns();
    if (_file.isOpen() && columns.size() != _headerNames.size()) {
        // Groups created since the header (a new battery or ESC) need a file of their own,
        // once the name moves on from the open one.
        if (_newFilePath() != _file.fileName()) {
            _file.close();
        } else {
            // Within the same second the file name would be the same, so this row is cut to the
            // header's columns and the new file waits for a later tick.
            columns.removeIf([this](const Column &column) { return !_headerNames.contains(column.name); });
        }
    }
    if (!_file.isOpen()) {
        const SettingsManager *settings = SettingsManager::instance();
        const bool notArmed = settings && settings->mavlinkSettings()->telemetrySaveNotArmed()->rawValue().toBool();
        // Arming is checked only while no file is open, so a log that has begun goes on after
        // disarming.
        if (!_vehicle->armed() && !notArmed) {
            return;
        }
        _initializeCsv(columns);
        if (!_file.isOpen()) {
            return;
        }
    }
    QStringList row{OBKClock::nowUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))};
    for (const Column &column : std::as_const(columns)) {
        row.append(csvField(column.fact->cookedValueString()));
    }
    QTextStream stream(&_file);
    stream << row.join(QLatin1Char(',')) << '\n';
    // The stream's buffer must go to the file object first, then the file object's buffer to the
    // system, so that a crash of the program loses no finished row.
    stream.flush();
    _file.flush();
}
