/*
 * Merges the integrity states of up to two receivers into one set of Facts. bindToGps connects to
 * each receiver's gnssIntegrityReceived signal; each signal clears the stale flag, starts the
 * timer and recomputes the merged states. When the timer runs out, the states go back to 255 and
 * the flag is set again. Inside the calculation an absent state is -1, so that it loses every
 * comparison, and stored() turns it back into 255.
 */
#include "VehicleGPSAggregateFactGroup.h"

#include "VehicleGPSFactGroup.h"

#include <algorithm>

namespace {
// The same value the receivers' own Facts hold before their first report.
constexpr int kNoState = 255;

// -1 when the receiver is missing or has not reported.
int receiverState(VehicleGPSFactGroup *gps, Fact *(VehicleGPSFactGroup::*fact)())
{
    if (!gps) {
        return -1;
    }
    const QVariant value = (gps->*fact)()->rawValue();
    bool ok = false;
    const int state = value.toInt(&ok);
    return (!value.isValid() || !ok || state == kNoState) ? -1 : state;
}

// Error outranks Ok, Ok outranks Initializing, then Disabled, then Unknown.
int authenticationRank(int state)
{
    switch (state) {
    case 2: return 4;
    case 3: return 3;
    case 1: return 2;
    case 4: return 1;
    case 0: return 0;
    default: return -1;
    }
}

int stored(int state)
{
    return state < 0 ? kNoState : state;
}
} // namespace

VehicleGPSAggregateFactGroup::VehicleGPSAggregateFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/GPSFact.json"), parent)
{
    // All four Facts are registered, but only the three states start at 255; the flag starts as
    // true.
    for (Fact *fact : {&_spoofingStateFact, &_jammingStateFact, &_authenticationStateFact, &_isStaleFact}) {
        _addFact(fact, fact->name());
    }
    for (Fact *fact : {&_spoofingStateFact, &_jammingStateFact, &_authenticationStateFact}) {
        fact->setRawValue(kNoState);
    }
    _isStaleFact.setRawValue(true);

    _staleTimer.setSingleShot(true);
    _staleTimer.setInterval(kStaleTimeoutMsecs);
    (void) connect(&_staleTimer, &OBKTimer::timeout, this, &VehicleGPSAggregateFactGroup::_onStaleTimeout);
}

void VehicleGPSAggregateFactGroup::bindToGps(VehicleGPSFactGroup *gps1, VehicleGPSFactGroup *gps2)
{
    // The old connections go first; otherwise binding the same receiver again would run the slot
    // twice per report.
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        (void) disconnect(connection);
    }
    _connections.clear();
    _gps1 = gps1;
    _gps2 = gps2;
    for (VehicleGPSFactGroup *gps : {gps1, gps2}) {
        if (gps) {
            _connections.append(connect(gps, &VehicleGPSFactGroup::gnssIntegrityReceived, this,
                                        &VehicleGPSAggregateFactGroup::_onIntegrityUpdated));
        }
    }
    // Shows states already known at once. Binding is not a report, so the stale flag and timer are
    // left alone.
    _updateAggregates();
}

void VehicleGPSAggregateFactGroup::_updateAggregates()
{
    // For spoofing and jamming the higher number wins: -1 and 1 give 1, and two times -1 gives
    // 255.
    _spoofingStateFact.setRawValue(stored(std::max(receiverState(_gps1, &VehicleGPSFactGroup::spoofingState),
                                                   receiverState(_gps2, &VehicleGPSFactGroup::spoofingState))));
    _jammingStateFact.setRawValue(stored(std::max(receiverState(_gps1, &VehicleGPSFactGroup::jammingState),
                                                  receiverState(_gps2, &VehicleGPSFactGroup::jammingState))));
    const int auth1 = receiverState(_gps1, &VehicleGPSFactGroup::authenticationState);
    const int auth2 = receiverState(_gps2, &VehicleGPSFactGroup::authenticationState);
    const int rank1 = authenticationRank(auth1);
    const int rank2 = authenticationRank(auth2);
    // Authentication values are not in order of severity, so ranks are compared: 3 against 2 gives
    // 2. A tie keeps the first receiver's value.
    const int winner = rank2 > rank1 ? auth2 : auth1;
    _authenticationStateFact.setRawValue(stored(authenticationRank(winner) < 0 ? -1 : winner));
}

void VehicleGPSAggregateFactGroup::_onIntegrityUpdated()
{
    _isStaleFact.setRawValue(false);
    _staleTimer.start();
    _updateAggregates();
}

void VehicleGPSAggregateFactGroup::_onStaleTimeout()
{
    // Only the merged Facts are cleared; the receivers keep their last reported states.
    for (Fact *fact : {&_spoofingStateFact, &_jammingStateFact, &_authenticationStateFact}) {
        fact->setRawValue(kNoState);
    }
    _isStaleFact.setRawValue(true);
}
