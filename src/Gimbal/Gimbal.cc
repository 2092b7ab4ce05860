/*
 * Holds the state of one gimbal and announces changes to it. The plain values go through store(),
 * which signals only on a real change, while the attitude and id values are facts registered with
 * the group in the constructor.
 */
#include "Gimbal.h"

#include "Gimbal/GimbalController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(GimbalLog, "Gimbal.Gimbal")

namespace {

constexpr uint32_t kCapHasRetract = 1;     // GIMBAL_MANAGER_CAP_FLAGS_HAS_RETRACT
constexpr uint32_t kCapHasYawLock = 1024;  // GIMBAL_MANAGER_CAP_FLAGS_HAS_YAW_LOCK

// Writes the member before emitting, so a slot that reads the getter sees the new value. An equal
// value emits nothing, which matters as the controller repeats the same setters with each message.
template <typename T, typename Signal>
void store(Gimbal *gimbal, T &member, T value, Signal signal)
{
    if (member != value) {
        member = value;
        emit(gimbal->*signal)();
    }
}

} // namespace

Gimbal::Gimbal(GimbalController *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/GimbalFact.json"), parent)
{
    // The fact's own name is its key in the group. The starting 0 has a meaning for the two ids:
    // the controller takes it as not known yet.
    for (Fact *fact : {&_absoluteRollFact, &_absolutePitchFact, &_bodyYawFact, &_absoluteYawFact, &_deviceIdFact,
                       &_managerCompidFact}) {
        _addFact(fact, fact->name());
        fact->setRawValue(0);
    }
    qCDebug(GimbalLog) << "New gimbal" << this;
}

Gimbal::~Gimbal() = default;

bool Gimbal::supportsRetract() const
{
    return (_capabilityFlags & kCapHasRetract) != 0;
}

bool Gimbal::supportsYawLock() const
{
    return (_capabilityFlags & kCapHasYawLock) != 0;
}

void Gimbal::setPitchRate(float rate)
{
    store(this, _pitchRate, rate, &Gimbal::pitchRateChanged);
}

void Gimbal::setYawRate(float rate)
{
    store(this, _yawRate, rate, &Gimbal::yawRateChanged);
}

void Gimbal::setYawLock(bool yawLock)
{
    store(this, _yawLock, yawLock, &Gimbal::yawLockChanged);
}

void Gimbal::setRetracted(bool retracted)
{
    store(this, _retracted, retracted, &Gimbal::retractedChanged);
}

void Gimbal::setGimbalHaveControl(bool haveControl)
{
    store(this, _gimbalHaveControl, haveControl, &Gimbal::gimbalHaveControlChanged);
}

void Gimbal::setGimbalOthersHaveControl(bool othersHaveControl)
{
    store(this, _gimbalOthersHaveControl, othersHaveControl, &Gimbal::gimbalOthersHaveControlChanged);
}

void Gimbal::setCapabilityFlags(uint32_t flags)
{
    store(this, _capabilityFlags, flags, &Gimbal::capabilityFlagsChanged);
}
