#pragma once

#include "AnalyzeView/LogViewer/LogParseResult.h"

// PX4 ULog logs into the log model.
namespace ULogParser {

LogParseResult parseFile(const QString &filePath, const LogParseProgress &progress, const LogParseCancel &cancel);
// The same over bytes already in memory (the fuzzer's entry).
LogParseResult parseBuffer(const char *data, qint64 size, const LogParseProgress &progress, const LogParseCancel &cancel);

} // namespace ULogParser
