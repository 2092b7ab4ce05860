#include "OBKApplication.h"

#include "API/OBKCorePlugin.h"
#include "API/OBKOptions.h"
#include "AppUpdate/AppUpdateManager.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "FollowMe/FollowMe.h"
#include "GPS/GPSManager.h"
#include "GPS/GPSRtk.h"
#include "GPS/NTRIPManager.h"
#include "Joystick/JoystickManager.h"
#include "PositionManager/OBKPositionManager.h"
#include "PositionManager/SimulatedPosition.h"
#include "QmlControls/OBKImageProvider.h"
#include "Vehicle/VehicleDerivedTelemetry.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Sarvo/SarvoService.h"
#include "Settings/AppSettings.h"
#include "Settings/LogManagerSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/UpdateSettings.h"
#include "Utilities/Audio/AudioOutput.h"
#include "MapEngine/MapProviderCatalogue.h"
#include "Terrain/TerrainTileCopernicus.h"
#include "Utilities/Logging/LogManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Logging/OBKLoggingCategoryManager.h"
#include "Utilities/Network/OBKFileDownload.h"
#include "Utilities/OBKCommandLineParser.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Utilities/Platform/GraphicsSetup.h"
#include "Utilities/Platform/ShutdownWatchdog.h"
#include "Utilities/Platform/SignalHandler.h"
#include "Utilities/Platform/TestHold.h"
#include "QmlControls/OBKControlsStyle.h"
#include "QmlControls/ScreenToolsController.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/OBKCompressedSignals.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "VideoManager/VideoManager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLibraryInfo>
#include <QtCore/QMetaMethod>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>
#include <QtCore/QTranslator>
#include <QtCore/private/qobject_p.h>
#include <QtCore/private/qthread_p.h>
#include <QtGui/QFontDatabase>
#include <QtNetwork/QNetworkProxyFactory>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <tuple>
#include <utility>

OBK_LOGGING_CATEGORY(OBKApplicationLog, "API.OBKApplication")
OBK_LOGGING_CATEGORY(OBKApplicationAppMessageLog, "API.OBKApplication.AppMessage")
OBK_LOGGING_CATEGORY(OBKApplicationStartupLog, "API.OBKApplication.Startup")

// Queued-signal compression has to reach two private members of Qt's event
// types: the "posted" flag of the event it takes out of the queue (deleting a
// posted event would try to take the queue's lock, which the caller holds) and
// the slot object of a queued call (calls to two functor slots of one receiver
// differ only there). Naming a private member in an explicit instantiation is
// allowed; the friend functions hand out the member pointers.
namespace OBKApplicationPrivateAccess {
template <auto Member, typename Tag>
struct Grant
{
    friend constexpr auto member(Tag) { return Member; }
};
struct PostedFlag
{
    friend constexpr auto member(PostedFlag);
};
struct MetaCallData
{
    friend constexpr auto member(MetaCallData);
};
template struct Grant<&QEvent::m_posted, PostedFlag>;
template struct Grant<&QMetaCallEvent::d, MetaCallData>;

const void *slotObject(const QMetaCallEvent *event)
{
    return (event->*member(MetaCallData{})).slotObj_;
}

void markNotPosted(QEvent *event)
{
    event->*member(PostedFlag{}) = false;
}
} // namespace OBKApplicationPrivateAccess

namespace OBKApplicationKeys {
// Settings keys at the top level of the settings file.
constexpr char kSettingsVersionKey[] = "SettingsVersion";
constexpr char kClearSettingsNextBootKey[] = "clearSettingsNextBoot";
constexpr char kLanguageKey[] = "qLocaleLanguage";
constexpr char kImageProviderId[] = "OBKImages";
constexpr int kDelayedMessageRetryMs = 200;
constexpr qint64 kRebootMessageThrottleMs = 120000;
} // namespace OBKApplicationKeys
using namespace OBKApplicationKeys;

