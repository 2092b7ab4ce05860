#include "APMDataFlashLogParser.h"

#include "AnalyzeView/LogViewer/LogFileMapping.h"
#include "AnalyzeView/LogViewer/LogSeriesQuery.h"
#include "DataFlashParser.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QFutureWatcher>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(APMDataFlashLogParserLog, "AnalyzeView.APMDataFlashLogParser")

namespace {

QString codeDescription(int subsystem, int code)
{
    static const QHash<int, QHash<int, const char *>> table = [] {
        QHash<int, QHash<int, const char *>> t;
        for (int s : {5, 6, 7, 8, 17, 19, 23, 26, 27, 28, 31}) {
            t[s] = {{0, "Failsafe Resolved"}, {1, "Failsafe Triggered"}};
        }
        t[1] = {{1, "INS delay"}};
        t[2] = {{0, "Errors Resolved"}, {2, "Late Frame"}};
        t[3] = {{0, "Errors Resolved"}, {1, "Failed to initialise"}, {4, "Unhealthy"}};
        t[9] = {{0, "Failsafe Resolved"}, {1, "Altitude fence breach"}, {2, "Circular fence breach"},
                {3, "Altitude and circular fence breach"}, {4, "Polygon fence breach"}};
        t[10] = {{0, "Flight mode change failure"}};
        t[11] = {{0, "Glitch cleared"}, {2, "GPS glitch occurred"}};
        t[12] = {{1, "Crash into ground detected"}, {2, "Loss of control detected"}};
        t[13] = {{2, "Flip abandoned"}};
        t[15] = {{2, "Parachute not deployed (too low)"}, {3, "Parachute not deployed (landed)"}};
        t[16] = {{0, "Variance cleared"}, {2, "Bad variance"}};
        t[18] = {{0, "Errors Resolved"}, {2, "Baro glitch"}, {3, "Bad depth"}, {4, "Unhealthy"}};
        t[20] = {{0, "Failsafe Resolved"}, {1, "No action report only"}, {2, "Avoid by climb/descend"},
                 {3, "Avoid by horizontal move"}, {4, "Avoid perpendicular move"}, {5, "RTL invoked"}};
        t[21] = {{2, "Missing terrain data"}};
        t[22] = {{2, "Failed to set destination"}, {3, "RTL restarted"}, {4, "Circle initialisation failed"},
                 {5, "Destination outside fence"}, {6, "RTL missing rangefinder"}};
        t[24] = {{0, "1st EKF became primary"}, {1, "2nd EKF became primary"}};
        t[25] = {{0, "Thrust restored"}, {1, "Thrust loss detected"}};
        t[29] = {{0, "Excessive vibration compensation de-activated"}, {1, "Excessive vibration compensation activated"}};
        t[30] = {{1, "Internal errors detected"}};
        return t;
    }();
    const auto codes = table.constFind(subsystem);
    if (codes != table.constEnd()) {
        const auto description = codes->constFind(code);
        if (description != codes->constEnd()) {
            return APMDataFlashLogParser::tr(*description);
        }
    }
    return APMDataFlashLogParser::tr("Code %1").arg(code);
}

} // namespace

APMDataFlashLogParser::APMDataFlashLogParser(QObject *parent)
    : QObject(parent)
{
    qCDebug(APMDataFlashLogParserLog) << "created" << this;
}

APMDataFlashLogParser::~APMDataFlashLogParser()
{
    qCDebug(APMDataFlashLogParserLog) << "destroyed" << this;
}

QString APMDataFlashLogParser::errorText(int subsystem, int code)
{
    return QStringLiteral("%1 (%2): %3 (%4)")
        .arg(DataFlashParser::subsystemName(subsystem))
        .arg(subsystem)
        .arg(codeDescription(subsystem, code))
        .arg(code);
}

APMDataFlashLogParser::ParseResult APMDataFlashLogParser::_parseDataFlashFile(const QString &filePath)
{
    static const LogFileMapping::Texts texts{
        "APMDataFlashLogParser", QT_TRANSLATE_NOOP("APMDataFlashLogParser", "Failed to open DataFlash file"),
        QT_TRANSLATE_NOOP("APMDataFlashLogParser", "DataFlash file is empty"),
        QT_TRANSLATE_NOOP("APMDataFlashLogParser", "Failed to memory-map DataFlash file")};
    const LogFileMapping mapping(filePath, texts);
    if (!mapping.error().isEmpty()) {
        ParseResult result;
        result.errorMessage = mapping.error();
        return result;
    }
    return parseBuffer(mapping.data(), mapping.size());
}

APMDataFlashLogParser::ParseResult APMDataFlashLogParser::parseBuffer(const char *data, qint64 size)
{
    static const DataFlashParser::Flavour flavour{"APMDataFlashLogParser", false, false, &errorText};
    return DataFlashParser::parseRecords(data, size, flavour, {}, nullptr);
}

