#include "LogManager.h"

#include "OBKLoggingCategory.h"

#include <QtCore/QLoggingCategory>

#include <atomic>
#include <cstdio>

OBK_LOGGING_CATEGORY(LogManagerLog, "Utilities.LogManager")

namespace LogManagerState {
std::atomic<LogManager *> instance{nullptr};
std::atomic<bool> logOutput{false};
QtMessageHandler previousHandler = nullptr;
} // namespace LogManagerState

LogManager::LogManager()
{
    LogManagerState::instance.store(this, std::memory_order_release);
}

LogManager::~LogManager()
{
    LogManager *self = this;
    LogManagerState::instance.compare_exchange_strong(self, nullptr, std::memory_order_release);
}

LogManager *LogManager::instance()
{
    return LogManagerState::instance.load(std::memory_order_acquire);
}

void LogManager::setLogOutput(bool enabled)
{
    LogManagerState::logOutput.store(enabled);
}

void LogManager::installMessageHandler()
{
    LogManagerState::previousHandler = qInstallMessageHandler(&LogManager::_messageHandler);
}

void LogManager::_messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (LogManagerState::previousHandler) {
        LogManagerState::previousHandler(type, context, message);
    }
    if (LogManagerState::logOutput.load()) {
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
}

void LogManager::applyEnvironmentLogLevel()
{
    const QByteArray raw = qgetenv("OBK_LOG_LEVEL");
    if (raw.isEmpty()) {
        return;
    }
    const QString level = QString::fromUtf8(raw).toLower().trimmed();
    QString rules;
    if (level == QLatin1String("trace") || level == QLatin1String("debug")) {
        rules = QStringLiteral("*.debug=true\n");
    } else if (level == QLatin1String("info")) {
        rules = QStringLiteral("*.debug=false\n*.info=true\n");
    } else if (level == QLatin1String("warning") || level == QLatin1String("warn")) {
        rules = QStringLiteral("*.debug=false\n*.info=false\n*.warning=true\n");
    } else if (level == QLatin1String("critical") || level == QLatin1String("error")) {
        rules = QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\n*.critical=true\n");
    } else if (level == QLatin1String("off") || level == QLatin1String("none")) {
        rules = QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\n*.critical=false\n");
    } else {
        qCWarning(LogManagerLog, "OBK_LOG_LEVEL: unknown level '%s' (use debug/info/warning/critical/off)", raw.constData());
        return;
    }
    QLoggingCategory::setFilterRules(rules);
}

void LogManager::setupDiskLogging()
{
}
