/*
 * Holds the state of one receiver link: a frame being decoded byte by byte, one batch of
 * configuration keys being built and one acknowledgement being awaited. Bytes enter a state
 * machine that follows the UBX wire order, and its state lives in members, so a frame may be split
 * across reads. Sending and decoding meet in the acknowledgement state, which is why a wait for a
 * reply depends on incoming bytes still being parsed. The buffers and acknowledgement fields exist
 * once per object, so overlapping use would mix up two frames, batches or requests.
 */
#pragma once

#include "GPSBaseStationSupport.h"

#include <cstdint>

// u-blox receivers over UBX: baud-rate search, configuration on the key interface or the legacy
// messages, base-station set-up, and decoding into the position and satellite records.
class GPSDriverUBX : public GPSBaseStationSupport
{
public:
    enum class Interface : uint8_t { UART = 0, SPI = 1 };

    struct Options
    {
        uint8_t dynamicModel = 7;
        float headingOffset = 0;
        uint32_t uart2Baudrate = 57600;
        uint8_t headingMode = 0;
        bool rawOutput = false;
        bool jammingSensitivityHigh = false;
        uint8_t outputRate = 0;
        uint8_t minimumCn0 = 0;
        uint8_t minimumElevation = 0;
        uint8_t dgnssTimeout = 0;
    };

    // The options are kept as a member of their own, so later changes to the caller's struct have
    // no effect. The two records are held by pointer and must stay valid for as long as the driver
    // uses them.
    GPSDriverUBX(Interface interface, GPSDriverCallback callback, void *callbackUser, sensor_gps_s *gps,
                 satellite_info_s *satelliteInfo, const Options &options);
    ~GPSDriverUBX() override;

    int configure(unsigned &baudrate, const GPSDriverConfig &config) override;
    int receive(unsigned timeoutMs) override;
    int reset(GPSRestartType restartType) override;
    bool wantsRtcmInjection() override;
    bool isMovingBase() override;

    uint8_t board() const { return _board; }
    uint8_t dynamicModel() const { return _options.dynamicModel; }
    uint8_t outputRate() const { return _options.outputRate; }

private:
    // States follow the order of a UBX frame on the wire. The length arrives low byte first, so
    // 0x5C then 0x00 means 92 payload bytes.
    enum class DecodeState { sync1, sync2, cls, id, length1, length2, payload, checksumA, checksumB };
    enum class Judgement { handle, ignore, disable, discard };
    // Keeps a refusal apart from silence: a request that gets no reply is still waiting, not
    // notAcknowledged.
    enum class AckState { idle, waiting, acknowledged, notAcknowledged };

    void decodeInit();
    int parseChar(uint8_t byte);
    // The UBX checksum runs from the class byte to the end of the payload, leaving out the two
    // sync bytes and the checksum itself.
    void addChecksum(uint8_t byte);
    void judgeMessage();
    void payloadByte(uint8_t byte);
    int handleMessage();
    void disableMessage();
    void parseMonVerExtension();
    void storeSatellite(int index);
    int handleSurveyIn();
    int handleRelativePosition();

    bool sendMessage(uint16_t msg, const uint8_t *payload, uint16_t length);
    bool sendMessageRate(uint8_t msgClass, uint8_t msgId, uint8_t rate);
    bool configureMessageRateAndAck(uint8_t msgClass, uint8_t msgId, uint8_t rate);
    bool waitForAck(uint16_t msg, unsigned timeoutMs, bool required);

    // A batch is started, filled and then sent, all through the one shared buffer, so two batches
    // can't be built at the same time.
    void valsetStart();
    bool valsetAdd(uint32_t key, uint32_t value, int size);
    void valsetAddPerPort(uint32_t uart1Key, uint8_t value);
    bool valsetSend();
    bool valsetSendAndAck(bool required);

    bool findBaudrate(unsigned &baudrate, unsigned targetBaudrate);
    void drain();
    bool sendLegacyPort(unsigned baudrate);
    int configureDeviceKeys();
    int configureDeviceLegacy();
    int baseStationKeys();
    int baseStationLegacy();
    bool activateRtcmOutput(bool setMeasurementPeriod);
    int headingModeKeys();

    uint16_t measurementPeriodMs();

    sensor_gps_s *_gps;
    satellite_info_s *_satelliteInfo;
    Interface _interface;
    Options _options;

    bool _configured = false;
    bool _keyInterface = false;
    bool _usePvt = false;
    uint8_t _board = 0;
    GPSOutputMode _outputMode = GPSOutputMode::positionOnly;
    uint16_t _inProtocols = 0;
    uint32_t _gnssSystems = 0;
    uint32_t _i2cProtocols = 0;
    bool _restoreDefaults = false;
    unsigned _givenBaudrate = 0;
    unsigned _foundTargetBaudrate = 0;
    uint16_t _outProtocols = 0;

    DecodeState _decodeState = DecodeState::sync1;
    uint16_t _rxMessage = 0;
    uint16_t _rxLength = 0;
    uint16_t _rxCount = 0;
    uint8_t _rxChecksumA = 0;
    uint8_t _rxChecksumB = 0;
    Judgement _judgement = Judgement::handle;
    // A 92-byte NAV-PVT payload just fits. The 16-bit length field can announce up to 65535 bytes,
    // so longer messages can't be held here whole.
    uint8_t _payload[92] = {};
    int _satelliteBlock = 0;

    uint8_t _valset[256] = {};
    int _valsetLength = 0;

    AckState _ackState = AckState::idle;
    // Class and id share these 16 bits, so one message can be awaited at a time.
    uint16_t _ackWaitingMessage = 0;

    bool _gotPosition = false;
    bool _gotVelocity = false;
    uint64_t _lastTimingMicros = 0;
    uint64_t _lastDisableMicros = 0;
};
