#include "Bootloader.h"

#include "FirmwareImage.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <array>
#include <atomic>
#include <cmath>

OBK_LOGGING_CATEGORY(FirmwareUpgradeLog, "VehicleSetup.FirmwareUpgrade")
OBK_LOGGING_CATEGORY(FirmwareUpgradeVerboseLog, "VehicleSetup.FirmwareUpgrade:verbose")

namespace {

std::atomic<double> s_timeoutScale{1.0};
std::atomic<double> s_pauseScale{1.0};

constexpr int kReplyTimeoutMsecs = 2000;
constexpr int kPollStepMsecs = 100;

const std::array<uint32_t, 256> &crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            }
            t[i] = c;
        }
        return t;
    }();
    return table;
}

QString hex(uint32_t value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

} // namespace

Bootloader::Bootloader(bool sikRadio, QObject *parent)
    : QObject(parent)
    , _isSikRadio(sikRadio)
{
}

Bootloader::~Bootloader() = default;

void Bootloader::setTimeScale(double timeoutScale, double pauseScale)
{
    s_timeoutScale = timeoutScale;
    s_pauseScale = pauseScale;
}

uint32_t Bootloader::crc32(const uint8_t *bytes, qsizetype count, uint32_t state)
{
    const auto &table = crcTable();
    for (qsizetype i = 0; i < count; ++i) {
        state = table[(state ^ bytes[i]) & 0xFF] ^ (state >> 8);
    }
    return state;
}

int Bootloader::_scaledTimeout(int msecs)
{
    return std::max(1, int(msecs * s_timeoutScale.load()));
}

void Bootloader::_pause(int msecs)
{
    const int scaled = int(msecs * s_pauseScale.load());
    if (scaled > 0) {
        QThread::msleep(scaled);
    }
}

bool Bootloader::open(const QString &portName)
{
    _port.setPortName(portName);
    _port.setBaudRate(QSerialPort::Baud115200);
    _port.setDataBits(QSerialPort::Data8);
    _port.setParity(QSerialPort::NoParity);
    _port.setStopBits(QSerialPort::OneStop);
    _port.setFlowControl(QSerialPort::NoFlowControl);
    if (!_port.open(QIODevice::ReadWrite)) {
        _errorText = tr("Open failed on port %1: %2").arg(portName, _port.errorString());
        return false;
    }
    if (_isSikRadio) {
        // The radio needs a moment after its port opens before it listens.
        _pause(1000);
    }
    return true;
}

void Bootloader::close()
{
    _port.close();
}

bool Bootloader::_write(const QByteArray &bytes)
{
    const qint64 written = _port.write(bytes);
    if (written == -1) {
        _errorText = tr("Write failed: %1").arg(_port.errorString());
        qCWarning(FirmwareUpgradeLog) << _errorText;
        return false;
    }
    if (written != bytes.size()) {
        _errorText = tr("Incorrect number of bytes returned for write: actual(%1) expected(%2)").arg(written).arg(bytes.size());
        qCWarning(FirmwareUpgradeLog) << _errorText;
        return false;
    }
    return true;
}

bool Bootloader::_readBytes(uint8_t *buffer, qint64 count, int timeoutMsecs)
{
    const int timeout = _scaledTimeout(timeoutMsecs);
    QElapsedTimer timer;
    timer.start();
    // Written bytes leave only while the event loop or a wait runs: flush first.
    _port.flush();
    while (_port.bytesAvailable() < count) {
        const qint64 left = timeout - timer.elapsed();
        if (left < 0) {
            _errorText = tr("Timeout waiting for bytes to be available");
            return false;
        }
        _port.waitForReadyRead(int(std::min<qint64>(kPollStepMsecs, std::max<qint64>(1, left))));
    }
    if (_port.read(reinterpret_cast<char *>(buffer), count) != count) {
        _errorText = tr("Read failed: error: %1").arg(_port.errorString());
        return false;
    }
    return true;
}

