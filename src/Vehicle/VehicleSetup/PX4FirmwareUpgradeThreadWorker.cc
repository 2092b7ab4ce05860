/*
 * Finds the chosen board on the serial ports, talks to its bootloader and writes the new firmware.
 * A single-shot timer drives the search: a pass reports the port list, looks for the target and
 * arms the next pass, until a bootloader port is opened and the search rests. A flash command then
 * erases, programs, verifies and reboots over that open connection, and its end, like a cancel,
 * forgets the target and starts the search again. The slots rely on running on the worker's own
 * thread, so the search state has no lock.
 */
#include "PX4FirmwareUpgradeThreadWorker.h"

#include "Bootloader.h"
#include "PX4FirmwareUpgradeThreadController.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantMap>

OBK_LOGGING_CATEGORY(PX4FirmwareUpgradeThreadLog, "Vehicle.VehicleSetup.PX4FirmwareUpgradeThread")
OBK_LOGGING_CATEGORY(PX4FirmwareUpgradeThreadVerboseLog, "Vehicle.VehicleSetup.PX4FirmwareUpgradeThread.Verbose")

namespace {

constexpr int kFindBoardIntervalMsecs = 500;

} // namespace

PX4FirmwareUpgradeThreadWorker::PX4FirmwareUpgradeThreadWorker(PX4FirmwareUpgradeThreadController *controller)
    : _controller(controller)
{
}

PX4FirmwareUpgradeThreadWorker::~PX4FirmwareUpgradeThreadWorker()
{
    // Runs on the worker thread once its event loop has ended, so the connection is closed and
    // deleted directly. A deleteLater() belongs to a running loop.
    if (_bootloader) {
        _bootloader->close();
        delete _bootloader;
    }
}

bool PX4FirmwareUpgradeThreadWorker::descriptionIsBootloader(const QString &description)
{
    // The short form is matched with its case, so "PX4 BL FMU" counts as a bootloader while
    // "Bluetooth" does not.
    return description.contains(QStringLiteral("BL"), Qt::CaseSensitive) ||
           description.contains(QStringLiteral("bootloader"), Qt::CaseInsensitive);
}

bool PX4FirmwareUpgradeThreadWorker::isFlashable(const OBKSerialPortInfo::PortData &port)
{
    OBKSerialPortInfo::BoardType_t type = OBKSerialPortInfo::BoardUnknown;
    QString name;
    return OBKSerialPortInfo::boardInfoForPort(port, type, name) &&
           (type == OBKSerialPortInfo::BoardPixhawk || type == OBKSerialPortInfo::BoardSiKRadio);
}

QVariantList PX4FirmwareUpgradeThreadWorker::portList(const QList<OBKSerialPortInfo::PortData> &ports)
{
    QVariantList list;
    list.reserve(ports.size());
    for (const OBKSerialPortInfo::PortData &port : ports) {
        OBKSerialPortInfo::BoardType_t type = OBKSerialPortInfo::BoardUnknown;
        QString boardName;
        const bool recognized = OBKSerialPortInfo::boardInfoForPort(port, type, boardName);
        // Puts both values back to unknown and empty, so that an unrecognized port never carries a
        // half-filled board type or name into the map.
        if (!recognized) {
            type = OBKSerialPortInfo::BoardUnknown;
            boardName.clear();
        }
        QString displayName = port.portName;
        if (!port.description.isEmpty()) {
            displayName += QStringLiteral(" — ") + port.description;
        }
        // With port ttyACM0, description "PX4 FMU" and board name "Pixhawk", the result is
        // "ttyACM0 — PX4 FMU [Pixhawk]". Parts that are empty are left out together with their
        // separators.
        if (recognized && !boardName.isEmpty()) {
            displayName += QStringLiteral(" [") + boardName + QLatin1Char(']');
        }
        list.append(QVariantMap{
            {QStringLiteral("systemLocation"), port.systemLocation},
            {QStringLiteral("portName"), port.portName},
            {QStringLiteral("description"), port.description},
            {QStringLiteral("manufacturer"), port.manufacturer},
            {QStringLiteral("boardType"), int(type)},
            {QStringLiteral("boardName"), boardName},
            {QStringLiteral("recognized"), recognized},
            {QStringLiteral("displayName"), displayName},
        });
    }
    return list;
}

void PX4FirmwareUpgradeThreadWorker::_init()
{
    // Created here and not in the constructor, because a QTimer has to be started from the thread
    // it lives on, and this slot already runs on the worker's.
    _findBoardTimer = new QTimer(this);
    _findBoardTimer->setSingleShot(true);
    _findBoardTimer->setInterval(kFindBoardIntervalMsecs);
    connect(_findBoardTimer, &QTimer::timeout, this, &PX4FirmwareUpgradeThreadWorker::_findBoardOnce);
}

