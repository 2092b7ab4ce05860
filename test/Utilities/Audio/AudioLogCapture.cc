/*
 * Routes Qt's process-wide message output through a static handler, which reaches the live object
 * through s_current. The handler stores the lines of one category and passes the others to the
 * handler that was installed before. The reading methods copy under the mutex the handler also
 * takes, so a message may arrive from another thread while a test reads.
 */
#include "AudioLogCapture.h"

#include <QtCore/QLoggingCategory>

namespace {
constexpr char kCategory[] = "Utilities.AudioOutput";
// One capture at a time: a second would take over this pointer, and its destructor would clear it
// for both.
AudioLogCapture *s_current = nullptr;
} // namespace

AudioLogCapture::AudioLogCapture()
{
    s_current = this;
    QLoggingCategory::setFilterRules(QStringLiteral("Utilities.AudioOutput.debug=true"));
    _previous = qInstallMessageHandler(&AudioLogCapture::_handler);
}

AudioLogCapture::~AudioLogCapture()
{
    qInstallMessageHandler(_previous);
    QLoggingCategory::setFilterRules(QString());
    s_current = nullptr;
}

void AudioLogCapture::_handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_current && qstrcmp(context.category, kCategory) == 0) {
        QMutexLocker locker(&s_current->_mutex);
        s_current->_lines.append({type, message});
    } else if (s_current && s_current->_previous) {
        s_current->_previous(type, context, message);
    }
}

QStringList AudioLogCapture::lines() const
{
    QMutexLocker locker(&_mutex);
    QStringList result;
    for (const auto &[type, message] : _lines) {
        result << message;
    }
    return result;
}

QStringList AudioLogCapture::warnings() const
{
    QMutexLocker locker(&_mutex);
    QStringList result;
    for (const auto &[type, message] : _lines) {
        if (type == QtWarningMsg) {
            result << message;
        }
    }
    return result;
}

// Takes no lock itself: lines() locks, and a QMutex cannot be locked twice by the same thread.
QStringList AudioLogCapture::linesStartingWith(const QStringList &prefixes) const
{
    QStringList result;
    for (const QString &line : lines()) {
        for (const QString &prefix : prefixes) {
            if (line.startsWith(prefix)) {
                result << line;
                // A line that fits two prefixes is listed once.
                break;
            }
        }
    }
    return result;
}

void AudioLogCapture::clear()
{
    QMutexLocker locker(&_mutex);
    _lines.clear();
}
