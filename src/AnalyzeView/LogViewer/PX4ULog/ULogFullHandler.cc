/*
 * Gathers the decoded messages of one ULog into a LogParseResult while a reader feeds it. Formats
 * are resolved when the header ends, a subscription ties a message id to a format, and the first
 * data record of a subscription flattens that format into a list of byte offsets, so later records
 * need no walk over the field names. Samples collect in a series builder; messages, parameters,
 * dropouts and the time range go straight into the result. storeSeries moves the samples over at
 * the end, and finalize also derives what needs the whole log, such as mode segments and parameter
 * defaults.
 */
#include "ULogFullHandler.h"

#include "Utilities/FlightLog/ULogReader.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

OBK_LOGGING_CATEGORY(ULogFullHandlerLog, "AnalyzeView.ULogFullHandler")

namespace {

// Copies the bytes out instead of casting the pointer, because a field can lie at any offset of
// the payload and need not be aligned for T. 64-bit integers beyond 2^53 are rounded by the
// conversion to double.
template <typename T>
double readAs(const uint8_t *p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return static_cast<double>(value);
}

// The kind tells the series builder how to read the raw bytes handed to append, so it has to agree
// with the field's type. Char and Nested also end at Double here, but _planFields filters both out
// before asking.
LogSeries::Kind uLogKind(ULog::BasicType type)
{
    switch (type) {
    case ULog::BasicType::Int8: return LogSeries::Kind::Int8;
    case ULog::BasicType::UInt8: return LogSeries::Kind::UInt8;
    case ULog::BasicType::Int16: return LogSeries::Kind::Int16;
    case ULog::BasicType::UInt16: return LogSeries::Kind::UInt16;
    case ULog::BasicType::Int32: return LogSeries::Kind::Int32;
    case ULog::BasicType::UInt32: return LogSeries::Kind::UInt32;
    case ULog::BasicType::Int64: return LogSeries::Kind::Int64;
    case ULog::BasicType::UInt64: return LogSeries::Kind::UInt64;
    case ULog::BasicType::Float: return LogSeries::Kind::Float;
    case ULog::BasicType::Bool: return LogSeries::Kind::Bool;
    case ULog::BasicType::Double: case ULog::BasicType::Char: case ULog::BasicType::Nested: break;
    }
    return LogSeries::Kind::Double;
}

// The value Value::asDouble gives for a plottable type whose bytes are known to be there.
double plainValue(ULog::BasicType type, const uint8_t *p)
{
    switch (type) {
    case ULog::BasicType::Int8: return readAs<int8_t>(p);
    case ULog::BasicType::UInt8: return readAs<uint8_t>(p);
    case ULog::BasicType::Int16: return readAs<int16_t>(p);
    case ULog::BasicType::UInt16: return readAs<uint16_t>(p);
    case ULog::BasicType::Int32: return readAs<int32_t>(p);
    case ULog::BasicType::UInt32: return readAs<uint32_t>(p);
    case ULog::BasicType::Int64: return readAs<int64_t>(p);
    case ULog::BasicType::UInt64: return readAs<uint64_t>(p);
    case ULog::BasicType::Float: return readAs<float>(p);
    case ULog::BasicType::Double: return readAs<double>(p);
    // Compares the byte instead of reading it as a C++ bool, which is only defined for 0 and 1; a
    // byte of 2 also counts as 1.0.
    case ULog::BasicType::Bool: return *p != 0 ? 1.0 : 0.0;
    case ULog::BasicType::Char: case ULog::BasicType::Nested: break;
    }
    return 0.0;
}

} // namespace

// Keeps a reference, so the result has to outlive the handler; it is filled while the log is still
// being read.
ULogFullHandler::ULogFullHandler(LogParseResult &result)
    : _result(result)
{
}

void ULogFullHandler::headerComplete()
{
    // Set before the formats are resolved, so that data() goes on accepting records even when a
    // definition below fails and this method throws.
    _headerComplete = true;
    // Each format is worked out on its own: a damaged definition leaves only the topics that use
    // it short of the fields from the damage on, not every format whose name sorts after it.
    std::optional<ULog::ParsingException> failure;
    for (auto &[name, format] : _formats) {
        try {
            format->resolveDefinition(_formats);
        } catch (const ULog::ParsingException &e) {
            // Only the first failure is kept, in the name order of the map, and it is thrown once
            // the remaining formats have had their turn.
            if (!failure) {
                failure = e;
            }
        }
    }
    if (failure) {
        throw *failure;
    }
}

