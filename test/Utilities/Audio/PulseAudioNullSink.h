#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

// A private PulseAudio daemon with a null sink, so a real speech engine has an
// audio device to play into. It lives in a runtime folder of its own and is
// stopped when this object goes.
class PulseAudioNullSink
{
public:
    PulseAudioNullSink();
    ~PulseAudioNullSink();
    PulseAudioNullSink(const PulseAudioNullSink &) = delete;
    PulseAudioNullSink &operator=(const PulseAudioNullSink &) = delete;

    enum class Start {
        Running,
        CannotRun, // missing, or ends at once: the test cannot run here
        NoSocket,  // runs, but its socket never came
    };
    // Starts the daemon and waits until its socket is there; `why` tells a failure.
    Start start(QString &why);
    // The address for PULSE_SERVER.
    QString serverAddress() const;

private:
    QString _socketPath() const;

    QTemporaryDir _runtimeDir;
    QProcess _daemon;
};
