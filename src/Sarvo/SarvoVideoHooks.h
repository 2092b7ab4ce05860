#pragma once

#include <QtCore/QMetaObject>

#include <functional>

class QObject;
class QString;
class QUrl;

// The tower's video goes to the video manager, which lies above this layer: the application
// installs these calls at start-up. Without them, a tower's address goes nowhere.
class SarvoVideoHooks
{
public:
    struct Hooks {
        std::function<void(const QUrl &url, const QString &label)> activate;
        std::function<void()> clear;
        // Whether the video manager shows frames, and a call on `context` at each change.
        std::function<bool()> streaming;
        std::function<QMetaObject::Connection(QObject *context, std::function<void()> changed)> watchStreaming;
    };

    static void setHooks(Hooks hooks);
    // Shows the tower's stream under `label` in place of the configured source.
    static void activate(const QUrl &url, const QString &label);
    static void clear();
    static bool streaming();
    // An empty connection without a video manager.
    static QMetaObject::Connection watchStreaming(QObject *context, std::function<void()> changed);
};
