#pragma once

#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtTextToSpeech/qtexttospeechengine.h>

// A speech engine the tests drive by hand: say() starts speaking at once and a
// text ends only when the test calls becomeReady(). It records what reaches it.
// The newest engine is found as the application's property "obkTestSpeechEngine";
// tests reach its members through the meta-object, since the plug-in is loaded
// at run time.
class TestSpeechEngine : public QTextToSpeechEngine
{
    Q_OBJECT
    // Texts handed to say(), in order.
    Q_PROPERTY(QStringList said READ said CONSTANT)
    // Every value given to setVolume().
    Q_PROPERTY(QVariantList volumes READ volumes CONSTANT)
    // The boundary hint of every stop(), as int.
    Q_PROPERTY(QVariantList stops READ stops CONSTANT)
    // Every locale asked for with setLocale(), by name.
    Q_PROPERTY(QStringList localeRequests READ localeRequests CONSTANT)
    // The locales on offer, by name; one voice per locale, named "voice-<locale>".
    Q_PROPERTY(QStringList offeredLocales READ offeredLocales WRITE setOfferedLocales)

public:
    explicit TestSpeechEngine(QObject *parent = nullptr);
    ~TestSpeechEngine() override;

    QStringList said() const { return _said; }
    QVariantList volumes() const { return _volumes; }
    QVariantList stops() const { return _stops; }
    QStringList localeRequests() const { return _localeRequests; }
    QStringList offeredLocales() const { return _offeredLocales; }
    void setOfferedLocales(const QStringList &locales) { _offeredLocales = locales; }

    // Ends the current text (or a fault) with the state Ready.
    Q_INVOKABLE void becomeReady();
    // Goes to the state Error with a reason (QTextToSpeech::ErrorReason) and text.
    Q_INVOKABLE void fail(int reason, const QString &message);

    QList<QLocale> availableLocales() const override;
    QList<QVoice> availableVoices() const override;
    void say(const QString &text) override;
    void stop(QTextToSpeech::BoundaryHint boundaryHint) override;
    void pause(QTextToSpeech::BoundaryHint boundaryHint) override;
    void resume() override;
    double rate() const override { return _rate; }
    bool setRate(double rate) override;
    double pitch() const override { return _pitch; }
    bool setPitch(double pitch) override;
    QLocale locale() const override { return _locale; }
    bool setLocale(const QLocale &locale) override;
    double volume() const override { return _volume; }
    bool setVolume(double volume) override;
    QVoice voice() const override { return _voice; }
    bool setVoice(const QVoice &voice) override;
    QTextToSpeech::State state() const override { return _state; }
    QTextToSpeech::ErrorReason errorReason() const override { return _errorReason; }
    QString errorString() const override { return _errorString; }

private:
    void _setState(QTextToSpeech::State state);

    QStringList _said;
    QVariantList _volumes;
    QVariantList _stops;
    QStringList _localeRequests;
    QStringList _offeredLocales{QStringLiteral("en_US")};
    QTextToSpeech::State _state = QTextToSpeech::Ready;
    QTextToSpeech::ErrorReason _errorReason = QTextToSpeech::ErrorReason::NoError;
    QString _errorString;
    // Qt passes on changes only: start apart from any locale a test asks for.
    QLocale _locale{QLocale::C};
    QVoice _voice;
    // Apart from full volume, for the same reason.
    double _volume = 0.5;
    double _rate = 0.0;
    double _pitch = 0.0;
};
