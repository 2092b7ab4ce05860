/*
 * Creates the application-wide facts and adds the behaviour some of them need: following the theme
 * and language, keeping the save folders in place, and copying the preferred vehicle into the
 * offline-editing choice. Most getters only pass a member and a key to _settingsFact; the palette
 * and language getters also connect a slot on first use, and the token getters go through the
 * secret store. The hooks at the top are process-wide and should be set before the group is built,
 * because the constructor already uses the theme follower and the temporary-folder flag.
 */
#include "AppSettings.h"

#include "FactSystem/SettingsFact.h"
#include "SecretSettingsStore.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

OBK_LOGGING_CATEGORY(AppSettingsLog, "Settings.AppSettings")

namespace AppSettingsHooks {
// Read only while AppSettings is constructed, so changing it later does not move the save folder.
bool savePathUnderTemp = false;

// Held in a function-local static, like the language follower below, so it exists as soon as
// start-up code installs something, whatever the order of global initialisation.
std::function<void(bool)> &themeFollower()
{
    static std::function<void(bool)> follower;
    return follower;
}

std::function<void()> &languageFollower()
{
    static std::function<void()> follower;
    return follower;
}
} // namespace AppSettingsHooks

void AppSettings::setSavePathUnderTemp(bool underTemp)
{
    AppSettingsHooks::savePathUnderTemp = underTemp;
}

void AppSettings::setThemeFollower(std::function<void(bool indoor)> follower)
{
    // Installing a follower does not call it. One installed after the group is built hears nothing
    // until the palette next changes.
    AppSettingsHooks::themeFollower() = std::move(follower);
}

void AppSettings::setLanguageFollower(std::function<void()> follower)
{
    AppSettingsHooks::languageFollower() = std::move(follower);
}

AppSettings::AppSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("App"), QString(), parent)
{
    // The colour scheme is settled before the first window is shown.
    indoorPalette();
    // The getter connects the slot only after the fact exists, so loading the stored value cannot
    // reach the follower through the signal. This direct call delivers the starting value.
    _indoorPaletteChanged();

    Fact *savePathFact = savePath();
    // A folder is chosen only if neither the stored value nor the default names one, so a folder
    // the operator picked is kept across starts.
    if (savePathFact->rawValue().toString().isEmpty() && savePathFact->rawDefaultValue().toString().isEmpty()) {
        const QString parentFolder = QStandardPaths::writableLocation(
            AppSettingsHooks::savePathUnderTemp ? QStandardPaths::TempLocation : QStandardPaths::DocumentsLocation);
        // The folder is named after the application inside the chosen parent, so the application
        // name has to be set before this group is built.
        savePathFact->setRawValue(QDir(parentFolder).filePath(QCoreApplication::applicationName()));
    }
    // Connected after the first-run value is written, so that write neither emits savePathsChanged
    // nor runs the folder check a second time; the direct call below does the check once.
    connect(savePathFact, &Fact::rawValueChanged, this, &AppSettings::savePathsChanged);
    connect(savePathFact, &Fact::rawValueChanged, this, &AppSettings::_checkSavePathDirectories);
    _checkSavePathDirectories();

    // "No preference" (0) leaves the offline-editing choice as it is.
    connect(preferredFirmwareClass(), &Fact::rawValueChanged, this, [this](const QVariant &value) {
        // A value that cannot be read as a number also converts to 0 and is ignored. The copy goes
        // one way: changing the offline-editing choice leaves the preference alone.
        if (value.toUInt() != 0) {
            offlineEditingFirmwareClass()->setRawValue(value);
        }
    });
    connect(preferredVehicleClass(), &Fact::rawValueChanged, this, [this](const QVariant &value) {
        if (value.toUInt() != 0) {
            offlineEditingVehicleClass()->setRawValue(value);
        }
    });
}

AppSettings::~AppSettings() = default;

// The order here is the order of the language menu. Codes without an entry in either translation
// list stay known but are not offered.
const QList<QPair<int, QString>> &AppSettings::languageTable()
{
    // One table for the language choice here and for the translators the application installs.
    static const QList<QPair<int, QString>> languages = {
        {0, QStringLiteral("System")},
        {25, QStringLiteral("Azerbaijani (Azerbaijani)")},
        {45, QStringLiteral("български (Bulgarian)")},
        {58, QStringLiteral("中文 (Chinese)")},
        {72, QStringLiteral("Nederlands (Dutch)")},
        {75, QStringLiteral("English")},
        {84, QStringLiteral("Suomi (Finnish)")},
        {85, QStringLiteral("Français (French)")},
        {94, QStringLiteral("Deutsche (German)")},
        {96, QStringLiteral("Ελληνικά (Greek)")},
        {103, QStringLiteral("עברית (Hebrew)")},
        {119, QStringLiteral("Italiano (Italian)")},
        {120, QStringLiteral("日本語 (Japanese)")},
        {142, QStringLiteral("한국어 (Korean)")},
        {209, QStringLiteral("Norsk (Norwegian)")},
        {230, QStringLiteral("Polskie (Polish)")},
        {231, QStringLiteral("Português (Portuguese)")},
        {239, QStringLiteral("Pусский (Russian)")},
        {270, QStringLiteral("Español (Spanish)")},
        {275, QStringLiteral("Svenska (Swedish)")},
        {298, QStringLiteral("Türk (Turkish)")},
        {303, QStringLiteral("Українська (Ukrainian)")},
    };
    return languages;
}

