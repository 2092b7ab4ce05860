#pragma once

#include "Utilities/OBKAppMessages.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Records what the program tells the operator while it lives, in place of the
// application's presenter, so tests can check the texts at the call sites.
class AppMessageRecorder
{
public:
    struct Message {
        OBKAppMessages::Kind kind;
        QString message;
        QString title;
    };

    AppMessageRecorder();
    ~AppMessageRecorder();
    AppMessageRecorder(const AppMessageRecorder &) = delete;
    AppMessageRecorder &operator=(const AppMessageRecorder &) = delete;

    QList<Message> messages() const;
    // The texts of one kind, in the order they were raised.
    QStringList texts(OBKAppMessages::Kind kind = OBKAppMessages::Kind::App) const;
    // True when a message of the kind contains the fragment.
    bool contains(const QString &fragment, OBKAppMessages::Kind kind = OBKAppMessages::Kind::App) const;
    void clear();

private:
    mutable QMutex _mutex;
    QList<Message> _messages;
    OBKAppMessages::Presenter _previous;
};
