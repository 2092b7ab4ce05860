/*
 * Checks AudioOutput against a scripted speech engine, so that Ready and Error come exactly when a
 * test asks for them. A test builds a Rig, usually calls init(), hands over texts and then
 * compares what the engine recorded with what the log capture kept. Tests that depend on time put
 * a manual clock in scope before they build the Rig and move it by hand. The plugin path added in
 * initTestCase() has to be in place before an output is built.
 */
#include "Utilities/Audio/AudioOutput.h"

#include "AudioLogCapture.h"
#include "StubSetting.h"
#include "common/OBKTestMain.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QtTest>
#include <QtTextToSpeech/QTextToSpeech>

namespace {

// A fresh output per test.
class TestAudioOutput : public AudioOutput
{
public:
    // Searches the QObject tree, so it relies on the output being an ancestor of its
    // QTextToSpeech.
    QTextToSpeech *speech() const { return findChild<QTextToSpeech *>(); }
};

// The output with its two settings, speaking through the test engine "obktest"
// (test/Utilities/Audio/plugins), which tells what reached it.
struct Rig
{
    explicit Rig(double volumePercent = 100.0, bool isMuted = false)
        : volume(volumePercent)
        , muted(isMuted)
    {
    }

    // The output gets plain addresses, so both settings have to outlive it; the member order below
    // sees to that.
    void init() { output.init(&volume, &muted); }
    // The engine is looked up on each call through a property of the application object. The
    // accessors below use the result unchecked, so the property must already hold a live engine.
    QObject *engine() const { return QCoreApplication::instance()->property("obkTestSpeechEngine").value<QObject *>(); }
    QStringList said() const { return engine()->property("said").toStringList(); }
    QVariantList volumes() const { return engine()->property("volumes").toList(); }
    QVariantList stops() const { return engine()->property("stops").toList(); }
    QStringList localeRequests() const { return engine()->property("localeRequests").toStringList(); }
    // Called by name, since the test knows the engine only as a QObject. False means that the call
    // could not be made, which is why the tests wrap it in QVERIFY. In the engine's own thread the
    // call has finished on return, so a test can compare right after it.
    bool becomeReady() const { return QMetaObject::invokeMethod(engine(), "becomeReady"); }
    bool fail(QTextToSpeech::ErrorReason reason, const QString &message) const
    {
        // The reason travels as a plain int because Q_ARG is matched against the parameter type of
        // the called method.
        return QMetaObject::invokeMethod(engine(), "fail", Q_ARG(int, int(reason)), Q_ARG(QString, message));
    }

    // Members are destroyed in reverse order: the output goes first, while the settings it points
    // to still exist.
    StubSetting volume;
    StubSetting muted;
    TestAudioOutput output;
};

// Kept as an int inside the variant, so it can be compared directly with the entries of stops().
const QVariant kImmediate = int(QTextToSpeech::BoundaryHint::Immediate);

} // namespace

class AudioOutputTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deferredInit();
    void picksLocaleAndVoice_data();
    void picksLocaleAndVoice();
    void keepsLocaleWhileSpeaking();
    void sameVolumeReachesEngineOnce();
    void muteStopsAtOnceAndEmptiesQueue();
    void silentWithoutLogging_data();
    void silentWithoutLogging();
    void speaksOneTextAtATime();
    void fullQueueStopsCurrentSpeech();
    void engineWithoutLocalesCannotSpeak();
    void noAudioDeviceIsToldOnce();
};

void AudioOutputTest::initTestCase()
{
    // QtTest runs this slot once before the others, so the added path serves the whole class.
    // Without it the check below fails and prints the engines that were found.
    QCoreApplication::addLibraryPath(QStringLiteral(OBK_TEST_BINARY_DIR "/plugins"));
    QVERIFY2(QTextToSpeech::availableEngines().contains(QStringLiteral("obktest")),
             qPrintable(QTextToSpeech::availableEngines().join(QLatin1Char(' '))));
    // It outranks the platform's engine, so the output picks it by default.
    TestAudioOutput output;
    QCOMPARE(output.speech()->engine(), QStringLiteral("obktest"));
}

