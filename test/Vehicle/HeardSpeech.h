#pragma once

#include <QtCore/QStringList>

// What the program's speech output says, heard through the test speech engine "obktest"
// (test/Utilities/Audio/plugins). Call setUp() before anything touches the speech output.
class HeardSpeech
{
public:
    // Points the output at the test engine and initialises it with the settings' volume and mute
    // facts. False when the engine is not there.
    static bool setUp();

    // Texts spoken since the last call, in order. The engine takes one text at a time: each is
    // finished at once so that the next queued one reaches it.
    QStringList take();

private:
    qsizetype _heard = 0;
};