OBKApplication::OBKApplication(int &argc, char *argv[], const OBKCommandLineParser::CommandLineParseResult &result)
    : QApplication(argc, argv)
    , _simpleBootTest(result.simpleBootTest)
    , _fakeMobile(result.fakeMobile)
    , _simulatedPosition(result.simulatedPosition)
    , _logOutput(result.logOutput)
    , _systemId(result.systemId.value_or(0))
{
    _missingParamsDelayTimer.setSingleShot(true);
    _missingParamsDelayTimer.setInterval(1000);
    (void) connect(&_missingParamsDelayTimer, &OBKTimer::timeout, this, &OBKApplication::_missingParamsDisplay);
    _upTime.start();

    // The control library's platform answers follow the start flag.
    ScreenToolsController::setFakeMobileSource([] {
        const auto *app = qobject_cast<const OBKApplication *>(QCoreApplication::instance());
        return app && app->fakeMobile();
    });

    // The vehicles' parameter lookups report what they miss here, gathered into one notice.
    (void) ParameterManager::setMissingParameterReporter(
        [this](int componentId, const QString &name) { noteMissingParameter(componentId, name); });
    // Lower layers name the signals whose queued deliveries this object merges.
    (void) OBKCompressedSignals::setRegistrar([this](const QMetaMethod &signal, const QMetaObject *senderClass) {
        addCompressedSignal(signal, senderClass);
    });
    // Every layer tells the operator through this object while it lives.
    (void) OBKAppMessages::setPresenter([this](OBKAppMessages::Kind kind, const QString &message, const QString &title) {
        switch (kind) {
        case OBKAppMessages::Kind::App:
            showAppMessage(message, title);
            break;
        case OBKAppMessages::Kind::RebootApp:
            showRebootAppMessage(message, title);
            break;
        case OBKAppMessages::Kind::RebootVehicle:
            showRebootVehicleMessage(message, title);
            break;
        case OBKAppMessages::Kind::CriticalVehicle:
            showCriticalVehicleMessage(message);
            break;
        }
    });

    QNetworkProxyFactory::setUseSystemConfiguration(true);

    // A boot test runs under a name of its own, so it never touches the
    // operator's settings and can remove everything it made.
    const QString appName = _simpleBootTest
                                ? QStringLiteral("%1_unittest_%2").arg(QLatin1String(kApplicationName)).arg(applicationPid())
                                : QString::fromLatin1(kApplicationName);
    setApplicationName(appName);
    setApplicationDisplayName(_simpleBootTest ? appName : QString::fromUtf8(kApplicationDisplayName));
    setDesktopFileName(QStringLiteral("example.tollmark.orbisk"));
    setOrganizationName(QString::fromLatin1(kOrganizationName));
    setOrganizationDomain(QStringLiteral("tollmark.example"));
    setApplicationVersion(QStringLiteral(OBK_APP_VERSION));

    if (_simpleBootTest && !qEnvironmentVariableIsSet("QML_DISK_CACHE_PATH")) {
        // The compiled QML is kept under the program's own name, beside the plug-in registry: the
        // boot test's own cache folder goes at its end, and compiling every file again took about
        // a quarter of each run. Qt checks each kept unit against its source before using it.
        qputenv("QML_DISK_CACHE_PATH", QFile::encodeName(qmlCacheDir()));
    }

    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings settings;
    qCDebug(OBKApplicationLog) << "Settings location" << settings.fileName() << "Is writable?:" << settings.isWritable();
    if (!settings.isWritable()) {
        qCWarning(OBKApplicationLog) << "Setings location is not writable";
    }

    const bool clearSettingsNextBoot = settings.value(kClearSettingsNextBootKey, false).toBool();
    if (_simpleBootTest || result.clearSettings || clearSettingsNextBoot) {
        settings.clear();
        const QString cacheDir = ParameterManager::parameterCacheDir();
        QDir(cacheDir).removeRecursively();
        QDir().mkpath(cacheDir);
    } else if (settings.contains(kSettingsVersionKey) && settings.value(kSettingsVersionKey).toInt() != kSettingsVersion) {
        settings.clear();
        _settingsWereReset = true;
    }
    settings.setValue(kSettingsVersionKey, kSettingsVersion);
    settings.sync();

    if (result.clearCache) {
        QDir(ParameterManager::parameterCacheDir()).removeRecursively();
        QFile::remove(parameterMetaDataCacheFile());
        QFile::remove(airframeMetaDataCacheFile());
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/ParameterMetaData"))
            .removeRecursively();
    }

    OBKLoggingCategoryManager::instance()->setCommandLineFilters(result.loggingOptions.value_or(QString()));

    _sourceTranslator = new QTranslator(this);
    _qtTranslator = new QTranslator(this);
    setLanguage();

    // What the settings need from the application while it lives.
    AppSettings::setSavePathUnderTemp(_simpleBootTest);
    AppSettings::setLanguageFollower([this] { setLanguage(); });
    // Qt 6.4's SVG renderer has no option to restrict itself to SVG Tiny 1.2.
}

OBKApplication::~OBKApplication()
{
    AppSettings::setLanguageFollower({});
    AppSettings::setSavePathUnderTemp(false);
    (void) OBKAppMessages::setPresenter({});
    (void) OBKCompressedSignals::setRegistrar({});
    (void) ParameterManager::setMissingParameterReporter({});
}