QString Bootloader::_readTextLine(int timeoutMsecs)
{
    const int timeout = _scaledTimeout(timeoutMsecs);
    QElapsedTimer timer;
    timer.start();
    QString line;
    bool sawCr = false;
    while (timer.elapsed() <= timeout) {
        if (_port.bytesAvailable() == 0) {
            _port.waitForReadyRead(kPollStepMsecs);
            continue;
        }
        char c = 0;
        if (!_port.getChar(&c)) {
            continue;
        }
        if (c == '\r') {
            sawCr = true;
            continue;
        }
        if (c == '\n' && sawCr) {
            return line;
        }
        sawCr = false;
        line.append(QLatin1Char(c));
    }
    return QString();
}

bool Bootloader::_readResponse(int timeoutMsecs)
{
    uint8_t reply[2] = {0, 0};
    if (!_readBytes(reply, 2, timeoutMsecs)) {
        _errorText.prepend(tr("Get Command Response: "));
        return false;
    }
    if (reply[0] != PROTO_INSYNC) {
        _errorText = tr("Invalid sync response: 0x%1 0x%2").arg(hex(reply[0], 2), hex(reply[1], 2));
        return false;
    }
    switch (reply[1]) {
    case PROTO_OK:
        return true;
    case PROTO_BAD_SILICON_REV:
        _errorText = tr("This board is using a microcontroller with faulty silicon and an incorrect configuration and should be put out of service.");
        return false;
    default: {
        QString name;
        if (reply[1] == PROTO_FAILED) {
            name = QStringLiteral("PROTO_FAILED");
        } else if (reply[1] == PROTO_INVALID) {
            name = QStringLiteral("PROTO_INVALID");
        } else {
            name = tr("Unknown response code");
        }
        _errorText = tr("Command failed: 0x%1 (%2)").arg(hex(reply[1], 2), name);
        return false;
    }
    }
}

bool Bootloader::_sendCommand(uint8_t command, int timeoutMsecs)
{
    const char bytes[2] = {char(command), char(PROTO_EOC)};
    if (!_write(QByteArray(bytes, 2)) || !_readResponse(timeoutMsecs)) {
        _errorText.prepend(tr("Send Command: "));
        return false;
    }
    return true;
}

bool Bootloader::_readDeviceInfo(uint8_t param, uint32_t &value)
{
    const char bytes[3] = {char(PROTO_GET_DEVICE), char(param), char(PROTO_EOC)};
    uint8_t answer[4] = {0, 0, 0, 0};
    if (!_write(QByteArray(bytes, 3)) || !_readBytes(answer, 4, kReplyTimeoutMsecs) || !_readResponse(kReplyTimeoutMsecs)) {
        _errorText.prepend(tr("Get Device: "));
        return false;
    }
    value = uint32_t(answer[0]) | (uint32_t(answer[1]) << 8) | (uint32_t(answer[2]) << 16) | (uint32_t(answer[3]) << 24);
    return true;
}

bool Bootloader::_syncBootloader()
{
    _port.readAll();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (_sendCommand(PROTO_GET_SYNC, kReplyTimeoutMsecs)) {
            _bootloaderMode = true;
            return true;
        }
        _errorText.prepend(QStringLiteral("Sync: "));
        if (attempt < 2) {
            // Only the last attempt's reason is kept, with one prefix.
            _errorText.clear();
        }
    }
    return false;
}

bool Bootloader::getBoardInfo(uint32_t &bootloaderVersion, uint32_t &boardId, uint32_t &flashSize)
{
    bool ok = false;
    if (_isSikRadio) {
        ok = _sikBoardInfo();
    } else if (_syncBootloader()) {
        ok = _readDeviceInfo(INFO_BL_REV, _bootloaderVersion);
        if (ok && (_bootloaderVersion < 2 || _bootloaderVersion > 5)) {
            _errorText = tr("Found unsupported bootloader version: %1").arg(_bootloaderVersion);
            ok = false;
        }
        ok = ok && _readDeviceInfo(INFO_BOARD_ID, _boardId);
        if (ok && !_readDeviceInfo(INFO_FLASH_SIZE, _flashSize)) {
            qCWarning(FirmwareUpgradeLog) << _errorText;
            ok = false;
        }
        // Large-flash revisions of board 9 boot the fmu-v3 build.
        if (ok && _boardId == 9 && _bootloaderVersion >= 5 && _flashSize > 0xFC000) {
            _boardId = 255;
        }
    }
    if (!ok) {
        _errorText.prepend(tr("Get Board Info: "));
        qCDebug(FirmwareUpgradeLog) << "getBoardInfo failed:" << _errorText;
        return false;
    }
    bootloaderVersion = _bootloaderVersion;
    boardId = _boardId;
    flashSize = _flashSize;
    return true;
}

