/*
 * Keeps a list of file paths under one settings key: opened adds a path, closed removes it, and
 * each change is written through to disk. A path still listed at the next start was never closed,
 * which is how takeCutOff finds recordings that were cut off. It has to run before the new run's
 * first call to opened, since it treats every listed file as cut off and clears the list.
 * cutOffNotice turns the result into text for the operator.
 */
#include "RecordingJournal.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

OBK_LOGGING_CATEGORY(RecordingJournalLog, "Video.RecordingJournal")

RecordingJournal::RecordingJournal(const QString &settingsKey)
    : _key(settingsKey)
{
}

QStringList RecordingJournal::_listed() const
{
    // A missing key gives an empty list, and a lone path that the settings return as a plain
    // string becomes a list of one.
    return QSettings().value(_key).toStringList();
}

void RecordingJournal::_store(const QStringList &files)
{
    QSettings settings;
    if (files.isEmpty()) {
        settings.remove(_key);
    } else {
        settings.setValue(_key, files);
    }
    // On disk at once: the entry is for the case where the program never gets to write it later.
    settings.sync();
}

void RecordingJournal::opened(const QString &file)
{
    QStringList files = _listed();
    if (file.isEmpty() || files.contains(file)) {
        return;
    }
    files.append(file);
    _store(files);
}

void RecordingJournal::closed(const QString &file)
{
    QStringList files = _listed();
    // Closing a file that is not listed changes nothing and costs no write.
    if (files.removeAll(file) > 0) {
        _store(files);
    }
}

QStringList RecordingJournal::takeCutOff()
{
    const QStringList listed = _listed();
    if (listed.isEmpty()) {
        return {};
    }
    // Cleared before the files are checked, so each cut is reported once and a vanished file does
    // not stay listed.
    _store({});
    QStringList cut;
    for (const QString &file : listed) {
        // Removed or moved since: nothing to tell.
        if (QFileInfo(file).isFile()) {
            cut.append(file);
        }
    }
    qCInfo(RecordingJournalLog) << "Recordings cut off by the end of the last run:" << cut;
    return cut;
}

QString RecordingJournal::cutOffNotice(const QStringList &files)
{
    QStringList commands;
    for (const QString &file : files) {
        const QFileInfo info(file);
        // The copy needs a name of its own, as ffmpeg cannot write over the file it reads:
        // flight.1.mp4 becomes flight.1.whole.mp4 in the same folder.
        const QString whole = info.dir().filePath(info.completeBaseName() + QStringLiteral(".whole.") + info.suffix());
        // Both paths go in through one arg call, so a %2 within a file name is not taken for a
        // placeholder. The quotes hold paths with spaces together.
        commands.append(QStringLiteral("ffmpeg -i \"%1\" -c copy \"%2\"")
                            .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(whole)));
    }
    const QString names = files.size() == 1 ? QDir::toNativeSeparators(files.first()) : QString();
    const QString head = files.size() == 1
                             ? QCoreApplication::translate("RecordingJournal",
                                                           "The last recording was cut off when the program ended unexpectedly: %1. "
                                                           "It plays, but players may show the length of its first second only. "
                                                           "A whole copy is made without re-encoding by:")
                                   .arg(names)
                             : QCoreApplication::translate("RecordingJournal",
                                                           "The last recordings were cut off when the program ended unexpectedly. "
                                                           "They play, but players may show the length of their first second only. "
                                                           "Whole copies are made without re-encoding by:");
    return head + QLatin1Char('\n') + commands.join(QLatin1Char('\n'));
}
