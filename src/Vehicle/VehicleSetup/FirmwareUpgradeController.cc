#include "FirmwareUpgradeController.h"

#include "Comms/LinkManager.h"
#include "FactSystem/Fact.h"
#include "FirmwareImage.h"
#include "PX4FirmwareUpgradeThreadController.h"
#include "PX4FirmwareUpgradeThreadWorker.h"
#include "Settings/FirmwareUpgradeSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Network/OBKFileDownload.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Vehicle/MultiVehicleManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

OBK_LOGGING_CATEGORY(FirmwareUpgradeControllerLog, "Vehicle.VehicleSetup.FirmwareUpgradeController")

namespace {

const QMap<int, QString> &px4TargetByBoardId()
{
    static const QMap<int, QString> table = {
        {9, "px4_fmu-v2_default"}, {255, "px4_fmu-v3_default"}, {11, "px4_fmu-v4_default"}, {13, "px4_fmu-v4pro_default"},
        {20, "uvify_core_default"}, {50, "px4_fmu-v5_default"}, {51, "px4_fmu-v5x_default"}, {52, "px4_fmu-v6_default"},
        {53, "px4_fmu-v6x_default"}, {54, "px4_fmu-v6u_default"}, {56, "px4_fmu-v6c_default"}, {57, "ark_fmu-v6x_default"},
        {59, "ark_fpv_default"}, {35, "px4_fmu-v6xrt_default"}, {55, "sky-drones_smartap-airlink_default"},
        {88, "airmind_mindpx-v2_default"}, {12, "bitcraze_crazyflie_default"}, {14, "bitcraze_crazyflie21_default"},
        {42, "omnibus_f4sd_default"}, {33, "mro_x21_default"}, {65, "intel_aerofc-v1_default"}, {123, "holybro_kakutef7_default"},
        {41775, "modalai_fc-v1_default"}, {41776, "modalai_fc-v2_default"}, {78, "holybro_pix32v5_default"},
        {79, "holybro_can-gps-v1_default"}, {28, "nxp_fmuk66-v3_default"}, {30, "nxp_fmuk66-e_default"},
        {31, "nxp_fmurt1062-v1_default"}, {37, "nxp_mr-tropic_default"}, {85, "freefly_can-rtk-gps_default"},
        {120, "cubepilot_cubeyellow_default"}, {136, "mro_x21-777_default"}, {139, "holybro_durandal-v1_default"},
        {140, "cubepilot_cubeorange_default"}, {1063, "cubepilot_cubeorangeplus_default"}, {141, "mro_ctrl-zero-f7_default"},
        {142, "mro_ctrl-zero-f7-oem_default"}, {212, "thepeach_k1_default"}, {213, "thepeach_r1_default"},
        {1009, "cuav_nora_default"}, {1010, "cuav_x7pro_default"}, {1017, "mro_pixracerpro_default"},
        {1022, "mro_ctrl-zero-classic_default"}, {1023, "mro_ctrl-zero-h7_default"}, {1024, "mro_ctrl-zero-h7-oem_default"},
        {1048, "holybro_kakuteh7_default"}, {1053, "holybro_kakuteh7v2_default"}, {1054, "holybro_kakuteh7mini_default"},
        {1058, "holybro_kakuteh7mini_default"}, {1105, "holybro_kakuteh7-wing_default"}, {1110, "jfb_jfb110_default"},
        {1200, "jfb_jfb200_default"}, {1209, "gearup_airbrainh743_default"}, {1198, "aedrox_aedroxh7_default"},
        {1123, "siyi_n7_default"}, {1124, "3dr_ctrl-zero-h7-oem-revg_default"}, {5600, "zeroone_x6_default"},
        {6110, "svehicle_e2_default"}, {7000, "cuav_7-nano_default"}, {7001, "cuav_fmu-v6x_default"},
        {7002, "cuav_x25-evo_default"}, {7003, "cuav_x25-super_default"}, {7004, "cuav_x25-mega_default"},
        {7120, "accton-godwit_ga1_default"},
    };
    return table;
}

QString serverFromEnvironment(const char *variable, const QString &fallback)
{
    QString server = qEnvironmentVariable(variable);
    if (server.isEmpty()) {
        server = fallback;
    }
    while (server.endsWith(QLatin1Char('/'))) {
        server.chop(1);
    }
    return server;
}

bool startsWithHttp(const QString &location)
{
    return location.startsWith(QStringLiteral("http"), Qt::CaseInsensitive);
}

template<typename Enum>
const char *enumName(Enum value)
{
    return QMetaEnum::fromType<Enum>().valueToKey(int(value));
}

} // namespace

