#pragma once

#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <mutex>

class QVideoSink;
typedef struct _GstElement GstElement;

// The Qt side of one "obkqvideosink": binds it to the QVideoSink of a video output,
// switches delivery on and off, and publishes its frame count and negotiated format.
// Lives on the thread of the receiver that owns it; calls from other threads are refused.
class OBKQVideoSinkController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qulonglong frameCount READ frameCount NOTIFY frameCountsChanged)
    Q_PROPERTY(QString negotiatedFormat READ negotiatedFormat NOTIFY negotiationChanged)
    Q_PROPERTY(QSize negotiatedResolution READ negotiatedResolution NOTIFY negotiationChanged)

public:
    // Takes its own reference to `sinkElement`.
    OBKQVideoSinkController(GstElement *sinkElement, QObject *parent);
    ~OBKQVideoSinkController() override;

    qulonglong frameCount() const;
    QString negotiatedFormat() const;
    QSize negotiatedResolution() const;

    GstElement *sinkElement() const { return _sinkElement; }
    bool isReleased() const { return _released; }

    void setVideoSink(QPointer<QVideoSink> sink);
    void setActive(bool active);
    void updateNegotiation(const QString &format, const QSize &size);
    // Delivery off, element detached, polling stopped; the caller deletes the controller later.
    void prepareForRelease();

public slots:
    void refreshLatency();

signals:
    void frameCountsChanged();
    void negotiationChanged();

private:
    bool _onOwnThread() const;
    void _releaseElement();
    void _pollFrameCount();

    GstElement *_sinkElement = nullptr;
    QMetaObject::Connection _videoSinkDestroyedConnection;
    bool _released = false;
    OBKTimer _pollTimer;
    // The standard lock: GStreamer threads read these, and the thread checker sees through it.
    mutable std::mutex _mutex;
    QString _negotiatedFormat;
    QSize _negotiatedResolution;
    quint64 _frameCount = 0;
};