bool Bootloader::_sikBoardInfo()
{
    (void) _syncBootloader();
    _bootloaderVersion = 0;
    _flashSize = 0;
    if (_bootloaderMode) {
        qCDebug(FirmwareUpgradeLog) << "Radio in bootloader mode already";
        const char bytes[2] = {char(PROTO_GET_DEVICE), char(PROTO_EOC)};
        uint8_t answer[2] = {0, 0};
        if (!_write(QByteArray(bytes, 2)) || !_readBytes(answer, 2, kReplyTimeoutMsecs) || !_readResponse(kReplyTimeoutMsecs)) {
            _errorText.prepend(tr("Get Board Id: "));
            return false;
        }
        _boardId = answer[0];
        return true;
    }

    qCDebug(FirmwareUpgradeLog) << "Radio in normal mode";
    _port.readAll();
    _port.setBaudRate(QSerialPort::Baud57600);
    if (!_write(QByteArrayLiteral("+++"))) {
        return false;
    }
    _port.flush();
    if (_port.bytesAvailable() == 0 && !_port.waitForReadyRead(_scaledTimeout(kReplyTimeoutMsecs))) {
        _errorText = tr("Unable to put radio into command mode +++");
        return false;
    }
    if (!_port.readAll().contains("OK")) {
        _errorText = tr("Radio did not respond to command mode");
        return false;
    }
    if (!_write(QByteArrayLiteral("ATI2\r\n"))) {
        return false;
    }
    _port.flush();
    if (_readTextLine(kReplyTimeoutMsecs) != QStringLiteral("ATI2")) {
        _errorText = tr("Radio did not respond to ATI2 command");
        return false;
    }
    bool isNumber = false;
    const uint id = _readTextLine(kReplyTimeoutMsecs).toUInt(&isNumber);
    if (!isNumber) {
        _errorText = tr("Radio did not return board id");
        return false;
    }
    _boardId = id;
    return true;
}

bool Bootloader::prepareForFlash()
{
    if (!_isSikRadio || _bootloaderMode) {
        return true;
    }
    if (!_write(QByteArrayLiteral("AT&UPDATE\r\n"))) {
        return false;
    }
    _port.flush();
    if (_port.bytesAvailable() == 0 && !_port.waitForReadyRead(_scaledTimeout(1500))) {
        _errorText = tr("Unable to reboot radio (ready read)");
        return false;
    }
    _port.setBaudRate(QSerialPort::Baud115200);
    return _syncBootloader();
}

bool Bootloader::eraseFlash()
{
    int timeout = 20000;
    if (_flashSize > 2048000) {
        timeout = int(double(_flashSize) / 1000000.0 * 4000.0 + 20000.0);
    }
    if (!_sendCommand(PROTO_CHIP_ERASE, timeout)) {
        _errorText = tr("Erase failed: %1").arg(_errorText);
        return false;
    }
    return true;
}

bool Bootloader::programImage(const FirmwareImage *image)
{
    return image->isBinaryFormat() ? _binaryProgram(image) : _ihxProgram(image);
}

bool Bootloader::verifyImage(const FirmwareImage *image)
{
    if (!image->isBinaryFormat()) {
        return _ihxVerifyBytes(image);
    }
    return _bootloaderVersion <= 2 ? _binaryVerifyBytes(image) : _binaryVerifyCrc();
}

