#pragma once

#include "SettingsGroup.h"

#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

class Fact;
class SettingsFact;

// The telemetry stream rates asked of ArduPilot vehicles. A changed rate is sent
// at once to the active vehicle through the sender installed at start-up;
// "Controlled By Vehicle" (-1) sends nothing.
class APMMavlinkStreamRateSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *streamRateRawSensors READ streamRateRawSensors CONSTANT)
    Q_PROPERTY(Fact *streamRateExtendedStatus READ streamRateExtendedStatus CONSTANT)
    Q_PROPERTY(Fact *streamRateRCChannels READ streamRateRCChannels CONSTANT)
    Q_PROPERTY(Fact *streamRatePosition READ streamRatePosition CONSTANT)
    Q_PROPERTY(Fact *streamRateExtra1 READ streamRateExtra1 CONSTANT)
    Q_PROPERTY(Fact *streamRateExtra2 READ streamRateExtra2 CONSTANT)
    Q_PROPERTY(Fact *streamRateExtra3 READ streamRateExtra3 CONSTANT)

public:
    explicit APMMavlinkStreamRateSettings(QObject *parent = nullptr);
    ~APMMavlinkStreamRateSettings() override;

    Fact *streamRateRawSensors();
    Fact *streamRateExtendedStatus();
    Fact *streamRateRCChannels();
    Fact *streamRatePosition();
    Fact *streamRateExtra1();
    Fact *streamRateExtra2();
    Fact *streamRateExtra3();

    // Sends a rate to the active vehicle, if any; `stream` is a MAVLink
    // MAV_DATA_STREAM number. Installed by the vehicle side at start-up.
    using StreamRateSender = std::function<void(int stream, quint16 rateHz)>;
    static void setStreamRateSender(StreamRateSender sender);

private slots:
    void _updateStreamRateRawSensors(const QVariant &value);
    void _updateStreamRateExtendedStatus(const QVariant &value);
    void _updateStreamRateRCChannels(const QVariant &value);
    void _updateStreamRatePosition(const QVariant &value);
    void _updateStreamRateExtra1(const QVariant &value);
    void _updateStreamRateExtra2(const QVariant &value);
    void _updateStreamRateExtra3(const QVariant &value);

private:
    // MAVLink MAV_DATA_STREAM numbers.
    enum DataStream {
        DataStreamRawSensors = 1,
        DataStreamExtendedStatus = 2,
        DataStreamRCChannels = 3,
        DataStreamPosition = 6,
        DataStreamExtra1 = 10,
        DataStreamExtra2 = 11,
        DataStreamExtra3 = 12,
    };

    static void _requestStreamRate(DataStream stream, const QVariant &value);

    SettingsFact *_streamRateRawSensorsFact = nullptr;
    SettingsFact *_streamRateExtendedStatusFact = nullptr;
    SettingsFact *_streamRateRCChannelsFact = nullptr;
    SettingsFact *_streamRatePositionFact = nullptr;
    SettingsFact *_streamRateExtra1Fact = nullptr;
    SettingsFact *_streamRateExtra2Fact = nullptr;
    SettingsFact *_streamRateExtra3Fact = nullptr;
};
