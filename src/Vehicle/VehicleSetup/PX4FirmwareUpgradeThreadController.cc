/*
 * Runs the upgrade worker on a thread of its own, so that slow serial work does not block the
 * thread that uses this class. A public command emits a private signal, which Qt queues to the
 * worker's event loop, and the worker's signals are queued back and passed on. Commands are
 * therefore carried out in the order they were given, after the call has returned. The image
 * pointer is the one piece of data the worker fetches from here itself.
 */
#include "PX4FirmwareUpgradeThreadController.h"

#include "PX4FirmwareUpgradeThreadWorker.h"

#include <QtCore/QThread>

PX4FirmwareUpgradeThreadController::PX4FirmwareUpgradeThreadController(QObject *parent)
    : QObject(parent)
    , _worker(new PX4FirmwareUpgradeThreadWorker(this))
    , _workerThread(new QThread(this))
{
    // Queued connections store copies of their arguments, so the port data type has to be known to
    // the meta-type system before foundBoard crosses threads.
    qRegisterMetaType<OBKSerialPortInfo::PortData>("OBKSerialPortInfo::PortData");
    _workerThread->setObjectName(QStringLiteral("PX4FirmwareUpgrade"));
    // Works only because the worker has no QObject parent: it was given this object merely as its
    // controller, and Qt refuses to move an object that has a parent.
    _worker->moveToThread(_workerThread);
    // The worker goes with its thread: deleted on that thread once its loop has ended. The lock
    // after it orders that deletion before the destructor's return in a way the thread checker
    // sees (the thread's end itself is ordered inside Qt, out of its sight).
    connect(_workerThread, &QThread::finished, this, [this] {
        delete _worker;
        const std::lock_guard<std::mutex> lock(_workerGoneMutex);
    }, Qt::DirectConnection);

    connect(_worker, &PX4FirmwareUpgradeThreadWorker::updateProgress, this, &PX4FirmwareUpgradeThreadController::updateProgress);
    connect(_worker, &PX4FirmwareUpgradeThreadWorker::foundBoard, this, &PX4FirmwareUpgradeThreadController::_foundBoard);
    connect(_worker, &PX4FirmwareUpgradeThreadWorker::boardGone, this, &PX4FirmwareUpgradeThreadController::boardGone);
    connect(_worker, &PX4FirmwareUpgradeThreadWorker::foundBoardInfo, this, &PX4FirmwareUpgradeThreadController::_foundBoardInfo);
    connect(_worker, &PX4FirmwareUpgradeThreadWorker::error, this, &PX4FirmwareUpgradeThreadController::error);
    connect(_worker, &PX4FirmwareUpgradeThreadWorker::status, this, &PX4FirmwareUpgradeThreadController::status);
    connect(_worker, &PX4FirmwareUpgradeThreadWorker::eraseStarted, this, &PX4FirmwareUpgradeThreadController::eraseStarted);
    connect(_worker, &PX4FirmwareUpgradeThreadWorker::eraseComplete, this, &PX4FirmwareUpgradeThreadController::eraseComplete);
    connect(_worker, &PX4FirmwareUpgradeThreadWorker::flashComplete, this, &PX4FirmwareUpgradeThreadController::flashComplete);
    connect(_worker, &PX4FirmwareUpgradeThreadWorker::portsAvailable, this, &PX4FirmwareUpgradeThreadController::portsAvailable);

    connect(this, &PX4FirmwareUpgradeThreadController::_initThreadWorker, _worker, &PX4FirmwareUpgradeThreadWorker::_init);
    connect(this, &PX4FirmwareUpgradeThreadController::_startFindBoardLoopOnThread, _worker,
            &PX4FirmwareUpgradeThreadWorker::_startFindBoardLoop);
    connect(this, &PX4FirmwareUpgradeThreadController::_setTargetPortOnThread, _worker, &PX4FirmwareUpgradeThreadWorker::_setTargetPort);
    connect(this, &PX4FirmwareUpgradeThreadController::_flashOnThread, _worker, &PX4FirmwareUpgradeThreadWorker::_flash);
    connect(this, &PX4FirmwareUpgradeThreadController::_cancel, _worker, &PX4FirmwareUpgradeThreadWorker::_cancel);

    _workerThread->start();
    // First in the worker's queue, so the search timer exists before any later command is handled.
    emit _initThreadWorker();
}

PX4FirmwareUpgradeThreadController::~PX4FirmwareUpgradeThreadController()
{
    // The order matters: quit() ends the event loop, wait() lasts until the slot in progress and
    // the worker's deletion are done, and only then may the thread object go, since destroying a
    // running QThread aborts the program.
    _workerThread->quit();
    _workerThread->wait();
    const std::lock_guard<std::mutex> lock(_workerGoneMutex);
    delete _workerThread;
}

void PX4FirmwareUpgradeThreadController::startFindBoardLoop()
{
    qCDebug(PX4FirmwareUpgradeThreadLog) << "PX4FirmwareUpgradeThreadController::findBoard";
    emit _startFindBoardLoopOnThread();
}

void PX4FirmwareUpgradeThreadController::cancel()
{
    // A queued request: the worker takes it up when it is back in its event loop, not in the
    // middle of a flash step.
    qCDebug(PX4FirmwareUpgradeThreadLog) << "PX4FirmwareUpgradeThreadController::cancel";
    emit _cancel();
}

void PX4FirmwareUpgradeThreadController::setTargetPort(const QString &systemLocation)
{
    emit _setTargetPortOnThread(systemLocation);
}

void PX4FirmwareUpgradeThreadController::flashImage(const FirmwareImage *image)
{
    // Stored before the signal is emitted, as the worker reads it through image() once the command
    // reaches it. The image is neither copied nor owned here.
    _image = image;
    emit _flashOnThread();
}

void PX4FirmwareUpgradeThreadController::_foundBoard(bool firstAttempt, const OBKSerialPortInfo::PortData &portInfo, int type,
                                                     const QString &boardName)
{
    emit foundBoard(firstAttempt, portInfo, type, boardName);
}

void PX4FirmwareUpgradeThreadController::_foundBoardInfo(int bootloaderVersion, int boardID, int flashSize)
{
    emit foundBoardInfo(bootloaderVersion, boardID, flashSize);
}
