#pragma once

#include <functional>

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
    };

    static void setHooks(Hooks hooks);
    // Shows the tower's stream under `label` in place of the configured source.
    static void activate(const QUrl &url, const QString &label);
    static void clear();
};
