#pragma once

#include <QtCore/QObject>

class Fact;

// Minimal stand-in for start-up order: text-to-speech output set up with the
// volume and mute settings.
class AudioOutput : public QObject
{
    Q_OBJECT

public:
    static AudioOutput *instance();

    void init(Fact *volumeFact, Fact *mutedFact);

private:
    explicit AudioOutput(QObject *parent);
};
