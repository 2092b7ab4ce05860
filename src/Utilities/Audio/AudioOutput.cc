/*
 * Turns status texts into speech: say() filters and rewrites a text, then passes it to the thread
 * of the engine object, where a queue hands over one text at a time. The engine's state signal
 * drives the flow, since a Ready report both completes initialization and releases the next text.
 * init() has to come before say() and testAudioOutput(), which otherwise log a warning and drop
 * the request. Volume and mute are read from the setting objects on demand, and a change of either
 * reaches the engine through the same slot.
 */
#include "AudioOutput.h"

#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtTextToSpeech/QTextToSpeech>

#include <algorithm>
#include <utility>

OBK_LOGGING_CATEGORY(audioOutputLogCategory, "Utilities.AudioOutput")

namespace {

QMutex s_instanceMutex;
// Turns null by itself when the object is deleted elsewhere, and instance() then creates a new
// one.
QPointer<AudioOutput> s_instance;

template<typename Enum>
const char *enumName(Enum value)
{
    // valueToKey() returns a null pointer for a value without an enumerator, so the result suits
    // log output but not code that needs a string.
    return QMetaEnum::fromType<Enum>().valueToKey(int(value));
}

const char *stateName(int state)
{
    return enumName(QTextToSpeech::State(state));
}

const char *reasonName(QTextToSpeech::ErrorReason reason)
{
    return enumName(reason);
}

// The pointer is taken and cleared under the lock, but the delete runs after the lock is released,
// so a destructor that reached instance() would not deadlock on the mutex.
void deleteInstance()
{
    AudioOutput *output = nullptr;
    {
        QMutexLocker locker(&s_instanceMutex);
        output = s_instance;
        s_instance = nullptr;
    }
    delete output;
}

QString spokenMinutes(int minutes)
{
    // The singular has its own text because without a loaded translation %n only inserts the
    // number, which would give "1 minutes".
    return minutes == 1 ? AudioOutput::tr("1 minute") : AudioOutput::tr("%n minutes", "spoken duration", minutes);
}

QString spokenSeconds(int seconds)
{
    return seconds == 1 ? AudioOutput::tr("1 second") : AudioOutput::tr("%n seconds", "spoken duration", seconds);
}

QString spokenMilliseconds(int milliseconds)
{
    return milliseconds == 1 ? AudioOutput::tr("1 millisecond")
                             : AudioOutput::tr("%n milliseconds", "spoken duration", milliseconds);
}

// Whole minutes and seconds from a minute on (the rest is dropped), else
// seconds and milliseconds.
QString spokenDuration(int milliseconds)
{
    QString larger;
    QString smaller;
    // 125500 gives "2 minutes and 5 seconds" with the 500 ms dropped, and 120000 gives just "2
    // minutes".
    if (milliseconds >= 60000) {
        larger = spokenMinutes(milliseconds / 60000);
        const int seconds = (milliseconds % 60000) / 1000;
        if (seconds > 0) {
            smaller = spokenSeconds(seconds);
        }
    } else {
        larger = spokenSeconds(milliseconds / 1000);
        const int rest = milliseconds % 1000;
        if (rest > 0) {
            smaller = spokenMilliseconds(rest);
        }
    }
    return smaller.isEmpty() ? larger : AudioOutput::tr("%1 and %2").arg(larger, smaller);
}

// Replaces the given group of the first match, again and again, until nothing
// matches any more.
void replaceGroupRepeatedly(QString &text, const QRegularExpression &pattern, int group, const QString &with)
{
    // Each pass searches from the start because the replacement shifts the text. "1.2.3" becomes
    // "1 point 2.3" and then "1 point 2 point 3"; a single global pass would miss the second
    // point, as the 2 is already used up by the first match. The replacement must break the match
    // itself, or the loop would not end.
    for (QRegularExpressionMatch match = pattern.match(text); match.hasMatch(); match = pattern.match(text)) {
        text.replace(match.capturedStart(group), match.capturedLength(group), with);
    }
}

} // namespace

// The engine is a child of this object, so it is deleted with it and follows it to another thread.
AudioOutput::AudioOutput(QObject *parent)
    : QObject(parent)
    , _engine(new QTextToSpeech(this))
{
}

AudioOutput::~AudioOutput() = default;

