#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

// The one structured log of the remote-operations classes, category "Sarvo" (debug only).
OBK_DECLARE_LOGGING_CATEGORY(sarvoLogCategory)

struct SarvoOperationLog
{
    QString operation{};
    QString towerId{};
    QString streamId{};
    bool success = false;
    int status = 0;
    QString errorType{};
    qint64 elapsedMs = 0;
    int reconnectCount = 0;

    // Texts pass through SarvoLog::redact: no token reaches a log line.
    QJsonObject toJson() const;
};

void logSarvoOperation(const SarvoOperationLog &record);
void logSarvoOperation(const QString &operation, bool success, int status = 0, const QString &errorType = {});

// A JSON value as a script engine would show it ("[object Object]", "1,,a,true").
QString sarvoJsonToText(const QJsonValue &value);
