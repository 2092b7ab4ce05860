#include "APMDataFlashLogParser.h"

#include "DataFlashParser.h"
#include "Utilities/FlightLog/APMDataFlashUtility.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFutureWatcher>
#include <QtCore/QSet>
#include <QtQml/QQmlEngine>

#include <cmath>
#include <limits>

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
    ParseResult result;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.errorMessage = tr("Failed to open DataFlash file");
        return result;
    }
    const qint64 size = file.size();
    if (size <= 0) {
        result.errorMessage = tr("DataFlash file is empty");
        return result;
    }
    uchar *mapped = file.map(0, size);
    if (!mapped) {
        result.errorMessage = tr("Failed to memory-map DataFlash file");
        return result;
    }
    result = parseBuffer(reinterpret_cast<const char *>(mapped), size);
    file.unmap(mapped);
    return result;
}

APMDataFlashLogParser::ParseResult APMDataFlashLogParser::parseBuffer(const char *data, qint64 size)
{
    ParseResult result;
    QMap<uint8_t, APMDataFlashUtility::MessageFormat> formats;
    if (!APMDataFlashUtility::parseFormatMessages(data, size, formats)) {
        result.errorMessage = tr("No valid FMT messages were found");
        return result;
    }
    QHash<uint8_t, QHash<QString, QString>> names;
    for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
        QHash<QString, QString> &columns = names[it.key()];
        for (const QString &column : it->columns) {
            columns.insert(column, it->name + QLatin1Char('.') + column);
        }
    }
    QSet<QString> available;
    QSet<QString> plottable;
    bool modeOpen = false;
    QString modeName;
    double modeStart = -1.0;

    const auto handler = [&](uint8_t id, const char *payload, int length, const APMDataFlashUtility::MessageFormat &format) {
        const QMap<QString, QVariant> record = APMDataFlashUtility::decodeMessage(payload, length, format);
        const double t = DataFlashParser::recordTimeSeconds(record);
        if (t >= 0) {
            if (result.minTimestamp < 0 || result.minTimestamp > t) {
                result.minTimestamp = t;
            }
            if (t > result.maxTimestamp) {
                result.maxTimestamp = t;
            }
        }
        const QString &name = format.name;
        if (name == QLatin1String("PARM")) {
            const QString parameter = record.value(QStringLiteral("Name")).toString();
            const QVariant value = record.contains(QStringLiteral("Value")) ? record.value(QStringLiteral("Value"))
                                                                            : record.value(QStringLiteral("Val"));
            if (!parameter.isEmpty()) {
                result.parameters.append(QVariantMap{{QStringLiteral("name"), parameter}, {QStringLiteral("value"), value}});
            }
        } else if (name == QLatin1String("MSG")) {
            const QString text = record.value(QStringLiteral("Message")).toString();
            const QString type = DataFlashParser::vehicleTypeFromText(text);
            if (result.detectedVehicleType.isEmpty() && !type.isEmpty()) {
                result.detectedVehicleType = type;
            }
            if (!text.isEmpty()) {
                result.messages.append(QVariantMap{{QStringLiteral("time"), t}, {QStringLiteral("text"), text}});
            }
        } else if (name == QLatin1String("MODE")) {
            const QString mode = record.value(QStringLiteral("Mode")).toString();
            bool isNumber = false;
            const int number = mode.toInt(&isNumber);
            const QString modeText = isNumber ? DataFlashParser::flightModeName(result.detectedVehicleType, number)
                                     : mode.isEmpty() ? tr("Unknown") : mode;
            DataFlashParser::appendEvent(result.events, t, QStringLiteral("mode"), tr("Mode: %1").arg(modeText));
            if (t >= 0) {
                if (modeOpen && t > modeStart) {
                    result.modeSegments.append(QVariantMap{{QStringLiteral("mode"), modeName},
                                                           {QStringLiteral("start"), modeStart},
                                                           {QStringLiteral("end"), t}});
                }
                modeOpen = true;
                modeName = modeText;
                modeStart = t;
            }
        } else if (name == QLatin1String("ERR")) {
            DataFlashParser::appendEvent(result.events, t, QStringLiteral("error"),
                                         errorText(record.value(QStringLiteral("Subsys")).toInt(),
                                                   record.value(QStringLiteral("ECode")).toInt()));
        } else if (name == QLatin1String("EV")) {
            const int eventId = record.contains(QStringLiteral("Id")) ? record.value(QStringLiteral("Id")).toInt()
                                                                      : record.value(QStringLiteral("Event")).toInt();
            DataFlashParser::appendEvent(result.events, t, QStringLiteral("event"), DataFlashParser::eventName(eventId));
        }
        ++result.sampleCount;
        const QHash<QString, QString> &columns = names[id];
        for (auto it = record.cbegin(); it != record.cend(); ++it) {
            const auto full = columns.constFind(it.key());
            if (full == columns.constEnd()) {
                continue;
            }
            available.insert(*full);
            const int type = it->typeId();
            if (t >= 0 && (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
                           || type == QMetaType::ULongLong || type == QMetaType::Double || type == QMetaType::Float)) {
                result.samples[*full].append(QPointF(t, it->toDouble()));
                plottable.insert(*full);
            }
        }
        return true;
    };
    APMDataFlashUtility::iterateMessages(data, size, formats, handler, {});
    if (modeOpen && result.maxTimestamp >= modeStart) {
        result.modeSegments.append(QVariantMap{{QStringLiteral("mode"), modeName},
                                               {QStringLiteral("start"), modeStart},
                                               {QStringLiteral("end"), result.maxTimestamp}});
    }
    result.availableFields = QStringList(available.cbegin(), available.cend());
    result.plottableFields = QStringList(plottable.cbegin(), plottable.cend());
    result.availableFields.sort();
    result.plottableFields.sort();
    result.ok = true;
    return result;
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
    _result.samples = result.samples;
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
    _result.samples.clear();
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
    QVariantList list;
    for (const QPointF &point : _result.samples.value(fieldName)) {
        list.append(point);
    }
    return list;
}

