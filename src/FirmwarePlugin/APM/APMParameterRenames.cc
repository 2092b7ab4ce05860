/*
 * Builds, for each vehicle kind, a map from major version to minor version to parameter name
 * pairs. The constant lists hold the pairs with the newer name first and the older name second,
 * and `renameMap` joins the lists a vehicle needs into one name map. Each accessor builds its map
 * on the first call and then returns the same object. The minor version used as a key is the one
 * that introduced the newer names, and `highestMinorVersion` has to cover the largest of these
 * keys.
 */
#include "APMParameterRenames.h"

#include <initializer_list>

namespace {

using RenamePairs = std::initializer_list<std::pair<const char *, const char *>>;
using RenameMap = FirmwarePlugin::remapParamNameMajorVersionMap_t;

// Position controller, waypoint and attitude names Copter and Sub share.
constexpr RenamePairs multicopterControl = {
    {"PSC_NE_VEL_P", "PSC_VELXY_P"},       {"PSC_NE_VEL_I", "PSC_VELXY_I"},
    {"PSC_NE_VEL_D", "PSC_VELXY_D"},       {"PSC_NE_VEL_IMAX", "PSC_VELXY_IMAX"},
    {"PSC_NE_VEL_FLTE", "PSC_VELXY_FLTE"}, {"PSC_NE_VEL_FLTD", "PSC_VELXY_FLTD"},
    {"PSC_NE_VEL_FF", "PSC_VELXY_FF"},     {"PSC_D_VEL_P", "PSC_VELZ_P"},
    {"PSC_D_VEL_I", "PSC_VELZ_I"},         {"PSC_D_VEL_D", "PSC_VELZ_D"},
    {"PSC_D_VEL_IMAX", "PSC_VELZ_IMAX"},   {"PSC_D_VEL_FLTE", "PSC_VELZ_FLTE"},
    {"PSC_D_VEL_FF", "PSC_VELZ_FF"},       {"PSC_D_ACC_P", "PSC_ACCZ_P"},
    {"PSC_D_ACC_I", "PSC_ACCZ_I"},         {"PSC_D_ACC_D", "PSC_ACCZ_D"},
    {"PSC_D_ACC_IMAX", "PSC_ACCZ_IMAX"},   {"PSC_D_ACC_FLTD", "PSC_ACCZ_FLTD"},
    {"PSC_D_ACC_FLTE", "PSC_ACCZ_FLTE"},   {"PSC_D_ACC_FLTT", "PSC_ACCZ_FLTT"},
    {"PSC_D_ACC_FF", "PSC_ACCZ_FF"},       {"PSC_D_ACC_SMAX", "PSC_ACCZ_SMAX"},
    {"PSC_NE_POS_P", "PSC_POSXY_P"},       {"PSC_D_POS_P", "PSC_POSZ_P"},
    {"WP_ACC", "WPNAV_ACCEL"},             {"WP_ACC_CNR", "WPNAV_ACCEL_C"},
    {"WP_ACC_Z", "WPNAV_ACCEL_Z"},         {"WP_RADIUS_M", "WPNAV_RADIUS"},
    {"WP_SPD", "WPNAV_SPEED"},             {"WP_SPD_DN", "WPNAV_SPEED_DN"},
    {"WP_SPD_UP", "WPNAV_SPEED_UP"},       {"ATC_ACC_R_MAX", "ATC_ACCEL_R_MAX"},
    {"ATC_ACC_P_MAX", "ATC_ACCEL_P_MAX"},  {"ATC_ACC_Y_MAX", "ATC_ACCEL_Y_MAX"},
    {"ATC_RATE_WPY_MAX", "ATC_SLEW_YAW"},  {"CIRCLE_RADIUS_M", "CIRCLE_RADIUS"},
    {"EK3_FLOW_MAX", "EK3_MAX_FLOW"},
};

// These pairs are added to the shared ones for Copter alone. Many of the newer names end in a
// unit, as RTL_ALT_M does for RTL_ALT, but the table replaces names only and converts no value.
constexpr RenamePairs copterOnly = {
    {"RTL_ALT_M", "RTL_ALT"},
    {"RTL_SPEED_MS", "RTL_SPEED"},
    {"RTL_ALT_FINAL_M", "RTL_ALT_FINAL"},
    {"RTL_CLIMB_MIN_M", "RTL_CLIMB_MIN"},
    {"LAND_SPD_MS", "LAND_SPEED"},
    {"LAND_SPD_HIGH_MS", "LAND_SPEED_HIGH"},
    {"LAND_ALT_LOW_M", "LAND_ALT_LOW"},
    {"LOIT_SPEED_MS", "LOIT_SPEED"},
    {"LOIT_ACC_MAX_M", "LOIT_ACC_MAX"},
    {"LOIT_BRK_ACC_M", "LOIT_BRK_ACCEL"},
    {"LOIT_BRK_JRK_M", "LOIT_BRK_JERK"},
    {"PILOT_ACC_Z", "PILOT_ACCEL_Z"},
    {"PILOT_SPD_UP", "PILOT_SPEED_UP"},
    {"PILOT_SPD_DN", "PILOT_SPEED_DN"},
    {"PILOT_TKO_ALT_M", "PILOT_TKOFF_ALT"},
    {"ATC_ANGLE_MAX", "ANGLE_MAX"},
    {"PHLD_BRK_ANGLE", "PHLD_BRAKE_ANGLE"},
    {"PHLD_BRK_RATE", "PHLD_BRAKE_RATE"},
};

// A list of its own, so that several vehicle maps can include the pair without repeating it.
constexpr RenamePairs armingChecks = {{"ARMING_SKIPCHK", "ARMING_CHECK"}};

// Kept apart from the 4.7 list because a Plane on 4.6 already knows these newer names. Merged into
// that list, they would be turned back into names that such a vehicle no longer uses.
constexpr RenamePairs planeBefore45 = {
    {"AIRSPEED_MIN", "ARSPD_FBW_MIN"},
    {"AIRSPEED_MAX", "ARSPD_FBW_MAX"},
    {"RTL_ALTITUDE", "ALT_HOLD_RTL"},
};

// Mostly the Plane counterparts of the shared multicopter names. Full names are spelled out
// because the prefixes differ by more than a leading "Q_": PSC_NE_VEL_P corresponds to
// Q_P_NE_VEL_P, and ATC_ACC_R_MAX to Q_A_ACC_R_MAX.
constexpr RenamePairs planeBefore47 = {
    {"Q_A_ANGLE_MAX", "Q_ANGLE_MAX"},         {"Q_A_ACC_R_MAX", "Q_A_ACCEL_R_MAX"},
    {"Q_A_ACC_P_MAX", "Q_A_ACCEL_P_MAX"},     {"Q_A_ACC_Y_MAX", "Q_A_ACCEL_Y_MAX"},
    {"Q_A_RATE_WPY_MAX", "Q_A_SLEW_YAW"},     {"Q_LOIT_SPEED_MS", "Q_LOIT_SPEED"},
    {"Q_LOIT_ACC_MAX_M", "Q_LOIT_ACC_MAX"},   {"Q_LOIT_BRK_ACC_M", "Q_LOIT_BRK_ACCEL"},
    {"Q_LOIT_BRK_JRK_M", "Q_LOIT_BRK_JERK"},  {"Q_PILOT_SPD_UP", "Q_PILOT_SPEED_UP"},
    {"Q_PILOT_SPD_DN", "Q_PILOT_SPEED_DN"},   {"Q_PILOT_TKO_ALT_M", "Q_PILOT_TKOFF_ALT"},
    {"Q_P_NE_VEL_P", "Q_P_VELXY_P"},          {"Q_P_NE_VEL_I", "Q_P_VELXY_I"},
    {"Q_P_NE_VEL_D", "Q_P_VELXY_D"},          {"Q_P_NE_VEL_IMAX", "Q_P_VELXY_IMAX"},
    {"Q_P_NE_VEL_FLTE", "Q_P_VELXY_FLTE"},    {"Q_P_NE_VEL_FLTD", "Q_P_VELXY_FLTD"},
    {"Q_P_NE_VEL_FF", "Q_P_VELXY_FF"},        {"Q_P_D_VEL_P", "Q_P_VELZ_P"},
    {"Q_P_D_VEL_I", "Q_P_VELZ_I"},            {"Q_P_D_VEL_D", "Q_P_VELZ_D"},
    {"Q_P_D_VEL_IMAX", "Q_P_VELZ_IMAX"},      {"Q_P_D_VEL_FLTE", "Q_P_VELZ_FLTE"},
    {"Q_P_D_VEL_FF", "Q_P_VELZ_FF"},          {"Q_P_D_ACC_P", "Q_P_ACCZ_P"},
    {"Q_P_D_ACC_I", "Q_P_ACCZ_I"},            {"Q_P_D_ACC_D", "Q_P_ACCZ_D"},
    {"Q_P_D_ACC_IMAX", "Q_P_ACCZ_IMAX"},      {"Q_P_D_ACC_FLTD", "Q_P_ACCZ_FLTD"},
    {"Q_P_D_ACC_FLTE", "Q_P_ACCZ_FLTE"},      {"Q_P_D_ACC_FLTT", "Q_P_ACCZ_FLTT"},
    {"Q_P_D_ACC_FF", "Q_P_ACCZ_FF"},          {"Q_P_D_ACC_SMAX", "Q_P_ACCZ_SMAX"},
    {"Q_WP_ACC", "Q_WP_ACCEL"},               {"Q_WP_ACC_CNR", "Q_WP_ACCEL_C"},
    {"Q_WP_ACC_Z", "Q_WP_ACCEL_Z"},           {"Q_WP_RADIUS_M", "Q_WP_RADIUS"},
    {"Q_WP_SPD", "Q_WP_SPEED"},               {"Q_WP_SPD_DN", "Q_WP_SPEED_DN"},
    {"Q_WP_SPD_UP", "Q_WP_SPEED_UP"},         {"EK3_FLOW_MAX", "EK3_MAX_FLOW"},
};

// The same pair also stands in `multicopterControl` and `planeBefore47`, so a change to it belongs
// in all three lists.
constexpr RenamePairs roverBefore47 = {{"EK3_FLOW_MAX", "EK3_MAX_FLOW"}};

// Joins the lists in the order given, with the newer name as the key. Should two lists contain the
// same newer name, the insert lets the later list win.
FirmwarePlugin::remapParamNameMap_t renameMap(std::initializer_list<RenamePairs> lists)
{
    FirmwarePlugin::remapParamNameMap_t map;
    for (const RenamePairs &pairs : lists) {
        for (const auto &[ours, older] : pairs) {
            map.insert(QString::fromLatin1(ours), QString::fromLatin1(older));
        }
    }
    return map;
}

} // namespace

