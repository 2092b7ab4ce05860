/*
 * Holds the state of one row in the log list; a setter stores a value and signals it only if it
 * differs, so repeated protocol messages cause no needless redraws.
 */
#include "OnboardLogEntry.h"

#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(OBKOnboardLogEntryLog, "AnalyzeView.OBKOnboardLogEntry")

OBKOnboardLogEntry::OBKOnboardLogEntry(uint id, const QDateTime &time, quint64 size, bool received, QObject *parent)
    : QObject(parent)
    , _id(id)
    , _time(time)
    , _size(size)
    , _received(received)
{
    qCDebug(OBKOnboardLogEntryLog) << "created" << id;
}

OBKOnboardLogEntry::~OBKOnboardLogEntry()
{
    qCDebug(OBKOnboardLogEntryLog) << "destroyed" << _id;
}

QString OBKOnboardLogEntry::sizeStr() const
{
    // Computed from _size on each call, so sizeChanged covers this text as well and setSize() has
    // no second signal to emit.
    return formatByteSize(_size);
}

void OBKOnboardLogEntry::setSelected(bool selected)
{
    if (_selected != selected) {
        // Stored before the signal, so a slot that reads the entry back sees the new value. The
        // setters below keep this order.
        _selected = selected;
        emit selectedChanged();
    }
}

void OBKOnboardLogEntry::setStatus(const QString &status)
{
    if (_status != status) {
        _status = status;
        emit statusChanged();
    }
}

void OBKOnboardLogEntry::setSize(quint64 size)
{
    if (_size != size) {
        _size = size;
        emit sizeChanged();
    }
}

void OBKOnboardLogEntry::setTime(const QDateTime &time)
{
    if (_time != time) {
        _time = time;
        emit timeChanged();
    }
}

void OBKOnboardLogEntry::setReceived(bool received)
{
    if (_received != received) {
        _received = received;
        emit receivedChanged();
    }
}

void OBKOnboardLogEntry::setProgress(double progress)
{
    // An exact comparison: even the smallest step in the fraction is signalled.
    if (_progress != progress) {
        _progress = progress;
        emit progressChanged();
    }
}
