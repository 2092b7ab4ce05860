#pragma once

#include <QtCore/QString>

#include <functional>

class QFile;
class QObject;

// What the cameras need from the layers above them, installed there at start-up: the video
// manager (its recording, still grabs and video state, reached by name since the camera code
// may not include it) and the core plug-in's offline camera definitions. Without a hook the
// cameras see no video and find no offline definition.
class CameraHooks
{
public:
    using VideoManagerSource = std::function<QObject *()>;
    using OfflineDefinitionFinder = std::function<bool(const QString &modelName, QFile &file)>;

    static void setVideoManagerSource(VideoManagerSource source);
    static void setOfflineDefinitionFinder(OfflineDefinitionFinder finder);

    // Null without a video manager.
    static QObject *videoManager();
    static bool videoHasVideo();
    static bool videoDecoding();
    static bool videoRecording();
    // Recording to, and stills into, the video manager's default files when `file` is empty.
    static void startVideoRecording();
    static void stopVideoRecording();
    static void grabVideoImage(const QString &file = QString());
    // Old-style connection of a video manager signal ("recordingChanged(bool)") to a slot or
    // signal of `receiver` given with SLOT() or SIGNAL(); false without a video manager.
    static bool connectVideo(const char *signal, const QObject *receiver, const char *member);

    static bool findOfflineCameraDefinition(const QString &modelName, QFile &file);
};
