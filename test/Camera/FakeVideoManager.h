#pragma once

#include <QtCore/QObject>

// The video manager as the cameras reach it, by name. A stand-in: the real one needs a QML
// scene and a stream to record, which these checks of the camera side do not.
class FakeVideoManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasVideo MEMBER hasVideo NOTIFY hasVideoChanged)
    Q_PROPERTY(bool decoding MEMBER decoding NOTIFY decodingChanged)
    Q_PROPERTY(bool recording MEMBER recording NOTIFY recordingChanged)

public:
    bool hasVideo = false;
    bool decoding = false;
    bool recording = false;

    Q_INVOKABLE void startRecording(const QString &) { setRecording(true); }
    Q_INVOKABLE void stopRecording() { setRecording(false); }
    void setRecording(bool on)
    {
        recording = on;
        emit recordingChanged(on);
    }

signals:
    void hasVideoChanged();
    void decodingChanged();
    void recordingChanged(bool recording);
};