const QList<QPair<int, QString>> &OBKApplication::supportedLanguages()
{
    return AppSettings::languageTable();
}

QString OBKApplication::parameterMetaDataCacheFile()
{
    return QFileInfo(QSettings().fileName()).dir().filePath(QStringLiteral("ParameterFactMetaData.json"));
}

QString OBKApplication::airframeMetaDataCacheFile()
{
    return QFileInfo(QSettings().fileName()).dir().filePath(QStringLiteral("PX4AirframeFactMetaData.xml"));
}

void OBKApplication::setLanguage()
{
    _locale = QLocale::system();
    const QStringList uiLanguages = _locale.uiLanguages();
    qCDebug(OBKApplicationLog) << "System reported locale:" << _locale << "; Name" << _locale.name()
                               << "; Preffered (used in maps): "
                               << (uiLanguages.isEmpty() ? QStringLiteral("None") : uiLanguages.first());

    // A C or POSIX system locale names no language: where the program would follow the system or
    // take the edition's default it speaks its own, as the language setting then shows.
    const bool systemNamesNoLanguage = OBKCorePlugin::systemLocaleNamesNoLanguage();
    if (systemNamesNoLanguage) {
        _locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }

    QSettings settings;
    if (settings.contains(kLanguageKey)) {
        const int code = settings.value(kLanguageKey).toInt();
        const auto &languages = supportedLanguages();
        const bool supported = std::any_of(languages.cbegin(), languages.cend(),
                                           [code](const QPair<int, QString> &language) { return language.first == code; });
        if (!supported) {
            settings.setValue(kLanguageKey, 0);
        } else if (code != 0) {
            _locale = QLocale(static_cast<QLocale::Language>(code));
        }
    } else if (!systemNamesNoLanguage) {
        _locale = QLocale(QLocale::Ukrainian);
    }

    if (_locale.language() == QLocale::Korean) {
        qCDebug(OBKApplicationLog) << "Loading Korean fonts" << _locale.name();
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NanumGothic-Regular")) < 0) {
            qCWarning(OBKApplicationLog) << "Could not load /fonts/NanumGothic-Regular font";
        }
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NanumGothic-Bold")) < 0) {
            qCWarning(OBKApplicationLog) << "Could not load /fonts/NanumGothic-Bold font";
        }
    }

    qCDebug(OBKApplicationLog) << "Loading localizations for" << _locale.name();
    if (QTranslator *jsonTranslator = JsonParsing::jsonTranslator()) {
        removeTranslator(jsonTranslator);
    }
    removeTranslator(_sourceTranslator);
    removeTranslator(_qtTranslator);

    if (_locale.name() != QLatin1String("en_US")) {
        QLocale::setDefault(_locale);
        if (_qtTranslator->load(QStringLiteral("qt_") + _locale.name(), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            installTranslator(_qtTranslator);
        } else {
            qCWarning(OBKApplicationLog) << "Qt lib localization for" << _locale.name() << "is not present";
        }
        if (_sourceTranslator->load(_locale, QStringLiteral("obk_source_"), QString(), QStringLiteral(":/i18n"))) {
            installTranslator(_sourceTranslator);
        } else {
            qCWarning(OBKApplicationLog) << "Error loading source localization for" << _locale.name();
        }
        QTranslator *jsonTranslator = JsonParsing::jsonTranslator();
        if (jsonTranslator && jsonTranslator->load(_locale, QStringLiteral("obk_json_"), QString(), QStringLiteral(":/i18n"))) {
            installTranslator(jsonTranslator);
        } else {
            qCWarning(OBKApplicationLog) << "Error loading json localization for" << _locale.name();
        }
    }

    if (_qmlAppEngine) {
        _qmlAppEngine->retranslate();
    }
    emit languageChanged(_locale);
}

bool OBKApplication::_quitBefore(const char *step)
{
    if (!SignalHandler::quitRequested()) {
        return false;
    }
    qCInfo(OBKApplicationStartupLog) << "Quit requested: start-up stops before" << step;
    return true;
}

