#include "Utilities/Audio/AudioOutput.h"

#include "AudioLogCapture.h"
#include "StubSetting.h"
#include "common/OBKTestMain.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtTextToSpeech/QTextToSpeech>

#include <memory>

// The platform's own engine (flite) on a machine without any audio device, as a headless field
// laptop or a CI runner is: the operator's log hears of it once, not twice per announcement.
// A class of its own: the sound system is looked for once per process.
class AudioOutputNoDeviceTest : public QObject
{
    Q_OBJECT

private slots:
    void twoAnnouncementsOneWarning();
};

void AudioOutputNoDeviceTest::twoAnnouncementsOneWarning()
{
    if (!QTextToSpeech::availableEngines().contains(QStringLiteral("flite"))) {
        QSKIP("the flite speech engine is not installed");
    }
    // No sound server anywhere the sound system would look.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + runtime.filePath(QStringLiteral("none"))).toLocal8Bit());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    AudioLogCapture log;
    StubSetting volume(100.0);
    StubSetting muted(false);
    const std::unique_ptr<AudioOutput> output(AudioOutput::instance());
    QTextToSpeech *speech = output->findChild<QTextToSpeech *>();
    QVERIFY(speech->engine() == QLatin1String("flite") || speech->setEngine(QStringLiteral("flite")));
    output->init(&volume, &muted);
    QTRY_VERIFY_WITH_TIMEOUT(speech->state() == QTextToSpeech::Ready, 30000);

    output->say(QStringLiteral("First announcement"));
    QTRY_VERIFY_WITH_TIMEOUT(!log.warnings().isEmpty(), 30000);
    output->say(QStringLiteral("Second announcement"));
    QCoreApplication::processEvents();
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().startsWith(QStringLiteral("Speech cannot play:")), qPrintable(log.warnings().first()));
    QCOMPARE(log.linesStartingWith({"No audio device, not spoken:"}),
             QStringList{"No audio device, not spoken: Second announcement"});
}

OBK_REGISTER_TEST(AudioOutputNoDeviceTest);
#include "AudioOutputNoDeviceTest.moc"
