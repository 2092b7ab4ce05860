#pragma once

#include "AnalyzeView/LogViewer/LogParseResult.h"
#include "Utilities/FlightLog/ULogDataHandlerInterface.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <map>
#include <memory>
#include <string>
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
    bool headerCompleteSeen() const { return _headerComplete; }

    static QString navStateName(int navState);

private:
    struct PlottedField
    {
        std::shared_ptr<ULog::Field> field;
        int series = -1; // -1: listed, never plotted
        // A plain number at a fixed place: read without going through the field.
        ULog::BasicType type = ULog::BasicType::Nested;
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
        std::vector<PlottedField> fields;
        std::vector<PlottedField> plotted; // the fields with a series
    };

    void _plan(Subscription &subscription);
    int _seriesFor(const QString &name);

    LogParseResult &_result;
    std::map<std::string, std::shared_ptr<ULog::MessageFormat>> _formats;
    std::map<uint16_t, Subscription> _subscriptions;
    QSet<QString> _fieldNames;
    QHash<QString, double> _parameterDefaults;
    double _lastTimestamp = -1.0;
    bool _hadFatalError = false;
    bool _headerComplete = false;
    // Series by index while the log is read; moved into the result at the end.
    QHash<QString, int> _seriesIndex;
    QStringList _seriesNames;
    std::vector<QList<QPointF>> _series;
    std::vector<bool> _seriesPlotted;
};