bool FirmwareUpgradeController::FirmwareSelection::operator<(const FirmwareSelection &other) const
{
    return std::tie(stackType, buildType, vehicleType) < std::tie(other.stackType, other.buildType, other.vehicleType);
}

QString FirmwareUpgradeController::px4FirmwareServer()
{
    return serverFromEnvironment("OBK_PX4_FIRMWARE_SERVER", QStringLiteral("https://firmware.px4.io"));
}

QString FirmwareUpgradeController::ardupilotFirmwareServer()
{
    return serverFromEnvironment("OBK_ARDUPILOT_FIRMWARE_SERVER", QStringLiteral("https://firmware.ardupilot.org"));
}

QString FirmwareUpgradeController::px4ReleasesUrl()
{
    // Shared with the latest-version check of PX4 vehicles.
    const QString configured = qEnvironmentVariable("OBK_PX4_RELEASES_URL");
    return configured.isEmpty() ? QStringLiteral("https://api.github.com/repos/PX4/Firmware/releases") : configured;
}

QString FirmwareUpgradeController::px4TargetForBoardId(int boardId)
{
    return px4TargetByBoardId().value(boardId);
}

FirmwareUpgradeController::FirmwareUpgradeController(QObject *parent)
    : QObject(parent)
    , _eraseTimer(new QTimer(this))
{
    SettingsManager *settings = SettingsManager::instance();
    if (FirmwareUpgradeSettings *upgradeSettings = settings ? settings->firmwareUpgradeSettings() : nullptr) {
        _apmChibiOS = upgradeSettings->apmChibiOS();
        _apmVehicleType = upgradeSettings->apmVehicleType();
    }

    _buildTypeByManifestName = {{QStringLiteral("OFFICIAL"), StableFirmware}, {QStringLiteral("BETA"), BetaFirmware},
                                {QStringLiteral("DEV"), DeveloperFirmware}};
    _vehicleTypeByManifestName = {{QStringLiteral("Copter"), CopterFirmware}, {QStringLiteral("HELICOPTER"), HeliFirmware},
                                  {QStringLiteral("FIXED_WING"), PlaneFirmware}, {QStringLiteral("GROUND_ROVER"), RoverFirmware},
                                  {QStringLiteral("SUBMARINE"), SubFirmware}};

    _threadController = new PX4FirmwareUpgradeThreadController(this);
    connect(_threadController, &PX4FirmwareUpgradeThreadController::foundBoard, this, &FirmwareUpgradeController::_foundBoard);
    connect(_threadController, &PX4FirmwareUpgradeThreadController::boardGone, this, &FirmwareUpgradeController::boardGone);
    connect(_threadController, &PX4FirmwareUpgradeThreadController::foundBoardInfo, this, &FirmwareUpgradeController::_foundBoardInfo);
    connect(_threadController, &PX4FirmwareUpgradeThreadController::error, this, &FirmwareUpgradeController::_error);
    connect(_threadController, &PX4FirmwareUpgradeThreadController::status, this, &FirmwareUpgradeController::_status);
    connect(_threadController, &PX4FirmwareUpgradeThreadController::updateProgress, this, &FirmwareUpgradeController::_updateProgress);
    connect(_threadController, &PX4FirmwareUpgradeThreadController::eraseStarted, this, &FirmwareUpgradeController::_eraseStarted);
    connect(_threadController, &PX4FirmwareUpgradeThreadController::eraseComplete, this, &FirmwareUpgradeController::_eraseComplete);
    connect(_threadController, &PX4FirmwareUpgradeThreadController::flashComplete, this, &FirmwareUpgradeController::_flashComplete);
    connect(_threadController, &PX4FirmwareUpgradeThreadController::portsAvailable, this, &FirmwareUpgradeController::_portsAvailable);
    connect(_eraseTimer, &QTimer::timeout, this, &FirmwareUpgradeController::_eraseProgressTick);
    if (_apmChibiOS) {
        connect(_apmChibiOS, &Fact::rawValueChanged, this, &FirmwareUpgradeController::_buildAPMFirmwareNames);
    }
    if (_apmVehicleType) {
        connect(_apmVehicleType, &Fact::rawValueChanged, this, &FirmwareUpgradeController::_buildAPMFirmwareNames);
    }

    _determinePX4StableVersion();
    _downloadArduPilotManifest();
}

