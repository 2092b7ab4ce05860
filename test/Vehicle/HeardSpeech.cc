/*
 * Reaches the speech engine through a property of the application object and reads its spoken
 * texts from the engine's own "said" property, which take() works through from where it last
 * stopped.
 */
#include "HeardSpeech.h"

#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Audio/AudioOutput.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>
#include <QtTextToSpeech/QTextToSpeech>

namespace {

QObject *engine()
{
    return QCoreApplication::instance()->property("obkTestSpeechEngine").value<QObject *>();
}

QStringList said()
{
    QObject *testEngine = engine();
    // Without an engine the list is empty, so take() returns before it invokes anything on a null
    // object.
    return testEngine ? testEngine->property("said").toStringList() : QStringList();
}

} // namespace

bool HeardSpeech::setUp()
{
    // Must come before the engines are listed, or the plugin in this directory is not found.
    QCoreApplication::addLibraryPath(QStringLiteral(OBK_TEST_BINARY_DIR "/plugins"));
    if (!QTextToSpeech::availableEngines().contains(QStringLiteral("obktest"))) {
        return false;
    }
    SettingsManager::instance()->init();
    AppSettings *settings = SettingsManager::instance()->appSettings();
    AudioOutput::instance()->init(settings->audioVolume(), settings->audioMuted());
    return engine() != nullptr;
}

QStringList HeardSpeech::take()
{
    QStringList heard;
    // Finishing a text can let a queued one through, so the list is read again until it stops
    // growing. With _heard at 2 and three texts said, mid(2) yields the third and _heard becomes
    // 3.
    for (;;) {
        const QStringList all = said();
        if (all.size() <= _heard) {
            return heard;
        }
        heard += all.mid(_heard);
        _heard = all.size();
        (void)QMetaObject::invokeMethod(engine(), "becomeReady");
    }
}
