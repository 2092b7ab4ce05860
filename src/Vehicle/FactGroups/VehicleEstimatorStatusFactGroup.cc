/*
 * Fills the estimator facts from ESTIMATOR_STATUS messages and ignores other messages.
 * _flagFacts() ties the flag facts to the message: the constructor uses it to register them and
 * handleMessage() to decode the bits, so both work on the same list.
 */
#include "VehicleEstimatorStatusFactGroup.h"

#include "MAVLinkLib.h"

VehicleEstimatorStatusFactGroup::VehicleEstimatorStatusFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/EstimatorStatusFactGroup.json"), parent)
{
    for (Fact *fact : _flagFacts()) {
        _addFact(fact, fact->name());
    }
    for (Fact *fact : {&_velRatioFact, &_horizPosRatioFact, &_vertPosRatioFact, &_magRatioFact, &_haglRatioFact,
                       &_tasRatioFact, &_horizPosAccuracyFact, &_vertPosAccuracyFact}) {
        _addFact(fact, fact->name());
    }
}

// In bit order of the message's flags.
QList<Fact *> VehicleEstimatorStatusFactGroup::_flagFacts()
{
    // The position in the list is the bit number, so a fact must not be moved or put in between.
    // The GPS glitch flag is bit 10 here, not 15 as in the EKF report.
    return {&_goodAttitudeEsimateFact, &_goodHorizVelEstimateFact, &_goodVertVelEstimateFact,
            &_goodHorizPosRelEstimateFact, &_goodHorizPosAbsEstimateFact, &_goodVertPosAbsEstimateFact,
            &_goodVertPosAGLEstimateFact, &_goodConstPosModeEstimateFact, &_goodPredHorizPosRelEstimateFact,
            &_goodPredHorizPosAbsEstimateFact, &_gpsGlitchFact, &_accelErrorFact};
}

void VehicleEstimatorStatusFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_ESTIMATOR_STATUS) {
        return;
    }
    mavlink_estimator_status_t status;
    mavlink_msg_estimator_status_decode(&message, &status);
    const QList<Fact *> flags = _flagFacts();
    // Bits 0 to 11 are read, one per entry, and higher ones are ignored. Flags of 1025 (1024 + 1)
    // set the first fact and _gpsGlitchFact and clear the other ten.
    for (int bit = 0; bit < flags.size(); ++bit) {
        flags[bit]->setRawValue(bool(status.flags & (1u << bit)));
    }
    // Ratios and accuracies are copied without scaling or limits.
    _velRatioFact.setRawValue(status.vel_ratio);
    _horizPosRatioFact.setRawValue(status.pos_horiz_ratio);
    _vertPosRatioFact.setRawValue(status.pos_vert_ratio);
    _magRatioFact.setRawValue(status.mag_ratio);
    _haglRatioFact.setRawValue(status.hagl_ratio);
    _tasRatioFact.setRawValue(status.tas_ratio);
    _horizPosAccuracyFact.setRawValue(status.pos_horiz_accuracy);
    _vertPosAccuracyFact.setRawValue(status.pos_vert_accuracy);
    _setTelemetryAvailable();
}