FirmwareUpgradeController::~FirmwareUpgradeController()
{
    if (LinkManager *links = LinkManager::instance()) {
        links->resumeConnections();
    }
}

// ---- Properties ---------------------------------------------------------------------------

QQuickItem *FirmwareUpgradeController::statusLog() const { return _statusLog; }
void FirmwareUpgradeController::setStatusLog(QQuickItem *item) { _statusLog = item; }
QQuickItem *FirmwareUpgradeController::progressBar() const { return _progressBar; }
void FirmwareUpgradeController::setProgressBar(QQuickItem *item) { _progressBar = item; }

void FirmwareUpgradeController::setDownloadingFirmwareList(bool downloading)
{
    if (downloading != _downloadingFirmwareList) {
        _downloadingFirmwareList = downloading;
        emit downloadingFirmwareListChanged(downloading);
    }
}

void FirmwareUpgradeController::setBoardType(const QString &name)
{
    if (name != _foundBoardTypeName) {
        _foundBoardTypeName = name;
        emit boardFound();
    }
}

void FirmwareUpgradeController::setSelectedFirmwareBuildType(FirmwareBuildType_t type)
{
    _selectedFirmwareBuildType = type;
    emit selectedFirmwareBuildTypeChanged(type);
    _buildAPMFirmwareNames();
}

void FirmwareUpgradeController::setApmFirmwareNames(const QStringList &names)
{
    if (names != _apmFirmwareNames) {
        _apmFirmwareNames = names;
        emit apmFirmwareNamesChanged();
    }
}

void FirmwareUpgradeController::setApmFirmwareNamesBestIndex(int index)
{
    if (index != _apmFirmwareNamesBestIndex) {
        _apmFirmwareNamesBestIndex = index;
        emit apmFirmwareNamesChanged();
    }
}

void FirmwareUpgradeController::setApmFirmwareUrls(const QStringList &urls)
{
    if (urls != _apmFirmwareUrls) {
        _apmFirmwareUrls = urls;
        emit apmFirmwareNamesChanged();
    }
}

void FirmwareUpgradeController::setAvailablePorts(const QVariantList &ports)
{
    _availablePorts = ports;
    emit availablePortsChanged();
}

// ---- Upgrade ------------------------------------------------------------------------------

void FirmwareUpgradeController::startBoardSearch()
{
    if (LinkManager *links = LinkManager::instance()) {
        links->suspendConnections(tr("Connect not allowed during Firmware Upgrade."));
        MultiVehicleManager *vehicles = MultiVehicleManager::instance();
        if (!vehicles || !vehicles->activeVehicle()) {
            links->disconnectAll();
        }
    }
    _bootloaderPresent = false;
    _flashWhenBootloaderFound = false;
    _pendingLocation = false;
    _threadController->startFindBoardLoop();
}

void FirmwareUpgradeController::flashPort(const QString &systemLocation)
{
    qCDebug(FirmwareUpgradeControllerLog) << "flashPort" << systemLocation;
    _bootloaderPresent = false;
    _flashWhenBootloaderFound = false;
    _pendingLocation = false;
    _threadController->setTargetPort(systemLocation);
}

