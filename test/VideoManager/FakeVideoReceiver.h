#pragma once

#include "VideoManager/VideoReceiver/VideoReceiver.h"

#include <QtCore/QStringList>

// A receiver that only records what it is asked; the test answers each request when it
// chooses, through the completion signals, as a real receiver would from its own thread.
class FakeVideoReceiver : public VideoReceiver
{
    Q_OBJECT

public:
    explicit FakeVideoReceiver(QObject *parent = nullptr);

    // "start <uri>", "stop", "decode <uri>", "record <file> <format>", "stopRecording", "screenshot <file>".
    QStringList calls;

    void start(uint32_t timeout) override;
    void stop() override;
    void startDecoding(VideoSinkHandle sink) override;
    void stopDecoding() override;
    void startRecording(const QString &videoFile, VideoReceiver::FILE_FORMAT format) override;
    void stopRecording() override;
    void takeScreenshot(const QString &imageFile) override;

    uint32_t lastTimeout = 0;
};
