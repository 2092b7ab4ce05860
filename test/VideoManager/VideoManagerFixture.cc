#include "VideoManagerFixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>

VideoManagerFixture::VideoManagerFixture()
{
    for (const char *name : {"videoContent", "thermalVideo"}) {
        auto *item = new QQuickItem(window.contentItem());
        item->setObjectName(QString::fromLatin1(name));
    }
}

VideoManagerFixture::~VideoManagerFixture()
{
    // A worker still parked on the gate must not outlive the test.
    _backendGate->release(true);
    manager.reset();
}

void VideoManagerFixture::create()
{
    VideoManager::Backend backend;
    backend.createReceiver = [this](QObject *parent) -> VideoReceiver * {
        ++receiversCreated;
        return receiverFactory ? receiverFactory(parent) : new FakeVideoReceiver(parent);
    };
    // Any non-null handle will do for the fake, which never draws.
    backend.createSink = [this](QQuickItem *widget, VideoReceiver *) {
        return sinkFactory ? sinkFactory() : static_cast<VideoSinkHandle>(widget);
    };
    backend.attachSink = [](VideoReceiver *, VideoSinkHandle, QQuickItem *) {};
    backend.mainWindowReady = [](QQuickWindow *) {};
    backend.prepareRuntime = [gate = _backendGate]() -> std::function<bool()> {
        return [gate] { return gate->wait(); };
    };
    backend.availableDecoderOptions = [this] { return decoderOptions; };
    backend.setCodecPriorities = [this](int option) { codecPriority = option; };
    backend.setDebugLevel = [](int) {};
    backend.whepSupported = [this] { return whepSupported; };
    backend.localCameraExists = [this](const QString &name) { return localCameras.contains(name); };
    backend.localCamerasPresent = [this] { return !localCameras.isEmpty(); };
    backend.checkCameraPermission = [] {};
    // Stands in for a player's look: the fakes' files hold no media, their size tells.
    backend.recordingHoldsFrames = [](const QString &path) { return QFileInfo(path).size() >= 1024; };
    manager = std::make_unique<VideoManager>(backend);
}

void VideoManagerFixture::releaseBackend(bool ok)
{
    _backendGate->release(ok);
}

void VideoManagerFixture::BackendGate::release(bool verdict)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ok = verdict;
        ++permits;
    }
    released.notify_all();
}

bool VideoManagerFixture::BackendGate::wait()
{
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [this] { return permits > 0; });
    --permits;
    return ok;
}

void VideoManagerFixture::qmlReady()
{
    QMetaObject::invokeMethod(manager.get(), "_initAfterQmlIsReady", Qt::DirectConnection);
}

bool VideoManagerFixture::bringUp()
{
    create();
    manager->init(&window);
    releaseBackend();
    if (!QTest::qWaitFor([this] { return manager->initState() == VideoManager::VideoInitState::VideoReadyAwaitingQml; },
                         30000)) {
        return false;
    }
    qmlReady();
    flush();
    return manager->receivers().size() == 2;
}

void VideoManagerFixture::flush()
{
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

FakeVideoReceiver *VideoManagerFixture::receiver(const QString &name) const
{
    return qobject_cast<FakeVideoReceiver *>(anyReceiver(name));
}

VideoReceiver *VideoManagerFixture::anyReceiver(const QString &name) const
{
    for (VideoReceiver *receiver : manager->receivers()) {
        if (receiver->name() == name) {
            return receiver;
        }
    }
    return nullptr;
}
