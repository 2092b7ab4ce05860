#pragma once

#include "QtMultimediaReceiver.h"

#include <QtCore/QStringList>
#include <QtMultimedia/QCameraDevice>

class QCamera;
class QImageCapture;
class QMediaDevices;

// The receiver of a video camera attached to this computer (USB or built in). Its capture session
// carries a camera, so the inherited recorder records what the camera shows; the operations are
// those of the Qt Multimedia receiver and none of them starts or stops the camera: the QML video
// view shows a local camera with a camera of its own.
//
// The static lookups serve the rest of the program. The list reads Linux's video4linux class,
// first node of each device: asking Qt Multimedia for it would start GStreamer on the GUI thread
// while the settings are being built. Finding the device to open asks Qt Multimedia.
class UVCReceiver : public QtMultimediaReceiver
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit UVCReceiver(QObject *parent = nullptr);
    ~UVCReceiver() override;

    // True when at least one local video input device exists.
    static bool enabled();
    // Descriptions of all local video input devices, in the system's order.
    static QStringList getDeviceNameList();
    // Whether a device with exactly this description exists.
    static bool deviceExists(const QString &name);
    // The first video input Qt Multimedia lists with exactly this description; null when none.
    static QCameraDevice findCameraDevice(const QString &name);
    // Asks for camera access while it is undetermined; Qt 6.4 grants it on Linux.
    static void checkPermission();

    // Where the video4linux class lives; tests point it at a tree of their own.
    static void setVideo4LinuxRoot(const QString &root);

public slots:
    // Gives the video output item the camera format's proportions: its height follows its width.
    void adjustAspectRatio();

private:
    QCamera *_camera = nullptr;
    QImageCapture *_imageCapture = nullptr;
    QMediaDevices *_mediaDevices = nullptr;
};
