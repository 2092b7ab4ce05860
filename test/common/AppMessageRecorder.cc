/*
 * Replaces the application's message presenter for the lifetime of the object and stores what
 * would have been shown. A mutex guards the list, and readers get copies, so a result stays valid
 * while more messages arrive.
 */
#include "AppMessageRecorder.h"

#include <QtCore/QMutexLocker>

#include <algorithm>

AppMessageRecorder::AppMessageRecorder()
{
    _previous = OBKAppMessages::setPresenter([this](OBKAppMessages::Kind kind, const QString &message, const QString &title) {
        const QMutexLocker locker(&_mutex);
        _messages.append({kind, message, title});
    });
}

// Puts the earlier presenter back, so nested recorders must end in reverse order.
AppMessageRecorder::~AppMessageRecorder()
{
    (void) OBKAppMessages::setPresenter(std::move(_previous));
}

QList<AppMessageRecorder::Message> AppMessageRecorder::messages() const
{
    const QMutexLocker locker(&_mutex);
    return _messages;
}

QStringList AppMessageRecorder::texts(OBKAppMessages::Kind kind) const
{
    const QMutexLocker locker(&_mutex);
    QStringList result;
    for (const Message &message : _messages) {
        if (message.kind == kind) {
            result.append(message.message);
        }
    }
    return result;
}

bool AppMessageRecorder::contains(const QString &fragment, OBKAppMessages::Kind kind) const
{
    // texts() takes the mutex itself; locking it here as well would deadlock, as QMutex is not
    // recursive.
    const QStringList all = texts(kind);
    return std::any_of(all.cbegin(), all.cend(), [&fragment](const QString &text) { return text.contains(fragment); });
}

void AppMessageRecorder::clear()
{
    const QMutexLocker locker(&_mutex);
    _messages.clear();
}