const QList<int> &AppSettings::completeTranslations()
{
    // Membership is what counts; the order of this list has no effect on the menu. A code added
    // here also needs a row in languageTable(), or it will not be offered.
    static const QList<int> languages = {75, 25, 58, 120, 142, 231, 239, 303};
    return languages;
}

const QList<int> &AppSettings::partialTranslations()
{
    // While this is empty, the second loop in qLocaleLanguage() adds nothing.
    static const QList<int> languages;
    return languages;
}

Fact *AppSettings::indoorPalette()
{
    // The guard makes the connection once. Without it each call would add another, and one palette
    // change would run the follower several times. The slot itself calls this getter, so that
    // would happen quickly.
    if (!_indoorPaletteFact) {
        _settingsFact(_indoorPaletteFact, QStringLiteral("indoorPalette"));
        connect(_indoorPaletteFact, &Fact::rawValueChanged, this, &AppSettings::_indoorPaletteChanged);
    }
    return _indoorPaletteFact;
}

Fact *AppSettings::qLocaleLanguage()
{
    // Later calls return here, so the connection, the menu and the check of the stored value are
    // done once.
    if (_qLocaleLanguageFact) {
        return _qLocaleLanguageFact;
    }
    _settingsFact(_qLocaleLanguageFact, QStringLiteral("qLocaleLanguage"));
    // Connected before the fallback at the end, so a change signalled by that correction also
    // reaches the language follower.
    connect(_qLocaleLanguageFact, &Fact::rawValueChanged, this, &AppSettings::_qLocaleLanguageChanged);

    // The two lists run in parallel: the same position is one choice. "System" is put in by hand,
    // since its code 0 is in neither translation list and the loops skip its table row. The
    // present lists give 0, 25, 58, 75, 120, 142, 231, 239, 303.
    QStringList strings = {QStringLiteral("System")};
    QVariantList values = {0};
    for (const auto &[code, name] : languageTable()) {
        if (completeTranslations().contains(code)) {
            strings.append(name);
            values.append(code);
        }
    }
    // A second pass places partial translations after the complete ones. A code must be in only
    // one of the two lists, or it would appear twice.
    for (const auto &[code, name] : languageTable()) {
        if (partialTranslations().contains(code)) {
            strings.append(name + tr(" (Partial)"));
            values.append(code);
        }
    }
    _qLocaleLanguageFact->setEnumInfo(strings, values);

    // A stored language that is not offered falls back to the system's.
    const int stored = _qLocaleLanguageFact->rawValue().toInt();
    // For example, a stored 94 (German) has a table row but no complete or partial translation, so
    // it is reset to 0. This has to wait until the values are collected.
    if (!values.contains(stored)) {
        _qLocaleLanguageFact->setRawValue(0);
    }
    return _qLocaleLanguageFact;
}

void AppSettings::_indoorPaletteChanged()
{
    // An empty function tests as false, so nothing is called until a follower is installed.
    if (const auto &follower = AppSettingsHooks::themeFollower()) {
        follower(indoorPalette()->rawValue().toBool());
    }
}

void AppSettings::_qLocaleLanguageChanged()
{
    if (const auto &follower = AppSettingsHooks::languageFollower()) {
        // The follower gets no language code; it has to read the setting itself.
        follower();
    }
}