void ULogFullHandler::error(const std::string &message, bool recoverable)
{
    const QString text = QString::fromStdString(message);
    // Damage that was passed over is recognised by comparing the text with the reader's own
    // corruption message. Other recoverable errors are logged and leave the flag alone.
    if (recoverable && message == ULog::Reader::corruptionMessage()) {
        _damaged = true;
    }
    if (!recoverable) {
        _hadFatalError = true;
        // The first fatal message stays in the result; later ones reach the log output only.
        if (_result.errorMessage.isEmpty()) {
            _result.errorMessage = text;
        }
    }
    qCWarning(ULogFullHandlerLog) << "ULog parse error:" << text;
}

void ULogFullHandler::messageFormat(const ULog::MessageFormat &format)
{
    // A second definition of the same name replaces the first in the map, while a subscription
    // made earlier keeps the format it already shares.
    _formats[format.name()] = std::make_shared<ULog::MessageFormat>(format);
}

void ULogFullHandler::addLoggedMessage(uint8_t multiId, uint16_t msgId, const std::string &messageName)
{
    // A topic without a known format gets no subscription, and data() then drops its records by
    // id.
    const auto it = _formats.find(messageName);
    if (it == _formats.end()) {
        return;
    }
    Subscription subscription;
    subscription.format = it->second;
    subscription.multiId = multiId;
    subscription.messageName = messageName;
    // An id used again replaces its whole subscription, so the new one is planned afresh on its
    // next record. The format is shared with _formats, not copied, so resolving it there reaches
    // the subscription too.
    _subscriptions[msgId] = std::move(subscription);
}

void ULogFullHandler::parameter(const ULog::Parameter &parameter)
{
    if (parameter.name.empty()) {
        return;
    }
    QVariant value;
    bool isFloat = false;
    try {
        value = parameter.asDouble();
        isFloat = parameter.typeName == "float";
    } catch (const std::exception &) {
        // A value that does not convert to a number still leaves its parameter in the list, with
        // an invalid QVariant as the value.
        value = QVariant();
        isFloat = false;
    }
    // Repeats are not merged: a name reported twice gives two entries, and finalize marks both
    // against the same default.
    _result.parameters.append(QVariantMap{{QStringLiteral("name"), QString::fromStdString(parameter.name)},
                                          {QStringLiteral("value"), value},
                                          {QStringLiteral("isFloat"), isFloat}});
}

void ULogFullHandler::parameterDefault(const ULog::Parameter &parameter, uint8_t defaultTypes)
{
    if (parameter.name.empty()) {
        return;
    }
    double value = 0;
    try {
        value = parameter.asDouble();
    } catch (const std::exception &) {
        return;
    }
    // Looks at bit 0 alone: defaultTypes of 1 or 3 stores the value, 2 does not. A later default
    // for the same name replaces the earlier one.
    if (defaultTypes & 0x01u) {
        _parameterDefaults.insert(QString::fromStdString(parameter.name), value);
    }
}

void ULogFullHandler::logging(char level, int tag, uint64_t timestamp, const std::string &message)
{
    Q_UNUSED(tag);
    if (message.empty()) {
        return;
    }
    // Log stamps are in microseconds and the result counts in seconds: 2500000 becomes 2.5.
    const double time = static_cast<double>(timestamp) / 1000000.0;
    const QString text = QString::fromStdString(message);
    _result.messages.append(QVariantMap{{QStringLiteral("time"), time}, {QStringLiteral("text"), text}});
    QString type;
    // The level is a character, not a number. '0' to '3' become error events and '4' a warning; a
    // line of another level appears among the messages only.
    if (level == '4') {
        type = QStringLiteral("warning");
    } else if (level >= '0' && level <= '3') {
        type = QStringLiteral("error");
    }
    if (!type.isEmpty()) {
        _result.events.append(QVariantMap{{QStringLiteral("time"), time}, {QStringLiteral("type"), type},
                                          {QStringLiteral("description"), text}});
    }
}

void ULogFullHandler::dropout(uint16_t durationMs)
{
    // A dropout carries a length but no time, so it is placed after the last stamped data record
    // of whichever topic. With that record at 12.5 s, 250 ms gives 12.5 to 12.75. Before the first
    // such record there is nothing to place it by.
    if (_lastTimestamp < 0) {
        return;
    }
    _result.dropouts.append(QVariantMap{{QStringLiteral("start"), _lastTimestamp},
                                        {QStringLiteral("end"), _lastTimestamp + durationMs / 1000.0}});
}

