/*
 * Unpacks EKF_STATUS_REPORT: the variances are copied as they are, and the packed flag word is
 * spread over one boolean fact per listed bit. Other messages are ignored.
 */
#include "VehicleEKFStatusFactGroup.h"

#include "MAVLinkLib.h"

#include <utility>

VehicleEKFStatusFactGroup::VehicleEKFStatusFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/EKFStatusFactGroup.json"), parent)
{
    for (Fact *fact : {&_velocityVarianceFact, &_posHorizVarianceFact, &_posVertVarianceFact, &_compassVarianceFact,
                       &_terrainAltVarianceFact, &_attitudeFact, &_velocityHorizFact, &_velocityVertFact,
                       &_posHorizRelFact, &_posHorizAbsFact, &_posVertAbsFact, &_posVertAglFact, &_constPosModeFact,
                       &_predPosHorizRelFact, &_predPosHorizAbsFact, &_gpsGlitchingFact, &_uninitializedFact}) {
        _addFact(fact, fact->name());
    }
}

void VehicleEKFStatusFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_EKF_STATUS_REPORT) {
        return;
    }
    mavlink_ekf_status_report_t report;
    mavlink_msg_ekf_status_report_decode(&message, &report);
    _velocityVarianceFact.setRawValue(report.velocity_variance);
    _posHorizVarianceFact.setRawValue(report.pos_horiz_variance);
    _posVertVarianceFact.setRawValue(report.pos_vert_variance);
    _compassVarianceFact.setRawValue(report.compass_variance);
    _terrainAltVarianceFact.setRawValue(report.terrain_alt_variance);
    // The bit numbers are written out because they do not run on without a gap: gpsGlitching is
    // bit 15 and uninitialized bit 10. A wrong number would feed a fact from another flag.
    const std::pair<Fact *, int> flags[] = {
        {&_attitudeFact, 0}, {&_velocityHorizFact, 1}, {&_velocityVertFact, 2}, {&_posHorizRelFact, 3},
        {&_posHorizAbsFact, 4}, {&_posVertAbsFact, 5}, {&_posVertAglFact, 6}, {&_constPosModeFact, 7},
        {&_predPosHorizRelFact, 8}, {&_predPosHorizAbsFact, 9}, {&_gpsGlitchingFact, 15}, {&_uninitializedFact, 10},
    };
    for (const auto &[fact, bit] : flags) {
        // Clear bits are written too, so a flag falls back to false. Flags of 1027 (1024 + 2 + 1)
        // set uninitialized, velocityHoriz and attitude; the cast stores true and not 1024.
        fact->setRawValue(bool(report.flags & (1u << bit)));
    }
    _setTelemetryAvailable();
}
