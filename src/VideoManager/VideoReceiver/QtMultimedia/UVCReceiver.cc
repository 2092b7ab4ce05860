/*
 * Sets up a capture session around a local camera and looks up the cameras of this computer. The
 * constructor gives the session made by the base class a camera and an image capture, while the
 * static lookups need no receiver. enabled and deviceExists both build on getDeviceNameList, which
 * reads the device tree afresh on each call. findCameraDevice compares with Qt Multimedia's
 * descriptions instead, so a name from the list finds a camera only where both sources spell it
 * alike.
 */
#include "UVCReceiver.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtMultimedia/QCamera>
#include <QtMultimedia/QImageCapture>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>

#include <algorithm>

namespace {

QString &video4LinuxRoot()
{
    static QString root = QStringLiteral("/sys/class/video4linux");
    return root;
}

} // namespace

OBK_LOGGING_CATEGORY(UVCReceiverLog, "Video.UVCReceiver")

UVCReceiver::UVCReceiver(QObject *parent)
    : QtMultimediaReceiver(parent)
    , _camera(new QCamera(this))
    , _imageCapture(new QImageCapture(this))
    , _mediaDevices(new QMediaDevices(this))
{
    _captureSession->setCamera(_camera);
    _captureSession->setImageCapture(_imageCapture);
    _captureSession->setVideoSink(_videoSink);
    (void) connect(_captureSession, &QMediaCaptureSession::cameraChanged, this, &UVCReceiver::adjustAspectRatio);
    checkPermission();
}

UVCReceiver::~UVCReceiver()
{
    qCDebug(UVCReceiverLog) << Q_FUNC_INFO << this;
}

void UVCReceiver::adjustAspectRatio()
{
    if (!_videoOutput) {
        return;
    }
    const QCameraFormat format = _camera->cameraFormat();
    if (format.isNull()) {
        return;
    }
    const QSize resolution = format.resolution();
    // An empty size has a zero side, which must not reach the division below; an item not laid out
    // yet has no width to derive a height from.
    if (!resolution.isValid() || resolution.isEmpty() || _videoOutput->width() <= 0) {
        return;
    }
    // For a 1280x720 format and an item 640 wide, the ratio is 1.78 and the height becomes 360.
    const qreal aspectRatio = qreal(resolution.width()) / qreal(resolution.height());
    _videoOutput->setHeight(_videoOutput->width() / aspectRatio);
}

void UVCReceiver::setVideo4LinuxRoot(const QString &root)
{
    video4LinuxRoot() = root;
}

bool UVCReceiver::enabled()
{
    return !getDeviceNameList().isEmpty();
}

QStringList UVCReceiver::getDeviceNameList()
{
    // A camera often has several nodes (capture, metadata); each node names its device through
    // its "device" link, and only the device's first node counts.
    const QDir devices(video4LinuxRoot());
    QStringList names;
    QSet<QString> seenDevices;
    QStringList nodes = devices.entryList({QStringLiteral("video*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    // Compares the number after the five letters of "video": by text, video10 would come before
    // video2.
    std::sort(nodes.begin(), nodes.end(), [](const QString &a, const QString &b) {
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    for (const QString &node : std::as_const(nodes)) {
        const QString nodePath = devices.filePath(node);
        const QFileInfo deviceLink(nodePath + QStringLiteral("/device"));
        // The resolved path is the same for all nodes of one device, so it serves as the key for
        // duplicates. A node without the link stands for itself.
        const QString device = deviceLink.exists() ? deviceLink.canonicalFilePath() : nodePath;
        if (seenDevices.contains(device)) {
            continue;
        }
        QFile nameFile(nodePath + QStringLiteral("/name"));
        if (nameFile.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromUtf8(nameFile.readAll()).trimmed();
            if (!name.isEmpty()) {
                // The device counts as seen only once a name was read, so a later node can still
                // supply it if the first has none. Two cameras of the same model both stay in the
                // list, as names are not compared.
                seenDevices.insert(device);
                names.append(name);
            }
        }
    }
    return names;
}

bool UVCReceiver::deviceExists(const QString &name)
{
    return getDeviceNameList().contains(name);
}

QCameraDevice UVCReceiver::findCameraDevice(const QString &name)
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice &camera : cameras) {
        if (camera.description() == name) {
            return camera;
        }
    }
    return {};
}

void UVCReceiver::checkPermission()
{
    // Qt 6.4 has no permission API; on Linux access to the device node is the permission.
}
