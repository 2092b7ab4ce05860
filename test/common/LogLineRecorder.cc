/*
 * Stands in as Qt's message handler for the recorder's lifetime, keeps the messages whose category
 * starts with the prefix and passes every message on to the handler it replaced. The static
 * handle() finds its recorder through one shared pointer, so there is room for one at a time.
 */
#include "LogLineRecorder.h"

#include <mutex>

namespace {
// Held while a recorder is installed, removed or used: another thread's message must not reach
// a recorder that is being destroyed. Recursive, in case a handler further down logs again.
std::recursive_mutex handlerMutex;
LogLineRecorder *current = nullptr;

// Qt's own values do not rise with severity (QtInfoMsg comes after QtFatalMsg), so levels are
// compared by this rank.
int severity(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    default:
        return 3;
    }
}
}

LogLineRecorder::LogLineRecorder(const QString &categoryPrefix)
    : _prefix(categoryPrefix)
{
    // Held over both steps, so another thread's message waits in handle() until _previous is set.
    const std::lock_guard locker(handlerMutex);
    current = this;
    _previous = qInstallMessageHandler(&LogLineRecorder::handle);
}

LogLineRecorder::~LogLineRecorder()
{
    const std::lock_guard locker(handlerMutex);
    qInstallMessageHandler(_previous);
    current = nullptr;
}

void LogLineRecorder::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const std::lock_guard handlerLocker(handlerMutex);
    LogLineRecorder *self = current;
    // A message that waited for the lock while the recorder was being removed ends here.
    if (!self) {
        return;
    }
    if (context.category && QString::fromUtf8(context.category).startsWith(self->_prefix)) {
        // Released before the previous handler runs, since that may log and re-enter handle().
        QMutexLocker locker(&self->_mutex);
        self->_lines.append({type, message});
    }
    if (self->_previous) {
        self->_previous(type, context, message);
    }
}

QStringList LogLineRecorder::lines() const
{
    return linesAtLeast(QtDebugMsg);
}

QStringList LogLineRecorder::linesAtLeast(QtMsgType type) const
{
    QMutexLocker locker(&_mutex);
    QStringList result;
    for (const Line &line : _lines) {
        if (severity(line.type) >= severity(type)) {
            result.append(line.text);
        }
    }
    return result;
}

bool LogLineRecorder::contains(const QString &text) const
{
    return count(text) > 0;
}

int LogLineRecorder::count(const QString &text) const
{
    QMutexLocker locker(&_mutex);
    int n = 0;
    for (const Line &line : _lines) {
        // Counts lines, not occurrences: a line holding the text twice adds one.
        n += line.text.contains(text) ? 1 : 0;
    }
    return n;
}
