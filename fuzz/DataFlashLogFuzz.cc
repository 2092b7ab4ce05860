// A DataFlash log read into the log model, from bytes in memory.

#include "FuzzSupport.h"

#include "AnalyzeView/LogViewer/APMDataFlash/APMDataFlashLogParser.h"
#include "AnalyzeView/LogViewer/APMDataFlash/DataFlashParser.h"

std::vector<QByteArray> OBKFuzz::seeds()
{
    // An input that once broke the target: a GPS record whose time, a double here, lies past
    // any date.
    QByteArray gps("\xA3\x95\x80\x80\x59" "FMT\0" "BBnNZ", 14);
    gps.append(11, '\0').append("Type,Length,Name,Format,Columns").append(33, '\0');
    gps.append("\xA3\x95\x80\x0C\x11" "GPS\0" "dIH", 12).append(13, '\0').append("TimeUS,GMS,GWk");
    gps.append(50, '\0');
    const double farTime = 1e300;
    gps.append("\xA3\x95\x0C", 3).append(reinterpret_cast<const char *>(&farTime), 8).append(4, '\0').append("\xFC\x08", 2);
    std::vector<QByteArray> out = {gps};
    // The start of each real log: formats, parameters, messages and the first samples.
    for (const char *name : {"samples/ardupilot-dataflash/pymavlink-test.BIN",
                             "samples/ardupilot-dataflash/copter-4.7-sitl-flight.bin"}) {
        const QByteArray sample = autopilotDataFile(QString::fromLatin1(name));
        if (!sample.isEmpty()) {
            out.push_back(sample.left(48 * 1024));
        }
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const LogParseResult result = DataFlashParser::parseBuffer(reinterpret_cast<const char *>(data),
                                                               static_cast<qint64>(size), {}, nullptr);
    if (!result.ok && result.errorMessage.isEmpty()) {
        OBKFuzz::fail("a failed parse without a reason");
    }
    // Every message takes at least its three header bytes.
    if (static_cast<size_t>(result.sampleCount) > size / 3) {
        OBKFuzz::fail("more records than the bytes can hold");
    }
    for (const QString &name : result.plottableFields) {
        if (!result.availableFields.contains(name) || result.series.value(name).isEmpty()) {
            OBKFuzz::fail("a plottable field without samples");
        }
    }
    const APMDataFlashLogParser::ParseResult second = APMDataFlashLogParser::parseBuffer(
        reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    if (second.ok && second.sampleCount != result.sampleCount && result.ok) {
        OBKFuzz::fail("the two readers count different records");
    }
    return 0;
}