void APMDataFlashLogParser::_publish(const ParseResult &result)
{
    const double oldMin = _result.minTimestamp;
    const double oldMax = _result.maxTimestamp;
    _result.availableFields = result.availableFields;
    _result.plottableFields = result.plottableFields;
    _result.parameters = result.parameters;
    _result.events = result.events;
    _result.messages = result.messages;
    _result.modeSegments = result.modeSegments;
    _result.series = result.series;
    _result.sampleCount = result.sampleCount;
    _result.detectedVehicleType = result.detectedVehicleType;
    emit availableFieldsChanged();
    emit plottableFieldsChanged();
    emit parametersChanged();
    emit eventsChanged();
    emit messagesChanged();
    emit modeSegmentsChanged();
    emit detectedVehicleTypeChanged();
    if (!(result.minTimestamp == oldMin) || !(result.maxTimestamp == oldMax)) {
        _result.minTimestamp = result.minTimestamp;
        _result.maxTimestamp = result.maxTimestamp;
        emit timeRangeChanged();
    }
    emit sampleCountChanged();
    _parseComplete = true;
    emit parseCompleteChanged();
}

void APMDataFlashLogParser::_setParseError(const QString &message)
{
    if (message != _parseError) {
        _parseError = message;
        emit parseErrorChanged();
    }
    qCWarning(APMDataFlashLogParserLog) << message;
}

bool APMDataFlashLogParser::parseFile(const QString &filePath)
{
    clear();
    const ParseResult result = _parseDataFlashFile(filePath);
    if (!result.ok) {
        _setParseError(result.errorMessage);
        return false;
    }
    _publish(result);
    qCDebug(APMDataFlashLogParserLog) << "Parsed fields" << _result.availableFields.size() << "parameters"
                                      << _result.parameters.size() << "events" << _result.events.size();
    return true;
}

void APMDataFlashLogParser::parseFileAsync(const QString &filePath)
{
    clear();
    const quint64 generation = ++_generation;
    auto *watcher = new QFutureWatcher<ParseResult>(this);
    connect(watcher, &QFutureWatcher<ParseResult>::finished, this, [this, watcher, filePath, generation]() {
        const ParseResult result = watcher->result();
        watcher->deleteLater();
        if (_generation != generation) {
            return;
        }
        if (result.ok) {
            _publish(result);
            emit parseFileFinished(filePath, true, QString());
        } else {
            _setParseError(result.errorMessage);
            emit parseFileFinished(filePath, false, result.errorMessage);
        }
    });
    watcher->setFuture(QtConcurrent::run([filePath]() { return _parseDataFlashFile(filePath); }));
}

void APMDataFlashLogParser::clear()
{
    // A parse still running must not refill the parser once it was cleared.
    ++_generation;
    if (_parseComplete) {
        _parseComplete = false;
        emit parseCompleteChanged();
    }
    if (!_parseError.isEmpty()) {
        _parseError.clear();
        emit parseErrorChanged();
    }
    const auto empty = [this](auto &value, void (APMDataFlashLogParser::*signal)()) {
        if (!value.isEmpty()) {
            value.clear();
            emit (this->*signal)();
        }
    };
    empty(_result.availableFields, &APMDataFlashLogParser::availableFieldsChanged);
    empty(_result.parameters, &APMDataFlashLogParser::parametersChanged);
    empty(_result.events, &APMDataFlashLogParser::eventsChanged);
    empty(_result.messages, &APMDataFlashLogParser::messagesChanged);
    empty(_result.modeSegments, &APMDataFlashLogParser::modeSegmentsChanged);
    empty(_result.detectedVehicleType, &APMDataFlashLogParser::detectedVehicleTypeChanged);
    empty(_result.plottableFields, &APMDataFlashLogParser::plottableFieldsChanged);
    _result.series.clear();
    if (_result.minTimestamp != -1.0 || _result.maxTimestamp != -1.0) {
        _result.minTimestamp = -1.0;
        _result.maxTimestamp = -1.0;
        emit timeRangeChanged();
    }
    if (_result.sampleCount != 0) {
        _result.sampleCount = 0;
        emit sampleCountChanged();
    }
}

QVariantList APMDataFlashLogParser::fieldSamples(const QString &fieldName) const
{
    return LogSeriesQuery::fieldSamples(_result.series, fieldName);
}

double APMDataFlashLogParser::fieldValueAt(const QString &fieldName, double t) const
{
    return LogSeriesQuery::fieldValueAt(_result.series, fieldName, t);
}

QString APMDataFlashLogParser::modeAt(double t) const
{
    return LogSeriesQuery::modeAt(_result.modeSegments, t);
}

QVariantList APMDataFlashLogParser::eventsNear(double t, double threshold) const
{
    return LogSeriesQuery::eventsNear(_result.events, t, threshold);
}

static void obkRegisterAPMDataFlashLogParserQmlType()
{
    qmlRegisterType<APMDataFlashLogParser>("OBK", 1, 0, "APMDataFlashLogParser");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAPMDataFlashLogParserQmlType)
