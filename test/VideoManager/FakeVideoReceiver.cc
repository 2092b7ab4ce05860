/*
 * Appends each request to one list in call order and sends a completion signal only for
 * screenshots, so other requests stay open until the test answers them.
 */
#include "FakeVideoReceiver.h"

FakeVideoReceiver::FakeVideoReceiver(QObject *parent)
    : VideoReceiver(parent)
{
}

void FakeVideoReceiver::start(uint32_t timeout)
{
    // Kept outside the call entry; a second start overwrites it.
    lastTimeout = timeout;
    calls.append(QStringLiteral("start ") + uri());
}

void FakeVideoReceiver::stop()
{
    calls.append(QStringLiteral("stop"));
}

void FakeVideoReceiver::startDecoding(VideoSinkHandle)
{
    calls.append(QStringLiteral("decode ") + uri());
}

void FakeVideoReceiver::stopDecoding()
{
    calls.append(QStringLiteral("stopDecoding"));
}

void FakeVideoReceiver::startRecording(const QString &videoFile, VideoReceiver::FILE_FORMAT format)
{
    // The format is logged as its enum number: "a.mp4" with value 2 gives "record a.mp4 2".
    calls.append(QStringLiteral("record %1 %2").arg(videoFile).arg(int(format)));
    _setVideoFile(videoFile);
}

void FakeVideoReceiver::stopRecording()
{
    calls.append(QStringLiteral("stopRecording"));
}

void FakeVideoReceiver::takeScreenshot(const QString &imageFile)
{
    calls.append(QStringLiteral("screenshot ") + imageFile);
    // Emitted before this call returns, so listeners must already be connected.
    emit onTakeScreenshotComplete(STATUS_NOT_IMPLEMENTED);
}