namespace APMParameterRenames {

const RenameMap &copter()
{
    // Read from the outside in: major 4, minor 7, then the names. For a Copter on 4.6,
    // PSC_NE_VEL_P therefore leads to PSC_VELXY_P. The static is initialised once, and the
    // returned reference stays valid until the program ends.
    static const RenameMap map{{4, {{7, renameMap({multicopterControl, copterOnly})}}}};
    return map;
}

const RenameMap &plane()
{
    // The only map with two steps. On 4.4 both apply, giving ARSPD_FBW_MIN for AIRSPEED_MIN and
    // Q_WP_SPEED for Q_WP_SPD; on 4.6 only the second does.
    static const RenameMap map{{4, {{5, renameMap({planeBefore45})}, {7, renameMap({planeBefore47, armingChecks})}}}};
    return map;
}

const RenameMap &rover()
{
    static const RenameMap map{{4, {{7, renameMap({roverBefore47, armingChecks})}}}};
    return map;
}

const RenameMap &sub()
{
    // Sub shares the controller names with Copter but takes none of the `copterOnly` pairs.
    static const RenameMap map{{4, {{7, renameMap({multicopterControl, armingChecks})}}}};
    return map;
}

int highestMinorVersion(int majorVersion)
{
    // Must rise together with the largest minor key in the maps above. One answer serves all
    // kinds, as each of them has an entry for 7.
    return majorVersion == 4 ? 7 : -1;
}

} // namespace APMParameterRenames