// Works out once per subscription where its numbers lie. This needs resolved offsets, hence the
// call from data() after the header and not from addLoggedMessage.
void ULogFullHandler::_plan(Subscription &subscription)
{
    subscription.planned = true;
    const ULog::MessageFormat &format = *subscription.format;
    // Null when the format has no such field; the record time then stays at -1 in data() and no
    // samples are stored.
    subscription.timestamp = format.findField("timestamp");
    subscription.gps = (subscription.messageName == "sensor_gps" || subscription.messageName == "vehicle_gps_position")
                       && format.findField("time_utc_usec");
    // Instance 0 keeps the bare topic name, others carry their number: "sensor_gps." and
    // "sensor_gps[1].". finalize relies on this when it looks up "vehicle_status.nav_state".
    const QString prefix = subscription.multiId == 0
                               ? QString::fromStdString(subscription.messageName) + QLatin1Char('.')
                               : QStringLiteral("%1[%2].").arg(QString::fromStdString(subscription.messageName))
                                     .arg(subscription.multiId);
    _planFields(subscription, format, prefix, 0, true);
    if (!subscription.plotted.empty()) {
        std::vector<std::pair<int, LogSeries::Kind>> fields;
        fields.reserve(subscription.plotted.size());
        for (const PlottedField &plotted : subscription.plotted) {
            fields.emplace_back(plotted.series, plotted.kind);
        }
        TopicTable &known = _topicTables[prefix];
        // A table is shared only if the series and their kinds match in the same order, since its
        // records are appended by that list. A changed layout starts a new table, though fields of
        // the same name go on in the same series.
        if (known.table < 0 || known.fields != fields) {
            known.table = _series.addTable();
            // The table number is the index into _tableTimes; -1 marks a table without records.
            _tableTimes.resize(static_cast<size_t>(known.table) + 1, -1.0);
            known.fields = std::move(fields);
        }
        subscription.table = known.table;
    }
}

// Every number a record holds is a series of its own, named as other readers of the format name
// it: an array's elements "name[i]", a nested message's fields "name.field", and those of an
// array of them "name[i].field". Only the top level's stamp is the record's time.
void ULogFullHandler::_planFields(Subscription &subscription, const ULog::MessageFormat &format, const QString &prefix,
                                  size_t base, bool top)
{
    for (const auto &field : format.fields()) {
        // Padding holds no data, and a field left unresolved by a damaged definition has no usable
        // type or offset.
        if (field->name.rfind("_padding", 0) == 0 || (top && field->name == "timestamp") || !field->resolved()) {
            continue;
        }
        const QString name = prefix + QString::fromStdString(field->name);
        const size_t offset = base + static_cast<size_t>(field->offset);
        // The name of a top-level array or nested field is listed as available in its own right,
        // beside the names of its elements. Text fields get their only listing here, as they are
        // never plotted.
        if (top) {
            _fieldNames.insert(name);
        }
        if (field->type == ULog::BasicType::Char) {
            continue;
        }
        if (field->type == ULog::BasicType::Nested) {
            const size_t size = static_cast<size_t>(field->nested->size());
            if (!field->isArray()) {
                // Offsets inside a nested format count from its own start, so the position of the
                // enclosing field is passed down as the base.
                _planFields(subscription, *field->nested, name + QLatin1Char('.'), offset, false);
            } else if (size > 0) {
                for (int i = 0; i < field->arrayLength; ++i) {
                    _planFields(subscription, *field->nested, QStringLiteral("%1[%2].").arg(name).arg(i),
                                offset + static_cast<size_t>(i) * size, false);
                }
            }
            continue;
        }
        const size_t width = static_cast<size_t>(field->elementSize());
        const int elements = field->isArray() ? field->arrayLength : 1;
        for (int i = 0; i < elements; ++i) {
            const QString leaf = field->isArray() ? QStringLiteral("%1[%2]").arg(name).arg(i) : name;
            _fieldNames.insert(leaf);
            PlottedField entry;
            entry.series = _series.seriesFor(leaf);
            entry.type = field->type;
            entry.kind = uLogKind(field->type);
            // Elements lie back to back: for a float array at offset 16, element 2 spans bytes 24
            // to 28.
            entry.offset = offset + static_cast<size_t>(i) * width;
            entry.end = entry.offset + width;
            // The furthest end decides in data() whether a payload holds the complete record, with
            // one comparison instead of one per field.
            subscription.plottedEnd = std::max(subscription.plottedEnd, entry.end);
            subscription.plotted.push_back(entry);
        }
    }
}

