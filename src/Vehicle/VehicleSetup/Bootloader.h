#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>
#include <QtSerialPort/QSerialPort>

class FirmwareImage;

OBK_DECLARE_LOGGING_CATEGORY(FirmwareUpgradeLog)
OBK_DECLARE_LOGGING_CATEGORY(FirmwareUpgradeVerboseLog)

// Client of the serial bootloader of PX4-style boards, and of SiK radios once AT commands have
// moved them into the same byte protocol. Every call is a blocking exchange on the upgrade
// worker's thread; a failure returns false and leaves its reason in errorString().
class Bootloader : public QObject
{
    Q_OBJECT

public:
    explicit Bootloader(bool sikRadio, QObject *parent = nullptr);
    ~Bootloader() override;

    bool open(const QString &portName);
    void close();
    bool getBoardInfo(uint32_t &bootloaderVersion, uint32_t &boardId, uint32_t &flashSize);
    bool prepareForFlash();
    bool eraseFlash();
    bool programImage(const FirmwareImage *image);
    bool verifyImage(const FirmwareImage *image);
    bool reboot();
    QString errorString() const { return _errorText; }

    // For tests: every time-out and every settling pause is multiplied by its factor, so a silent
    // peer fails in milliseconds instead of seconds. 1.0 each in the program.
    static void setTimeScale(double timeoutScale, double pauseScale);

    // The flash CRC of the bootloader: CRC-32 with the reflected 0xEDB88320 table, initial value 0,
    // no final inversion.
    static uint32_t crc32(const uint8_t *bytes, qsizetype count, uint32_t state);

    enum : uint8_t {
        PROTO_OK = 0x10,
        PROTO_FAILED = 0x11,
        PROTO_INSYNC = 0x12,
        PROTO_INVALID = 0x13,
        PROTO_BAD_SILICON_REV = 0x14,
        PROTO_EOC = 0x20,
        PROTO_GET_SYNC = 0x21,
        PROTO_GET_DEVICE = 0x22,
        PROTO_CHIP_ERASE = 0x23,
        PROTO_CHIP_VERIFY = 0x24,
        PROTO_LOAD_ADDRESS = 0x24,
        PROTO_PROG_MULTI = 0x27,
        PROTO_READ_MULTI = 0x28,
        PROTO_GET_CRC = 0x29,
        PROTO_BOOT = 0x30,
    };
    enum : uint8_t { INFO_BL_REV = 1, INFO_BOARD_ID = 2, INFO_FLASH_SIZE = 4 };
    static constexpr int PROG_MULTI_MAX = 64;
    static constexpr int READ_MULTI_MAX = 40;

signals:
    void updateProgress(int curr, int total);

private:
    bool _write(const QByteArray &bytes);
    bool _readBytes(uint8_t *buffer, qint64 count, int timeoutMsecs);
    QString _readTextLine(int timeoutMsecs);
    bool _readResponse(int timeoutMsecs);
    bool _sendCommand(uint8_t command, int timeoutMsecs);
    bool _readDeviceInfo(uint8_t param, uint32_t &value);
    bool _syncBootloader();
    bool _sikBoardInfo();
    bool _binaryProgram(const FirmwareImage *image);
    bool _ihxProgram(const FirmwareImage *image);
    bool _binaryVerifyBytes(const FirmwareImage *image);
    bool _binaryVerifyCrc();
    bool _ihxVerifyBytes(const FirmwareImage *image);
    bool _compareChunk(const QByteArray &expected, quint32 reportAddress, quint32 offsetBase);
    void _pause(int msecs);
    static int _scaledTimeout(int msecs);

    QSerialPort _port;
    bool _isSikRadio = false;
    bool _bootloaderMode = false;
    uint32_t _boardId = 0;
    uint32_t _flashSize = 0;
    uint32_t _bootloaderVersion = 0;
    uint32_t _imageCrc = 0;
    QString _errorText;
};
