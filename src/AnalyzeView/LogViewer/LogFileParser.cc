/*
 * Turns a log file into the state the viewer shows, and thins or searches its series on request.
 * Both ways of parsing go through clear(), then parseByFileType(), then _applyResult() or
 * _setParseError(). The asynchronous way runs the middle step on a pool thread and does the rest
 * on the object's own thread. A generation number ties each run to its callbacks, so a run that
 * has been replaced or cleared can no longer change the state. The queries read what the last
 * successful parse left, and gpsCoordAt() also needs the field names gpsPath() has found.
 */
#include "LogFileParser.h"

#include "APMDataFlash/DataFlashParser.h"
#include "FirmwarePlugin/PX4/PX4ParameterMetaData.h"
#include "LogSeriesQuery.h"
#include "LogViewerParamMetaData.h"
#include "PX4ULog/ULogParser.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QPromise>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

OBK_LOGGING_CATEGORY(LogFileParserLog, "AnalyzeView.LogFileParser")

namespace {

// modeColor() wraps its index at 12, the number of entries here, so the two must change together.
const char *const kModePalette[] = {"#E53935", "#FB8C00", "#FDD835", "#43A047", "#00897B", "#00ACC1",
                                    "#1E88E5", "#5E35B1", "#8E24AA", "#D81B60", "#6D4C41", "#546E7A"};

// One set of series names that may hold a position track. A null status means the points are not
// filtered by fix; otherwise samples whose status is below minimumStatus are dropped.
struct GpsCandidate
{
    const char *lat;
    const char *lon;
    const char *alt;
    const char *status;
    double minimumStatus;
};

// The order is the preference: gpsPath() takes the first entry that yields at least one usable
// point, so a new entry's place decides what it overrides.
const GpsCandidate kGpsCandidates[] = {
    {"vehicle_global_position.lat", "vehicle_global_position.lon", "vehicle_global_position.alt", nullptr, 0},
    {"vehicle_global_position.latitude_deg", "vehicle_global_position.longitude_deg", "vehicle_global_position.alt", nullptr, 0},
    {"vehicle_gps_position.latitude_deg", "vehicle_gps_position.longitude_deg", "vehicle_gps_position.altitude_msl_m", nullptr, 0},
    {"vehicle_gps_position[0].latitude_deg", "vehicle_gps_position[0].longitude_deg", "vehicle_gps_position[0].altitude_msl_m", nullptr, 0},
    {"sensor_gps.latitude_deg", "sensor_gps.longitude_deg", "sensor_gps.altitude_msl_m", nullptr, 0},
    {"sensor_gps[0].latitude_deg", "sensor_gps[0].longitude_deg", "sensor_gps[0].altitude_msl_m", nullptr, 0},
    {"GPS.Lat", "GPS.Lng", "GPS.Alt", "GPS.Status", 3.0},
    {"GPS2.Lat", "GPS2.Lng", "GPS2.Alt", "GPS2.Status", 3.0},
    {"POS.Lat", "POS.Lng", "POS.Alt", nullptr, 0},
};

// Doubles as integers in the same order, neighbours one apart.
qint64 orderedKey(double x)
{
    // The bits of non-negative doubles already rise with the value, but those of negative ones
    // fall when read as signed integers, so these are mirrored below zero. Both zeros get key 0,
    // and the negative double nearest to zero gets -1.
    qint64 bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits >= 0 ? bits : std::numeric_limits<qint64>::min() - bits;
}

double fromOrderedKey(qint64 key)
{
    // The same mirroring backwards: key -1 gives the negative double nearest to zero. Key 0 gives
    // positive zero.
    const qint64 bits = key >= 0 ? key : std::numeric_limits<qint64>::min() - key;
    double x;
    std::memcpy(&x, &bits, sizeof(x));
    return x;
}

QVariantMap coordinate(double lat, double lon)
{
    return QVariantMap{{QStringLiteral("latitude"), lat}, {QStringLiteral("longitude"), lon}};
}

} // namespace

LogFileParser::LogFileParser(QObject *parent)
    : QObject(parent)
{
    qCDebug(LogFileParserLog) << "created" << this;
}

LogFileParser::~LogFileParser()
{
    qCDebug(LogFileParserLog) << "destroyed" << this;
}

