#pragma once

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QQueue>
#include <QtCore/QString>

#include <chrono>
#include <functional>

class QTextToSpeech;

// Speaks short texts to the operator (status messages, alerts, values read out
// by the user interface) through the platform's speech engine, after rewriting
// them so that numbers, units and abbreviations are read naturally.
//
// The engine of Qt 6.4 cuts a text short when it is handed the next one, so the
// texts wait in our own queue and the next one goes to the engine only once it
// is ready again.
class AudioOutput : public QObject
{
    Q_OBJECT

public:
    // A full queue means the operator is far behind: the current speech is
    // dropped rather than reading out stale messages.
    static constexpr qsizetype kMaxQueuedTexts = 20;
    // How long a late engine may take before the operator's log hears of it.
    static constexpr std::chrono::milliseconds kEngineReadyWait{10000};
    // Without an audio device every text fails alike: the first failure is told, later texts are
    // dropped quietly, and one text a minute is still tried so that a device that appears is found.
    static constexpr std::chrono::milliseconds kNoDeviceRetry{60000};

    ~AudioOutput() override;

    // The application-wide object; it ends with the application object.
    static AudioOutput *instance();

    // volumeSetting and mutedSetting are the audio volume (percent) and mute
    // settings: objects whose "value" property has a change signal (facts).
    // Initialization completes once the engine is ready; until then say() drops
    // its texts. Does nothing once initialized.
    void init(QObject *volumeSetting, QObject *mutedSetting);

    void say(const QString &text);
    // Cuts any speech short and reads out the current volume.
    void testAudioOutput();

    // The volume setting clamped to 0..100; full volume without a setting.
    double volume() const;
    bool muted() const;

    // The application's language; the engine follows it whenever it is ready.
    void setLanguage(const QLocale &language);

    // Rewrites a text the way it should be spoken ("-2.5m" as "negative 2 point
    // 5 meters", "1500ms" as "1 second and 500 milliseconds", "EKF" as "E.K.F.").
    static QString fixTextForSpeech(const QString &text);

protected:
    explicit AudioOutput(QObject *parent = nullptr);

private slots:
    void _applyVolume();

private:
    // The one-off wait for an engine that was not ready at init ends here.
    void _engineWaitExpired();
    void _engineStateChanged(int state);
    void _engineError(int reason, const QString &message);
    void _engineChanged(const QString &engine);
    void _finishInit();
    void _followSetting(QObject *setting);
    void _chooseLocaleAndVoice();
    void _enqueue(const QString &text);
    void _sayNext();
    void _stopSpeech();
    void _onEngineThread(std::function<void()> work);

    QTextToSpeech *_engine = nullptr;
    // Texts not yet handed to the engine.
    QQueue<QString> _queue;
    bool _initialized = false;
    // init() was called; the engine's signals are connected.
    bool _initRequested = false;
    bool _speechCapable = false;
    QPointer<QObject> _volumeSetting;
    QPointer<QObject> _mutedSetting;
    // -1 so that the first application always reaches the engine.
    double _appliedVolume = -1.0;
    QLocale _language;
    // A text was handed to the engine and it has not come back to Ready yet.
    bool _textWithEngine = false;
    // The engine said it has no audio device to play through.
    bool _noAudioDevice = false;
    qint64 _lastDeviceTryMsecs = 0;
    qint64 _enqueuedCount = 0;
};
