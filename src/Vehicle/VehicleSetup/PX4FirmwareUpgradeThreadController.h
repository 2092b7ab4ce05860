#pragma once

#include "Comms/OBKSerialPortInfo.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>

#include <mutex>

class FirmwareImage;
class PX4FirmwareUpgradeThreadWorker;
class QThread;

// The main thread's face of the upgrade worker: commands go to the worker as queued signals, and
// every report of the worker comes back under the same name. The worker goes with its thread.
class PX4FirmwareUpgradeThreadController : public QObject
{
    Q_OBJECT

public:
    explicit PX4FirmwareUpgradeThreadController(QObject *parent = nullptr);
    ~PX4FirmwareUpgradeThreadController() override;

    void startFindBoardLoop();
    void cancel();
    void setTargetPort(const QString &systemLocation);
    void flashImage(const FirmwareImage *image);
    // Read by the worker while it flashes: written before the queued flash command, which orders the two.
    const FirmwareImage *image() const { return _image; }

signals:
    void foundBoard(bool firstAttempt, const OBKSerialPortInfo::PortData &portInfo, int boardType, const QString &boardName);
    void boardGone();
    void foundBoardInfo(int bootloaderVersion, int boardID, int flashSize);
    void error(const QString &errorString);
    void status(const QString &statusText);
    void eraseStarted();
    void eraseComplete();
    void flashComplete();
    void updateProgress(int curr, int total);
    void portsAvailable(const QVariantList &ports);

    void _initThreadWorker();
    void _startFindBoardLoopOnThread();
    void _setTargetPortOnThread(const QString &systemLocation);
    void _flashOnThread();
    void _cancel();

private slots:
    void _foundBoard(bool firstAttempt, const OBKSerialPortInfo::PortData &portInfo, int type, const QString &boardName);
    void _foundBoardInfo(int bootloaderVersion, int boardID, int flashSize);

private:
    PX4FirmwareUpgradeThreadWorker *_worker = nullptr;
    QThread *_workerThread = nullptr;
    std::mutex _workerGoneMutex;
    const FirmwareImage *_image = nullptr;
};