void FirmwareUpgradeController::_foundBoard(bool firstAttempt, const OBKSerialPortInfo::PortData &portInfo, int boardType,
                                            const QString &boardName)
{
    _foundPortInfo = portInfo;
    _foundBoardType = boardType;
    _foundBoardTypeName = !boardName.isEmpty() ? boardName : !portInfo.description.isEmpty() ? portInfo.description : portInfo.portName;
    qCDebug(FirmwareUpgradeControllerLog) << "_foundBoard" << portInfo.manufacturer << portInfo.description;
    if (_pendingLocation) {
        // A location the operator gave before the board showed up is still what to flash.
        emit boardFound();
        return;
    }
    _flashWhenBootloaderFound = false;
    if (boardType == OBKSerialPortInfo::BoardSiKRadio && !firstAttempt) {
        // A radio has one image: flash it without asking.
        _flashWhenBootloaderFound = true;
        _pendingSelection = FirmwareSelection{SiKRadio, StableFirmware, DefaultVehicleFirmware};
    }
    emit boardFound();
}

void FirmwareUpgradeController::_foundBoardInfo(int bootloaderVersion, int boardID, int flashSize)
{
    _bootloaderPresent = true;
    _bootloaderVersion = uint32_t(bootloaderVersion);
    _bootloaderBoardId = uint32_t(boardID);
    _bootloaderFlashSize = uint32_t(flashSize);
    _logStatus(tr("Connected to bootloader:"));
    _logStatus(tr("  Version: %1").arg(bootloaderVersion));
    _logStatus(tr("  Board ID: %1").arg(boardID));
    _logStatus(tr("  Flash size: %1").arg(flashSize));

    if (_flashWhenBootloaderFound) {
        _flashWhenBootloaderFound = false;
        if (_pendingLocation) {
            // A location given before the bootloader answered is flashed as given.
            _pendingLocation = false;
            _startFirmwareDownload();
        } else {
            _flash(_pendingSelection);
        }
        return;
    }
    if (!_manifestEntries.isEmpty()) {
        _buildAPMFirmwareNames();
    }
    emit showFirmwareSelectDlg();
}

void FirmwareUpgradeController::_buildBoardFirmwareTable()
{
    _boardFirmwareTable.clear();
    const QString server = px4FirmwareServer();
    const FirmwareSelection sik{SiKRadio, StableFirmware, DefaultVehicleFirmware};
    if (_bootloaderBoardId == 78) {
        _boardFirmwareTable.insert(sik, server + QStringLiteral("/SiK/stable/radio~hm_trp.ihx"));
        return;
    }
    if (_bootloaderBoardId == 80) {
        _boardFirmwareTable.insert(sik, server + QStringLiteral("/SiK/stable/radio~hb1060.ihx"));
        return;
    }
    const QString target = px4TargetForBoardId(int(_bootloaderBoardId));
    if (target.isEmpty()) {
        return;
    }
    const QString path = server + QStringLiteral("/Firmware/%1/%2.px4");
    _boardFirmwareTable.insert({AutoPilotStackPX4, StableFirmware, DefaultVehicleFirmware}, path.arg(QStringLiteral("stable"), target));
    _boardFirmwareTable.insert({AutoPilotStackPX4, BetaFirmware, DefaultVehicleFirmware}, path.arg(QStringLiteral("beta"), target));
    _boardFirmwareTable.insert({AutoPilotStackPX4, DeveloperFirmware, DefaultVehicleFirmware}, path.arg(QStringLiteral("master"), target));
}

void FirmwareUpgradeController::flash(AutoPilotStackType_t stackType, FirmwareBuildType_t firmwareType, FirmwareVehicleType_t vehicleType)
{
    _flash(FirmwareSelection{stackType, firmwareType, vehicleType});
}

void FirmwareUpgradeController::flashSingleFirmwareMode(FirmwareBuildType_t firmwareType)
{
    _flash(FirmwareSelection{SingleFirmwareMode, firmwareType, DefaultVehicleFirmware});
}