AudioOutput *AudioOutput::instance()
{
    // The lock covers both the check and the creation, so two threads asking at once get the same
    // object. It belongs to the thread of the first caller, and that is where the engine work
    // runs.
    QMutexLocker locker(&s_instanceMutex);
    if (!s_instance) {
        s_instance = new AudioOutput();
        // Ends with the application object; a later application object gets a new one.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // Direct, so the deletion happens inside the destroyed signal and does not depend on
            // an event loop that has already ended.
            connect(app, &QObject::destroyed, app, &deleteInstance, Qt::DirectConnection);
        }
    }
    return s_instance;
}

void AudioOutput::init(QObject *volumeSetting, QObject *mutedSetting)
{
    if (_initialized) {
        return;
    }
    // A repeated call while the engine is still loading replaces the settings, which _finishInit()
    // reads later, but must not connect the engine's signals a second time.
    _volumeSetting = volumeSetting;
    _mutedSetting = mutedSetting;
    if (_initRequested) {
        return; // still waiting for the engine
    }
    _initRequested = true;

    connect(_engine, &QTextToSpeech::stateChanged, this,
            [this](QTextToSpeech::State state) { _engineStateChanged(state); });
    connect(_engine, &QTextToSpeech::errorOccurred, this,
            [this](QTextToSpeech::ErrorReason reason, const QString &message) { _engineError(int(reason), message); });
    connect(_engine, &QTextToSpeech::engineChanged, this, &AudioOutput::_engineChanged);

    // An engine that is already Ready may send no further state change, so initialization is
    // finished here instead of in the signal handler.
    if (_engine->state() == QTextToSpeech::Ready) {
        _finishInit();
        return;
    }
    qCDebug(audioOutputLogCategory).noquote()
        << "QTextToSpeech engine not ready; deferring init. State:" << stateName(_engine->state());
    OBKTimer::singleShot(kEngineReadyWait, this, &AudioOutput::_engineWaitExpired);
}

void AudioOutput::_engineWaitExpired()
{
    if (_initialized) {
        return;
    }
    // This only reports. The state signal stays connected, so an engine that becomes ready later
    // still completes the initialization.
    qCWarning(audioOutputLogCategory).noquote()
        << "No usable QTextToSpeech engine available. Engine:" << _engine->engine()
        << "State:" << stateName(_engine->state()) << "Reason:" << reasonName(_engine->errorReason())
        << _engine->errorString();
}

void AudioOutput::_engineStateChanged(int state)
{
    if (state == QTextToSpeech::Ready && !_initialized) {
        _finishInit();
    }
    qCDebug(audioOutputLogCategory).noquote() << "TTS State changed to:" << stateName(state);
    // Ready while a text is out is taken as proof that it was played, so the test has to come
    // before the flag is cleared below. A Ready that follows _stopSpeech() finds the flag already
    // cleared and proves nothing.
    if (state == QTextToSpeech::Ready && _textWithEngine && _noAudioDevice) {
        _noAudioDevice = false;
        qCDebug(audioOutputLogCategory) << "Speech plays again: an audio device is available";
    }
    // Error clears the flag too, otherwise _sayNext() would keep waiting for a text that is not
    // coming back. The queue then resumes with the next _enqueue().
    if (state == QTextToSpeech::Ready || state == QTextToSpeech::Error) {
        _textWithEngine = false;
    }
    // Ready is the engine's word that the previous text is done: the only safe
    // moment to hand it the next one.
    if (state == QTextToSpeech::Ready) {
        _sayNext();
    }
}

void AudioOutput::_engineError(int reason, const QString &message)
{
    if (QTextToSpeech::ErrorReason(reason) == QTextToSpeech::ErrorReason::Playback) {
        // The wait restarts at the failure itself, so the next attempt comes no sooner than
        // kNoDeviceRetry after it.
        _lastDeviceTryMsecs = OBKClock::nowMsecs();
        _queue.clear();
        // exchange() yields the previous value: the first failure in a row warns, and repeated
        // ones go to the debug log.
        if (std::exchange(_noAudioDevice, true)) {
            qCDebug(audioOutputLogCategory).noquote() << "Still no audio device for speech:" << message;
        } else {
            qCWarning(audioOutputLogCategory).noquote()
                << "Speech cannot play:" << message << "- texts are skipped until an audio device appears";
        }
        return;
    }
    qCWarning(audioOutputLogCategory).noquote()
        << "TTS error occurred. Reason:" << reasonName(QTextToSpeech::ErrorReason(reason)) << ", Message:" << message;
    // _noAudioDevice is left alone here, so after such an error the next text is tried without a
    // waiting time.
    _queue.clear();
}