void PX4FirmwareUpgradeThreadWorker::_startTimer()
{
    if (_findBoardTimer) {
        _findBoardTimer->start();
    }
}

void PX4FirmwareUpgradeThreadWorker::_clearTarget()
{
    // Leaves _firstAttempt, the open bootloader and the timer alone; the callers deal with those
    // as they need.
    _targetPort.clear();
    _targetSerialNumber.clear();
    _boardSeen = false;
    _boardFound = false;
    _otherPorts.clear();
}

void PX4FirmwareUpgradeThreadWorker::_resetSearchState()
{
    _clearTarget();
    // A pass that is already due keeps its time. Calling start() on an active timer would push it
    // back by another 500 ms.
    if (_findBoardTimer && !_findBoardTimer->isActive()) {
        _findBoardTimer->start();
    }
}

void PX4FirmwareUpgradeThreadWorker::_startFindBoardLoop()
{
    _clearTarget();
    _firstAttempt = true;
    // Runs the first pass at once, so the port list appears without a 500 ms wait. With no target
    // set, the pass only lists the ports and arms the timer.
    _findBoardOnce();
}

void PX4FirmwareUpgradeThreadWorker::_setTargetPort(const QString &systemLocation)
{
    qCDebug(PX4FirmwareUpgradeThreadLog) << "_setTargetPort" << systemLocation;
    _clearTarget();
    _targetPort = systemLocation;
    bool present = false;
    bool bootloaderPort = false;
    for (const OBKSerialPortInfo::PortData &port : OBKSerialPortInfo::availablePortData()) {
        // Remembers the target's serial number and all other ports present now. Both serve later
        // to recognize the board when it returns under another port name. The search itself is not
        // started here: the next timer pass picks the target up.
        if (port.systemLocation == systemLocation) {
            present = true;
            _targetSerialNumber = port.serialNumber;
            bootloaderPort = descriptionIsBootloader(port.description);
        } else {
            _otherPorts.insert(port.systemLocation);
        }
    }
    // True only for a port that is present and not described as a bootloader, so a board running
    // its normal firmware. A port that is absent now is taken to be in its bootloader when it
    // appears.
    _firstAttempt = present && !bootloaderPort;
}

void PX4FirmwareUpgradeThreadWorker::_findBoardOnce()
{
    emit portsAvailable(portList(OBKSerialPortInfo::availablePortData()));
    // No target chosen yet: keep refreshing the port list only.
    if (_targetPort.isEmpty()) {
        _startTimer();
        return;
    }

    const QList<OBKSerialPortInfo::PortData> ports = OBKSerialPortInfo::availablePortData();
    const OBKSerialPortInfo::PortData *target = nullptr;
    for (const OBKSerialPortInfo::PortData &port : ports) {
        qCDebug(PX4FirmwareUpgradeThreadVerboseLog) << "Serial Port --------------" << port.portName << port.description
                                                    << port.systemLocation << port.vendorId << port.productId;
        const bool sameLocation = port.systemLocation == _targetPort;
        // Both numbers must be non-empty, or two ports without a serial number would count as the
        // same board.
        const bool sameSerial = !_targetSerialNumber.isEmpty() && !port.serialNumber.isEmpty() && port.serialNumber == _targetSerialNumber;
        // Without a serial number, a flashable port that was not there when the target was chosen
        // is the board coming back (as its bootloader, under another name).
        const bool newFlashable = _boardSeen && !_boardFound && isFlashable(port) && !_otherPorts.contains(port.systemLocation);
        if (sameLocation || sameSerial || newFlashable) {
            // Points into the local list, which is const and lives until the end of the function.
            // The first port that passes any of the three tests is taken.
            target = &port;
            break;
        }
    }

    if (!target) {
        // Clearing the flag makes boardGone go out once per disappearance and not on each pass.
        // _boardSeen stays set, which is what lets a new port count as the returning board. For
        // example, ttyACM0 is announced and vanishes, then a flashable ttyACM1 that was not there
        // at the choice is taken as the target.
        if (_boardFound) {
            _boardFound = false;
            qCDebug(PX4FirmwareUpgradeThreadLog) << "Target port gone";
            emit boardGone();
        }
        _firstAttempt = false;
        _startTimer();
        return;
    }
    // Already announced and still plugged in: nothing new to report, but the passes go on so that
    // its removal is noticed.
    if (_boardFound) {
        _firstAttempt = false;
        _startTimer();
        return;
    }

    OBKSerialPortInfo::BoardType_t type = OBKSerialPortInfo::BoardUnknown;
    QString boardName;
    (void) OBKSerialPortInfo::boardInfoForPort(*target, type, boardName);
    _boardFound = true;
    _boardSeen = true;
    _boardPortInfo = *target;
    // The serial number may only become known now, for instance when the port was absent at the
    // time it was chosen. From here on it identifies the board.
    if (_targetSerialNumber.isEmpty() && !target->serialNumber.isEmpty()) {
        _targetSerialNumber = target->serialNumber;
    }
    emit foundBoard(_firstAttempt, _boardPortInfo, int(type), boardName);

    if (_firstAttempt) {
        // Running its normal firmware: the operator re-plugs it, and it comes back in its bootloader.
        _firstAttempt = false;
        _startTimer();
        return;
    }

    // From this point the timer is not armed again, so no search pass runs while the bootloader
    // connection is in use. _cancel() or the end of _flash() restarts it.
    _bootloader = new Bootloader(type == OBKSerialPortInfo::BoardSiKRadio, this);
    connect(_bootloader, &Bootloader::updateProgress, this, &PX4FirmwareUpgradeThreadWorker::_updateProgress);
    // The system location names the device whatever the platform calls its ports.
    if (!_bootloader->open(_boardPortInfo.systemLocation)) {
        emit error(_bootloader->errorString());
        return;
    }
    uint32_t version = 0, boardId = 0, flashSize = 0;
    if (_bootloader->getBoardInfo(version, boardId, flashSize)) {
        emit foundBoardInfo(int(version), int(boardId), int(flashSize));
    } else {
        emit error(_bootloader->errorString());
    }
}