LogParseResult LogFileParser::parseByFileType(const QString &filePath, const LogParseProgress &progress,
                                              const LogParseCancel &cancel)
{
    // The dot is sought in the file name alone, so one in a directory name does not count.
    // "flight.BIN" gives "bin"; a name without a dot gives an empty suffix and the "no extension"
    // text.
    const QString fileName = QFileInfo(filePath).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (suffix == QLatin1String("bin") || suffix == QLatin1String("log")) {
        return DataFlashParser::parseFile(filePath, progress, cancel);
    }
    if (suffix == QLatin1String("ulg")) {
        return ULogParser::parseFile(filePath, progress, cancel);
    }
    LogParseResult result;
    const QString shown = dot < 0 ? QCoreApplication::translate("LogFileParser", "no extension")
                                  : QStringLiteral(".%1").arg(suffix);
    result.errorMessage = QCoreApplication::translate("LogFileParser",
                                                      "Unsupported file type (%1) for file '%2'. Expected .bin, .log, or .ulg.")
                              .arg(shown, filePath);
    return result;
}

bool LogFileParser::parseFile(const QString &filePath)
{
    // Raised before anything else, so callbacks still queued from an asynchronous run no longer
    // match and cannot overwrite this result.
    ++_generation;
    clear();
    const LogParseResult result = parseByFileType(filePath, {}, nullptr);
    if (result.ok) {
        _applyResult(result);
        qCDebug(LogFileParserLog) << "Parsed fields" << _availableFields.size() << "parameters" << _parameters.size()
                                  << "events" << _events.size();
        return true;
    }
    _setParseError(result.errorMessage);
    return false;
}

void LogFileParser::startParsingAsync(const QString &filePath)
{
    // Stops a run still under way and empties the old log before the new run gets its number.
    clear();
    // A fresh flag for each run: the old one may already be set to stop the previous worker, which
    // holds its own reference, and resetting it would let that worker go on.
    _cancel = std::make_shared<std::atomic<bool>>(false);
    const quint64 generation = ++_generation;
    _parsing = true;
    emit parsingChanged();

    // The parse thread reports progress into the future only, never to this object: the
    // watcher (this object's child) hands it over on this thread, and a parser gone meanwhile
    // takes its watcher along.
    auto *watcher = new QFutureWatcher<LogParseResult>(this);
    connect(watcher, &QFutureWatcher<LogParseResult>::progressValueChanged, this, [this, generation](int value) {
        // Progress of a replaced run can still arrive after the new one has started; it must not
        // move the new run's bar.
        if (_generation == generation) {
            _parseProgress = float(value) / float(kProgressSteps);
            emit parseProgressChanged();
        }
    });
    connect(watcher, &QFutureWatcher<LogParseResult>::finished, this, [this, watcher, filePath, generation]() {
        const LogParseResult result = watcher->result();
        // Done before the generation test, so the watchers of replaced runs are disposed of too.
        // Deletion is deferred because this code runs inside the watcher's own signal.
        watcher->deleteLater();
        if (_generation != generation) {
            return;
        }
        // The final value is set here, so the bar ends full whatever fraction the reader reported
        // last.
        _parseProgress = 1.0f;
        emit parseProgressChanged();
        _parsing = false;
        emit parsingChanged();
        if (result.ok) {
            _applyResult(result);
            // Sent after the result has been applied, so a handler can read the new properties and
            // run queries at once.
            emit parseFileFinished(filePath, true, QString());
        } else {
            _setParseError(result.errorMessage);
            emit parseFileFinished(filePath, false, result.errorMessage);
        }
    });
    // The worker gets its own shared reference, since _cancel is replaced by the next start. The
    // future is set after both connections are made, so no signal is missed.
    const LogParseCancel cancel = _cancel;
    watcher->setFuture(QtConcurrent::run([filePath, cancel](QPromise<LogParseResult> &promise) {
        promise.setProgressRange(0, kProgressSteps);
        // Holds the promise by reference, which is sound while the parse runs inside this same
        // call. A fraction of 0.5 becomes step 500, and values outside 0 to 1 are held at the
        // ends.
        const LogParseProgress forward = [&promise](float fraction) {
            promise.setProgressValue(qBound(0, int(fraction * float(kProgressSteps)), kProgressSteps));
        };
        promise.addResult(LogFileParser::parseByFileType(filePath, forward, cancel));
    }));
}

