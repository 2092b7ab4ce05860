#pragma once

#include "AnalyzeView/LogViewer/LogParseResult.h"
#include "AnalyzeView/LogViewer/LogSeriesBuilder.h"
#include "Utilities/FlightLog/ULogDataHandlerInterface.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Turns the decoded messages of a ULog into the log model.
class ULogFullHandler final : public ULog::DataHandlerInterface
{
public:
    explicit ULogFullHandler(LogParseResult &result);

    void headerComplete() override;
    void error(const std::string &message, bool recoverable) override;
    void messageFormat(const ULog::MessageFormat &format) override;
    void parameter(const ULog::Parameter &parameter) override;
    void parameterDefault(const ULog::Parameter &parameter, uint8_t defaultTypes) override;
    void addLoggedMessage(uint8_t multiId, uint16_t msgId, const std::string &messageName) override;
    void logging(char level, int tag, uint64_t timestamp, const std::string &message) override;
    void data(const ULog::Data &data) override;
    void dropout(uint16_t durationMs) override;

    // Hands the collected series to the result; done on every ending, also a failed one.
    void storeSeries();
    void finalize();

    bool hadFatalError() const { return _hadFatalError; }
    // The reader met damage and passed over it: some records could not be read.
    bool damaged() const { return _damaged; }
    bool headerCompleteSeen() const { return _headerComplete; }

    static QString navStateName(int navState);

private:
    // One number of a record, at a fixed place in its payload.
    struct PlottedField
    {
        int series = -1;
        ULog::BasicType type = ULog::BasicType::Nested;
        LogSeries::Kind kind = LogSeries::Kind::Double;
        size_t offset = 0;
        size_t end = 0;
    };

    struct Subscription
    {
        std::shared_ptr<ULog::MessageFormat> format;
        uint8_t multiId = 0;
        std::string messageName;
        // Worked out on the first data message, once the format is resolved.
        bool planned = false;
        std::shared_ptr<ULog::Field> timestamp;
        bool gps = false;
        // A broken format fails every message of its topic: said once, not per message.
        bool decodeFailureLogged = false;
        std::vector<PlottedField> plotted;
        size_t plottedEnd = 0; // a payload this long holds every plotted field
        int table = -1;
    };

    void _plan(Subscription &subscription);
    void _planFields(Subscription &subscription, const ULog::MessageFormat &format, const QString &prefix, size_t base,
                     bool top);

    LogParseResult &_result;
    std::map<std::string, std::shared_ptr<ULog::MessageFormat>> _formats;
    std::map<uint16_t, Subscription> _subscriptions;
    QSet<QString> _fieldNames;
    QHash<QString, double> _parameterDefaults;
    double _lastTimestamp = -1.0;
    bool _hadFatalError = false;
    bool _damaged = false;
    bool _headerComplete = false;
    // The samples while the log is read; moved into the result at the end.
    LogSeriesBuilder _series;
    QStringList _plottedNames;
    // A topic instance subscribed again (each appended part of a log subscribes anew) keeps its
    // time column while its fields stay the same.
    struct TopicTable
    {
        int table = -1;
        std::vector<std::pair<int, LogSeries::Kind>> fields;
    };
    QHash<QString, TopicTable> _topicTables;
    // The latest time of each table's records so far.
    std::vector<double> _tableTimes;
};
