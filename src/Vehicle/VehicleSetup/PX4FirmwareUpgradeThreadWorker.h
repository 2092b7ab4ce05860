#pragma once

#include "Comms/OBKSerialPortInfo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariantList>

class Bootloader;
class PX4FirmwareUpgradeThreadController;
class QTimer;

OBK_DECLARE_LOGGING_CATEGORY(PX4FirmwareUpgradeThreadLog)
OBK_DECLARE_LOGGING_CATEGORY(PX4FirmwareUpgradeThreadVerboseLog)


// Lives on the upgrade thread: polls the serial ports, waits for the chosen board to come up in a
// flashable state, opens its bootloader and runs the flash sequence. Ports are read as
// OBKSerialPortInfo::PortData, so a test's injected port list drives the search as real ports do.
class PX4FirmwareUpgradeThreadWorker : public QObject
{
    Q_OBJECT

public:
    explicit PX4FirmwareUpgradeThreadWorker(PX4FirmwareUpgradeThreadController *controller);
    ~PX4FirmwareUpgradeThreadWorker() override;

    // A bootloader port by its description: "BL" exactly, or "bootloader" in any case.
    static bool descriptionIsBootloader(const QString &description);
    static bool isFlashable(const OBKSerialPortInfo::PortData &port);
    static QVariantList portList(const QList<OBKSerialPortInfo::PortData> &ports);

signals:
    void updateProgress(int curr, int total);
    void foundBoard(bool firstAttempt, const OBKSerialPortInfo::PortData &portInfo, int type, const QString &boardName);
    void boardGone();
    void foundBoardInfo(int bootloaderVersion, int boardID, int flashSize);
    void error(const QString &errorString);
    void status(const QString &statusText);
    void eraseStarted();
    void eraseComplete();
    void flashComplete();
    void portsAvailable(const QVariantList &ports);

public slots:
    void _init();
    void _startFindBoardLoop();
    void _setTargetPort(const QString &systemLocation);
    void _flash();
    void _cancel();
    void _findBoardOnce();
    void _updateProgress(int curr, int total);

private:
    bool _erase();
    void _closeConnection();
    void _resetSearchState();
    void _clearTarget();
    void _startTimer();

    PX4FirmwareUpgradeThreadController *_controller = nullptr;
    Bootloader *_bootloader = nullptr;
    QTimer *_findBoardTimer = nullptr;
    QString _targetPort;
    QString _targetSerialNumber;
    QSet<QString> _otherPorts;
    bool _boardFound = false;
    bool _firstAttempt = true;
    bool _boardSeen = false;
    OBKSerialPortInfo::PortData _boardPortInfo;
};