double APMDataFlashLogParser::fieldValueAt(const QString &fieldName, double t) const
{
    const auto it = _result.samples.constFind(fieldName);
    if (it == _result.samples.constEnd() || it->isEmpty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const QList<QPointF> &points = *it;
    const auto found = std::lower_bound(points.cbegin(), points.cend(), t,
                                        [](const QPointF &p, double v) { return p.x() < v; });
    if (found == points.cbegin()) {
        return points.first().y();
    }
    if (found == points.cend()) {
        return points.last().y();
    }
    const QPointF &before = *(found - 1);
    return std::abs(before.x() - t) <= std::abs(found->x() - t) ? before.y() : found->y();
}

QString APMDataFlashLogParser::modeAt(double t) const
{
    for (const QVariant &segment : _result.modeSegments) {
        const QVariantMap map = segment.toMap();
        if (map.value(QStringLiteral("start")).toDouble() <= t && t <= map.value(QStringLiteral("end")).toDouble()) {
            return map.value(QStringLiteral("mode")).toString();
        }
    }
    return QString();
}

QVariantList APMDataFlashLogParser::eventsNear(double t, double threshold) const
{
    const double thr = threshold > 0 ? threshold : 0.0;
    const auto timeOf = [](const QVariant &event) { return event.toMap().value(QStringLiteral("time")).toDouble(); };
    const auto begin = std::lower_bound(_result.events.cbegin(), _result.events.cend(), t - thr,
                                        [&](const QVariant &e, double v) { return timeOf(e) < v; });
    QVariantList near;
    for (auto it = begin; it != _result.events.cend() && timeOf(*it) <= t + thr; ++it) {
        near.append(*it);
    }
    return near;
}

static void obkRegisterAPMDataFlashLogParserQmlType()
{
    qmlRegisterType<APMDataFlashLogParser>("OBK", 1, 0, "APMDataFlashLogParser");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAPMDataFlashLogParserQmlType)
