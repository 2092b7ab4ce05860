/*
 * Counts what arrives on the stream and turns it into change signals for display. recordMessage()
 * updates the totals as messages come in, while a one-second timer compares them with the values
 * last announced, so a busy stream doesn't flood its listeners. Silence brings no call of its own,
 * so staleness is raised by the timer and cleared by the next message. The timer runs from start()
 * to stop().
 */
#include "NTRIPConnectionStats.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"

#include <algorithm>

OBK_LOGGING_CATEGORY(NTRIPConnectionStatsLog, "GPS.NTRIPConnectionStats")

NTRIPConnectionStats::NTRIPConnectionStats(QObject *parent)
    : QObject(parent)
    , _updateTimer(new OBKTimer(this))
{
    _updateTimer->setInterval(1000);
    (void) connect(_updateTimer, &OBKTimer::timeout, this, &NTRIPConnectionStats::_onUpdateTimer);
}

double NTRIPConnectionStats::correctionAgeSec() const
{
    // -1 stands for no message yet, so it can't be mistaken for an age; a message 2500 ms ago
    // gives 2.5.
    return _lastMessageMsecs < 0 ? -1.0 : double(OBKClock::nowMsecs() - _lastMessageMsecs) / 1000.0;
}

QVariantList NTRIPConnectionStats::messageCountsById() const
{
    // QHash keeps no useful key order, so the ids are sorted to give the list a steady one.
    QList<int> ids = _counts.keys();
    std::sort(ids.begin(), ids.end());
    QVariantList list;
    for (const int id : std::as_const(ids)) {
        list.append(QVariant(QVariantList{id, _counts.value(id)}));
    }
    return list;
}

void NTRIPConnectionStats::recordMessage(qint64 bytes, int messageId)
{
    _meter.addBytes(bytes);
    ++_messages;
    _lastMessageMsecs = OBKClock::nowMsecs();
    if (_dataStale) {
        _dataStale = false;
        emit dataStaleChanged();
    }
    // Noting the total in _notifiedBytes keeps the next tick from announcing the same bytes again.
    if (_meter.updated()) {
        _notifiedBytes = _meter.totalBytes();
        emit dataRateChanged();
        emit bytesReceivedChanged();
    }
    ++_counts[messageId];
    _countsDirty = true;
}

void NTRIPConnectionStats::_onUpdateTimer()
{
    if (_meter.totalBytes() != _notifiedBytes) {
        _notifiedBytes = _meter.totalBytes();
        emit bytesReceivedChanged();
        emit dataRateChanged();
    } else if (_meter.rate() > 0) {
        // The total stood still, but listeners still have to read a rate above zero again.
        emit dataRateChanged();
    }
    if (_messages != _notifiedMessages) {
        _notifiedMessages = _messages;
        emit messagesReceivedChanged();
    }
    if (_lastMessageMsecs >= 0) {
        emit correctionAgeChanged();
    }
    // Stale starts at exactly 5000 ms of silence; 4999 ms is still fresh, and before the first
    // message the stream is never stale.
    const bool stale = _lastMessageMsecs >= 0 && OBKClock::nowMsecs() - _lastMessageMsecs >= kStaleMsecs && _messages > 0;
    if (stale != _dataStale) {
        _dataStale = stale;
        emit dataStaleChanged();
    }
    if (_countsDirty) {
        _countsDirty = false;
        emit messageCountsByIdChanged();
    }
}

void NTRIPConnectionStats::reset()
{
    _meter.reset();
    _notifiedBytes = 0;
    _messages = 0;
    _lastMessageMsecs = -1;
    _counts.clear();
    _countsDirty = false;
    if (_dataStale) {
        _dataStale = false;
        emit dataStaleChanged();
    }
    emit bytesReceivedChanged();
    emit messagesReceivedChanged();
    emit dataRateChanged();
    emit correctionAgeChanged();
    emit messageCountsByIdChanged();
}

void NTRIPConnectionStats::start()
{
    _updateTimer->start();
}

void NTRIPConnectionStats::stop()
{
    _updateTimer->stop();
    if (_meter.rate() == 0) {
        return;
    }
    _meter.reset();
    _notifiedBytes = 0;
    emit dataRateChanged();
    emit bytesReceivedChanged();
}
