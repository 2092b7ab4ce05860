/*
 * Hands out a new TestSpeechEngine per call, owned by the given parent; a caller's error text is
 * emptied first.
 */
#include "TestSpeechPlugin.h"

#include "TestSpeechEngine.h"

QTextToSpeechEngine *TestSpeechPlugin::createTextToSpeechEngine(const QVariantMap &parameters, QObject *parent,
                                                                QString *errorString) const
{
    Q_UNUSED(parameters);
    if (errorString) {
        errorString->clear();
    }
    return new TestSpeechEngine(parent);
}