void ULogFullHandler::data(const ULog::Data &data)
{
    // Without resolved formats there are no offsets to read by, so records ahead of the header's
    // end are dropped.
    if (!_headerComplete) {
        return;
    }
    const auto it = _subscriptions.find(data.msgId);
    if (it == _subscriptions.end() || !it->second.format) {
        return;
    }
    Subscription &subscription = it->second;
    try {
        if (!subscription.planned) {
            _plan(subscription);
        }
        const ULog::TypedDataView view(data.payload, data.size, *subscription.format);
        double t = -1.0;
        bool stamped = false;
        if (subscription.timestamp) {
            const uint64_t stamp = view.at(*subscription.timestamp).asUInt64();
            t = static_cast<double>(stamp) / 1000000.0;
            // PX4 logs a zeroed copy of a topic that was never published, and some publishers never
            // fill the stamp. Its values are still samples, at 0, but a 0 is no time of the log:
            // taken as one it pinned the range's start to the clock's origin, which on a log
            // stamped from the Unix epoch lies decades before the flight.
            stamped = stamp != 0;
            if (stamped) {
                _lastTimestamp = t;
            }
        }
        // UTC minus the stamp is the wall-clock time at which the log's clock stood at 0: UTC
        // 1700000010 s at stamp 10 s gives 1700000000 s. A UTC of 0 leaves startTime null, so the
        // next record is tried. The comparison keeps the unsigned subtraction from wrapping.
        if (subscription.gps && stamped && _result.startTime.isNull()) {
            const uint64_t utc = view.at("time_utc_usec").asUInt64();
            const uint64_t stamp = view.at("timestamp").asUInt64();
            if (utc != 0 && utc >= stamp) {
                _result.startTime = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((utc - stamp) / 1000),
                                                                   Qt::UTC);
            }
        }
        // A record at 0 after later ones of its topic would send the series back in time.
        const bool sampled = subscription.table >= 0 && t >= 0
                             && (stamped || _tableTimes[static_cast<size_t>(subscription.table)] <= 0);
        // The limit of 0 lets unstamped records through while the table holds nothing later. For
        // stamps 0, 0, 5 s, 0 the first three become samples; the last adds none but still counts
        // in sampleCount.
        if (sampled) {
            double &last = _tableTimes[static_cast<size_t>(subscription.table)];
            last = std::max(last, t);
        }
        // The usual case: the payload reaches past the last plotted field, so the raw bytes go
        // into the table under one shared time.
        if (sampled && subscription.plottedEnd <= data.size) {
            _series.beginRecord(subscription.table, t);
            for (const PlottedField &plotted : subscription.plotted) {
                _series.append(subscription.table, plotted.series,
                               reinterpret_cast<const char *>(data.payload + plotted.offset), plotted.kind);
            }
        } else if (sampled) {
            for (const PlottedField &plotted : subscription.plotted) {
                // A record cut short: the fields before its end keep their samples, and the rest of
                // the record counts as undecodable.
                if (plotted.end > data.size) {
                    throw ULog::AccessException("Unexpected data type size");
                }
                // Fields of a cut record are stored with a time of their own, because a table
                // record needs a value for each of its fields.
                _series.appendApart(plotted.series, t, plainValue(plotted.type, data.payload + plotted.offset));
            }
        }
        // Reached only when nothing above threw, so a record cut short is not counted even though
        // its leading fields were kept.
        ++_result.sampleCount;
        // Unstamped records stay out of the time range. Negative limits mean that no stamped
        // record has been seen.
        if (stamped) {
            if (_result.minTimestamp < 0 || t < _result.minTimestamp) {
                _result.minTimestamp = t;
            }
            if (t > _result.maxTimestamp) {
                _result.maxTimestamp = t;
            }
        }
    } catch (const std::exception &e) {
        if (!subscription.decodeFailureLogged) {
            subscription.decodeFailureLogged = true;
            qCWarning(ULogFullHandlerLog) << "Failed to decode data message:" << e.what()
                                          << "(" << subscription.messageName.c_str() << ")";
        }
    }
}

void ULogFullHandler::storeSeries()
{
    // Names and counts have to be read before take() moves the samples out. A name's position in
    // the list is its series number, and a series that never got a sample is not offered for
    // plotting.
    const QStringList names = _series.names();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (_series.sampleCount(static_cast<int>(i)) > 0) {
            _plottedNames.append(names.at(i));
        }
    }
    _result.series = _series.take();
}

