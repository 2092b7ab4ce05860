/*
 * Makes no sound: calls from Qt land in lists and fields that a test reads back, and state changes
 * after construction pass through _setState(). The constructor publishes the engine on the
 * application object and the destructor withdraws it; in between a test drives it with
 * becomeReady() and fail().
 */
#include "TestSpeechEngine.h"

#include <QtCore/QCoreApplication>

namespace {
constexpr char kEngineProperty[] = "obkTestSpeechEngine";
}

TestSpeechEngine::TestSpeechEngine(QObject *parent)
    : QTextToSpeechEngine(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->setProperty(kEngineProperty, QVariant::fromValue<QObject *>(this));
    }
}

TestSpeechEngine::~TestSpeechEngine()
{
    QCoreApplication *app = QCoreApplication::instance();
    // If engine B was made after engine A, the property holds B, and A's end must not wipe it.
    if (app && app->property(kEngineProperty).value<QObject *>() == this) {
        app->setProperty(kEngineProperty, QVariant());
    }
}

void TestSpeechEngine::becomeReady()
{
    _errorReason = QTextToSpeech::ErrorReason::NoError;
    _errorString.clear();
    _setState(QTextToSpeech::Ready);
}

void TestSpeechEngine::fail(int reason, const QString &message)
{
    _errorReason = QTextToSpeech::ErrorReason(reason);
    _errorString = message;
    // Reason and text are stored first, so a slot that asks the engine sees them. This signal goes
    // out even when the state is already Error.
    emit errorOccurred(_errorReason, _errorString);
    _setState(QTextToSpeech::Error);
}

QList<QLocale> TestSpeechEngine::availableLocales() const
{
    QList<QLocale> locales;
    for (const QString &name : _offeredLocales) {
        locales << QLocale(name);
    }
    return locales;
}

QList<QVoice> TestSpeechEngine::availableVoices() const
{
    // The starting locale C is not among the default offers, so there is no voice until
    // setLocale() has accepted one.
    if (!_offeredLocales.contains(_locale.name())) {
        return {};
    }
    return {createVoice(QStringLiteral("voice-") + _locale.name(), _locale, QVoice::Female, QVoice::Adult, QVariant())};
}

void TestSpeechEngine::say(const QString &text)
{
    _said << text;
    _setState(QTextToSpeech::Speaking);
}

void TestSpeechEngine::stop(QTextToSpeech::BoundaryHint boundaryHint)
{
    _stops << int(boundaryHint);
    _setState(QTextToSpeech::Ready);
}

void TestSpeechEngine::pause(QTextToSpeech::BoundaryHint boundaryHint)
{
    Q_UNUSED(boundaryHint);
    _setState(QTextToSpeech::Paused);
}

void TestSpeechEngine::resume()
{
    _setState(QTextToSpeech::Speaking);
}

bool TestSpeechEngine::setRate(double rate)
{
    _rate = rate;
    return true;
}

bool TestSpeechEngine::setPitch(double pitch)
{
    _pitch = pitch;
    return true;
}

bool TestSpeechEngine::setLocale(const QLocale &locale)
{
    // Noted before the check, so refused locales are recorded too.
    _localeRequests << locale.name();
    if (!_offeredLocales.contains(locale.name())) {
        return false;
    }
    _locale = locale;
    return true;
}

bool TestSpeechEngine::setVolume(double volume)
{
    _volumes << volume;
    _volume = volume;
    return true;
}

bool TestSpeechEngine::setVoice(const QVoice &voice)
{
    _voice = voice;
    return true;
}

void TestSpeechEngine::_setState(QTextToSpeech::State state)
{
    // A second say() while speaking is recorded in _said but sends no stateChanged.
    if (_state == state) {
        return;
    }
    _state = state;
    emit stateChanged(state);
}
