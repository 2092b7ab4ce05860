#include "Utilities/Audio/AudioOutput.h"

#include "AudioLogCapture.h"
#include "PulseAudioNullSink.h"
#include "StubSetting.h"
#include "common/OBKTestMain.h"

#include <QtTest/QtTest>
#include <QtTextToSpeech/QTextToSpeech>

#include <memory>

// The platform's own engine (flite) playing into a private null sink: the one
// place where the engine's habit of cutting a text short when handed the next
// one would show.
class AudioOutputFliteTest : public QObject
{
    Q_OBJECT

private slots:
    void speaksTextsInTurn();
};

void AudioOutputFliteTest::speaksTextsInTurn()
{
    if (!QTextToSpeech::availableEngines().contains(QStringLiteral("flite"))) {
        QSKIP("the flite speech engine is not installed");
    }
    PulseAudioNullSink sink;
    QString why;
    const PulseAudioNullSink::Start started = sink.start(why);
    if (started == PulseAudioNullSink::Start::CannotRun) {
        QSKIP(qPrintable(QStringLiteral("no audio device for the engine: ") + why));
    }
    QVERIFY2(started == PulseAudioNullSink::Start::Running, qPrintable(why));
    qputenv("PULSE_SERVER", sink.serverAddress().toLocal8Bit());

    AudioLogCapture log;
    StubSetting volume(100.0);
    StubSetting muted(false);
    const std::unique_ptr<AudioOutput> output(AudioOutput::instance());
    QTextToSpeech *speech = output->findChild<QTextToSpeech *>();
    QVERIFY(speech->engine() == QLatin1String("flite") || speech->setEngine(QStringLiteral("flite")));
    output->init(&volume, &muted);

    const QStringList texts{"First message", "Second message", "Third message"};
    for (const QString &text : texts) {
        output->say(text);
    }

    const QString ready = QStringLiteral("TTS State changed to: Ready");
    QTRY_VERIFY_WITH_TIMEOUT(log.linesStartingWith({ready}).size() == texts.size() || !log.warnings().isEmpty(), 60000);
    // Each text goes to the engine only after the one before has run to its end.
    QStringList expected;
    for (const QString &text : texts) {
        expected << QStringLiteral("Handing text to the engine: ") + text
                 << QStringLiteral("TTS State changed to: Speaking") << ready;
    }
    QCOMPARE(log.linesStartingWith({"Handing text to the engine:", "TTS State changed to:"}), expected);
    QCOMPARE(log.warnings(), QStringList());
}

OBK_REGISTER_TEST(AudioOutputFliteTest);
#include "AudioOutputFliteTest.moc"