void ULogFullHandler::finalize()
{
    // Has to come first: the lookups below search the series in the result, which are there only
    // after this call.
    storeSeries();
    if (const LogSeries *vehicleType = _result.series.find(QStringLiteral("vehicle_status.vehicle_type"))) {
        // The first sample decides; a type that changes later in the log is not followed.
        switch (static_cast<int>(vehicleType->value(0))) {
        case 1: _result.detectedVehicleType = QStringLiteral("Multirotor/Helicopter"); break;
        case 2: _result.detectedVehicleType = QStringLiteral("Fixed Wing"); break;
        case 3: _result.detectedVehicleType = QStringLiteral("Rover"); break;
        case 4: _result.detectedVehicleType = QStringLiteral("Airship"); break;
        default: break;
        }
    }
    if (const LogSeries *navState = _result.series.find(QStringLiteral("vehicle_status.nav_state"))) {
        int current = -1;
        double start = -1.0;
        QString name;
        for (qsizetype i = 0; i < navState->size(); ++i) {
            const QPointF sample = navState->at(i);
            const int n = static_cast<int>(sample.y());
            // Only a change of state closes a segment. States 4, 4, 3 at 1, 2 and 5 s, in a log
            // ending at 9 s, give Hold from 1 to 5 and Mission from 5 to 9.
            if (n == current) {
                continue;
            }
            if (current >= 0 && start >= 0) {
                _result.modeSegments.append(QVariantMap{{QStringLiteral("mode"), name},
                                                        {QStringLiteral("start"), start},
                                                        {QStringLiteral("end"), sample.x()}});
            }
            start = sample.x();
            name = navStateName(n);
            current = n;
        }
        // The last state has no change after it and runs to the end of the log.
        if (current >= 0 && start >= 0 && start <= _result.maxTimestamp) {
            _result.modeSegments.append(QVariantMap{{QStringLiteral("mode"), name},
                                                    {QStringLiteral("start"), start},
                                                    {QStringLiteral("end"), _result.maxTimestamp}});
        }
    }
    _result.availableFields = QStringList(_fieldNames.cbegin(), _fieldNames.cend());
    _result.plottableFields = _plottedNames;
    _result.availableFields.sort();
    _result.plottableFields.sort();
    for (QVariant &entry : _result.parameters) {
        // toMap() returns a copy, so the extended map has to be written back at the end of the
        // loop.
        QVariantMap map = entry.toMap();
        const auto found = _parameterDefaults.constFind(map.value(QStringLiteral("name")).toString());
        if (found == _parameterDefaults.constEnd()) {
            map.insert(QStringLiteral("hasDefault"), false);
            map.insert(QStringLiteral("defaultValue"), QVariant());
            map.insert(QStringLiteral("isDefault"), false);
        } else {
            const double d = *found;
            const QVariant raw = map.value(QStringLiteral("value"));
            bool converts = false;
            const double value = raw.toDouble(&converts);
            bool isDefault = false;
            if (raw.isValid() && converts) {
                // Allows for rounding with a relative tolerance of 1e-12: with a default of 0.5, a
                // difference of 1e-13 scales to 0.1 and passes. A default at or near zero has to
                // match exactly. A parameter without a numeric value has a default but never
                // counts as being at it.
                isDefault = value == d
                            || (std::abs(d) > 1e-12 && std::abs(value - d) * 1e12 <= std::min(std::abs(value), std::abs(d)));
            }
            map.insert(QStringLiteral("hasDefault"), true);
            map.insert(QStringLiteral("defaultValue"), d);
            map.insert(QStringLiteral("isDefault"), isDefault);
        }
        entry = map;
    }
    _result.firmwareType = 1;
    // The handler sets this nowhere else, so an ending through storeSeries alone does not mark the
    // result as good.
    _result.ok = true;
}

QString ULogFullHandler::navStateName(int navState)
{
    switch (navState) {
    case 0: return QStringLiteral("Manual");
    case 1: return QStringLiteral("Altitude");
    case 2: return QStringLiteral("Position");
    case 3: return QStringLiteral("Mission");
    case 4: return QStringLiteral("Hold");
    case 5: return QStringLiteral("Return");
    case 6: return QStringLiteral("Position Slow");
    case 8: return QStringLiteral("Altitude Cruise");
    case 10: return QStringLiteral("Acro");
    case 12: return QStringLiteral("Descend");
    case 13: return QStringLiteral("Termination");
    case 14: return QStringLiteral("Offboard");
    case 15: return QStringLiteral("Stabilized");
    case 17: return QStringLiteral("Takeoff");
    case 18: return QStringLiteral("Land");
    case 19: return QStringLiteral("Follow Target");
    case 20: return QStringLiteral("Precision Land");
    case 21: return QStringLiteral("Orbit");
    case 22: return QStringLiteral("VTOL Takeoff");
    // Numbers without a name here stay visible in the mode list, for example 7 as "Mode 7".
    default: return QStringLiteral("Mode %1").arg(navState);
    }
}