void OBKApplication::init()
{
    if (_quitBefore("the settings")) {
        return;
    }
    _startupStage = StartupStage::Settings;
    SettingsManager::instance()->init();

    if (_systemId != 0) {
        qCDebug(OBKApplicationLog) << "Setting MAVLink System ID to:" << _systemId;
        SettingsManager::instance()->mavlinkSettings()->gcsMavlinkSystemID()->setRawValue(static_cast<uint>(_systemId));
    }

    if (LogManager *logManager = LogManager::instance()) {
        SettingsManager *settings = SettingsManager::instance();
        settings->logManagerSettings()->connectLogManager(logManager, settings->appSettings());
    }

    SarvoService::instance()->init();
    // Elevation tiles are stored in their binary form, whichever part of the program fetches them.
    CopernicusElevationProvider::setSerializer(&TerrainTileCopernicus::serializeFromData);

    if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/opensans")) < 0) {
        qCWarning(OBKApplicationLog) << "Could not load /fonts/opensans font";
    }
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/opensans-demibold")) < 0) {
        qCWarning(OBKApplicationLog) << "Could not load /fonts/opensans-demibold font";
    }

    if (_simpleBootTest) {
        _startupStage = StartupStage::Services;
        const bool videoReady = _initVideo();
        const bool windowCreated = _initUserInterface();
        _bootTestPassed = videoReady && windowCreated;
    } else {
        // A quit request stops start-up between its long steps; shutdown undoes what was done.
        TestHold::at("video");
        if (_quitBefore("the video back end")) {
            return;
        }
        (void) _initVideo();
        TestHold::at("user-interface");
        if (_quitBefore("the user interface")) {
            return;
        }
        _startupStage = StartupStage::UserInterface;
        (void) _initUserInterface();
        TestHold::at("services");
        if (_quitBefore("the services")) {
            return;
        }
        _startupStage = StartupStage::Services;
        if (QQuickWindow *window = mainWindow()) {
            // frameSwapped comes from the render thread: queued, and only the first one.
            (void) connect(
                window, &QQuickWindow::frameSwapped, this,
                [this] { qCDebug(OBKApplicationStartupLog) << "First frame shown after" << _upTime.elapsed() << "ms"; },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        }

        AppSettings *appSettings = SettingsManager::instance()->appSettings();
        AudioOutput *audioOutput = AudioOutput::instance();
        audioOutput->setLanguage(getCurrentLanguage());
        connect(this, &OBKApplication::languageChanged, audioOutput, &AudioOutput::setLanguage);
        audioOutput->init(appSettings->audioVolume(), appSettings->audioMuted());
        FollowMe::instance()->init();
        OBKPositionManager *positionManager = OBKPositionManager::instance();
        if (_simulatedPosition) {
            positionManager->setSimulatedSource(new SimulatedPosition(positionManager));
            positionManager->setPositionSource(OBKPositionManager::Simulated);
        } else {
            positionManager->init();
        }
        NTRIPManager::instance()->init();
        LinkManager::instance()->init();
        // The video back end (GStreamer's start, then the decoder preload) is not needed to draw
        // the window: it comes up after the first frame, or sooner when a source needs it.
        VideoManager::instance()->init(mainWindow(), VideoManager::BackendStart::WhenNeeded);
        _startupComplete = true;
        MAVLinkProtocol::instance()->checkForLostLogFiles();
        LinkManager::instance()->loadLinkConfigurationList();
        JoystickManager::instance()->init();
        if (_settingsWereReset) {
            showAppMessage(tr("The format for %1 saved settings has been modified. "
                              "Your saved settings have been reset to defaults.")
                               .arg(applicationName()));
        }
        AppUpdateManager::instance()->init();
        LinkManager::instance()->startAutoConnectedLinks();
    }

    UpdateSettings *updateSettings = SettingsManager::instance()->updateSettings();
    const bool updateCheckEnabled = updateSettings && updateSettings->updateCheckEnabled()->rawValue().toBool();
    if (AppUpdateManager::instance()->isUpdaterAvailable() && updateCheckEnabled) {
        AppUpdateManager::instance()->checkForUpdates();
    } else {
        _checkForNewVersion();
    }

    LogManager::applyEnvironmentLogLevel();
}

QString OBKApplication::programCacheDir()
{
    return QStringLiteral("%1/%2/%3").arg(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                                          QLatin1String(kOrganizationName), QLatin1String(kApplicationName));
}

QString OBKApplication::gstRegistryFile()
{
    // Under the program's own name in every mode, the boot test's included (its own cache folder
    // goes at its end): rebuilding the registry runs the plug-in scanner, which costs more than
    // the rest of the start together.
    return QStringLiteral("%1/gstreamer-registry-%2.bin").arg(programCacheDir(), QSysInfo::buildCpuArchitecture());
}

QString OBKApplication::qmlCacheDir()
{
    // Where Qt keeps a normal start's compiled QML too.
    return programCacheDir() + QStringLiteral("/qmlcache");
}