bool Bootloader::_binaryProgram(const FirmwareImage *image)
{
    QFile file(image->binaryFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        _errorText = tr("Unable to open firmware file %1: %2").arg(image->binaryFilePath(), file.errorString());
        return false;
    }
    _imageCrc = 0;
    const qint64 total = file.size();
    qint64 sent = 0;
    while (sent < total) {
        const int length = int(std::min<qint64>(PROG_MULTI_MAX, total - sent));
        const QByteArray chunk = file.read(length);
        if (chunk.size() != length) {
            _errorText = tr("Firmware file read failed: %1").arg(file.errorString());
            return false;
        }
        QByteArray command;
        command.reserve(length + 3);
        command.append(char(PROTO_PROG_MULTI)).append(char(length)).append(chunk).append(char(PROTO_EOC));
        if (!_write(command) || !_readResponse(kReplyTimeoutMsecs)) {
            _errorText = tr("Flash failed: %1 at address 0x%2").arg(_errorText, hex(uint32_t(sent), 8));
            return false;
        }
        sent += length;
        _imageCrc = crc32(reinterpret_cast<const uint8_t *>(chunk.constData()), chunk.size(), _imageCrc);
        emit updateProgress(int(sent), int(total));
    }
    file.close();
    // The board's CRC covers the whole flash: the unprogrammed rest reads as erased.
    static const uint8_t erased = 0xFF;
    for (qint64 i = total; i < qint64(_flashSize); ++i) {
        _imageCrc = crc32(&erased, 1, _imageCrc);
    }
    return true;
}

bool Bootloader::_ihxProgram(const FirmwareImage *image)
{
    int sentTotal = 0;
    for (int index = 0; index < image->hexBlockCount(); ++index) {
        uint16_t address = 0;
        QByteArray bytes;
        image->hexBlock(index, address, bytes);
        qCDebug(FirmwareUpgradeVerboseLog) << QStringLiteral("Bootloader::_ihxProgram - address:0x%1 size:%2 block:%3")
                                                  .arg(address, 0, 16).arg(bytes.size()).arg(index);
        const char load[4] = {char(PROTO_LOAD_ADDRESS), char(address & 0xFF), char((address >> 8) & 0xFF), char(PROTO_EOC)};
        if (!_write(QByteArray(load, 4)) || !_readResponse(kReplyTimeoutMsecs)) {
            _errorText = tr("Unable to set flash start address: 0x%2").arg(hex(address, 8));
            return false;
        }
        qsizetype offset = 0;
        while (offset < bytes.size()) {
            const int length = int(std::min<qsizetype>(PROG_MULTI_MAX, bytes.size() - offset));
            QByteArray command;
            command.append(char(PROTO_PROG_MULTI)).append(char(length)).append(bytes.mid(offset, length)).append(char(PROTO_EOC));
            if (!_write(command) || !_readResponse(kReplyTimeoutMsecs)) {
                _errorText = tr("Flash failed: %1 at address 0x%2").arg(_errorText, hex(address, 8));
                return false;
            }
            offset += length;
            sentTotal += length;
            emit updateProgress(sentTotal, int(image->imageSize()));
        }
    }
    return true;
}

bool Bootloader::_compareChunk(const QByteArray &expected, quint32 reportAddress, quint32 offsetBase)
{
    const int length = int(expected.size());
    const char command[3] = {char(PROTO_READ_MULTI), char(length), char(PROTO_EOC)};
    QByteArray actual(length, 0);
    if (!_write(QByteArray(command, 3)) || !_readBytes(reinterpret_cast<uint8_t *>(actual.data()), length, kReplyTimeoutMsecs) ||
        !_readResponse(kReplyTimeoutMsecs)) {
        _errorText = tr("Read failed: %1 at address: 0x%2").arg(_errorText, hex(reportAddress, 8));
        return false;
    }
    for (int i = 0; i < length; ++i) {
        if (expected.at(i) != actual.at(i)) {
            _errorText = tr("Compare failed: expected(0x%1) actual(0x%2) at address: 0x%3")
                             .arg(hex(uint8_t(expected.at(i)), 2), hex(uint8_t(actual.at(i)), 2), hex(offsetBase + uint32_t(i), 8));
            return false;
        }
    }
    return true;
}

