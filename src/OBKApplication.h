#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QApplication>

#include "Utilities/Time/OBKTimer.h"

#include <cstdint>
#include <functional>

namespace OBKCommandLineParser {
struct CommandLineParseResult;
}
class OBKImageProvider;
class QMetaMethod;
class QQmlApplicationEngine;
class QQuickWindow;
class QTranslator;

// The program's application object: identity and settings file, language,
// start-up and shut-down of the services, and the one channel through which any
// part of the program shows a message to the operator. A QApplication rather
// than a QGuiApplication: the tuning charts draw through the graphics view.
class OBKApplication : public QApplication
{
    Q_OBJECT

public:
    static constexpr char kApplicationName[] = "OBK-Brakka-Mod";
    static constexpr char kApplicationDisplayName[] = "Orbisk - Brakka Mod";
    static constexpr char kOrganizationName[] = "Tollmark";
    static constexpr int kSettingsVersion = 9;

    using MissingParameterList = QList<QPair<int, QString>>;

    // Signals whose queued calls may be merged: a newer call replaces an older
    // one still waiting for the same receiver and slot (see compressEvent).
    class CompressedSignalList
    {
    public:
        // senderClass: the class whose emissions are merged (a subclass naming an inherited
        // signal); the class declaring the signal when null.
        void add(const QMetaMethod &method, const QMetaObject *senderClass = nullptr);
        bool contains(const QMetaObject *metaObject, int signalIndex) const;
        // Index among the signals only, base classes' signals included.
        static int _signalIndex(const QMetaMethod &method);

    private:
        QHash<const QMetaObject *, QSet<int>> _signalMap;
    };

    OBKApplication(int &argc, char *argv[], const OBKCommandLineParser::CommandLineParseResult &result);
    ~OBKApplication() override;

    void init();
    void shutdown();
    // The display is gone: the steps of shutdown that need no window and no event loop (the
    // video receivers stop, recordings are finished), on the main thread.
    void endWithoutDisplay();
    bool _initVideo();
    bool _initUserInterface();

    void setLanguage();
    void noteMissingParameter(int componentId, const QString &name);
    void addCompressedSignal(const QMetaMethod &method, const QMetaObject *senderClass = nullptr)
    {
        _compressedSignals.add(method, senderClass);
    }

    QObject *mainRootWindow() const;
    QQuickWindow *mainWindow();
    OBKImageProvider *obkImageProvider() const;

    bool runningUnitTests() const { return false; }
    bool simpleBootTest() const { return _simpleBootTest; }
    bool fakeMobile() const { return _fakeMobile; }
    bool simulatedPosition() const { return _simulatedPosition; }
    bool logOutput() const { return _logOutput; }
    bool bootTestPassed() const { return _bootTestPassed; }
    QQmlApplicationEngine *qmlAppEngine() const { return _qmlAppEngine; }
    QLocale locale() const { return _locale; }
    const QElapsedTimer &upTime() const { return _upTime; }

    // Connects the comms layer to the services above it (vehicles, GPS, position, video):
    // comms only signals and calls hooks, so the wiring lives here. Once per protocol and link
    // manager object; tests that make their own call it after making them.
    static void wireComms();
    // The pictures vehicles send go to the provider `provider` returns (none while it returns
    // null), each under its own vehicle's id.
    static void storeVehicleImagesIn(std::function<OBKImageProvider *()> provider);

    static QString parameterMetaDataCacheFile();
    // The user's cache folder under the program's own name, in every mode.
    static QString programCacheDir();
    // The GStreamer plug-in registry kept between starts, in the user's cache folder.
    static QString gstRegistryFile();
    // The compiled QML kept between starts (the boot test's included).
    static QString qmlCacheDir();
    static QString airframeMetaDataCacheFile();

    // The languages the program offers: Qt language code and the name shown.
    static const QList<QPair<int, QString>> &supportedLanguages();

    // The work of compressEvent, on an explicit registry; called with the
    // posted-event list of the receiver's thread locked.
    static bool compressQueuedSignal(const CompressedSignalList &compressedSignals, QEvent *event, QObject *receiver,
                                     QPostEventList *postedEvents);

    // Reboot prompts are shown at most once per 120 s; every call, shown or not,
    // restarts the window. Times are monotonic milliseconds, -1 = never.
    static bool _rebootMessageThrottled(qint64 &lastRebootMessageMs, qint64 nowMs);
    // "PreArm..." and "preflight..." (any case) are not shown as critical messages.
    static bool _isCriticalMessageFiltered(const QString &message);
    static void _addMissingParameter(MissingParameterList &list, int componentId, const QString &name);
    static QString _missingParametersText(const MissingParameterList &list);

public slots:
    void qmlAttemptWindowClose();
    QLocale getCurrentLanguage() const { return _locale; }
    void showCriticalVehicleMessage(const QString &message);
    void showAppMessage(const QString &message, const QString &title = QString());
    void showRebootAppMessage(const QString &message, const QString &title = QString());
    void showRebootVehicleMessage(const QString &message, const QString &title = QString());

signals:
    void languageChanged(const QLocale &locale);

protected:
    bool event(QEvent *e) override;
    bool compressEvent(QEvent *event, QObject *receiver, QPostEventList *postedEvents) override;

private slots:
    void _missingParamsDisplay();
    void _obkCurrentStableVersionDownloadComplete(bool success, const QString &localFile, const QString &errorMsg);
    bool _parseVersionText(const QString &versionString, int &majorVersion, int &minorVersion, int &buildVersion);
    void _showDelayedAppMessages();

private:
    // How far start-up went: a quit request stops it between its long steps.
    enum class StartupStage : quint8 { None, Settings, UserInterface, Services };

    // True, and logged, when a quit has been requested before `step` of start-up.
    bool _quitBefore(const char *step);
    bool rebootMessageThrottled();
    void _showMessage(const char *qmlFunction, const QString &message, const QString &title);
    void _checkForNewVersion();
    void _removeBootTestFiles();

    bool _simpleBootTest = false;
    bool _fakeMobile = false;
    bool _simulatedPosition = false;
    bool _logOutput = false;
    std::uint8_t _systemId = 0;
    qint64 _lastRebootMessageMs = -1;
    OBKTimer _missingParamsDelayTimer;
    MissingParameterList _missingParams;
    QQmlApplicationEngine *_qmlAppEngine = nullptr;
    bool _settingsWereReset = false;
    int _majorVersion = 0;
    int _minorVersion = 0;
    int _buildVersion = 0;
    QPointer<QQuickWindow> _mainWindow;
    QTranslator *_sourceTranslator = nullptr;
    QTranslator *_qtTranslator = nullptr;
    // Translator of the JSON metadata texts; moves to the JSON helpers with them.
    QLocale _locale;
    bool _startupComplete = false;
    StartupStage _startupStage = StartupStage::None;
    QElapsedTimer _upTime;
    bool _videoInitialized = false;
    bool _bootTestPassed = true;
    QList<QPair<QString, QString>> _delayedAppMessages;
    CompressedSignalList _compressedSignals;
};