bool OBKApplication::_initVideo()
{
    qCDebug(OBKApplicationLog) << "Using default graphics API for appsink \u2192 VideoOutput video path";
    (void) OBKCorePlugin::instance();
    // A registry the operator's environment names is left alone. GStreamer checks the kept one
    // against the plug-in files at each start and rebuilds it only when they changed.
    if (!qEnvironmentVariableIsSet("GST_REGISTRY") && !qEnvironmentVariableIsSet("GST_REGISTRY_1_0")) {
        const QString registry = gstRegistryFile();
        (void) QDir().mkpath(QFileInfo(registry).path());
        qputenv("GST_REGISTRY", QFile::encodeName(registry));
    }
    _videoInitialized = true;
    if (!_simpleBootTest) {
        return true; // started when first needed, see VideoManager::init
    }
    // The boot test checks that the back end comes up.
    return VideoManager::instance()->waitForVideoBackendReady(std::chrono::milliseconds(60000));
}

bool OBKApplication::_initUserInterface()
{
    OBKControlsStyle::apply();
    OBKCorePlugin::instance()->init();
    wireComms();
    MultiVehicleManager::instance()->init();

    // Qt 6.4 takes the pipeline-cache and debug choices when the first Qt Quick
    // window is created, so they are set before the main window exists.
    GraphicsSetup::prepareBeforeWindow();

    _qmlAppEngine = OBKCorePlugin::instance()->createQmlApplicationEngine(this);
    (void) connect(_qmlAppEngine, &QQmlApplicationEngine::objectCreationFailed, this, &QCoreApplication::quit,
                   Qt::QueuedConnection);
    _qmlAppEngine->addImageProvider(QLatin1String(kImageProviderId), new OBKImageProvider());
    storeVehicleImagesIn([this] { return obkImageProvider(); });
    OBKCorePlugin::instance()->createRootWindow(_qmlAppEngine);

    QQuickWindow *window = mainWindow();
    GraphicsSetup::configureMainWindow(window);
    return window != nullptr;
}

void OBKApplication::storeVehicleImagesIn(std::function<OBKImageProvider *()> provider)
{
    VehicleDerivedTelemetry::setImageStore([provider = std::move(provider)](int vehicleId, const QImage &image) {
        if (OBKImageProvider *images = provider ? provider() : nullptr) {
            images->setImage(image, vehicleId);
        }
    });
}

// ---- Comms wiring: the layers above comms hear it through signals and install its hooks ----

void OBKApplication::wireComms()
{
    MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    LinkManager *linkManager = LinkManager::instance();

    // The telemetry log closes with the last vehicle; shutdown waits for the vehicles to go.
    // The comms objects are the contexts: the connections go with them.
    const auto vehicleCount = [vehicles] { return int(vehicles->vehicles()->count()); };
    (void) connect(vehicles, &MultiVehicleManager::vehicleRemoved, protocol, [protocol, vehicleCount] {
        if (vehicleCount() == 0) {
            protocol->lastVehicleRemoved();
        }
    });
    for (const auto signal : {&MultiVehicleManager::vehicleAdded, &MultiVehicleManager::vehicleRemoved}) {
        (void) connect(vehicles, signal, linkManager,
                       [linkManager, vehicleCount] { linkManager->setVehicleCount(vehicleCount()); });
    }
    linkManager->setVehicleCount(vehicleCount());
    vehicles->setMultiVehicleEnabledCheck([] { return OBKCorePlugin::instance()->options()->multiVehicleEnabled(); });

    // Auto-connect hands RTK GPS boards to the GPS side and NMEA devices to the position source.
    GPSRtk *rtk = GPSManager::instance()->gpsRtk();
    linkManager->setRtkGpsRunningCheck([rtk = QPointer<GPSRtk>(rtk)] { return rtk && rtk->providerRunning(); });
    (void) connect(linkManager, &LinkManager::rtkGpsPortFound, rtk,
                   [rtk](const QString &location, const QString &boardName) { rtk->connectGPS(location, boardName); });
    (void) connect(linkManager, &LinkManager::rtkGpsPortLost, rtk, &GPSRtk::disconnectGPS);
    (void) connect(linkManager, &LinkManager::nmeaSourceDeviceChanged, OBKPositionManager::instance(),
                   &OBKPositionManager::setNmeaSourceDevice);
}

// ---- End of comms wiring ----