bool Bootloader::_binaryVerifyBytes(const FirmwareImage *image)
{
    QFile file(image->binaryFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        _errorText = tr("Unable to open firmware file %1: %2").arg(image->binaryFilePath(), file.errorString());
        return false;
    }
    if (!_sendCommand(PROTO_CHIP_VERIFY, kReplyTimeoutMsecs)) {
        return false;
    }
    const qint64 total = file.size();
    qint64 verified = 0;
    while (verified < total) {
        const int length = int(std::min<qint64>(READ_MULTI_MAX, total - verified));
        const QByteArray chunk = file.read(length);
        if (chunk.size() != length) {
            _errorText = tr("Firmware file read failed: %1").arg(file.errorString());
            return false;
        }
        if (!_compareChunk(chunk, uint32_t(verified), uint32_t(verified))) {
            return false;
        }
        verified += length;
        emit updateProgress(int(verified), int(total));
    }
    return true;
}

bool Bootloader::_binaryVerifyCrc()
{
    const char command[2] = {char(PROTO_GET_CRC), char(PROTO_EOC)};
    uint8_t answer[4] = {0, 0, 0, 0};
    if (!_write(QByteArray(command, 2)) || !_readBytes(answer, 4, 5000) || !_readResponse(kReplyTimeoutMsecs)) {
        return false;
    }
    const uint32_t boardCrc = uint32_t(answer[0]) | (uint32_t(answer[1]) << 8) | (uint32_t(answer[2]) << 16) | (uint32_t(answer[3]) << 24);
    if (boardCrc != _imageCrc) {
        _errorText = tr("CRC mismatch: board(0x%1) file(0x%2)").arg(hex(boardCrc, 4), hex(_imageCrc, 4));
        return false;
    }
    return true;
}

bool Bootloader::_ihxVerifyBytes(const FirmwareImage *image)
{
    int verifiedTotal = 0;
    for (int index = 0; index < image->hexBlockCount(); ++index) {
        uint16_t address = 0;
        QByteArray bytes;
        image->hexBlock(index, address, bytes);
        qCDebug(FirmwareUpgradeVerboseLog) << QStringLiteral("Bootloader::_ihxVerifyBytes - address:0x%1 size:%2 block:%3")
                                                  .arg(address, 0, 16).arg(bytes.size()).arg(index);
        const char load[4] = {char(PROTO_LOAD_ADDRESS), char(address & 0xFF), char((address >> 8) & 0xFF), char(PROTO_EOC)};
        if (!_write(QByteArray(load, 4)) || !_readResponse(kReplyTimeoutMsecs)) {
            _errorText = tr("Unable to set read start address: 0x%2").arg(hex(address, 8));
            return false;
        }
        qsizetype offset = 0;
        while (offset < bytes.size()) {
            const int length = int(std::min<qsizetype>(READ_MULTI_MAX, bytes.size() - offset));
            if (!_compareChunk(bytes.mid(offset, length), address, uint32_t(address) + uint32_t(offset))) {
                return false;
            }
            offset += length;
            verifiedTotal += length;
            emit updateProgress(verifiedTotal, int(image->imageSize()));
        }
    }
    return true;
}

bool Bootloader::reboot()
{
    bool ok = false;
    if (_isSikRadio && !_bootloaderMode) {
        _port.readAll();
        qCDebug(FirmwareUpgradeLog) << "reboot ATZ";
        ok = _write(QByteArrayLiteral("ATZ\r\n"));
    } else {
        qCDebug(FirmwareUpgradeLog) << "reboot";
        ok = _write(QByteArray(1, char(PROTO_BOOT))) && _write(QByteArray(1, char(PROTO_EOC)));
    }
    _port.flush();
    if (ok) {
        // Let the board take the command before the port closes under it.
        _pause(1000);
    }
    return ok;
}
