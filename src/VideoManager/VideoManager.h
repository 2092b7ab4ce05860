#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

class QQuickWindow;

// Minimal stand-in for start-up order: the video back end and its binding to the main window.
class VideoManager : public QObject
{
    Q_OBJECT

public:
    static VideoManager *instance();

    void startVideoBackendInit();
    bool waitForVideoBackendReady(int timeoutMs);
    void init(QQuickWindow *mainWindow);

    // The video sink of every receiver, for the core plug-in to release at shut-down.
    QList<void *> videoSinks() const { return {}; }

    bool sarvoVideoOverrideActive() const { return _sarvoVideoOverrideActive; }
    void clearSarvoVideoOverride();

private:
    explicit VideoManager(QObject *parent);

    QQuickWindow *_mainWindow = nullptr;
    bool _sarvoVideoOverrideActive = false;
};