void OBKApplication::shutdown()
{
    qCDebug(OBKApplicationLog) << "Exit";
    // Only what start-up reached is undone: a quit during start-up stops it early.
    if (_startupStage == StartupStage::None) {
        return;
    }
    TestHold::at("shutdown");

    if (_videoInitialized) {
        // A quit right after start can come while the video back end is still starting on a pool
        // thread; it must be over before anything it uses goes, and so must every receiver's
        // pipeline. Both waits are bounded.
        VideoManager::instance()->shutdown();
    }

    if (_startupStage == StartupStage::Services) {
        (void) AppUpdateManager::instance()->applyPendingUpdateAtShutdown();
    }

    SarvoService *sarvo = SarvoService::instance();
    if (sarvo->loggedIn()) {
        sarvo->shutdown();
        if (VideoManager::instance()->sarvoVideoOverrideActive()) {
            VideoManager::instance()->clearSarvoVideoOverride();
        }
    }

    if (_videoInitialized) {
        for (void *sink : VideoManager::instance()->videoSinks()) {
            OBKCorePlugin::instance()->releaseVideoSink(sink);
        }
    }

    if (_startupStage >= StartupStage::UserInterface) {
        OBKCorePlugin::instance()->cleanup();
        // The main window shuts the links down as it closes; a quit that bypasses the window (a
        // signal, the boot test) must still end every link and vehicle before the engine goes.
        LinkManager::instance()->shutdown();
    }

    if (_simpleBootTest) {
        _removeBootTestFiles();
    }

    delete _qmlAppEngine;
    _qmlAppEngine = nullptr;

    if (_simpleBootTest) {
        // The QML engine and the graphics layer write caches under the boot
        // test's own name; without this every boot test would leave a folder.
        const QString cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (QDir(cacheDir).exists() && !QDir(cacheDir).removeRecursively()) {
            qCWarning(OBKApplicationLog) << "Failed to remove test run cache directory:" << cacheDir;
        }
    }
}

void OBKApplication::endWithoutDisplay()
{
    qCCritical(OBKApplicationLog) << "The display is gone: the program ends without its window";
    ShutdownWatchdog::arm();
    if (_videoInitialized) {
        VideoManager::instance()->shutdown();
    }
}

void OBKApplication::_removeBootTestFiles()
{
    // The save path is a setting: read it before the settings file goes.
    const QString savePath = SettingsManager::instance()->appSettings()->savePath()->rawValue().toString();

    const QString settingsFile = QSettings().fileName();
    if (QFile::exists(settingsFile)) {
        if (QFile::remove(settingsFile)) {
            qCDebug(OBKApplicationLog) << "Removed test run settings file:" << settingsFile;
        } else {
            qCWarning(OBKApplicationLog) << "Failed to remove test run settings file:" << settingsFile;
        }
    }

    const auto removeDir = [](const QString &path, const char *removedText, const char *failedText) {
        QDir dir(path);
        if (path.isEmpty() || !dir.exists()) {
            return;
        }
        if (dir.removeRecursively()) {
            qCDebug(OBKApplicationLog) << removedText << dir.absolutePath();
        } else {
            qCWarning(OBKApplicationLog) << failedText << dir.absolutePath();
        }
    };
    removeDir(QFileInfo(ParameterManager::parameterCacheDir()).absolutePath(), "Removed test run settings directory:",
              "Failed to remove test run settings directory:");
    removeDir(savePath, "Removed test run app data directory:", "Failed to remove test run app data directory:");
}

QObject *OBKApplication::mainRootWindow() const
{
    if (!_qmlAppEngine) {
        return nullptr;
    }
    const QList<QObject *> roots = _qmlAppEngine->rootObjects();
    return roots.isEmpty() ? nullptr : roots.first();
}

QQuickWindow *OBKApplication::mainWindow()
{
    if (!_mainWindow) {
        _mainWindow = qobject_cast<QQuickWindow *>(mainRootWindow());
    }
    return _mainWindow;
}

OBKImageProvider *OBKApplication::obkImageProvider() const
{
    if (!_qmlAppEngine) {
        return nullptr;
    }
    return dynamic_cast<OBKImageProvider *>(_qmlAppEngine->imageProvider(QLatin1String(kImageProviderId)));
}

void OBKApplication::qmlAttemptWindowClose()
{
    if (QObject *root = mainRootWindow()) {
        (void) QMetaObject::invokeMethod(root, "attemptWindowClose");
    }
}

void OBKApplication::_showMessage(const char *qmlFunction, const QString &message, const QString &title)
{
    const QString dialogTitle = title.isEmpty() ? applicationName() : title;
    if (QObject *root = mainRootWindow()) {
        qCDebug(OBKApplicationAppMessageLog) << dialogTitle << message;
        (void) QMetaObject::invokeMethod(root, qmlFunction, Qt::AutoConnection, Q_ARG(QVariant, QVariant(dialogTitle)),
                                         Q_ARG(QVariant, QVariant(message)));
        return;
    }
    _delayedAppMessages.append({dialogTitle, message});
    OBKTimer::singleShot(kDelayedMessageRetryMs, this, &OBKApplication::_showDelayedAppMessages);
}

