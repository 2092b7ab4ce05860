#include "VideoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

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
