#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// The recordings being written, kept in the settings while they are: one that a crash or a kill
// cut off is still listed at the next start, when the operator is told of it and how to make it
// whole. Recording files are written as they are received, so such a file plays, but an MP4 or
// MOV one tells players the length of its first second only.
class RecordingJournal
{
public:
    explicit RecordingJournal(const QString &settingsKey = QStringLiteral("Video/recordingsBeingWritten"));

    void opened(const QString &file);
    void closed(const QString &file);
    // The files an earlier run left listed that are still on disk, and forgets all it listed.
    QStringList takeCutOff();

    // What the operator is told of the files cut off: their names and a command that copies each
    // into a whole file without re-encoding.
    static QString cutOffNotice(const QStringList &files);

private:
    QStringList _listed() const;
    void _store(const QStringList &files);

    QString _key;
};