void FirmwareUpgradeController::_flash(const FirmwareSelection &selection)
{
    qCDebug(FirmwareUpgradeControllerLog) << "FirmwareUpgradeController::flash stackType:firmwareType:vehicleType"
                                          << enumName(selection.stackType) << enumName(selection.buildType) << enumName(selection.vehicleType);
    if (!_bootloaderPresent) {
        _flashWhenBootloaderFound = true;
        _pendingLocation = false;
        _pendingSelection = selection;
        _firmwareLocation.clear();
        return;
    }
    _buildBoardFirmwareTable();
    if (selection.buildType == CustomFirmware) {
        _firmwareLocation.clear();
        _failAndCancel(tr("Custom firmware selected but no filename given."));
        return;
    }
    if (!_boardFirmwareTable.contains(selection)) {
        _failAndCancel(tr("Unable to find specified firmware for board type"));
        return;
    }
    _firmwareLocation = _boardFirmwareTable.value(selection);
    if (_firmwareLocation.isEmpty()) {
        _failAndCancel(tr("No firmware file selected"));
        return;
    }
    _startFirmwareDownload();
}

void FirmwareUpgradeController::flashFirmwareUrl(const QString &firmwareUrl)
{
    _firmwareLocation = firmwareUrl;
    if (_bootloaderPresent) {
        _startFirmwareDownload();
    } else {
        _flashWhenBootloaderFound = true;
        _pendingLocation = true;
    }
}

void FirmwareUpgradeController::_startFirmwareDownload()
{
    _downloadAborted = false;
    if (startsWithHttp(_firmwareLocation)) {
        _logStatus(tr("Downloading firmware from %1").arg(_firmwareLocation));
    } else {
        _logStatus(tr("Using firmware file %1").arg(_firmwareLocation));
    }
    OBKFileDownload *download = new OBKFileDownload(this);
    _firmwareDownload = download;
    connect(download, &OBKFileDownload::finished, download, &QObject::deleteLater);
    connect(download, &OBKFileDownload::finished, this, &FirmwareUpgradeController::_firmwareDownloadComplete);
    connect(download, &OBKFileDownload::downloadProgress, this, &FirmwareUpgradeController::_firmwareDownloadProgress);
    if (!download->start(_firmwareLocation)) {
        const QString reason = download->errorString();
        download->deleteLater();
        _firmwareDownload.clear();
        _failAndCancel(reason.isEmpty() ? tr("Download failed") : reason);
    }
}

void FirmwareUpgradeController::_firmwareDownloadProgress(qint64 curr, qint64 total)
{
    if (total > 0) {
        _setProgress(double(float(curr) / float(total)));
    }
}

void FirmwareUpgradeController::_firmwareDownloadComplete(bool success, const QString &localFile, const QString &errorMsg)
{
    _firmwareDownload.clear();
    if (_downloadAborted) {
        return;
    }
    if (!success) {
        // A failure without a reason must still end the upgrade: links are suspended until it does.
        _failAndCancel(errorMsg.isEmpty() ? tr("Download failed") : errorMsg);
        return;
    }
    if (startsWithHttp(_firmwareLocation)) {
        _logStatus(tr("Download complete"));
    }
    FirmwareImage *image = new FirmwareImage(this);
    connect(image, &FirmwareImage::statusMessage, this, &FirmwareUpgradeController::_status);
    connect(image, &FirmwareImage::errorMessage, this, &FirmwareUpgradeController::_error);
    if (!image->load(localFile, _bootloaderBoardId)) {
        _failAndCancel(tr("Image load failed"));
        return;
    }
    if (!_bootloaderPresent) {
        _failAndCancel(tr("Bootloader not found"));
        return;
    }
    if (_bootloaderFlashSize != 0 && image->imageSize() > _bootloaderFlashSize) {
        _failAndCancel(tr("Image size of %1 is too large for board flash size %2").arg(image->imageSize()).arg(_bootloaderFlashSize));
        return;
    }
    _threadController->flashImage(image);
}

void FirmwareUpgradeController::_updateProgress(int curr, int total)
{
    if (total > 0) {
        _setProgress(double(float(curr) / float(total)));
    }
}

void FirmwareUpgradeController::_setProgress(double fraction)
{
    if (_progressBar) {
        _progressBar->setProperty("value", fraction);
    }
}

void FirmwareUpgradeController::_eraseStarted()
{
    _eraseTickCount = 0;
    _eraseTimer->start(500);
    emit eraseStarted();
}