void AudioOutputTest::deferredInit()
{
    // The scope comes before the Rig so that the timer started in init() runs on this clock;
    // pendingTimers() below counts it.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    AudioLogCapture log;
    Rig rig;
    // Puts the engine into the Error state before init(), which then has to wait instead of
    // completing.
    QVERIFY(rig.fail(QTextToSpeech::ErrorReason::Initialization, QStringLiteral("warming up")));
    rig.init();
    QCOMPARE(clock.pendingTimers(), 1);
    QVERIFY(log.lines().contains(QStringLiteral("QTextToSpeech engine not ready; deferring init. State: Error")));

    // A text given before the initialization is complete is dropped with a warning, not kept:
    // after the later Ready, only "hello" is spoken.
    rig.output.say(QStringLiteral("too early"));
    QCOMPARE(log.warnings(), QStringList{QStringLiteral("AudioOutput not initialized. Call init() before using say().")});
    // The wait is 10000 ms: after 9999 ms there is still just the warning from say(), and one more
    // millisecond brings the second.
    clock.advance(9999);
    QCOMPARE(log.warnings().size(), 1);
    clock.advance(1);
    // value(1) gives an empty string if the second warning is missing, so the comparison fails
    // with a message instead of an out-of-range access.
    QCOMPARE(log.warnings().value(1), QStringLiteral("No usable QTextToSpeech engine available. Engine: obktest "
                                                     "State: Error Reason: Initialization warming up"));
    QVERIFY(rig.said().isEmpty());
    QVERIFY(rig.volumes().isEmpty());

    // The engine's first Ready completes the initialization.
    log.clear();
    // The timeout only warned; the output still listens. A Ready after it sets the volume, 100 %
    // as 1.0, and opens the way for texts.
    QVERIFY(rig.becomeReady());
    QCOMPARE(rig.volumes(), QVariantList{1.0});
    rig.output.say(QStringLiteral("hello"));
    QCOMPARE(rig.said(), QStringList{QStringLiteral("hello")});
    QCOMPARE(log.warnings(), QStringList());
}

void AudioOutputTest::picksLocaleAndVoice_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<QString>("voice");

    // The rows go down the order of choice: exact locale, same language, US English, none. The
    // order in which the engine offers them does not count: de_AT wins here although de_DE comes
    // first, and in the next row de_DE wins from behind en_US.
    QTest::newRow("the language itself") << "de_AT" << QStringList{"de_DE", "de_AT"} << QStringList{"de_AT"}
                                         << "voice-de_AT";
    QTest::newRow("same language elsewhere") << "de_AT" << QStringList{"en_US", "de_DE"} << QStringList{"de_DE"}
                                             << "voice-de_DE";
    QTest::newRow("no German: US English") << "de_AT" << QStringList{"fr_FR", "en_US"} << QStringList{"en_US"}
                                           << "voice-en_US";
    // Nothing fits: the engine keeps its locale, which has no voice here.
    QTest::newRow("neither") << "de_AT" << QStringList{"fr_FR"} << QStringList() << "";
}

void AudioOutputTest::picksLocaleAndVoice()
{
    QFETCH(QString, language);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, requested);
    QFETCH(QString, voice);

    Rig rig;
    // Offered locales and language are both set before init(). The list compared below has one
    // entry at most, so setLanguage() and init() together ask the engine for a locale no more than
    // once.
    rig.engine()->setProperty("offeredLocales", offered);
    rig.output.setLanguage(QLocale(language));
    rig.init();
    QCOMPARE(rig.localeRequests(), requested);
    QCOMPARE(rig.output.speech()->voice().name(), voice);
}

void AudioOutputTest::keepsLocaleWhileSpeaking()
{
    Rig rig;
    rig.engine()->setProperty("offeredLocales", QStringList{"en_US", "fr_FR"});
    rig.output.setLanguage(QLocale(QStringLiteral("en_US")));
    rig.init();
    rig.output.say(QStringLiteral("hello"));

    // The engine is still speaking "hello", so this change is not passed on. It is not kept for
    // later either: the Ready that follows brings no request, and only the repeated call below,
    // with the engine idle, reaches it.
    rig.output.setLanguage(QLocale(QStringLiteral("fr_FR")));
    QVERIFY(rig.becomeReady());
    QCOMPARE(rig.localeRequests(), QStringList{"en_US"});

    rig.output.setLanguage(QLocale(QStringLiteral("fr_FR")));
    QCOMPARE(rig.localeRequests(), (QStringList{"en_US", "fr_FR"}));
}

void AudioOutputTest::sameVolumeReachesEngineOnce()
{
    AudioLogCapture log;
    Rig rig(100.0);
    rig.init();
    // The engine starts at half volume; the first setting reaches it whatever it is.
    QCOMPARE(rig.volumes(), QVariantList{1.0});

    // Three calls, one change: the second 40 and the unmuting of an output that was not muted
    // leave the volume as it is, so the engine sees a single 0.4.
    rig.volume.set(40.0);
    rig.volume.set(40.0);
    rig.muted.set(false);
    QCOMPARE(rig.volumes(), (QVariantList{1.0, 0.4}));

    // 250 is capped at 100, which reaches the engine as 1.0. The 100 set next is then the same
    // volume and adds no entry.
    rig.volume.set(250.0);
    QCOMPARE(rig.output.volume(), 100.0);
    rig.volume.set(100.0);
    QCOMPARE(rig.volumes(), (QVariantList{1.0, 0.4, 1.0}));
    // Qt itself drops unchanged values; the output applies each volume once too.
    QCOMPARE(log.linesStartingWith({"AudioOutput volume set to:"}),
             (QStringList{"AudioOutput volume set to: 100 %", "AudioOutput volume set to: 40 %",
                          "AudioOutput volume set to: 100 %"}));
}

void AudioOutputTest::muteStopsAtOnceAndEmptiesQueue()
{
    Rig rig(70.0);
    rig.init();
    for (const char *text : {"one", "two", "three"}) {
        rig.output.say(QString::fromLatin1(text));
    }
    QCOMPARE(rig.said(), QStringList{"one"});

    // Muting twice gives one stop, with the Immediate hint, so the engine breaks off at once
    // rather than at the end of a word or sentence.
    rig.muted.set(true);
    rig.muted.set(true);
    QCOMPARE(rig.stops(), QVariantList{kImmediate});
    QCOMPARE(rig.volumes().constLast(), QVariant(0.0));
    rig.output.say(QStringLiteral("while muted"));
    // If "two", "three" or the text given while muted were still queued, this Ready would hand one
    // over.
    QVERIFY(rig.becomeReady());
    QCOMPARE(rig.said(), QStringList{"one"});

    // Unmuting brings back the volume setting, 70 % as 0.7, but no old text; only a new one is
    // spoken.
    rig.muted.set(false);
    QCOMPARE(rig.volumes().constLast(), QVariant(0.7));
    QCOMPARE(rig.said(), QStringList{"one"});
    rig.output.say(QStringLiteral("four"));
    QCOMPARE(rig.said(), (QStringList{"one", "four"}));
}

void AudioOutputTest::silentWithoutLogging_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<bool>("muted");

    QTest::newRow("volume 0") << 0.0 << false;
    // A negative volume has to count as silence just as 0 does.
    QTest::newRow("volume below 0") << -5.0 << false;
    QTest::newRow("muted") << 50.0 << true;
}

void AudioOutputTest::silentWithoutLogging()
{
    QFETCH(double, volume);
    QFETCH(bool, muted);

    Rig rig(volume, muted);
    rig.init();
    // Starts after init(), which writes lines of its own such as the volume; what is captured here
    // can come from say() alone.
    AudioLogCapture log;
    rig.output.say(QStringLiteral("hello"));
    QCOMPARE(log.lines(), QStringList());
    QCOMPARE(rig.said(), QStringList());
}

void AudioOutputTest::speaksOneTextAtATime()
{
    AudioLogCapture log;
    Rig rig;
    rig.init();
    for (const char *text : {"one", "two", "three"}) {
        rig.output.say(QString::fromLatin1(text));
    }
    QCOMPARE(rig.said(), QStringList{"one"});
    // Ready is what releases the next text: "one" has ended, so "two" goes out.
    QVERIFY(rig.becomeReady());
    QCOMPARE(rig.said(), (QStringList{"one", "two"}));
    // The first Ready ends "two" and hands over "three"; the second ends "three" and finds nothing
    // waiting, so the list stays at three.
    QVERIFY(rig.becomeReady());
    QVERIFY(rig.becomeReady());
    QCOMPARE(rig.said(), (QStringList{"one", "two", "three"}));
    QCOMPARE(log.warnings(), QStringList());

    // An engine fault drops what waits.
    for (const char *text : {"four", "five", "six"}) {
        rig.output.say(QString::fromLatin1(text));
    }
    QVERIFY(rig.fail(QTextToSpeech::ErrorReason::Input, QStringLiteral("text refused")));
    QCOMPARE(log.warnings(), QStringList{"TTS error occurred. Reason: Input , Message: text refused"});
    // "four" was being spoken when the fault came. Ready now brings neither "five" nor "six",
    // while the new text "seven" goes out at once.
    QVERIFY(rig.becomeReady());
    rig.output.say(QStringLiteral("seven"));
    QCOMPARE(rig.said(), (QStringList{"one", "two", "three", "four", "seven"}));
}

void AudioOutputTest::fullQueueStopsCurrentSpeech()
{
    AudioLogCapture log;
    Rig rig;
    rig.init();
    rig.output.say(QStringLiteral("current"));
    // The limit is 20 waiting texts besides the one being spoken; up to here nothing is stopped or
    // warned about.
    for (int i = 1; i <= 20; ++i) {
        rig.output.say(QStringLiteral("waiting %1").arg(i));
    }
    QCOMPARE(log.warnings(), QStringList());
    QCOMPARE(rig.stops(), QVariantList());

    // One text too many: the current speech is stopped, the 20 waiting texts are dropped and this
    // newest one is spoken straight away. The Ready at the end shows that nothing of the old queue
    // is left.
    rig.output.say(QStringLiteral("waiting 21"));
    QCOMPARE(log.warnings(), QStringList{"Text queue exceeded maximum size. Stopped current speech."});
    QCOMPARE(rig.stops(), QVariantList{kImmediate});
    QCOMPARE(rig.said(), (QStringList{"current", "waiting 21"}));
    QVERIFY(rig.becomeReady());
    QCOMPARE(rig.said(), (QStringList{"current", "waiting 21"}));
}

void AudioOutputTest::engineWithoutLocalesCannotSpeak()
{
    AudioLogCapture log;
    Rig rig;
    // Has to be set before init(). An engine that offers no locale counts as unable to speak, so
    // say() warns with the text and hands nothing over.
    rig.engine()->setProperty("offeredLocales", QStringList());
    rig.init();
    rig.output.say(QStringLiteral("hello"));
    QCOMPARE(log.warnings(), QStringList{"Speech Not Supported: hello"});
    QCOMPARE(rig.said(), QStringList());
}

void AudioOutputTest::noAudioDeviceIsToldOnce()
{
    OBKManualClock clock(7000000);
    OBKClockScope scope(&clock);
    AudioLogCapture log;
    Rig rig;
    rig.init();
    const QString noDevice = QStringLiteral("No audio device specified.");

    // Two announcements without a device: one warning, and the second never reaches the engine.
    rig.output.say(QStringLiteral("one"));
    QVERIFY(rig.fail(QTextToSpeech::ErrorReason::Playback, noDevice));
    rig.output.say(QStringLiteral("two"));
    QCOMPARE(rig.said(), QStringList{"one"});
    QCOMPARE(log.warnings(),
             QStringList{"Speech cannot play: No audio device specified. - texts are skipped until an audio device appears"});

    // Just under a minute later still skipped; a minute after the failure one text tries again,
    // and its failure is not told a second time.
    clock.advance(59999);
    rig.output.say(QStringLiteral("three"));
    QCOMPARE(rig.said(), QStringList{"one"});
    clock.advance(1);
    rig.output.say(QStringLiteral("four"));
    QCOMPARE(rig.said(), (QStringList{"one", "four"}));
    QVERIFY(rig.fail(QTextToSpeech::ErrorReason::Playback, noDevice));
    // The second failure starts a new wait: "five" comes at the same clock time as "four" and is
    // skipped again.
    rig.output.say(QStringLiteral("five"));
    QCOMPARE(rig.said(), (QStringList{"one", "four"}));
    QCOMPARE(log.warnings().size(), 1);

    // A device appears: the next try plays to its end, and speech goes on as before.
    clock.advance(60000);
    // 60000 ms after the second failure a text may try again. Ready without an error is the proof
    // that it played, and it ends the skipping: "seven" follows with no further wait.
    rig.output.say(QStringLiteral("six"));
    QVERIFY(rig.becomeReady());
    QVERIFY(log.lines().contains(QStringLiteral("Speech plays again: an audio device is available")));
    rig.output.say(QStringLiteral("seven"));
    QCOMPARE(rig.said(), (QStringList{"one", "four", "six", "seven"}));
    // Lost again later: told again, once.
    QVERIFY(rig.fail(QTextToSpeech::ErrorReason::Playback, noDevice));
    // "seven" failed after speech had worked again, so the failure is news and the count goes from
    // 1 to 2. "eight" falls into the new wait and is skipped.
    rig.output.say(QStringLiteral("eight"));
    QCOMPARE(log.warnings().size(), 2);
    QCOMPARE(rig.said(), (QStringList{"one", "four", "six", "seven"}));
}

OBK_REGISTER_TEST(AudioOutputTest);
#include "AudioOutputTest.moc"
