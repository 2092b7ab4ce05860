/*
 * Settings groups are built once by init(), and JSON files in the save directory can override the
 * metadata of single settings. The files are parsed into _settingsFileOverrides, keyed by group
 * and then setting name. installFactHooks() hands adjustSettingMetaData() to the fact system; that
 * function looks the setting up in this map, applies what it finds, then lets the edition adjuster
 * act on the result. The single manager is created on demand and deleted with the application
 * object.
 */
#include "SettingsManager.h"

#include "ADSBVehicleManagerSettings.h"
#include "APMMavlinkStreamRateSettings.h"
#include "AppSettings.h"
#include "AutoConnectSettings.h"
#include "BatteryIndicatorSettings.h"
#include "FactSystem/FactMetaData.h"
#include "FirmwareUpgradeSettings.h"
#include "FlightMapSettings.h"
#include "FlightModeSettings.h"
#include "FlyViewSettings.h"
#include "GimbalControllerSettings.h"
#include "JoystickManagerSettings.h"
#include "LogManagerSettings.h"
#include "LogViewerSettings.h"
#include "MapsSettings.h"
#include "MavlinkActionsSettings.h"
#include "MavlinkSettings.h"
#include "NTRIPSettings.h"
#include "OfflineMapsSettings.h"
#include "PlanViewSettings.h"
#include "RemoteIDSettings.h"
#include "RTKSettings.h"
#include "SarvoSettings.h"
#include "UnitsSettings.h"
#include "UpdateSettings.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "VideoSettings.h"
#include "Viewer3DSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QMutex>

OBK_LOGGING_CATEGORY(SettingsManagerLog, "Utilities.SettingsManager")

namespace SettingsManagerInternal {

// The mutex guards only the pointer, not the groups or the override map inside the manager.
struct Storage {
    QMutex mutex;
    SettingsManager *manager = nullptr;
};

// Holds an empty function until setEditionAdjuster() is called; adjustSettingMetaData() tests for
// that and skips the step.
std::function<void(const QString &, FactMetaData &, bool &)> &editionAdjuster()
{
    static std::function<void(const QString &, FactMetaData &, bool &)> adjuster;
    return adjuster;
}

} // namespace SettingsManagerInternal

Q_GLOBAL_STATIC(SettingsManagerInternal::Storage, settingsManagerStorage)

SettingsManager::SettingsManager(QObject *parent)
    : QObject(parent)
{
    qCDebug(SettingsManagerLog) << "SettingsManager created" << this;
}

SettingsManager::~SettingsManager()
{
    qCDebug(SettingsManagerLog) << "SettingsManager destroyed" << this;
}

// Returns null once the global storage has been destroyed at exit, so callers have to check. The
// constructor runs with the mutex held and QMutex is not recursive: anything in it that came back
// to instance() would deadlock. Building the groups belongs in init(), where the lock is free.
SettingsManager *SettingsManager::instance()
{
    if (settingsManagerStorage.isDestroyed()) {
        return nullptr;
    }
    SettingsManagerInternal::Storage *storage = settingsManagerStorage();
    QMutexLocker locker(&storage->mutex);
    if (!storage->manager) {
        storage->manager = new SettingsManager();
        // The manager lives as long as the application object.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // The direct connection runs the deletion inside the signal itself; a queued call
            // would need an event loop that has ended by then. It is made only along with the
            // manager, so the application object must exist at the first instance() call for this
            // cleanup to happen.
            connect(app, &QObject::destroyed, app, &SettingsManager::_deleteInstance, Qt::DirectConnection);
        }
    }
    return storage->manager;
}

void SettingsManager::_deleteInstance()
{
    if (settingsManagerStorage.isDestroyed()) {
        return;
    }
    SettingsManagerInternal::Storage *storage = settingsManagerStorage();
    SettingsManager *manager = nullptr;
    {
        // The pointer is taken and cleared under the lock but deleted after it is released, so a
        // destructor that reaches instance() does not deadlock. A second call finds null, and
        // deleting null does nothing.
        QMutexLocker locker(&storage->mutex);
        manager = storage->manager;
        storage->manager = nullptr;
    }
    delete manager;
}

void SettingsManager::init()
{
    // The units group doubles as the "already initialised" mark, which makes repeated calls
    // harmless. It has to stay the first group created.
    if (_unitsSettings) {
        return;
    }
    // Settings created by these two groups' constructors see no overrides.
    _unitsSettings = new UnitsSettings(this);
    _appSettings = new AppSettings(this);
    // Must sit exactly here: it asks _appSettings for the save path, and the groups below may
    // create facts in their constructors, which need the overrides to be in the map already.
    _loadSettingsFiles();
    _autoConnectSettings = new AutoConnectSettings(this);
    _batteryIndicatorSettings = new BatteryIndicatorSettings(this);
    _mavlinkActionsSettings = new MavlinkActionsSettings(this);
    _firmwareUpgradeSettings = new FirmwareUpgradeSettings(this);
    _flightMapSettings = new FlightMapSettings(this);
    _flightModeSettings = new FlightModeSettings(this);
    _flyViewSettings = new FlyViewSettings(this);
    _gimbalControllerSettings = new GimbalControllerSettings(this);
    _mapsSettings = new MapsSettings(this);
    _offlineMapsSettings = new OfflineMapsSettings(this);
    _planViewSettings = new PlanViewSettings(this);
    _remoteIDSettings = new RemoteIDSettings(this);
    _sarvoSettings = new SarvoSettings(this);
    _rtkSettings = new RTKSettings(this);
    _ntripSettings = new NTRIPSettings(this);
    _videoSettings = new VideoSettings(this);
    _mavlinkSettings = new MavlinkSettings(this);
    _joystickManagerSettings = new JoystickManagerSettings(this);
    _logManagerSettings = new LogManagerSettings(this);
    _logViewerSettings = new LogViewerSettings(this);
    _viewer3DSettings = new Viewer3DSettings(this);
    _updateSettings = new UpdateSettings(this);
    _adsbVehicleManagerSettings = new ADSBVehicleManagerSettings(this);
    _apmMavlinkStreamRateSettings = new APMMavlinkStreamRateSettings(this);
}

// The conversion to QObject * needs the complete AppSettings type, which is included here.
QObject *SettingsManager::_appSettingsObject() const
{
    return _appSettings;
}

QObject *SettingsManager::_unitsSettingsObject() const
{
    return _unitsSettings;
}

// A problem is logged and skips only the level it occurs at: a bad file, a bad group or a bad
// setting, while the rest still loads. Nothing is applied to any metadata here; the objects are
// only stored for _applyOverride().
void SettingsManager::_loadSettingsFiles()
{
    const QString settingsPath = _appSettings->_childSavePath(QStringLiteral("Settings"));
    // Overrides come only from the save directory's "Settings" folder: without a
    // save directory there are none, never files of the working directory.
    if (settingsPath.isEmpty()) {
        qCWarning(SettingsManagerLog) << "Settings directory does not exist:" << settingsPath;
        return;
    }
    const QDir settingsDir(settingsPath);
    if (!settingsDir.exists()) {
        qCWarning(SettingsManagerLog) << "Settings directory does not exist:" << settingsDir.absolutePath();
        return;
    }

    // The listing is unsorted, so the order of files must not matter: two files should not
    // override the same setting.
    const QFileInfoList files = settingsDir.entryInfoList(
        {QStringLiteral("*.%1").arg(QStringLiteral("settings"))}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo &fileInfo : files) {
        if (!fileInfo.isFile()) {
            continue;
        }
        const QString filePath = fileInfo.absoluteFilePath();
        qCDebug(SettingsManagerLog) << "Loading settings file:" << filePath;

        QString errorString;
        const QByteArray bytes = OBKFileHelper::readFile(filePath, errorString);
        QJsonDocument doc;
        // Empty bytes count as a read failure only together with an error text; an empty file that
        // was read without error goes on to the parser. The read test comes first so that its
        // error text is the one logged.
        if ((bytes.isEmpty() && !errorString.isEmpty()) || !JsonParsing::parseJsonData(bytes, doc, errorString)) {
            qCWarning(SettingsManagerLog) << "Failed to load settings file:" << filePath << errorString;
            continue;
        }

        // A root that is not an object, such as an array, becomes an empty object here, so the
        // checks below find no keys in it.
        const QJsonObject root = doc.object();
        int version = 0;
        if (!JsonParsing::validateFileTypeAndVersion(root, QStringLiteral("Settings"), version, errorString)) {
            qCWarning(SettingsManagerLog) << "Settings file failed validation:" << filePath << errorString;
            continue;
        }

        static const QList<JsonParsing::KeyValidateInfo> rootKeys = {
            {"groups", QJsonValue::Object, true},
        };
        if (!JsonParsing::validateKeys(root, rootKeys, errorString)) {
            qCWarning(SettingsManagerLog) << "Settings file incorrect format:" << filePath << errorString;
            continue;
        }

        const QJsonObject groups = root.value(QStringLiteral("groups")).toObject();
        for (auto groupIt = groups.constBegin(); groupIt != groups.constEnd(); ++groupIt) {
            const QString groupName = groupIt.key();
            qCDebug(SettingsManagerLog) << "  Loading settings group:" << groupName;
            if (!groupIt.value().isObject()) {
                qCWarning(SettingsManagerLog) << "Settings file incorrect format, group is not an object:" << filePath
                                              << groupName;
                continue;
            }
            const QJsonObject settings = groupIt.value().toObject();
            for (auto settingIt = settings.constBegin(); settingIt != settings.constEnd(); ++settingIt) {
                const QString settingName = settingIt.key();
                qCDebug(SettingsManagerLog) << "  Loading settings:" << groupName << settingName;
                if (!settingIt.value().isObject()) {
                    qCWarning(SettingsManagerLog) << "Settings file incorrect format, setting is not an object:"
                                                  << filePath << groupName << settingName;
                    continue;
                }
                // Replaces the setting's whole object instead of merging keys. If one file gives
                // {"min": 1} and a file read later gives {"max": 9} for the same setting, only the
                // max override remains.
                _settingsFileOverrides[groupName][settingName] = settingIt.value().toObject();
            }
        }
    }
}

// Matches parts of the name in any case, so "mapToken" and "PASSWORD_2" both count. A new
// credential setting needs one of these three words in its name for _applyOverride() to redact its
// values.
bool SettingsManager::_isSecretSetting(const QString &name)
{
    // Credentials (map-service tokens, passwords) must not reach the log.
    return name.contains(QLatin1String("token"), Qt::CaseInsensitive)
           || name.contains(QLatin1String("password"), Qt::CaseInsensitive)
           || name.contains(QLatin1String("secret"), Qt::CaseInsensitive);
}

// `visible` is set before anything can return, so the caller gets a defined answer even without a
// manager.
void SettingsManager::adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible)
{
    visible = true;
    SettingsManager *manager = instance();
    if (!manager) {
        qCWarning(SettingsManagerLog) << "SettingsManager instance not available";
        return;
    }
    // File overrides go first, so the edition adjuster sees their result and has the last word on
    // both metadata and visibility.
    manager->_applyOverride(settingsGroup, metaData, visible);
    if (const auto &adjuster = SettingsManagerInternal::editionAdjuster()) {
        adjuster(settingsGroup, metaData, visible);
    }
}

// Passing an empty function removes the edition step again.
void SettingsManager::setEditionAdjuster(std::function<void(const QString &, FactMetaData &, bool &)> adjuster)
{
    SettingsManagerInternal::editionAdjuster() = std::move(adjuster);
}

// Both hooks look the manager up at each call instead of capturing it, so they hold no pointer
// that could outlive it. The unit hook answers -1 when there is no manager or it has no units
// group to ask.
void SettingsManager::installFactHooks()
{
    FactMetaData::setSettingAdjuster(&SettingsManager::adjustSettingMetaData);
    FactMetaData::setUnitChoice([](FactMetaData::UnitKind kind) {
        SettingsManager *manager = instance();
        UnitsSettings *units = manager ? manager->unitsSettings() : nullptr;
        return units ? units->unitChoice(kind) : -1;
    });
}

// The override is read into a temporary FactMetaData, then only the keys present in the file are
// copied across. With {"max": 50}, the maximum becomes 50 while the minimum, default and
// descriptions keep their values. A setting without an override returns early with metadata and
// visibility untouched.
void SettingsManager::_applyOverride(const QString &settingsGroup, FactMetaData &metaData, bool &visible) const
{
    const auto groupIt = _settingsFileOverrides.constFind(settingsGroup);
    if (groupIt == _settingsFileOverrides.constEnd()) {
        return;
    }
    const auto settingIt = groupIt->constFind(metaData.name());
    if (settingIt == groupIt->constEnd()) {
        return;
    }

    const QString visibleKey = QStringLiteral("visible");
    const QString forceRawValueKey = QStringLiteral("forceRawValue");

    // Works on a copy, in which name and type are overwritten with the setting's own. A file can
    // therefore change neither, and the reader interprets values such as "min" in the type the
    // setting really has.
    QJsonObject json = *settingIt;
    json[QStringLiteral("name")] = metaData.name();
    json[QStringLiteral("type")] = FactMetaData::typeToString(metaData.type());
    qCDebug(SettingsManagerLog) << "Applying settings file override for" << settingsGroup << metaData.name();

    QJsonObject metaDataJson = json;
    // These two keys steer this function and are no metadata, so the reader does not get them;
    // `json` keeps them for the checks below.
    metaDataJson.remove(visibleKey);
    metaDataJson.remove(forceRawValueKey);
    // Created without a parent, so this function owns it and deletes it at the end. A return added
    // in between would leak it.
    FactMetaData *overrideMetaData = FactMetaData::createFromJsonObject(metaDataJson, QMap<QString, QString>(), nullptr);

    // Redacts only what is logged; the value applied is the real one. Default and forced values
    // need it, since either may hold a credential.
    const bool secret = _isSecretSetting(metaData.name());
    auto shown = [secret](const QVariant &value) { return secret ? QVariant(QStringLiteral("<redacted>")) : value; };

    // Forcing a value already hides the setting, so a separate "visible" could contradict it. The
    // whole override is dropped then, including keys such as "min" that would be fine alone. The
    // name check that follows works because the name was put into the JSON above: getting another
    // one back means the reader did not take the object.
    if (json.contains(forceRawValueKey) && json.contains(visibleKey)) {
        qCWarning(SettingsManagerLog) << "Ignoring settings file override which combines 'forceRawValue' and 'visible' keys:"
                                      << settingsGroup << metaData.name();
    } else if (overrideMetaData->name() != metaData.name()) {
        qCWarning(SettingsManagerLog) << "Ignoring settings file override which failed validation:" << settingsGroup
                                      << metaData.name();
    } else {
        // QJsonObject keeps its keys sorted: "default" is applied before "max" and "min".
        for (const QString &key : metaDataJson.keys()) {
            if (key == QLatin1String("bitmask")) {
                qCDebug(SettingsManagerLog) << "  Setting bitmaskInfo to" << overrideMetaData->bitmaskStrings()
                                            << overrideMetaData->bitmaskValues();
                metaData.setBitmaskInfo(overrideMetaData->bitmaskStrings(), overrideMetaData->bitmaskValues());
            } else if (key == QLatin1String("decimalPlaces")) {
                qCDebug(SettingsManagerLog) << "  Setting decimalPlaces to" << overrideMetaData->decimalPlaces();
                metaData.setDecimalPlaces(overrideMetaData->decimalPlaces());
            } else if (key == QLatin1String("default")) {
                // A default the reader refused (it warned) is not replaced by 0.
                if (overrideMetaData->defaultValueAvailable()) {
                    qCDebug(SettingsManagerLog) << "  Setting default to" << shown(overrideMetaData->rawDefaultValue());
                    metaData.setRawDefaultValue(overrideMetaData->rawDefaultValue());
                }
            } else if (key == QLatin1String("enumValues")) {
                qCDebug(SettingsManagerLog) << "  Setting enumInfo to" << overrideMetaData->enumStrings()
                                            << overrideMetaData->enumValues();
                metaData.setEnumInfo(overrideMetaData->enumStrings(), overrideMetaData->enumValues());
            } else if (key == QLatin1String("longDesc")) {
                qCDebug(SettingsManagerLog) << "  Setting longDesc to" << overrideMetaData->longDescription();
                metaData.setLongDescription(overrideMetaData->longDescription());
            } else if (key == QLatin1String("max")) {
                qCDebug(SettingsManagerLog) << "  Setting max to" << overrideMetaData->rawMax();
                metaData.setRawMax(overrideMetaData->rawMax());
            } else if (key == QLatin1String("min")) {
                qCDebug(SettingsManagerLog) << "  Setting min to" << overrideMetaData->rawMin();
                metaData.setRawMin(overrideMetaData->rawMin());
            } else if (key == QLatin1String("shortDesc")) {
                qCDebug(SettingsManagerLog) << "  Setting shortDesc to" << overrideMetaData->shortDescription();
                metaData.setShortDescription(overrideMetaData->shortDescription());
            }
        }

        // Comes after the loop so that a forced value beats "default": {"default": 3,
        // "forceRawValue": 5} sets 3, then 5, and hides the setting.
        // SettingsGroup::_settingsFact() skips its choice and limit check for hidden facts, so the
        // forced value is not replaced there.
        if (json.contains(forceRawValueKey)) {
            const QVariant forced = json.value(forceRawValueKey).toVariant();
            qCDebug(SettingsManagerLog) << "  Setting forceRawValue to" << shown(forced);
            metaData.setRawDefaultValue(forced);
            visible = false;
        }
        if (json.contains(visibleKey)) {
            qCDebug(SettingsManagerLog) << "  Setting visibility to" << json.value(visibleKey).toBool();
            // Only a JSON boolean true shows the setting. Another type falls back to false, so
            // "visible": "true" or "visible": 1 hides it.
            visible = json.value(visibleKey).toBool(false);
        }
    }

    delete overrideMetaData;
}
