#include "VideoManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(VideoManagerLog, "Video.VideoManager")

VideoManager::VideoManager(QObject *parent)
    : QObject(parent)
{
}

VideoManager *VideoManager::instance()
{
    static QPointer<VideoManager> manager;
    if (!manager) {
        manager = new VideoManager(QCoreApplication::instance());
    }
    return manager;
}

void VideoManager::startVideoBackendInit()
{
}

bool VideoManager::waitForVideoBackendReady(int timeoutMs)
{
    Q_UNUSED(timeoutMs);
    return true;
}

void VideoManager::init(QQuickWindow *mainWindow)
{
    if (_mainWindow) {
        qCDebug(VideoManagerLog) << "Video Manager already initialized";
        return;
    }
    _mainWindow = mainWindow;
}

void VideoManager::clearSarvoVideoOverride()
{
    _sarvoVideoOverrideActive = false;
}
