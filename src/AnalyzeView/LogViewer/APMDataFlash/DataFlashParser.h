#pragma once

#include "AnalyzeView/LogViewer/LogParseResult.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariant>

// ArduPilot DataFlash logs into the log model, and the rules both DataFlash readers share.
namespace DataFlashParser {

LogParseResult parseFile(const QString &filePath, const LogParseProgress &progress, const LogParseCancel &cancel);
// The same over bytes already in memory (the fuzzer's entry).
LogParseResult parseBuffer(const char *data, qint64 size, const LogParseProgress &progress, const LogParseCancel &cancel);

// Where the QML parser's reading differs from the log model's; both walk the records here.
struct Flavour
{
    const char *context;                 // translation context of the walk's own texts
    bool checkHeader;                    // refuse a buffer that does not start with a message header
    bool describedParameters;            // parameter maps with the type and default keys
    QString (*errorText)(int subsystem, int code);
};
LogParseResult parseRecords(const char *data, qint64 size, const Flavour &flavour, const LogParseProgress &progress,
                            const LogParseCancel &cancel);

double recordTimeSeconds(const QMap<QString, QVariant> &record);
QString vehicleTypeFromText(const QString &text);
void appendEvent(QVariantList &events, double time, const QString &type, const QString &description);
QString flightModeName(const QString &vehicleType, int mode);
QString subsystemName(int subsystem);
QString errorText(int subsystem, int code);
QString eventName(int id);

} // namespace DataFlashParser
