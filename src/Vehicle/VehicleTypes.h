#pragma once

#include "mavlink_enums.h"
#include "mavlink_msg_command_ack.h"

// Declarations shared by the vehicle and its command and request services. It holds no data:
// the classes derive from it only to reach these names unqualified.
struct VehicleTypes
{
    // How a queued command ended when the vehicle's acknowledgement does not tell it all.
    typedef enum {
        CommandResultOnly = 0,   // the acknowledgement's result tells everything
        NoResponseToCommand = 1, // no acknowledgement came after the retries, or no link to send on
        DuplicateCommand = 2,    // the same command to the same component is still waiting
    } MavCmdResultFailureCode_t;

    // Called exactly once per queued command.
    typedef void (*MavCmdResultHandler)(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                        MavCmdResultFailureCode_t failureCode);
    // Called for every MAV_RESULT_IN_PROGRESS acknowledgement.
    typedef void (*MavCmdProgressHandler)(void *progressHandlerData, int compId, const mavlink_command_ack_t &ack);

    // Filled by the caller and copied by the queue; the data pointers stay the caller's.
    typedef struct MavCmdAckHandlerInfo_s {
        MavCmdResultHandler resultHandler = nullptr;
        void *resultHandlerData = nullptr;
        MavCmdProgressHandler progressHandler = nullptr;
        void *progressHandlerData = nullptr;
    } MavCmdAckHandlerInfo_t;

    // How a MAV_CMD_REQUEST_MESSAGE exchange ended.
    typedef enum {
        RequestMessageNoFailure = 0,
        RequestMessageFailureCommandError = 1,
        RequestMessageFailureCommandNotAcked = 2,
        RequestMessageFailureMessageNotReceived = 3,
        RequestMessageFailureDuplicate = 4,
    } RequestMessageResultHandlerFailureCode_t;

    typedef void (*RequestMessageResultHandler)(void *resultHandlerData, MAV_RESULT commandResult,
                                                RequestMessageResultHandlerFailureCode_t failureCode,
                                                const mavlink_message_t &message);
};
