#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/StateMachine/OBKStateMachine.h"

#include "MAVLinkLib.h"

#include <QtCore/QString>

class AsyncFunctionState;
class SkippableAsyncState;
class WaitStateBase;

OBK_DECLARE_LOGGING_CATEGORY(InitialConnectStateMachineLog)

// What a new live vehicle runs once: who it is (AUTOPILOT_VERSION), its standard modes, component
// information, parameters, mission, geofence and rally points. Every step ends by completion,
// skip or a second time-out, so the sequence always reaches its end; the vehicle shows the
// weighted progress and hears initialConnectCompleteChanged once the machine has stopped.
class InitialConnectStateMachine : public OBKStateMachine
{
    Q_OBJECT

public:
    InitialConnectStateMachine(Vehicle *vehicle, QObject *parent = nullptr);

    // The reason the last skip test gave, e.g. "(no primary link)".
    QString skipReason() const { return _skipReason; }

public slots:
    void _onSubProgressUpdate(double progressValue);

private:
    void _createStates();
    void _wireTransitions();
    void _wireTimeoutHandling();

    bool _shouldSkipAutopilotVersionRequest() const;
    void _handleAutopilotVersionSuccess(const mavlink_message_t &message);
    void _handleAutopilotVersionFailure();

    bool _skipWhenFlying() const;
    bool _linkOrFlightSkip();
    bool _skipParameters();
    bool _skipGeoFence();
    bool _skipRallyPoints();

    void _requestStandardModes(AsyncFunctionState *state);
    void _requestCompInfo(AsyncFunctionState *state);
    static void _compInfoComplete(void *userData);
    void _requestParameters(SkippableAsyncState *state);
    void _onParametersReady(bool ready);
    void _requestMission(SkippableAsyncState *state);
    void _requestGeoFence(SkippableAsyncState *state);
    void _requestRallyPoints(SkippableAsyncState *state);
    void _setInitialPlanRequestComplete();
    bool _signalComplete();

    Vehicle *_vehicle = nullptr;
    QString _skipReason;

    QAbstractState *_stateAutopilotVersion = nullptr;
    AsyncFunctionState *_stateStandardModes = nullptr;
    AsyncFunctionState *_stateCompInfo = nullptr;
    SkippableAsyncState *_stateParameters = nullptr;
    SkippableAsyncState *_stateMission = nullptr;
    SkippableAsyncState *_stateGeoFence = nullptr;
    SkippableAsyncState *_stateRallyPoints = nullptr;
    QAbstractState *_stateSignalComplete = nullptr;
    QAbstractState *_stateFinal = nullptr;

    QMetaObject::Connection _progressConnection;
    QMetaObject::Connection _cacheCheckFailedConnection;
    QMetaObject::Connection _parametersReadyConnection;
};