void FirmwareUpgradeController::_eraseProgressTick()
{
    ++_eraseTickCount;
    _setProgress(double(_eraseTickCount * 500) / 15000.0);
}

void FirmwareUpgradeController::_eraseComplete()
{
    _eraseTimer->stop();
}

void FirmwareUpgradeController::_flashComplete()
{
    _logStatus(tr("Upgrade complete"), true);
    emit flashComplete();
    if (LinkManager *links = LinkManager::instance()) {
        links->resumeConnections();
    }
}

void FirmwareUpgradeController::_status(const QString &statusText)
{
    _logStatus(statusText);
}

void FirmwareUpgradeController::_error(const QString &errorString)
{
    _failAndCancel(QStringLiteral("Error: %1").arg(errorString));
}

void FirmwareUpgradeController::_logStatus(const QString &text, bool bold)
{
    // The log is rich text and carries texts from outside (file names, server replies, board
    // answers): they are shown, never interpreted.
    QString line = text.toHtmlEscaped();
    if (bold) {
        line = QStringLiteral("<b>%1</b>").arg(line);
    }
    if (_statusLog) {
        QMetaObject::invokeMethod(_statusLog, "append", Qt::DirectConnection, Q_ARG(QString, line));
    }
}

void FirmwareUpgradeController::_failAndCancel(const QString &message)
{
    _logStatus(message);
    _logStatus(tr("Upgrade cancelled"), true);
    emit error();
    cancel();
    if (LinkManager *links = LinkManager::instance()) {
        links->resumeConnections();
    }
}

void FirmwareUpgradeController::cancel()
{
    _eraseTimer->stop();
    _downloadAborted = true;
    if (_firmwareDownload) {
        _firmwareDownload->cancel();
    }
    _threadController->cancel();
}

void FirmwareUpgradeController::_portsAvailable(const QVariantList &ports)
{
    _availablePorts = ports;
    emit availablePortsChanged();
}

QStringList FirmwareUpgradeController::availableBoardsName()
{
    QStringList names;
    for (const OBKSerialPortInfo::PortData &port : OBKSerialPortInfo::availablePortData()) {
        OBKSerialPortInfo::BoardType_t type = OBKSerialPortInfo::BoardUnknown;
        QString name;
        if (PX4FirmwareUpgradeThreadWorker::isFlashable(port) && OBKSerialPortInfo::boardInfoForPort(port, type, name)) {
            names.append(name);
        }
    }
    return names;
}

FirmwareUpgradeController::FirmwareVehicleType_t FirmwareUpgradeController::vehicleTypeFromFirmwareSelectionIndex(int index)
{
    qCWarning(FirmwareUpgradeControllerLog) << "Invalid index, index:count" << index << 0;
    return CopterFirmware;
}

// ---- Catalogues ---------------------------------------------------------------------------

void FirmwareUpgradeController::_determinePX4StableVersion()
{
    OBKFileDownload *download = new OBKFileDownload(this);
    connect(download, &OBKFileDownload::finished, download, &QObject::deleteLater);
    connect(download, &OBKFileDownload::finished, this, &FirmwareUpgradeController::_px4ReleasesGithubDownloadComplete);
    if (!download->start(px4ReleasesUrl())) {
        qCWarning(FirmwareUpgradeControllerLog) << "PX4 releases github download did not start:" << download->errorString();
        download->deleteLater();
    }
}

