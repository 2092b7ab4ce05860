#pragma once

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Keeps every log line of the categories that begin with a prefix while it lives,
// from any thread (GStreamer logs from its streaming threads).
class LogLineRecorder
{
public:
    explicit LogLineRecorder(const QString &categoryPrefix = QStringLiteral("Video."));
    ~LogLineRecorder();

    QStringList lines() const;
    // Lines of at least this severity (QtDebugMsg < QtInfoMsg < QtWarningMsg < QtCriticalMsg).
    QStringList linesAtLeast(QtMsgType type) const;
    bool contains(const QString &text) const;
    int count(const QString &text) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    struct Line
    {
        QtMsgType type;
        QString text;
    };
    QString _prefix;
    mutable QMutex _mutex;
    QList<Line> _lines;
    QtMessageHandler _previous = nullptr;
};
