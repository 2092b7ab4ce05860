#pragma once

#include <QtCore/QObject>

class Fact;

// Minimal stand-in for start-up order: the application settings that start-up
// and shut-down read. Keys live at the top level of the settings file.
class AppSettings : public QObject
{
    Q_OBJECT

public:
    explicit AppSettings(QObject *parent);

    Fact *audioVolume() const { return _audioVolume; }
    Fact *audioMuted() const { return _audioMuted; }
    Fact *followTarget() const { return _followTarget; }
    Fact *savePath() const { return _savePath; }

private:
    Fact *_audioVolume = nullptr;
    Fact *_audioMuted = nullptr;
    Fact *_followTarget = nullptr;
    Fact *_savePath = nullptr;
};