void FirmwareUpgradeController::_px4ReleasesGithubDownloadComplete(bool success, const QString &localFile, const QString &errorMsg)
{
    if (!success) {
        if (!errorMsg.isEmpty()) {
            qCWarning(FirmwareUpgradeControllerLog) << "PX4 releases github download failed" << errorMsg;
        }
        return;
    }
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(FirmwareUpgradeControllerLog) << "Unable to open github px4 releases json file" << localFile << file.errorString();
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(FirmwareUpgradeControllerLog) << "Unable to open px4 releases json document" << localFile << parseError.errorString();
        return;
    }
    if (!document.isArray()) {
        qCWarning(FirmwareUpgradeControllerLog) << "px4 releases json document is not an array" << localFile;
        return;
    }
    bool foundStable = false;
    bool foundBeta = false;
    const QJsonArray releases = document.array();
    for (qsizetype i = 0; i < releases.size() && !(foundStable && foundBeta); ++i) {
        const QJsonObject release = releases.at(i).toObject();
        const bool prerelease = release.value(QStringLiteral("prerelease")).toBool(false);
        const QString name = release.value(QStringLiteral("name")).toString();
        if (!foundStable && !prerelease) {
            foundStable = true;
            _px4StableVersion = name;
            emit px4StableVersionChanged(name);
            qCDebug(FirmwareUpgradeControllerLog) << "Found px4 stable version" << name;
        } else if (!foundBeta && prerelease) {
            foundBeta = true;
            _px4BetaVersion = name;
            emit px4BetaVersionChanged(name);
            qCDebug(FirmwareUpgradeControllerLog) << "Found px4 beta version" << name;
        }
    }
    if (!foundStable) {
        qCDebug(FirmwareUpgradeControllerLog) << "Unable to find px4 stable version" << localFile;
    }
    if (!foundBeta) {
        qCDebug(FirmwareUpgradeControllerLog) << "Unable to find px4 beta version" << localFile;
    }
}

void FirmwareUpgradeController::_downloadArduPilotManifest()
{
    setDownloadingFirmwareList(true);
    OBKFileDownload *download = new OBKFileDownload(this);
    download->setAutoDecompress(true);
    connect(download, &OBKFileDownload::finished, download, &QObject::deleteLater);
    connect(download, &OBKFileDownload::finished, this, &FirmwareUpgradeController::_ardupilotManifestDownloadComplete);
    if (!download->start(ardupilotFirmwareServer() + QStringLiteral("/manifest.json.gz"))) {
        qCWarning(FirmwareUpgradeControllerLog) << "ArduPilot Manifest download did not start:" << download->errorString();
        download->deleteLater();
        setDownloadingFirmwareList(false);
    }
}

void FirmwareUpgradeController::_ardupilotManifestDownloadComplete(bool success, const QString &localFile, const QString &errorMsg)
{
    if (!success) {
        // Whatever the reason, the list is no longer being fetched: the page must not wait for it.
        qCWarning(FirmwareUpgradeControllerLog) << "ArduPilot Manifest download failed" << errorMsg;
        setDownloadingFirmwareList(false);
        return;
    }
    qCDebug(FirmwareUpgradeControllerLog) << "_ardupilotManifestDownloadFinished" << localFile;
    QString error;
    const QByteArray bytes = OBKFileHelper::readFile(localFile, error);
    QJsonDocument document;
    if ((bytes.isEmpty() && !error.isEmpty()) || !JsonParsing::parseJsonData(bytes, document, error)) {
        qCWarning(FirmwareUpgradeControllerLog) << "Json file read failed" << error;
        setDownloadingFirmwareList(false);
        return;
    }

    // Entries pointing anywhere but the configured server are not offered.
    const QUrl server(ardupilotFirmwareServer());
    const QJsonArray firmware = document.object().value(QStringLiteral("firmware")).toArray();
    for (const QJsonValue &value : firmware) {
        const QJsonObject object = value.toObject();
        const FirmwareVehicleType_t vehicleType =
            _vehicleTypeByManifestName.value(object.value(QStringLiteral("mav-type")).toString(), DefaultVehicleFirmware);
        const FirmwareBuildType_t buildType =
            _buildTypeByManifestName.value(object.value(QStringLiteral("mav-firmware-version-type")).toString(), CustomFirmware);
        const QString format = object.value(QStringLiteral("format")).toString();
        const QString platform = object.value(QStringLiteral("platform")).toString();
        if (vehicleType == DefaultVehicleFirmware || buildType == CustomFirmware ||
            (format != QLatin1String("apj") && format != QLatin1String("px4"))) {
            continue;
        }
        if (platform.contains(QStringLiteral("-heli")) && vehicleType != HeliFirmware) {
            continue;
        }
        const QString url = object.value(QStringLiteral("url")).toString();
        const QUrl entryUrl(url);
        if (entryUrl.scheme() != server.scheme() || entryUrl.host() != server.host() || entryUrl.port() != server.port()) {
            qCDebug(FirmwareUpgradeControllerLog) << "Dropping manifest entry off the firmware server:" << url;
            continue;
        }
        ManifestFirmwareEntry entry;
        entry.boardId = uint32_t(object.value(QStringLiteral("board_id")).toInt());
        entry.buildType = buildType;
        entry.vehicleType = vehicleType;
        entry.url = url;
        entry.version = object.value(QStringLiteral("mav-firmware-version")).toString();
        for (const QJsonValue &name : object.value(QStringLiteral("bootloader_str")).toArray()) {
            entry.bootloaderNames.append(name.toString());
        }
        const QString brand = object.value(QStringLiteral("brand_name")).toString();
        entry.displayName = QStringLiteral("%1 - %2").arg(brand.isEmpty() ? platform : brand, entry.version);
        entry.chibios = format == QLatin1String("apj");
        entry.fmuv2 = platform.contains(QStringLiteral("fmuv2"));
        _manifestEntries.append(entry);
    }
    if (_bootloaderPresent) {
        _buildAPMFirmwareNames();
    }
    setDownloadingFirmwareList(false);
}

