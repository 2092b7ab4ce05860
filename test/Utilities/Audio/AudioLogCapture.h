#pragma once

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QPair>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

// While alive: switches on the debug output of "Utilities.AudioOutput" and keeps
// each of its lines in order (other categories pass through unchanged).
class AudioLogCapture
{
public:
    AudioLogCapture();
    ~AudioLogCapture();
    AudioLogCapture(const AudioLogCapture &) = delete;
    AudioLogCapture &operator=(const AudioLogCapture &) = delete;

    // Every line, in order.
    QStringList lines() const;
    QStringList warnings() const;
    // Lines that start with the prefix, in order.
    QStringList linesStartingWith(const QStringList &prefixes) const;
    void clear();

private:
    static void _handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    mutable QMutex _mutex;
    QList<QPair<QtMsgType, QString>> _lines;
    QtMessageHandler _previous = nullptr;
};