void PX4FirmwareUpgradeThreadWorker::_updateProgress(int curr, int total)
{
    emit updateProgress(curr, total);
}

void PX4FirmwareUpgradeThreadWorker::_closeConnection()
{
    // Makes the call harmless without a connection, as when _cancel() comes during the search.
    if (!_bootloader) {
        return;
    }
    (void) _bootloader->reboot();
    _bootloader->close();
    // Deleted from the event loop, not on the spot. The pointer is cleared at once, so a later
    // _flash() sees that there is no connection and stops early.
    _bootloader->deleteLater();
    _bootloader = nullptr;
}

bool PX4FirmwareUpgradeThreadWorker::_erase()
{
    qCDebug(PX4FirmwareUpgradeThreadLog) << "PX4FirmwareUpgradeThreadWorker::_erase";
    emit eraseStarted();
    emit status(tr("Erasing previous program..."));
    // On failure nothing is reported from here: _flash() sends the error, and eraseComplete is not
    // emitted.
    if (!_bootloader->eraseFlash()) {
        return false;
    }
    emit status(tr("Erase complete"));
    emit eraseComplete();
    return true;
}

void PX4FirmwareUpgradeThreadWorker::_flash()
{
    qCDebug(PX4FirmwareUpgradeThreadLog) << "PX4FirmwareUpgradeThreadWorker::_flash";
    // A cancel queued ahead of the flash command has already closed the connection. The search is
    // started again, without an error signal.
    if (!_bootloader) {
        qCDebug(PX4FirmwareUpgradeThreadLog) << "_flash: bootloader gone, aborting";
        _resetSearchState();
        return;
    }
    if (!_bootloader->prepareForFlash()) {
        emit error(_bootloader->errorString());
        _resetSearchState();
        return;
    }

    const FirmwareImage *image = _controller->image();
    // Names the step that failed, for the log only. The first failure skips the steps after it, so
    // verifying happens only after a completed programming.
    const char *failedStep = nullptr;
    if (!_erase()) {
        failedStep = "Erase failed:";
    } else {
        emit status(tr("Programming new version..."));
        if (!image || !_bootloader->programImage(image)) {
            failedStep = "Program failed:";
        } else {
            qCDebug(PX4FirmwareUpgradeThreadLog) << "Program complete";
            emit status(tr("Verifying program..."));
            if (!_bootloader->verifyImage(image)) {
                failedStep = "Verify failed:";
            } else {
                qCDebug(PX4FirmwareUpgradeThreadLog) << "Verify complete";
            }
        }
    }

    if (failedStep) {
        qCDebug(PX4FirmwareUpgradeThreadLog) << failedStep << _bootloader->errorString();
        // The error text must be read before _closeConnection(), which sets _bootloader to null.
        emit error(_bootloader->errorString());
        _closeConnection();
        _resetSearchState();
        return;
    }
    emit status(tr("Rebooting board"));
    // The board is told to reboot and the port is closed before flashComplete goes out, so a
    // listener does not find the port still held by this worker.
    _closeConnection();
    emit flashComplete();
    _resetSearchState();
}

void PX4FirmwareUpgradeThreadWorker::_cancel()
{
    qCDebug(PX4FirmwareUpgradeThreadLog) << "_cancel";
    // The target goes first, so the passes that follow only list ports until a new one is set.
    _clearTarget();
    _closeConnection();
    if (_findBoardTimer && !_findBoardTimer->isActive()) {
        _findBoardTimer->start();
    }
}