void OBKApplication::showAppMessage(const QString &message, const QString &title)
{
    _showMessage("_showMessageDialog", message, title);
}

void OBKApplication::_showDelayedAppMessages()
{
    if (_delayedAppMessages.isEmpty()) {
        return;
    }
    if (!mainRootWindow()) {
        OBKTimer::singleShot(kDelayedMessageRetryMs, this, &OBKApplication::_showDelayedAppMessages);
        return;
    }
    const QList<QPair<QString, QString>> messages = std::exchange(_delayedAppMessages, {});
    for (const auto &[title, message] : messages) {
        showAppMessage(message, title);
    }
}

bool OBKApplication::_rebootMessageThrottled(qint64 &lastRebootMessageMs, qint64 nowMs)
{
    const qint64 previous = std::exchange(lastRebootMessageMs, nowMs);
    return previous >= 0 && (nowMs - previous) < kRebootMessageThrottleMs;
}

bool OBKApplication::rebootMessageThrottled()
{
    // A monotonic clock: the time of day jumps at midnight and with clock changes.
    return _rebootMessageThrottled(_lastRebootMessageMs, OBKClock::nowMsecs());
}

void OBKApplication::showRebootAppMessage(const QString &message, const QString &title)
{
    if (rebootMessageThrottled()) {
        return;
    }
    showAppMessage(message, title);
}

void OBKApplication::showRebootVehicleMessage(const QString &message, const QString &title)
{
    if (rebootMessageThrottled()) {
        return;
    }
    _showMessage("_showRebootVehicleDialog", message, title);
}

bool OBKApplication::_isCriticalMessageFiltered(const QString &message)
{
    return message.startsWith(QLatin1String("PreArm"), Qt::CaseSensitive)
           || message.startsWith(QLatin1String("preflight"), Qt::CaseInsensitive);
}

void OBKApplication::showCriticalVehicleMessage(const QString &message)
{
    if (_isCriticalMessageFiltered(message)) {
        return;
    }
    QObject *root = mainRootWindow();
    if (root && _startupComplete) {
        (void) QMetaObject::invokeMethod(root, "showCriticalVehicleMessage", Qt::AutoConnection,
                                         Q_ARG(QVariant, QVariant(message)));
    } else if (!_startupComplete) {
        qCDebug(OBKApplicationLog) << "OBKApplication::showCriticalVehicleMessage unittest" << message;
    } else {
        qCWarning(OBKApplicationLog) << "Internal error";
    }
}

void OBKApplication::_addMissingParameter(MissingParameterList &list, int componentId, const QString &name)
{
    const QPair<int, QString> entry(componentId, name);
    if (!list.contains(entry)) {
        list.append(entry);
    }
}

QString OBKApplication::_missingParametersText(const MissingParameterList &list)
{
    QStringList entries;
    entries.reserve(list.size());
    for (const auto &[componentId, name] : list) {
        entries.append(QStringLiteral("%1:%2").arg(componentId).arg(name));
    }
    return entries.join(QStringLiteral(", "));
}

void OBKApplication::noteMissingParameter(int componentId, const QString &name)
{
    _addMissingParameter(_missingParams, componentId, name);
    _missingParamsDelayTimer.start();
}

void OBKApplication::_missingParamsDisplay()
{
    if (_missingParams.isEmpty()) {
        return;
    }
    const QString params = _missingParametersText(std::exchange(_missingParams, {}));
    showAppMessage(tr("Parameters are missing from firmware. You may be running a version of firmware which is not "
                      "fully supported or your firmware has a bug in it. Missing params: %1")
                       .arg(params));
}

