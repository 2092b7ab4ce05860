// A PX4 ULog read into the log model and searched for one message, from bytes in memory.

#include "FuzzSupport.h"

#include "AnalyzeView/LogViewer/PX4ULog/ULogParser.h"
#include "Utilities/FlightLog/PX4ULogUtility.h"
#include "Utilities/FlightLog/ULogMessageFormat.h"

std::vector<QByteArray> OBKFuzz::seeds()
{
    std::vector<QByteArray> out;
    for (const char *name : {"samples/px4-ulog/sample_log_small.ulg", "samples/px4-ulog/sample_px4_events.ulg",
                             "samples/px4-ulog/sample_appended_multiple.ulg"}) {
        const QByteArray sample = autopilotDataFile(QString::fromLatin1(name));
        if (!sample.isEmpty()) {
            out.push_back(sample.left(64 * 1024));
        }
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const LogParseResult result = ULogParser::parseBuffer(reinterpret_cast<const char *>(data),
                                                          static_cast<qint64>(size), {}, nullptr);
    if (!result.ok && result.errorMessage.isEmpty()) {
        OBKFuzz::fail("a failed parse without a reason");
    }
    // Reads every field of every record of one topic, as geotagging reads its camera triggers.
    QString error;
    const bool parsed = PX4ULogUtility::parseMessages(
        data, static_cast<qint64>(size), "vehicle_status",
        [](const ULog::TypedDataView &record) {
            double sum = 0;
            for (const auto &field : record.format().fields()) {
                try {
                    sum += record.at(*field).asDouble();
                } catch (const ULog::ExceptionBase &) {
                }
            }
            return sum == sum;
        },
        error);
    if (!parsed && error.isEmpty()) {
        OBKFuzz::fail("a failed search without a reason");
    }
    return 0;
}
