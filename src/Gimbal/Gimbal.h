/*
 * Declares the state that the gimbal controller fills from MAVLink messages and that QML reads
 * through properties. Attitude and ids are Fact members whose pointers stay the same for the life
 * of the object, so those properties are constant and the facts report their own changes. The
 * other values have a notify signal each, with both supports properties sharing the one for the
 * capability flags. The public underscore fields are the controller's record of what it has
 * requested and received.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

class GimbalController;

// One gimbal behind a gimbal manager: its attitude as facts, who controls it and the rates the
// operator is commanding. Only the gimbal controller and the keyboard control write to it.
class Gimbal : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the gimbal controller")

    Q_PROPERTY(Fact *absoluteRoll READ absoluteRoll CONSTANT)
    Q_PROPERTY(Fact *absolutePitch READ absolutePitch CONSTANT)
    Q_PROPERTY(Fact *bodyYaw READ bodyYaw CONSTANT)
    Q_PROPERTY(Fact *absoluteYaw READ absoluteYaw CONSTANT)
    Q_PROPERTY(Fact *deviceId READ deviceId CONSTANT)
    Q_PROPERTY(Fact *managerCompid READ managerCompid CONSTANT)
    Q_PROPERTY(float pitchRate READ pitchRate NOTIFY pitchRateChanged)
    Q_PROPERTY(float yawRate READ yawRate NOTIFY yawRateChanged)
    Q_PROPERTY(bool yawLock READ yawLock NOTIFY yawLockChanged)
    Q_PROPERTY(bool retracted READ retracted NOTIFY retractedChanged)
    Q_PROPERTY(bool gimbalHaveControl READ gimbalHaveControl NOTIFY gimbalHaveControlChanged)
    Q_PROPERTY(bool gimbalOthersHaveControl READ gimbalOthersHaveControl NOTIFY gimbalOthersHaveControlChanged)
    Q_PROPERTY(bool supportsRetract READ supportsRetract NOTIFY capabilityFlagsChanged)
    Q_PROPERTY(bool supportsYawLock READ supportsYawLock NOTIFY capabilityFlagsChanged)

public:
    explicit Gimbal(GimbalController *parent);
    ~Gimbal() override;

    // These hand out pointers to members: they stay owned by the gimbal and are valid only as long
    // as it lives.
    Fact *absoluteRoll() { return &_absoluteRollFact; }
    Fact *absolutePitch() { return &_absolutePitchFact; }
    Fact *bodyYaw() { return &_bodyYawFact; }
    Fact *absoluteYaw() { return &_absoluteYawFact; }
    Fact *deviceId() { return &_deviceIdFact; }
    Fact *managerCompid() { return &_managerCompidFact; }

    float pitchRate() const { return _pitchRate; }
    float yawRate() const { return _yawRate; }
    bool yawLock() const { return _yawLock; }
    bool retracted() const { return _retracted; }
    // At most one of the two control flags is set by the controller. Both are false when nobody
    // holds primary control.
    bool gimbalHaveControl() const { return _gimbalHaveControl; }
    bool gimbalOthersHaveControl() const { return _gimbalOthersHaveControl; }
    uint32_t capabilityFlags() const { return _capabilityFlags; }
    bool supportsRetract() const;
    bool supportsYawLock() const;

    // Angles in degrees. Body yaw is relative to the vehicle's nose, absolute yaw is relative to
    // north.
    void setAbsoluteRoll(float value) { _absoluteRollFact.setRawValue(value); }
    void setAbsolutePitch(float value) { _absolutePitchFact.setRawValue(value); }
    void setBodyYaw(float value) { _bodyYawFact.setRawValue(value); }
    void setAbsoluteYaw(float value) { _absoluteYawFact.setRawValue(value); }
    // The controller reads an id of 0 as not set yet, so real ids start at 1.
    void setDeviceId(uint8_t id) { _deviceIdFact.setRawValue(uint(id)); }
    void setManagerCompid(uint8_t compid) { _managerCompidFact.setRawValue(uint(compid)); }
    // Rates in degrees per second. Setting one sends nothing by itself; the controller's
    // sendRate() reads both and sends them.
    void setPitchRate(float rate);
    void setYawRate(float rate);
    void setYawLock(bool yawLock);
    void setRetracted(bool retracted);
    void setGimbalHaveControl(bool haveControl);
    void setGimbalOthersHaveControl(bool othersHaveControl);
    void setCapabilityFlags(uint32_t flags);

    // Completeness bookkeeping of the controller.
    int32_t _requestInformationRetries = 3;
    // Twice as many as the others, because the controller uses the first four attempts to ask for
    // the default rate and the last two for a slow one.
    int32_t _requestStatusRetries = 6;
    int32_t _requestAttitudeRetries = 3;
    // Set by the matching message handler of the controller and not cleared there. All three are
    // needed before the gimbal is offered to the user.
    bool _receivedInformation = false;
    bool _receivedStatus = false;
    bool _receivedAttitude = false;
    // Once true, the controller neither requests more nor adds the gimbal to its list a second
    // time.
    bool _isComplete = false;

signals:
    void pitchRateChanged();
    void yawRateChanged();
    void yawLockChanged();
    void retractedChanged();
    void gimbalHaveControlChanged();
    void gimbalOthersHaveControlChanged();
    void capabilityFlagsChanged();

private:
    // Stays 0, with both supports getters false, until the manager information has arrived.
    uint32_t _capabilityFlags = 0;
    // The fact names differ from the getters: body yaw is gimbalYaw and absolute yaw is
    // gimbalAzimuth.
    Fact _absoluteRollFact{0, QStringLiteral("gimbalRoll"), FactMetaData::valueTypeFloat};
    Fact _absolutePitchFact{0, QStringLiteral("gimbalPitch"), FactMetaData::valueTypeFloat};
    Fact _bodyYawFact{0, QStringLiteral("gimbalYaw"), FactMetaData::valueTypeFloat};
    Fact _absoluteYawFact{0, QStringLiteral("gimbalAzimuth"), FactMetaData::valueTypeFloat};
    Fact _deviceIdFact{0, QStringLiteral("deviceId"), FactMetaData::valueTypeUint8};
    Fact _managerCompidFact{0, QStringLiteral("managerCompid"), FactMetaData::valueTypeUint8};
    float _pitchRate = 0.0f;
    float _yawRate = 0.0f;
    bool _yawLock = false;
    bool _retracted = false;
    bool _gimbalHaveControl = false;
    bool _gimbalOthersHaveControl = false;
};