void LogFileParser::_setParseError(const QString &error)
{
    if (_parseError != error) {
        _parseError = error;
        emit parseErrorChanged();
    }
}

void LogFileParser::clear()
{
    // The flag asks the worker to stop, but it may finish first; the raised generation makes the
    // finished handler drop its result in that case. No parseFileFinished is sent for such a run.
    if (_parsing) {
        ++_generation;
        if (_cancel) {
            _cancel->store(true);
        }
        _parsing = false;
        emit parsingChanged();
    }
    if (_parseComplete) {
        _parseComplete = false;
        emit parseCompleteChanged();
    }
    if (!_parseError.isEmpty()) {
        _parseError.clear();
        emit parseErrorChanged();
    }
    if (!_parseWarning.isEmpty()) {
        _parseWarning.clear();
        emit parseWarningChanged();
    }
    // Signals are sent just for what really changes, so clearing an empty parser is silent. The
    // helper takes strings as well as lists, as both have isEmpty() and clear().
    const auto emptyList = [this](auto &list, void (LogFileParser::*signal)()) {
        if (!list.isEmpty()) {
            list.clear();
            emit (this->*signal)();
        }
    };
    emptyList(_availableFields, &LogFileParser::availableFieldsChanged);
    emptyList(_parameters, &LogFileParser::parametersChanged);
    emptyList(_events, &LogFileParser::eventsChanged);
    emptyList(_messages, &LogFileParser::messagesChanged);
    emptyList(_modeSegments, &LogFileParser::modeSegmentsChanged);
    // The colour numbers are derived from the names, so both go together.
    if (!_modeNames.isEmpty()) {
        _modeNames.clear();
        _modeColorIndex.clear();
        emit modeNamesChanged();
    }
    emptyList(_dropouts, &LogFileParser::dropoutsChanged);
    emptyList(_detectedVehicleType, &LogFileParser::detectedVehicleTypeChanged);
    emptyList(_plottableFields, &LogFileParser::plottableFieldsChanged);
    _series.clear();
    // The names point into the series just dropped. With them empty, gpsCoordAt() answers with an
    // empty map until gpsPath() has run on the next log.
    _gpsLatName.clear();
    _gpsLonName.clear();
    _gpsAltName.clear();
    // -1 in both stands for no time range.
    if (_minTimestamp != -1.0 || _maxTimestamp != -1.0) {
        _minTimestamp = -1.0;
        _maxTimestamp = -1.0;
        emit timeRangeChanged();
    }
    if (_sampleCount != 0) {
        _sampleCount = 0;
        emit sampleCountChanged();
    }
    if (!_startTime.isNull()) {
        _startTime = QDateTime();
        emit startTimeChanged();
    }
    if (_parseProgress != 0.0f) {
        _parseProgress = 0.0f;
        emit parseProgressChanged();
    }
}

