// A PX4 ULog read into the log model and searched for one message, from bytes in memory.

#include "FuzzSupport.h"

#include "AnalyzeView/LogViewer/PX4ULog/ULogParser.h"
#include "Utilities/FlightLog/PX4ULogUtility.h"
#include "Utilities/FlightLog/ULogMessageFormat.h"

#include <QtCore/QList>

namespace {

// A log of format messages and one subscription, each message with its size and type first.
QByteArray formatsLog(const QList<QByteArray> &formats, const QByteArray &subscribed, const QByteArray &record)
{
    QByteArray log = OBKFuzz::ulogHeader();
    const auto message = [&log](char type, const QByteArray &payload) { OBKFuzz::appendULogMessage(log, type, payload); };
    for (const QByteArray &format : formats) {
        message('F', format);
    }
    message('A', QByteArray(3, '\0') + subscribed);
    message('D', QByteArray(2, '\0') + record);
    return log;
}

} // namespace

std::vector<QByteArray> OBKFuzz::seeds()
{
    // Inputs that once broke the target: nested sizes past an int, and one format used by
    // every field of sixteen levels (each use was worked out again).
    std::vector<QByteArray> out = {
        formatsLog({"x_inner:uint8_t[65536] a", "x_outer:x_inner[65536] y;uint64_t timestamp;uint8_t v"}, "x_outer",
                   QByteArray(9, '\1'))};
    QList<QByteArray> deep;
    for (int level = 0; level < 16; ++level) {
        QByteArray format = "x" + QByteArray::number(level) + ":";
        for (int use = 0; use < 8; ++use) {
            format += "x" + QByteArray::number(level + 1) + " f" + QByteArray::number(use) + ";";
        }
        deep.append(format);
    }
    deep.append("x16:uint64_t timestamp;uint8_t v");
    out.push_back(formatsLog(deep, "x0", QByteArray(9, '\1')));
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
