#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

class QQuickWindow;

// Minimal stand-in for start-up order: the video back end and its binding to the
// main window, and the two answers the video settings ask of it. No receiver
// exists yet, so no stream is configured from a camera or resolved.
class VideoManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool autoStreamConfigured READ autoStreamConfigured NOTIFY autoStreamConfiguredChanged)

public:
    static VideoManager *instance();

    void startVideoBackendInit();
    bool waitForVideoBackendReady(int timeoutMs);
    void init(QQuickWindow *mainWindow);

    // The video sink of every receiver, for the core plug-in to release at shut-down.
    QList<void *> videoSinks() const { return {}; }

    bool sarvoVideoOverrideActive() const { return _sarvoVideoOverrideActive; }
    void clearSarvoVideoOverride();

    // The effective source came from the vehicle's own camera stream information.
    bool autoStreamConfigured() const { return _autoStreamConfigured; }
    // The effective source (override, vehicle stream or manual source) names something playable.
    bool sourceConfigured() const { return _sourceConfigured; }

signals:
    void autoStreamConfiguredChanged();

private:
    explicit VideoManager(QObject *parent);

    QQuickWindow *_mainWindow = nullptr;
    bool _sarvoVideoOverrideActive = false;
    bool _autoStreamConfigured = false;
    bool _sourceConfigured = false;
};