// Counts on clear() having run: the old GPS names and the old error are not reset here.
void LogFileParser::_applyResult(const LogParseResult &result)
{
    _availableFields = result.availableFields;
    _plottableFields = result.plottableFields;
    _parameters = result.parameters;
    if (!_parameters.isEmpty()) {
        // Firmware type 1 takes PX4 descriptions from the built-in resource, type 2 those for the
        // vehicle type and firmware version found in the log. With other values the parameters
        // stay as parsed. This comes before parametersChanged, so listeners do not see the list
        // half done.
        if (result.firmwareType == 1) {
            const auto metaData = std::make_unique<PX4ParameterMetaData>(nullptr);
            metaData->loadParameterFactMetaDataFile(QStringLiteral(":/FirmwarePlugin/PX4/PX4ParameterFactMetaData.json"));
            LogViewerParamMetaData::enrichFromMetaData(_parameters, metaData.get());
        } else if (result.firmwareType == 2) {
            LogViewerParamMetaData::enrichForAPM(_parameters, result.detectedVehicleType, result.firmwareMajor,
                                                 result.firmwareMinor);
        }
    }
    _events = result.events;
    _messages = result.messages;
    _modeSegments = result.modeSegments;
    _dropouts = result.dropouts;
    _modeColorIndex.clear();
    _modeNames.clear();
    // Modes are numbered by first appearance, which keeps colours stable within a log: segments
    // Loiter, Auto, Loiter give Loiter 0 and Auto 1. Segments without a mode name get no number.
    for (const QVariant &segment : std::as_const(_modeSegments)) {
        const QString mode = segment.toMap().value(QStringLiteral("mode")).toString();
        if (!mode.isEmpty() && !_modeNames.contains(mode)) {
            _modeColorIndex.insert(mode, static_cast<int>(_modeColorIndex.size()));
            _modeNames.append(mode);
        }
    }
    _series = result.series;
    _sampleCount = result.sampleCount;
    _detectedVehicleType = result.detectedVehicleType;
    if (_parseWarning != result.warningMessage) {
        _parseWarning = result.warningMessage;
        emit parseWarningChanged();
    }
    // The lists, the series and the sample count are all in place by now, so a handler of one
    // signal may read the others. The time range and start time follow below, each set before its
    // own signal.
    emit availableFieldsChanged();
    emit plottableFieldsChanged();
    emit parametersChanged();
    emit eventsChanged();
    emit messagesChanged();
    emit modeSegmentsChanged();
    emit modeNamesChanged();
    emit dropoutsChanged();
    emit detectedVehicleTypeChanged();
    if (result.minTimestamp != _minTimestamp || result.maxTimestamp != _maxTimestamp) {
        _minTimestamp = result.minTimestamp;
        _maxTimestamp = result.maxTimestamp;
        emit timeRangeChanged();
    }
    emit sampleCountChanged();
    if (result.startTime != _startTime) {
        _startTime = result.startTime;
        emit startTimeChanged();
    }
    // Last, so whoever waits for completion finds the whole model published.
    _parseComplete = true;
    emit parseCompleteChanged();
}

QVariantList LogFileParser::fieldSamples(const QString &fieldName) const
{
    return LogSeriesQuery::fieldSamples(_series, fieldName);
}