void FirmwareUpgradeController::_buildAPMFirmwareNames()
{
    const bool chibios = _apmChibiOS ? _apmChibiOS->rawValue().toInt() == 0 : true;
    const int vehicleType = _apmVehicleType ? _apmVehicleType->rawValue().toInt() : 0;
    const QString description = _foundPortInfo.description;
    const uint32_t boardId = _bootloaderBoardId == 255 ? 9 : _bootloaderBoardId;
    qCDebug(FirmwareUpgradeControllerLog) << QStringLiteral("_buildAPMFirmwareNames description(%1) vid(%2/0x%3) pid(%4/0x%5)")
                                                 .arg(description)
                                                 .arg(_foundPortInfo.vendorId)
                                                 .arg(_foundPortInfo.vendorId, 0, 16)
                                                 .arg(_foundPortInfo.productId)
                                                 .arg(_foundPortInfo.productId, 0, 16);
    _apmFirmwareNames.clear();
    _apmFirmwareUrls.clear();
    int bestIndex = -1;
    const bool bootloaderMatch = description.endsWith(QStringLiteral("-BL"));
    int index = 0;
    for (const ManifestFirmwareEntry &entry : std::as_const(_manifestEntries)) {
        if (entry.buildType != _selectedFirmwareBuildType || entry.chibios != chibios || int(entry.vehicleType) != vehicleType ||
            entry.boardId != boardId) {
            continue;
        }
        if (entry.fmuv2 && _bootloaderBoardId == 255) {
            qCDebug(FirmwareUpgradeControllerLog) << "Skipping fmuv2 manifest entry for fmuv3 board:" << entry.displayName << description
                                                  << entry.bootloaderNames << entry.url << entry.vehicleType;
            continue;
        }
        qCDebug(FirmwareUpgradeControllerLog) << "Board id match:" << entry.displayName << description << entry.bootloaderNames
                                              << entry.url << entry.vehicleType;
        if (bootloaderMatch && bestIndex == -1 && entry.bootloaderNames.contains(description)) {
            bestIndex = index;
            qCDebug(FirmwareUpgradeControllerLog) << "Bootloader best match:" << entry.displayName;
        }
        _apmFirmwareNames.append(entry.displayName);
        _apmFirmwareUrls.append(entry.url);
        ++index;
    }
    if (bestIndex == -1) {
        bestIndex = 0;
        if (_apmFirmwareNames.size() > 1) {
            _apmFirmwareNames.prepend(tr("Choose board type"));
            _apmFirmwareUrls.prepend(QString());
        }
    }
    _apmFirmwareNamesBestIndex = bestIndex;
    emit apmFirmwareNamesChanged();
}

static void obkRegisterFirmwareUpgradeQmlTypes()
{
    qmlRegisterType<FirmwareUpgradeController>("OBK", 1, 0, "FirmwareUpgradeController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterFirmwareUpgradeQmlTypes)
