/*
 * Gives the firmware page one QML object through which it starts a flash and reads its state.
 * Commands come in through the invokable methods, and the answers come later: port, bootloader and
 * flash reports from the upgrade thread arrive in private slots, as do the results of downloads.
 * What was asked for has to outlast the wait, so it is held in members, among them a pending
 * selection of stack, build and vehicle type, the same type that keys the table of firmware
 * locations. Signals tell QML when to read the properties again.
 */
#pragma once

#include "Comms/OBKSerialPortInfo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class Fact;
class FirmwareImage;
class OBKFileDownload;
class PX4FirmwareUpgradeThreadController;
class QQuickItem;
class QTimer;

// QQuickItem is only forward declared here, yet it is a property type, and the code moc generates
// needs the full class. This adds the include there without giving it to the users of this header.
Q_MOC_INCLUDE(<QtQuick/QQuickItem>)

OBK_DECLARE_LOGGING_CATEGORY(FirmwareUpgradeControllerLog)

// Behind the firmware page: waits for the chosen board's bootloader, offers the builds that fit
// it (PX4 channels, ArduPilot manifest entries, SiK images, a file of the operator's own),
// fetches and loads the chosen one and hands it to the upgrade thread. Link connections stay
// suspended from the board search until the flash ends.
class FirmwareUpgradeController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool downloadingFirmwareList READ downloadingFirmwareList WRITE setDownloadingFirmwareList NOTIFY downloadingFirmwareListChanged)
    Q_PROPERTY(QString boardPort READ boardPort NOTIFY boardFound)
    Q_PROPERTY(QString boardDescription READ boardDescription NOTIFY boardFound)
    Q_PROPERTY(QString boardType READ boardType WRITE setBoardType NOTIFY boardFound)
    Q_PROPERTY(bool pixhawkBoard READ pixhawkBoard NOTIFY boardFound)
    Q_PROPERTY(FirmwareBuildType_t selectedFirmwareBuildType READ selectedFirmwareBuildType WRITE setSelectedFirmwareBuildType NOTIFY selectedFirmwareBuildTypeChanged)
    Q_PROPERTY(QStringList apmFirmwareNames READ apmFirmwareNames WRITE setApmFirmwareNames NOTIFY apmFirmwareNamesChanged)
    Q_PROPERTY(int apmFirmwareNamesBestIndex READ apmFirmwareNamesBestIndex WRITE setApmFirmwareNamesBestIndex NOTIFY apmFirmwareNamesChanged)
    Q_PROPERTY(QStringList apmFirmwareUrls READ apmFirmwareUrls WRITE setApmFirmwareUrls NOTIFY apmFirmwareNamesChanged)
    Q_PROPERTY(QString px4StableVersion READ px4StableVersion NOTIFY px4StableVersionChanged)
    Q_PROPERTY(QString px4BetaVersion READ px4BetaVersion NOTIFY px4BetaVersionChanged)
    Q_PROPERTY(QVariantList availablePorts READ availablePorts WRITE setAvailablePorts NOTIFY availablePortsChanged)
    Q_PROPERTY(QQuickItem *statusLog READ statusLog WRITE setStatusLog)
    Q_PROPERTY(QQuickItem *progressBar READ progressBar WRITE setProgressBar)

public:
    enum AutoPilotStackType_t { AutoPilotStackPX4 = 0, AutoPilotStackAPM, SiKRadio, SingleFirmwareMode };
    Q_ENUM(AutoPilotStackType_t)
    enum FirmwareBuildType_t { StableFirmware = 0, BetaFirmware, DeveloperFirmware, CustomFirmware };
    Q_ENUM(FirmwareBuildType_t)
    enum FirmwareVehicleType_t { CopterFirmware = 0, HeliFirmware, PlaneFirmware, RoverFirmware, SubFirmware, DefaultVehicleFirmware };
    Q_ENUM(FirmwareVehicleType_t)

    struct FirmwareSelection
    {
        AutoPilotStackType_t stackType = AutoPilotStackPX4;
        FirmwareBuildType_t buildType = StableFirmware;
        FirmwareVehicleType_t vehicleType = DefaultVehicleFirmware;
        bool operator==(const FirmwareSelection &other) const = default;
        // Needed because the struct is a QMap key. QMap takes two keys as the same when neither is
        // less than the other, so the order has to take in all three fields: if buildType were
        // left out, stable and beta of the same stack and vehicle would share one table entry.
        bool operator<(const FirmwareSelection &other) const;
    };

    // The firmware servers: an environment variable each (tests and sites with their own
    // mirror), HTTPS by default.
    static QString px4FirmwareServer();
    static QString ardupilotFirmwareServer();
    static QString px4ReleasesUrl();
    // PX4 build target of a board id; empty when the id has none.
    static QString px4TargetForBoardId(int boardId);

    explicit FirmwareUpgradeController(QObject *parent = nullptr);
    ~FirmwareUpgradeController() override;

    Q_INVOKABLE void startBoardSearch();
    Q_INVOKABLE void flashPort(const QString &systemLocation);
    Q_INVOKABLE void flash(AutoPilotStackType_t stackType, FirmwareBuildType_t firmwareType = StableFirmware,
                           FirmwareVehicleType_t vehicleType = DefaultVehicleFirmware);
    Q_INVOKABLE void flashSingleFirmwareMode(FirmwareBuildType_t firmwareType);
    Q_INVOKABLE void flashFirmwareUrl(const QString &firmwareUrl);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE QStringList availableBoardsName();
    Q_INVOKABLE FirmwareVehicleType_t vehicleTypeFromFirmwareSelectionIndex(int index);

    bool downloadingFirmwareList() const { return _downloadingFirmwareList; }
    void setDownloadingFirmwareList(bool downloading);
    // This is the short port name, such as ttyACM0 on Linux, while flashPort() takes the system
    // location, such as /dev/ttyACM0. The worker matches on the system location, so one can't
    // stand in for the other.
    QString boardPort() const { return _foundPortInfo.portName; }
    QString boardDescription() const { return _foundPortInfo.description; }
    QString boardType() const { return _foundBoardTypeName; }
    void setBoardType(const QString &name);
    bool pixhawkBoard() const { return _foundBoardType == OBKSerialPortInfo::BoardPixhawk; }
    FirmwareBuildType_t selectedFirmwareBuildType() const { return _selectedFirmwareBuildType; }
    void setSelectedFirmwareBuildType(FirmwareBuildType_t type);
    QStringList apmFirmwareNames() const { return _apmFirmwareNames; }
    void setApmFirmwareNames(const QStringList &names);
    int apmFirmwareNamesBestIndex() const { return _apmFirmwareNamesBestIndex; }
    void setApmFirmwareNamesBestIndex(int index);
    QStringList apmFirmwareUrls() const { return _apmFirmwareUrls; }
    void setApmFirmwareUrls(const QStringList &urls);
    QString px4StableVersion() const { return _px4StableVersion; }
    QString px4BetaVersion() const { return _px4BetaVersion; }
    QVariantList availablePorts() const { return _availablePorts; }
    void setAvailablePorts(const QVariantList &ports);
    // The body can't be inline here: reading a QPointer casts to the full QQuickItem type, which
    // this header only forward declares.
    QQuickItem *statusLog() const;
    void setStatusLog(QQuickItem *item);
    QQuickItem *progressBar() const;
    void setProgressBar(QQuickItem *item);

signals:
    // Notifies for the port, description, type and Pixhawk properties together, so the found-board
    // members have to be set before it is emitted. The boardGone signal does not make QML read
    // them again.
    void boardFound();
    void showFirmwareSelectDlg();
    void boardGone();
    void flashComplete();
    void error();
    void eraseStarted();
    void selectedFirmwareBuildTypeChanged(FirmwareBuildType_t firmwareType);
    // One signal covers the names, the URLs and the best index. All three must be up to date
    // before it goes out, or QML could pair an old index of 3 with a new list of two names.
    void apmFirmwareNamesChanged();
    void px4StableVersionChanged(const QString &version);
    void px4BetaVersionChanged(const QString &version);
    void downloadingFirmwareListChanged(bool downloading);
    void availablePortsChanged();

private slots:
    // With firstAttempt true the board still runs its normal firmware and has to be plugged in
    // again. With false the worker goes on to open the port as a bootloader, and either
    // _foundBoardInfo or _error follows.
    void _foundBoard(bool firstAttempt, const OBKSerialPortInfo::PortData &portInfo, int boardType, const QString &boardName);
    // The worker casts these three from uint32_t to int for the signal, and the members that hold
    // bootloader values are uint32_t again, so a value above the int range returns to itself when
    // converted back.
    void _foundBoardInfo(int bootloaderVersion, int boardID, int flashSize);
    // When opening the bootloader or reading its board info fails, the worker reports here with
    // its search timer stopped. The port list then stays as it is until a cancel or flash command
    // starts the timer again.
    void _error(const QString &errorString);
    void _status(const QString &statusText);
    void _updateProgress(int curr, int total);
    // Only a successful erase is followed by _eraseComplete. A failed one ends in _error, so
    // whatever runs for the length of the erase has to stop there too.
    void _eraseStarted();
    void _eraseComplete();
    void _eraseProgressTick();
    void _flashComplete();
    // Comes about every 500 ms while the search runs. Each element is a map with keys such as
    // systemLocation, displayName and recognized, as built by the worker's portList().
    void _portsAvailable(const QVariantList &ports);
    void _firmwareDownloadProgress(qint64 curr, qint64 total);
    void _firmwareDownloadComplete(bool success, const QString &localFile, const QString &errorMsg);
    void _px4ReleasesGithubDownloadComplete(bool success, const QString &localFile, const QString &errorMsg);
    void _ardupilotManifestDownloadComplete(bool success, const QString &localFile, const QString &errorMsg);
    void _buildAPMFirmwareNames();

private:
    struct ManifestFirmwareEntry
    {
        uint32_t boardId = 0;
        FirmwareBuildType_t buildType = StableFirmware;
        FirmwareVehicleType_t vehicleType = DefaultVehicleFirmware;
        QString url;
        QString version;
        QStringList bootloaderNames;
        QString displayName;
        bool chibios = false;
        bool fmuv2 = false;
    };

    void _flash(const FirmwareSelection &selection);
    void _startFirmwareDownload();
    void _logStatus(const QString &text, bool bold = false);
    void _failAndCancel(const QString &message);
    void _setProgress(double fraction);
    void _determinePX4StableVersion();
    void _downloadArduPilotManifest();
    void _buildBoardFirmwareTable();

    // Keeps only the pointer of the image given to flashImage(), so the image must stay alive
    // while the worker programs and verifies it. Destroying this object blocks until the upgrade
    // thread has ended.
    PX4FirmwareUpgradeThreadController *_threadController = nullptr;
    // The three values below start at 0, which by itself can't tell a bootloader that has not
    // answered from one that reports 0. This flag makes that difference.
    bool _bootloaderPresent = false;
    uint32_t _bootloaderVersion = 0;
    uint32_t _bootloaderBoardId = 0;
    uint32_t _bootloaderFlashSize = 0;
    bool _flashWhenBootloaderFound = false;
    FirmwareSelection _pendingSelection;
    // Look entries up with value() or contains(): operator[] on a non-const map inserts an empty
    // location for a selection that has none.
    QMap<FirmwareSelection, QString> _boardFirmwareTable;
    QString _firmwareLocation;
    // Set when the location was given as such, so the bootloader's answer flashes it as given.
    bool _pendingLocation = false;
    // Becomes null by itself when the download object is destroyed, so test it before use.
    QPointer<OBKFileDownload> _firmwareDownload;
    bool _downloadAborted = false;
    QTimer *_eraseTimer = nullptr;
    int _eraseTickCount = 0;
    OBKSerialPortInfo::PortData _foundPortInfo;
    int _foundBoardType = OBKSerialPortInfo::BoardUnknown;
    QString _foundBoardTypeName;
    FirmwareBuildType_t _selectedFirmwareBuildType = StableFirmware;
    QStringList _apmFirmwareNames;
    QStringList _apmFirmwareUrls;
    // Starts at 0 while the list is still empty, so 0 does not prove that there is an entry to
    // select.
    int _apmFirmwareNamesBestIndex = 0;
    QString _px4StableVersion;
    QString _px4BetaVersion;
    QVariantList _availablePorts;
    // The items belong to the QML side and can be destroyed while reports are still on their way.
    // QPointer then reads as null instead of dangling.
    QPointer<QQuickItem> _statusLog;
    QPointer<QQuickItem> _progressBar;
    bool _downloadingFirmwareList = false;
    QList<ManifestFirmwareEntry> _manifestEntries;
    // A plain value() on a name that is not in the hash returns 0, which is CopterFirmware and not
    // DefaultVehicleFirmware. Test with contains() or pass a default. In the hash below, 0 is
    // likewise StableFirmware.
    QHash<QString, FirmwareVehicleType_t> _vehicleTypeByManifestName;
    QHash<QString, FirmwareBuildType_t> _buildTypeByManifestName;
    Fact *_apmChibiOS = nullptr;
    Fact *_apmVehicleType = nullptr;
};