// Thins a series for drawing: for each pixel column it keeps the first, lowest, highest and last
// point, so short spikes and the joins between columns survive. The points come out in series
// order.
QVariantList LogFileParser::fieldSamplesFiltered(const QString &fieldName, double minX, double maxX, int pixelWidth) const
{
    QVariantList list;
    const LogSeries *found = _series.find(fieldName);
    // Written as a negation so that a NaN limit is refused along with an empty or reversed range.
    if (!found || pixelWidth <= 0 || !(minX < maxX)) {
        return list;
    }
    const LogSeries &points = *found;
    const qsizetype first = points.lowerBound(minX);
    const qsizetype end = points.upperBound(maxX);
    const qsizetype n = end - first;
    if (n <= 0) {
        return list;
    }
    // With 800 pixels, up to 3200 points are returned untouched; thinning could not promise fewer,
    // as it may keep four for each column.
    if (n <= 4 * static_cast<qsizetype>(pixelWidth)) {
        list.reserve(n);
        for (qsizetype i = first; i < end; ++i) {
            list.append(points.at(i));
        }
        return list;
    }
    list.reserve(4 * pixelWidth);
    const double span = maxX - minX;
    // For a range of 10 to 20 over 100 pixels, 12.34 falls in column 23. The right end, 20,
    // computes to 100 and is held at column 99. The limit is applied as a double, before the cast,
    // so a huge quotient cannot overflow the int.
    const auto columnOf = [&](double x) {
        const double c = (x - minX) / span * pixelWidth;
        if (!(c > 0)) {
            return 0;
        }
        return std::min(static_cast<int>(std::min<double>(c, pixelWidth)), pixelWidth - 1);
    };
    // The smallest x placed right of a column. A column's points are then told by two comparisons
    // instead of a division each; columnOf never falls as x grows, so the edges place every point
    // exactly as columnOf would.
    const auto edgeAbove = [&](int column) {
        // The outer columns are open-ended, matching how columnOf holds values outside the range
        // in the first or last column.
        if (column < 0) {
            return -std::numeric_limits<double>::infinity();
        }
        if (column >= pixelWidth - 1) {
            return std::numeric_limits<double>::infinity();
        }
        const auto right = [&](qint64 key) { return columnOf(fromOrderedKey(key)) > column; };
        // The inverse formula lands within a few neighbouring doubles of the edge, so a window of
        // 8 keys on each side normally encloses it and takes about four halvings. If rounding puts
        // the edge outside, the search starts from the infinities, which surely enclose it.
        const qint64 guess = orderedKey(minX + span * (column + 1) / pixelWidth);
        qint64 low = guess - 8;
        qint64 high = guess + 8;
        if (right(low) || !right(high)) {
            low = orderedKey(-std::numeric_limits<double>::infinity());
            high = orderedKey(std::numeric_limits<double>::infinity());
        }
        // Throughout, low is not right of the column and high is. When they are neighbours, high
        // is the smallest x beyond it. The last term of the middle restores the one lost by
        // halving two odd keys: 5 and 9 give 2 + 4 + 1 = 7.
        while (low < high - 1) {
            // Halves first: the keys of the infinities are further apart than a qint64 holds.
            const qint64 middle = (low >> 1) + (high >> 1) + (low & high & 1);
            (right(middle) ? high : low) = middle;
        }
        return fromOrderedKey(high);
    };
    // Indices of the current column's first, lowest, highest and last point, in that order.
    qsizetype idx[4] = {first, first, first, first};
    const double *times = points.times();
    int column = columnOf(times[first]);
    double columnStart = edgeAbove(column - 1);
    double columnEnd = edgeAbove(column);
    double lowest = points.value(first);
    double highest = lowest;
    // Sorting restores series order, as the highest may come before the lowest, and puts equal
    // indices side by side. Indices 10, 14, 12, 19 give 10, 12, 14, 19; a column with a single
    // point gives it once.
    const auto emitColumn = [&]() {
        qsizetype sorted[4] = {idx[0], idx[1], idx[2], idx[3]};
        std::sort(sorted, sorted + 4);
        for (int k = 0; k < 4; ++k) {
            if (k == 0 || sorted[k] != sorted[k - 1]) {
                list.append(points.at(sorted[k]));
            }
        }
    };
    for (qsizetype i = first + 1; i < end; ++i) {
        const double x = times[i];
        const double y = points.value(i);
        // columnEnd already belongs to the next column, hence the strict test. The new column is
        // computed from the point itself, not by adding one, because columns without points are
        // skipped.
        if (x < columnStart || !(x < columnEnd)) {
            emitColumn();
            column = columnOf(x);
            columnStart = edgeAbove(column - 1);
            columnEnd = edgeAbove(column);
            idx[0] = idx[1] = idx[2] = idx[3] = i;
            lowest = highest = y;
            continue;
        }
        // Strict comparisons keep the earliest point among equal extremes.
        if (y < lowest) {
            idx[1] = i;
            lowest = y;
        }
        if (y > highest) {
            idx[2] = i;
            highest = y;
        }
        idx[3] = i;
    }
    // No later point closes the last column, so it is written out here.
    emitColumn();
    return list;
}

QVariantMap LogFileParser::fieldMinMax(const QString &fieldName) const
{
    const LogSeries *points = _series.find(fieldName);
    if (!points) {
        return {};
    }
    // The start values lie at the opposite ends, so the first ordinary number replaces both; that
    // is why the two tests are not joined by an else. NaN fails both and is passed over. An
    // unknown field has already given an empty map.
    double minimum = std::numeric_limits<double>::max();
    double maximum = -std::numeric_limits<double>::max();
    for (qsizetype i = 0; i < points->size(); ++i) {
        const double y = points->value(i);
        if (y < minimum) {
            minimum = y;
        }
        if (y > maximum) {
            maximum = y;
        }
    }
    return QVariantMap{{QStringLiteral("min"), minimum}, {QStringLiteral("max"), maximum}};
}

double LogFileParser::fieldValueAt(const QString &fieldName, double t) const
{
    return LogSeriesQuery::fieldValueAt(_series, fieldName, t);
}

QString LogFileParser::modeAt(double t) const
{
    return LogSeriesQuery::modeAt(_modeSegments, t);
}

QString LogFileParser::modeColor(const QString &modeName) const
{
    // Colours repeat after twelve modes: index 13 gives 13 % 12 = 1, the second mode's colour. An
    // unknown name gets the first colour.
    const auto it = _modeColorIndex.constFind(modeName);
    const int index = it == _modeColorIndex.constEnd() ? 0 : *it % 12;
    return QString::fromLatin1(kModePalette[index]);
}

QVariantList LogFileParser::eventsNear(double t, double threshold) const
{
    return LogSeriesQuery::eventsNear(_events, t, threshold);
}