void AudioOutput::_engineChanged(const QString &engine)
{
    qCDebug(audioOutputLogCategory).noquote() << "TTS Engine set to:" << engine;
    // Locales and voices belong to the engine, so the earlier choice does not carry over to a new
    // one.
    _chooseLocaleAndVoice();
}

void AudioOutput::_finishInit()
{
    _chooseLocaleAndVoice();
    _followSetting(_volumeSetting);
    _followSetting(_mutedSetting);

    // These connections serve the log alone and are made if debug output is enabled at this
    // moment; enabling the category later does not add them.
    if (audioOutputLogCategory().isDebugEnabled()) {
        connect(_engine, &QTextToSpeech::localeChanged, this, [](const QLocale &locale) {
            qCDebug(audioOutputLogCategory).noquote() << "TTS Locale change to:" << locale.name();
        });
        connect(_engine, &QTextToSpeech::volumeChanged, this,
                [](double volume) { qCDebug(audioOutputLogCategory) << "TTS Volume changed to:" << volume; });
    }

    _initialized = true;
    // The change signals report later changes only, so the present values have to be pushed once.
    _applyVolume();
    qCDebug(audioOutputLogCategory) << "AudioOutput initialized with volume:" << volume() << "%";
}

void AudioOutput::_followSetting(QObject *setting)
{
    if (!setting) {
        return;
    }
    const QMetaObject *meta = setting->metaObject();
    const QMetaProperty value = meta->property(meta->indexOfProperty("value"));
    // A missing "value" property ends here as well: its index is -1, which yields an invalid
    // property without a notify signal.
    if (!value.hasNotifySignal()) {
        qCWarning(audioOutputLogCategory) << "Setting without a value change signal:" << setting;
        return;
    }
    // The setting's class is not known here, so signal and slot are joined through their
    // meta-methods. The name is looked up at run time: _applyVolume() must remain a slot with this
    // exact signature, and the compiler does not notice a rename.
    static const QMetaMethod apply =
        staticMetaObject.method(staticMetaObject.indexOfSlot("_applyVolume()"));
    connect(setting, value.notifySignal(), this, apply);
}

void AudioOutput::setLanguage(const QLocale &language)
{
    // Kept even before initialization, when _finishInit() picks it up.
    _language = language;
    if (_initialized) {
        _chooseLocaleAndVoice();
    }
}

void AudioOutput::_chooseLocaleAndVoice()
{
    // A speaking engine keeps its locale; the next language change or engine
    // change picks again.
    if (_engine->state() != QTextToSpeech::Ready) {
        return;
    }
    const QList<QLocale> available = _engine->availableLocales();
    // An exact match wins, then the first locale of the same language, then US English. With de_AT
    // wanted and de_DE and en_US on offer, de_DE is chosen. If the fallback is not on offer
    // either, the engine keeps its current locale.
    QLocale candidate(QLocale::English, QLocale::UnitedStates);
    if (available.contains(_language)) {
        candidate = _language;
    } else {
        const auto sameLanguage = std::find_if(available.cbegin(), available.cend(), [this](const QLocale &locale) {
            return locale.language() == _language.language();
        });
        if (sameLanguage != available.cend()) {
            candidate = *sameLanguage;
        }
    }
    if (available.contains(candidate)) {
        _engine->setLocale(candidate);
    }
    // Queried after setLocale() because the list holds the voices of the current locale.
    const QList<QVoice> voices = _engine->availableVoices();
    if (!voices.isEmpty()) {
        _engine->setVoice(voices.first());
    }
    // Qt 6.4 reports no engine capabilities; an engine without any locale has
    // nothing to speak with.
    _speechCapable = !available.isEmpty();
}

double AudioOutput::volume() const
{
    // The pointer also turns null when the setting object is destroyed, so later calls get the
    // default.
    if (!_volumeSetting) {
        return 100.0;
    }
    return std::clamp(_volumeSetting->property("value").toDouble(), 0.0, 100.0);
}

bool AudioOutput::muted() const
{
    return _mutedSetting && _mutedSetting->property("value").toBool();
}

void AudioOutput::_applyVolume()
{
    // Mute is treated as volume 0, so both take the same path below.
    const double target = muted() ? 0.0 : volume();
    // qFuzzyCompare() compares relative to the values and does not work against 0, hence the shift
    // by one. The initial -1 becomes 0, which matches none of the shifted volumes from 1 to 101.
    if (qFuzzyCompare(target + 1.0, _appliedVolume + 1.0)) {
        return;
    }
    _appliedVolume = target;
    _onEngineThread([this, target] {
        // Waiting texts are dropped too, or they would be read out late once the sound is back.
        if (target == 0.0) {
            _queue.clear();
            _stopSpeech();
        }
        // The engine takes 0.0 to 1.0, so 75 percent becomes 0.75.
        _engine->setVolume(target / 100.0);
    });
    qCDebug(audioOutputLogCategory) << "AudioOutput volume set to:" << target << "%";
}

void AudioOutput::say(const QString &text)
{
    if (!_initialized) {
        qCWarning(audioOutputLogCategory) << "AudioOutput not initialized. Call init() before using say().";
        return;
    }
    // Comes before the checks that log, so a muted application does not fill the log with texts it
    // would not speak anyway.
    if (volume() <= 0.0 || muted()) {
        return;
    }
    if (!_speechCapable) {
        qCWarning(audioOutputLogCategory).noquote() << "Speech Not Supported:" << text;
        return;
    }
    if (_noAudioDevice) {
        const qint64 now = OBKClock::nowMsecs();
        // With the last try at 100000, a text at 130000 is dropped and one at 160000 goes through.
        // Setting the time at the try, not at its failure, holds back the texts that arrive in
        // between.
        if (now - _lastDeviceTryMsecs < kNoDeviceRetry.count()) {
            qCDebug(audioOutputLogCategory).noquote() << "No audio device, not spoken:" << text;
            return;
        }
        // This text finds out whether a device has appeared.
        _lastDeviceTryMsecs = now;
    }
    const QString fixed = fixTextForSpeech(text);
    if (fixed.isEmpty()) {
        return;
    }
    qCDebug(audioOutputLogCategory).noquote() << "Speaking:" << fixed;
    // The text is captured by value because the work may run after this call has returned.
    _onEngineThread([this, fixed] { _enqueue(fixed); });
}

void AudioOutput::testAudioOutput()
{
    if (!_initialized) {
        qCWarning(audioOutputLogCategory) << "AudioOutput not initialized. Call init() before using testAudioOutput().";
        return;
    }
    // Spoken as written and at once: the operator is waiting to hear it.
    const QString text = tr("Audio test. Volume is %1 percent").arg(volume(), 0, 'f', 1);
    // Skips the mute, capability and device checks of say(). The steps form one piece of work, so
    // no other text can slip in between them.
    _onEngineThread([this, text] {
        _queue.clear();
        _stopSpeech();
        _enqueue(text);
    });
}

void AudioOutput::_enqueue(const QString &text)
{
    // With 20 texts waiting, the next one drops all of them along with the current speech and is
    // then the only one in the queue.
    if (_queue.size() >= kMaxQueuedTexts) {
        _queue.clear();
        _stopSpeech();
        qCWarning(audioOutputLogCategory) << "Text queue exceeded maximum size. Stopped current speech.";
    }
    _queue.enqueue(text);
    qCDebug(audioOutputLogCategory) << "Enqueued text with index:" << ++_enqueuedCount << ", Queue Size:" << _queue.size();
    // Starts an idle engine. If a text is still out this does nothing, and the next Ready
    // continues the queue.
    _sayNext();
}

void AudioOutput::_sayNext()
{
    // The flag covers the time in which a text was handed over but the engine does not report
    // Speaking yet. The state check below covers the reverse, when _stopSpeech() has cleared the
    // flag but the engine is still busy.
    if (_textWithEngine || _queue.isEmpty()) {
        return;
    }
    const QTextToSpeech::State state = _engine->state();
    if (state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused) {
        return;
    }
    // Marked before say(): an engine may report back from inside the call.
    _textWithEngine = true;
    // Removed before the call as well, so a Ready from inside say() finds the following text and
    // not this one again.
    const QString text = _queue.dequeue();
    qCDebug(audioOutputLogCategory).noquote() << "Handing text to the engine:" << text;
    _engine->say(text);
}

void AudioOutput::_stopSpeech()
{
    // Cleared before stop(), so that a Ready caused by stopping does not count as a text that was
    // played.
    _textWithEngine = false;
    _engine->stop(QTextToSpeech::BoundaryHint::Immediate);
}

void AudioOutput::_onEngineThread(std::function<void()> work)
{
    // On the engine's own thread the work is done when this returns; from another thread it waits
    // for that thread's event loop, and calls from the same thread keep their order. Queue changes
    // go through here so that they need no lock.
    if (QThread::currentThread() == _engine->thread()) {
        work();
    } else {
        QMetaObject::invokeMethod(_engine, std::move(work), Qt::QueuedConnection);
    }
}

// The order of steps matters: abbreviations are matched on the original words, and units come
// after signs and decimals. "-2.5m" turns into "negative 2.5m", then "negative 2 point 5m", and
// the last digit with its unit still matches the meters pattern.
QString AudioOutput::fixTextForSpeech(const QString &text)
{
    // Rebuilt per call so that the spoken forms follow the current translation.
    const QHash<QString, QString> abbreviations = {
        {QStringLiteral("ERR"), tr("error")},
        {QStringLiteral("POSCTL"), tr("Position Control")},
        {QStringLiteral("ALTCTL"), tr("Altitude Control")},
        {QStringLiteral("AUTO_RTL"), tr("auto return to launch")},
        {QStringLiteral("RTL"), tr("return To launch")},
        {QStringLiteral("ACCEL"), tr("accelerometer")},
        {QStringLiteral("RC_MAP_MODE_SW"), tr("RC mode switch")},
        {QStringLiteral("REJ"), tr("rejected")},
        {QStringLiteral("WP"), tr("waypoint")},
        {QStringLiteral("CMD"), tr("command")},
        {QStringLiteral("COMPID"), tr("component eye dee")},
        {QStringLiteral("PARAMS"), tr("parameters")},
        {QStringLiteral("ID"), tr("I.D.")},
        {QStringLiteral("ADSB"), tr("A.D.S.B.")},
        {QStringLiteral("EKF"), tr("E.K.F.")},
        {QStringLiteral("PREARM"), tr("pre arm")},
        {QStringLiteral("PITOT"), tr("pee toe")},
        {QStringLiteral("SERVOX_FUNCTION"), tr("Servo X Function")},
    };
    static const QRegularExpression negative(QStringLiteral("-\\s*(?=\\d)"));
    static const QRegularExpression decimalPoint(QStringLiteral("([0-9]+)(\\.)([0-9]+)"));
    // The m must be followed by a non-letter or the end, which keeps "5ms" and "5min" unchanged.
    // Only group 1 is replaced, so the character after it survives.
    static const QRegularExpression meters(QStringLiteral("[0-9]*\\.?[0-9]\\s?(m)([^A-Za-z]|$)"));
    static const QRegularExpression milliseconds(QStringLiteral("((?<number>[0-9]+)ms)"));

    // Whole words between single spaces only, so the text keeps its spacing.
    QStringList words = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    for (QString &word : words) {
        // Upper-casing lets "ekf" match too. A word with punctuation attached, such as "RTL,", is
        // not found and stays as written.
        const auto spoken = abbreviations.constFind(word.toUpper());
        if (spoken != abbreviations.cend()) {
            word = spoken.value();
        }
    }
    QString result = words.join(QLatin1Char(' '));

    result.replace(negative, tr("negative") + QLatin1Char(' '));
    replaceGroupRepeatedly(result, decimalPoint, 2, QLatin1Char(' ') + tr("point") + QLatin1Char(' '));
    replaceGroupRepeatedly(result, meters, 1, QLatin1Char(' ') + tr("meters"));

    // Only the first duration decides, and every copy of it is replaced.
    const QRegularExpressionMatch duration = milliseconds.match(result);
    if (duration.hasMatch()) {
        // toInt() gives 0 for a number too large for an int, so such a text stays as it is, like
        // one below 1000 such as "250ms".
        const int number = duration.captured(QStringLiteral("number")).toInt();
        if (number >= 1000) {
            result.replace(duration.captured(0), spokenDuration(number), Qt::CaseSensitive);
        }
    }
    return result;
}