void AppSettings::_checkSavePathDirectories()
{
    const QString path = savePath()->rawValue().toString();
    if (path.isEmpty()) {
        return;
    }
    // mkpath() creates missing parents and also succeeds if the folder is already there, so
    // running this at each start is harmless. On failure the operator is told and the subfolders
    // are not attempted.
    if (!QDir().mkpath(path)) {
        // Logs, missions and telemetry would otherwise be lost without a word.
        qCWarning(AppSettingsLog) << "Could not create the save folder" << path;
        showAppMessage(tr("The save folder %1 could not be created. Logs, missions and telemetry will not be saved "
                          "until another folder is chosen in the general settings.")
                           .arg(QDir::toNativeSeparators(path)),
                       tr("Save folder"));
        return;
    }
    // Avoids a doubled slash: "/data" and "/data/" both lead to "/data/Logs".
    const QString separator = path.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    // These names have to match those in the path getters of the header. If only one side is
    // renamed, the getter returns a folder that is not created here.
    const QStringList children = {
        QStringLiteral("Parameters"), QStringLiteral("Telemetry"),      QStringLiteral("Missions"),
        QStringLiteral("Logs"),       QStringLiteral("Video"),          QStringLiteral("Photo"),
        QStringLiteral("CrashLogs"),  QStringLiteral("MavlinkActions"), QStringLiteral("Settings"),
    };
    for (const QString &child : children) {
        OBKFileHelper::ensureDirectoryExists(path + separator + child);
    }
}

QString AppSettings::_childSavePath(const QString &childName)
{
    // Read afresh on each call, so a new save folder takes effect without any cached path to
    // update.
    const QString path = savePath()->rawValue().toString();
    if (path.isEmpty() || !QDir(path).exists()) {
        return QString();
    }
    return QDir(path).filePath(childName);
}

QList<int> AppSettings::promptIdListFromVariant(const QVariant &value)
{
    QList<int> ids;
    // Skipping empty parts makes an empty setting an empty list, not a list with a 0 in it; "1,,3"
    // gives 1 and 3.
    for (const QString &part : value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        ids.append(part.toInt(nullptr, 10));
    }
    return ids;
}

void AppSettings::firstRunPromptIdsMarkIdAsShown(int id)
{
    QList<int> ids = promptIdListFromVariant(firstRunPromptIdsShown()->rawValue());
    // An id already present leaves the setting untouched, so marking a prompt twice neither grows
    // the list nor writes it again.
    if (ids.contains(id)) {
        return;
    }
    ids.append(id);
    QStringList parts;
    // The text is rebuilt from the parsed numbers: "1,3" with id 5 becomes "1,3,5". A stored part
    // that was no number is therefore written back as 0.
    for (int shownId : ids) {
        parts.append(QString::number(shownId, 10));
    }
    firstRunPromptIdsShown()->setRawValue(parts.join(QLatin1Char(',')));
}

Fact *AppSettings::preferredFirmwareClass()
{
    return _settingsFact(_preferredFirmwareClassFact, QStringLiteral("preferredFirmwareClass"));
}

Fact *AppSettings::preferredVehicleClass()
{
    return _settingsFact(_preferredVehicleClassFact, QStringLiteral("preferredVehicleClass"));
}

Fact *AppSettings::offlineEditingFirmwareClass()
{
    return _settingsFact(_offlineEditingFirmwareClassFact, QStringLiteral("offlineEditingFirmwareClass"));
}

Fact *AppSettings::offlineEditingVehicleClass()
{
    return _settingsFact(_offlineEditingVehicleClassFact, QStringLiteral("offlineEditingVehicleClass"));
}

Fact *AppSettings::offlineEditingCruiseSpeed()
{
    return _settingsFact(_offlineEditingCruiseSpeedFact, QStringLiteral("offlineEditingCruiseSpeed"));
}

Fact *AppSettings::offlineEditingHoverSpeed()
{
    return _settingsFact(_offlineEditingHoverSpeedFact, QStringLiteral("offlineEditingHoverSpeed"));
}

Fact *AppSettings::offlineEditingAscentSpeed()
{
    return _settingsFact(_offlineEditingAscentSpeedFact, QStringLiteral("offlineEditingAscentSpeed"));
}

Fact *AppSettings::offlineEditingDescentSpeed()
{
    return _settingsFact(_offlineEditingDescentSpeedFact, QStringLiteral("offlineEditingDescentSpeed"));
}

Fact *AppSettings::batteryPercentRemainingAnnounce()
{
    return _settingsFact(_batteryPercentRemainingAnnounceFact, QStringLiteral("batteryPercentRemainingAnnounce"));
}

Fact *AppSettings::defaultMissionItemAltitude()
{
    return _settingsFact(_defaultMissionItemAltitudeFact, QStringLiteral("defaultMissionItemAltitude"));
}

Fact *AppSettings::audioMuted()
{
    return _settingsFact(_audioMutedFact, QStringLiteral("audioMuted"));
}

Fact *AppSettings::audioVolume()
{
    return _settingsFact(_audioVolumeFact, QStringLiteral("audioVolume"));
}

Fact *AppSettings::virtualJoystick()
{
    return _settingsFact(_virtualJoystickFact, QStringLiteral("virtualJoystick"));
}

Fact *AppSettings::virtualJoystickAutoCenterThrottle()
{
    return _settingsFact(_virtualJoystickAutoCenterThrottleFact, QStringLiteral("virtualJoystickAutoCenterThrottle"));
}

Fact *AppSettings::virtualJoystickLeftHandedMode()
{
    return _settingsFact(_virtualJoystickLeftHandedModeFact, QStringLiteral("virtualJoystickLeftHandedMode"));
}

Fact *AppSettings::uiScalePercent()
{
    return _settingsFact(_uiScalePercentFact, QStringLiteral("uiScalePercent"));
}

Fact *AppSettings::savePath()
{
    // The constructor makes the connections for this fact, so the getter needs no first-use guard
    // of its own.
    return _settingsFact(_savePathFact, QStringLiteral("savePath"));
}

Fact *AppSettings::androidDontSaveToSDCard()
{
    return _settingsFact(_androidDontSaveToSDCardFact, QStringLiteral("androidDontSaveToSDCard"));
}

Fact *AppSettings::useChecklist()
{
    return _settingsFact(_useChecklistFact, QStringLiteral("useChecklist"));
}

Fact *AppSettings::enforceChecklist()
{
    return _settingsFact(_enforceChecklistFact, QStringLiteral("enforceChecklist"));
}

Fact *AppSettings::enableMultiVehiclePanel()
{
    return _settingsFact(_enableMultiVehiclePanelFact, QStringLiteral("enableMultiVehiclePanel"));
}

Fact *AppSettings::tiandituToken()
{
    // The fact is bound to the secret store before a caller gets it. This happens on each call,
    // not only the first, so bind() has to accept a fact it has seen before. The other token and
    // key getters work the same way.
    return SecretSettingsStore::instance()->bind(_settingsFact(_tiandituTokenFact, QStringLiteral("tiandituToken")));
}

Fact *AppSettings::mapboxToken()
{
    return SecretSettingsStore::instance()->bind(_settingsFact(_mapboxTokenFact, QStringLiteral("mapboxToken")));
}

Fact *AppSettings::mapboxAccount()
{
    // Account and style are ordinary settings and skip the secret store, unlike the token they are
    // used with.
    return _settingsFact(_mapboxAccountFact, QStringLiteral("mapboxAccount"));
}

Fact *AppSettings::mapboxStyle()
{
    return _settingsFact(_mapboxStyleFact, QStringLiteral("mapboxStyle"));
}

Fact *AppSettings::esriToken()
{
    return SecretSettingsStore::instance()->bind(_settingsFact(_esriTokenFact, QStringLiteral("esriToken")));
}

Fact *AppSettings::linzKey()
{
    return SecretSettingsStore::instance()->bind(_settingsFact(_linzKeyFact, QStringLiteral("linzKey")));
}

Fact *AppSettings::customURL()
{
    return _settingsFact(_customURLFact, QStringLiteral("customURL"));
}

Fact *AppSettings::vworldToken()
{
    return SecretSettingsStore::instance()->bind(_settingsFact(_vworldTokenFact, QStringLiteral("vworldToken")));
}

Fact *AppSettings::openaipToken()
{
    return SecretSettingsStore::instance()->bind(_settingsFact(_openaipTokenFact, QStringLiteral("openaipToken")));
}

Fact *AppSettings::gstDebugLevel()
{
    return _settingsFact(_gstDebugLevelFact, QStringLiteral("gstDebugLevel"));
}

Fact *AppSettings::followTarget()
{
    return _settingsFact(_followTargetFact, QStringLiteral("followTarget"));
}

Fact *AppSettings::clearSettingsNextBoot()
{
    return _settingsFact(_clearSettingsNextBootFact, QStringLiteral("clearSettingsNextBoot"));
}

Fact *AppSettings::disableAllPersistence()
{
    return _settingsFact(_disableAllPersistenceFact, QStringLiteral("disableAllPersistence"));
}

Fact *AppSettings::firstRunPromptIdsShown()
{
    // Comma-separated decimal ids, parsed by promptIdListFromVariant() and written by
    // firstRunPromptIdsMarkIdAsShown(); other writers must keep that format.
    return _settingsFact(_firstRunPromptIdsShownFact, QStringLiteral("firstRunPromptIdsShown"));
}

Fact *AppSettings::favoriteParameters()
{
    return _settingsFact(_favoriteParametersFact, QStringLiteral("favoriteParameters"));
}

Fact *AppSettings::showAppLogTimestampAsElapsedTime()
{
    return _settingsFact(_showAppLogTimestampAsElapsedTimeFact, QStringLiteral("showAppLogTimestampAsElapsedTime"));
}
