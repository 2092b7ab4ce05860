/*
 * Reads a ULog from a file or from memory and returns the log model. The bytes go in pieces to a
 * reader, which calls a ULogFullHandler that fills the result. How the reading ended decides
 * whether the result is finalized or just receives the samples collected so far.
 */
#include "ULogParser.h"

#include "AnalyzeView/LogViewer/LogFileMapping.h"
#include "ULogFullHandler.h"
#include "Utilities/FlightLog/ULogReader.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cstring>

OBK_LOGGING_CATEGORY(ULogParserLog, "AnalyzeView.ULogParser")

namespace ULogParser {

namespace {

// Also the step at which progress is reported and cancelling is noticed: 102400 bytes go in as
// 65536 and 36864, reporting 0.64 and 1.0.
constexpr qint64 kPieceSize = 65536;

QString tr(const char *text)
{
    return QCoreApplication::translate("LogFileParser", text);
}

} // namespace

LogParseResult parseFile(const QString &filePath, const LogParseProgress &progress, const LogParseCancel &cancel)
{
    // The mapping owns the bytes, so it has to live until parseBuffer returns.
    const LogFileMapping mapping(filePath);
    if (!mapping.error().isEmpty()) {
        LogParseResult result;
        result.errorMessage = mapping.error();
        return result;
    }
    return parseBuffer(mapping.data(), mapping.size(), mapping.releasingBehind(progress), cancel);
}

LogParseResult parseBuffer(const char *data, qint64 size, const LogParseProgress &progress, const LogParseCancel &cancel)
{
    LogParseResult result;
    if (!data || size <= 0) {
        result.errorMessage = tr("File is empty");
        return result;
    }
    // The size is tested first so that the comparison never reads past a shorter buffer.
    if (size < 4 || std::memcmp(data, "ULog", 4) != 0) {
        result.errorMessage = tr("File does not appear to be a ULog file (invalid header)");
        return result;
    }
    auto handler = std::make_shared<ULogFullHandler>(result);
    {
        ULog::Reader reader(handler);
        qint64 fed = 0;
        while (fed < size) {
            const qint64 piece = std::min(kPieceSize, size - fed);
            reader.readChunk(reinterpret_cast<const uint8_t *>(data + fed), static_cast<int>(piece));
            // A cancelled parse returns the samples read so far, with no error message and without
            // finalize.
            if (cancel && cancel->load()) {
                handler->storeSeries();
                return result;
            }
            fed += piece;
            if (progress) {
                progress(static_cast<float>(static_cast<double>(fed) / static_cast<double>(size)));
            }
        }
        // Comes before the handler's flags are read, since the reader has to know that the input
        // has ended.
        reader.finish();
    }
    // Fatal errors are tested first because one can also follow a complete header. Each branch
    // stores the series exactly once, finalize doing it for the middle one.
    if (handler->hadFatalError()) {
        if (result.errorMessage.isEmpty()) {
            result.errorMessage = tr("Fatal error while parsing ULog file");
        }
        handler->storeSeries();
    } else if (handler->headerCompleteSeen()) {
        handler->finalize();
        if (handler->damaged()) {
            result.warningMessage = tr("Damaged log: some records could not be read");
        }
    } else {
        handler->storeSeries();
        result.errorMessage = tr("ULog file header is incomplete or corrupt");
    }
    return result;
}

} // namespace ULogParser