// Besides returning the track, this remembers which fields it came from for gpsCoordAt() and
// gpsAltitudeFieldName(), so it has to run before them. If no candidate fits, the remembered names
// stay as they were.
QVariantList LogFileParser::gpsPath() const
{
    for (const GpsCandidate &candidate : kGpsCandidates) {
        const LogSeries *lat = _series.find(QLatin1String(candidate.lat));
        const LogSeries *lon = _series.find(QLatin1String(candidate.lon));
        if (!lat || !lon) {
            continue;
        }
        const LogSeries *status = candidate.status ? _series.find(QLatin1String(candidate.status)) : nullptr;
        qCDebug(LogFileParserLog) << "gpsPath: found candidate" << candidate.lat << "samples:" << lat->size()
                                  << "first lat:" << lat->value(0) << "first lon:" << lon->value(0);
        QVariantList path;
        // Latitude and longitude are paired by index, so the shorter series sets the length.
        const qsizetype count = std::min(lat->size(), lon->size());
        for (qsizetype k = 0; k < count; ++k) {
            // With a minimum of 3, a sample of status 2 is dropped and one of status 3 kept.
            // Points beyond the end of the status series are kept as well.
            if (status && k < status->size() && status->value(k) < candidate.minimumStatus) {
                continue;
            }
            const double la = lat->value(k);
            const double lo = lon->value(k);
            // The tests are negated so that NaN is refused together with values out of range.
            if (!(la >= -90 && la <= 90) || !(lo >= -180 && lo <= 180)) {
                continue;
            }
            // Zero in both is taken as no position. Zero in one alone is kept, since it is a real
            // place on the equator or the prime meridian.
            if (std::abs(la) <= 1e-12 && std::abs(lo) <= 1e-12) {
                continue;
            }
            path.append(coordinate(la, lo));
        }
        qCDebug(LogFileParserLog) << "gpsPath: valid points after filter:" << path.size();
        if (!path.isEmpty()) {
            _gpsLatName = QLatin1String(candidate.lat);
            _gpsLonName = QLatin1String(candidate.lon);
            // Altitude is optional: without its series the name is empty, but the track still
            // counts.
            _gpsAltName = _series.find(QLatin1String(candidate.alt)) ? QString::fromLatin1(candidate.alt) : QString();
            return path;
        }
        qCDebug(LogFileParserLog) << "gpsPath: all" << count << "points filtered out for candidate" << candidate.lat;
    }
    qCDebug(LogFileParserLog) << "gpsPath: no GPS data found; available fields containing 'lat' or 'lon':";
    for (auto it = _series.cbegin(); it != _series.cend(); ++it) {
        if (it.key().contains(QLatin1String("lat"), Qt::CaseInsensitive)
            || it.key().contains(QLatin1String("lon"), Qt::CaseInsensitive)) {
            qCDebug(LogFileParserLog) << it.key() << "samples:" << it->size() << (it->isEmpty() ? 0.0 : it->value(0));
        }
    }
    return {};
}

QVariantMap LogFileParser::gpsCoordAt(double t) const
{
    // The names are set after a track with points was found, so past this test both series hold at
    // least one sample and the index below cannot go negative.
    if (_gpsLatName.isEmpty() || _gpsLonName.isEmpty()) {
        return {};
    }
    const LogSeries *lat = _series.find(_gpsLatName);
    const LogSeries *lon = _series.find(_gpsLonName);
    if (!lat || !lon) {
        return {};
    }
    // Picks the sample nearest in time. With samples at 10 and 12, 10.5 starts at 12 and steps
    // back, as 1.5 is more than 0.5; at 11 the tie keeps the later one. Times past the end use the
    // last sample.
    qsizetype i = std::min(lat->lowerBound(t), lat->size() - 1);
    if (i > 0 && (lat->time(i) - t) > (t - lat->time(i - 1))) {
        --i;
    }
    return coordinate(lat->value(i), lon->value(std::min(i, lon->size() - 1)));
}

static void obkRegisterLogFileParserQmlType()
{
    qmlRegisterType<LogFileParser>("OBK", 1, 0, "LogFileParser");
}
// Runs when the application object is constructed, so the type is registered before any QML that
// imports it is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterLogFileParserQmlType)
