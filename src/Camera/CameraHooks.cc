/*
 * Keeps two callbacks supplied by other layers and forwards the cameras' requests through them.
 * Video calls ask the installed source for the manager each time and reach it by property, method
 * or signal name through Qt's meta-object system, so a misspelt name shows up only at run time.
 * With no manager, queries answer false and commands do nothing.
 */
#include "CameraHooks.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace {

// A function-local static is built on first use, so a hook can be installed whatever the order in
// which other static objects are initialised.
CameraHooks::VideoManagerSource &videoSource()
{
    static CameraHooks::VideoManagerSource source;
    return source;
}

CameraHooks::OfflineDefinitionFinder &offlineFinder()
{
    static CameraHooks::OfflineDefinitionFinder finder;
    return finder;
}

bool videoProperty(const char *name)
{
    QObject *manager = CameraHooks::videoManager();
    // A property the manager does not have reads as an invalid QVariant, which converts to false.
    return manager && manager->property(name).toBool();
}

} // namespace

void CameraHooks::setVideoManagerSource(VideoManagerSource source)
{
    videoSource() = std::move(source);
}

void CameraHooks::setOfflineDefinitionFinder(OfflineDefinitionFinder finder)
{
    offlineFinder() = std::move(finder);
}

QObject *CameraHooks::videoManager()
{
    // The source is tested first because calling an empty std::function throws.
    return videoSource() ? videoSource()() : nullptr;
}

bool CameraHooks::videoHasVideo()
{
    return videoProperty("hasVideo");
}

bool CameraHooks::videoDecoding()
{
    return videoProperty("decoding");
}

bool CameraHooks::videoRecording()
{
    return videoProperty("recording");
}

void CameraHooks::startVideoRecording()
{
    if (QObject *manager = videoManager()) {
        (void)QMetaObject::invokeMethod(manager, "startRecording", Q_ARG(QString, QString()));
    }
}

void CameraHooks::stopVideoRecording()
{
    if (QObject *manager = videoManager()) {
        (void)QMetaObject::invokeMethod(manager, "stopRecording");
    }
}

void CameraHooks::grabVideoImage(const QString &file)
{
    if (QObject *manager = videoManager()) {
        (void)QMetaObject::invokeMethod(manager, "grabImage", Q_ARG(QString, file));
    }
}

bool CameraHooks::connectVideo(const char *signal, const QObject *receiver, const char *member)
{
    QObject *manager = videoManager();
    if (!manager) {
        return false;
    }
    // The leading "2" is the code that SIGNAL() puts before a signature, which the string-based
    // connect() expects. Normalising removes extra spaces, so callers may write the signature
    // freely.
    const QByteArray signalName = QByteArray("2") + QMetaObject::normalizedSignature(signal);
    // With UniqueConnection, repeating an existing connection adds nothing and also returns false.
    return bool(QObject::connect(manager, signalName.constData(), receiver, member, Qt::UniqueConnection));
}

bool CameraHooks::findOfflineCameraDefinition(const QString &modelName, QFile &file)
{
    return offlineFinder() && offlineFinder()(modelName, file);
}