bool OBKApplication::_parseVersionText(const QString &versionString, int &majorVersion, int &minorVersion,
                                       int &buildVersion)
{
    static const QRegularExpression versionExpression(QStringLiteral("v(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = versionExpression.match(versionString);
    if (!match.hasMatch() || match.lastCapturedIndex() != 3) {
        return false;
    }
    majorVersion = match.captured(1).toInt();
    minorVersion = match.captured(2).toInt();
    buildVersion = match.captured(3).toInt();
    return true;
}

void OBKApplication::_checkForNewVersion()
{
    if (!_parseVersionText(applicationVersion(), _majorVersion, _minorVersion, _buildVersion)) {
        return;
    }
    const QString versionCheckFile = OBKCorePlugin::instance()->stableVersionCheckFileUrl();
    if (versionCheckFile.isEmpty()) {
        return;
    }
    auto *download = new OBKFileDownload(this);
    (void) connect(download, &OBKFileDownload::finished, this, &OBKApplication::_obkCurrentStableVersionDownloadComplete);
    if (!download->start(versionCheckFile)) {
        qCDebug(OBKApplicationLog) << "Download OBK stable version failed to start" << download->errorString();
        download->deleteLater();
    }
}

void OBKApplication::_obkCurrentStableVersionDownloadComplete(bool success, const QString &localFile,
                                                              const QString &errorMsg)
{
    if (QObject *download = sender()) {
        download->deleteLater();
    }
    if (!success) {
        if (!errorMsg.isEmpty()) {
            qCDebug(OBKApplicationLog) << "Download OBK stable version failed" << errorMsg;
        }
        return;
    }
    QFile versionFile(localFile);
    if (!versionFile.open(QIODevice::ReadOnly)) {
        return;
    }
    const QString versionLine = QString::fromUtf8(versionFile.readLine()).trimmed();
    qCDebug(OBKApplicationLog) << versionLine;
    int major = 0;
    int minor = 0;
    int build = 0;
    if (!_parseVersionText(versionLine, major, minor, build)) {
        return;
    }
    const bool newer = std::tie(_majorVersion, _minorVersion, _buildVersion) < std::tie(major, minor, build);
    if (newer) {
        showAppMessage(tr("There is a newer version of %1 available. You can download it from %2.")
                           .arg(applicationName(), OBKCorePlugin::instance()->downloadPageUrl()),
                       tr("New Version Available"));
    }
}

bool OBKApplication::event(QEvent *e)
{
    if (e->type() == QEvent::Quit) {
        if (QQuickWindow *window = mainWindow()) {
            const bool forceClose = window->property("_forceClose").toBool();
            qCDebug(OBKApplicationLog) << "Quit event" << forceClose;
            if (!forceClose) {
                // The window's close checks decide; when they pass, the window
                // sets _forceClose and closes, and the quit comes round again.
                (void) window->close();
                e->ignore();
                return true;
            }
        }
    }
    return QApplication::event(e);
}

int OBKApplication::CompressedSignalList::_signalIndex(const QMetaMethod &method)
{
    if (method.methodType() != QMetaMethod::Signal) {
        qCWarning(OBKApplicationLog) << "Internal error:" << Q_FUNC_INFO << "not a signal" << method.methodType();
        return -1;
    }
    const QMetaObject *metaObject = method.enclosingMetaObject();
    int signalCount = 0;
    for (int i = 0; i <= method.methodIndex(); ++i) {
        if (metaObject->method(i).methodType() == QMetaMethod::Signal) {
            ++signalCount;
        }
    }
    return signalCount - 1;
}

void OBKApplication::CompressedSignalList::add(const QMetaMethod &method, const QMetaObject *senderClass)
{
    const int signalIndex = _signalIndex(method);
    if (signalIndex < 0) {
        return;
    }
    _signalMap[senderClass ? senderClass : method.enclosingMetaObject()].insert(signalIndex);
}

bool OBKApplication::CompressedSignalList::contains(const QMetaObject *metaObject, int signalIndex) const
{
    const auto it = _signalMap.constFind(metaObject);
    return it != _signalMap.cend() && it->contains(signalIndex);
}

bool OBKApplication::compressQueuedSignal(const CompressedSignalList &compressedSignals, QEvent *event,
                                          QObject *receiver, QPostEventList *postedEvents)
{
    if (event->type() != QEvent::MetaCall) {
        return false;
    }
    const auto *call = static_cast<const QMetaCallEvent *>(event);
    // Keyed by the sender's own class: a subclass's emissions are not merged.
    if (!call->sender() || !compressedSignals.contains(call->sender()->metaObject(), call->signalId())) {
        return false;
    }
    for (QPostEvent &posted : *postedEvents) {
        if (posted.receiver != receiver || !posted.event || posted.event->type() != event->type()) {
            continue;
        }
        const auto *queued = static_cast<const QMetaCallEvent *>(posted.event);
        if (queued->sender() != call->sender() || queued->signalId() != call->signalId() || queued->id() != call->id()
            || OBKApplicationPrivateAccess::slotObject(queued) != OBKApplicationPrivateAccess::slotObject(call)) {
            continue;
        }
        // The newer call takes the older one's place in the queue.
        OBKApplicationPrivateAccess::markNotPosted(posted.event);
        delete posted.event;
        posted.event = event;
        return true;
    }
    return false;
}

bool OBKApplication::compressEvent(QEvent *event, QObject *receiver, QPostEventList *postedEvents)
{
    if (compressQueuedSignal(_compressedSignals, event, receiver, postedEvents)) {
        return true;
    }
    return QApplication::compressEvent(event, receiver, postedEvents);
}
