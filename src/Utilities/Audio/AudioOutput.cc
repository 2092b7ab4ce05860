#include "AudioOutput.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(AudioOutputLog, "Utilities.AudioOutput")

AudioOutput::AudioOutput(QObject *parent)
    : QObject(parent)
{
}

AudioOutput *AudioOutput::instance()
{
    static QPointer<AudioOutput> output;
    if (!output) {
        output = new AudioOutput(QCoreApplication::instance());
    }
    return output;
}

void AudioOutput::init(Fact *volumeFact, Fact *mutedFact)
{
    Q_UNUSED(volumeFact);
    Q_UNUSED(mutedFact);
}
