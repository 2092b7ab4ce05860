/*
 * Holds the calibration state a QML page binds to, together with the calls by which that page
 * starts and cancels a calibration. Requests come in through the invokable methods, while vehicle
 * messages and the outcome of a parameter reset arrive through the two slots. The side states and
 * visibility flags sit in two arrays indexed by Side, and the named side properties are thin views
 * of single elements. One signal serves each array, so a change to one side makes QML read its
 * bindings for all six again.
 */
#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

// The PX4 sensors page's controller: starts the on-board calibrations and follows them through
// the vehicle's "[cal] " status lines: progress, the sides to hold the vehicle on, help texts and
// the log the operator reads.
class SensorsComponentController : public FactPanelController
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *statusLog READ statusLog WRITE setStatusLog)
    Q_PROPERTY(QQuickItem *progressBar READ progressBar WRITE setProgressBar)
    Q_PROPERTY(QQuickItem *orientationCalAreaHelpText READ orientationCalAreaHelpText WRITE setOrientationCalAreaHelpText)
    Q_PROPERTY(bool calibrationActive READ calibrationActive NOTIFY calibrationActiveChanged)
    Q_PROPERTY(bool magCalInProgress READ magCalInProgress WRITE setMagCalInProgress NOTIFY calibrationActiveChanged)
    Q_PROPERTY(bool showOrientationCalArea READ showOrientationCalArea WRITE setShowOrientationCalArea NOTIFY showOrientationCalAreaChanged)
    Q_PROPERTY(SideCalState orientationCalDownSideState READ downSideState WRITE setDownSideState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(SideCalState orientationCalUpsideDownSideState READ upsideDownSideState WRITE setUpsideDownSideState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(SideCalState orientationCalLeftSideState READ leftSideState WRITE setLeftSideState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(SideCalState orientationCalRightSideState READ rightSideState WRITE setRightSideState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(SideCalState orientationCalNoseDownSideState READ noseDownSideState WRITE setNoseDownSideState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(SideCalState orientationCalTailDownSideState READ tailDownSideState WRITE setTailDownSideState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(bool orientationCalDownSideVisible READ downSideVisible WRITE setDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalUpsideDownSideVisible READ upsideDownSideVisible WRITE setUpsideDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalLeftSideVisible READ leftSideVisible WRITE setLeftSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalRightSideVisible READ rightSideVisible WRITE setRightSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalNoseDownSideVisible READ noseDownSideVisible WRITE setNoseDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalTailDownSideVisible READ tailDownSideVisible WRITE setTailDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool waitingForCancel READ waitingForCancel WRITE setWaitingForCancel NOTIFY waitingForCancelChanged)

public:
    // Idle has to stay 0: _sideState is initialised with empty braces, so every side starts as the
    // enumerator with that value.
    enum SideCalState {
        SideCalStateIdle = 0,
        SideCalStateIncomplete,
        SideCalStateInProgress,
        SideCalStateCompleted,
    };
    // Registers the enumerators with Qt's meta-object system, so QML can compare a side property
    // with a named value instead of a bare number.
    Q_ENUM(SideCalState)

    // In the order down, upside down, left, right, nose down, tail down.
    enum Side { Down = 0, UpsideDown, Left, Right, NoseDown, TailDown, SideCount };

    explicit SensorsComponentController(QObject *parent = nullptr);

    QQuickItem *statusLog() const { return _statusLog; }
    // Stores the item without emitting anything, as the property has no notify signal; a binding
    // that reads statusLog is not evaluated again when another item is set. The setters for the
    // progress bar and the help text work the same way.
    void setStatusLog(QQuickItem *item) { _statusLog = item; }
    QQuickItem *progressBar() const { return _progressBar; }
    void setProgressBar(QQuickItem *item) { _progressBar = item; }
    QQuickItem *orientationCalAreaHelpText() const { return _orientationCalAreaHelpText; }
    void setOrientationCalAreaHelpText(QQuickItem *item) { _orientationCalAreaHelpText = item; }
    // Read-only for QML. Unlike the getters around it, it has no member of the same name to
    // return; calibrationActiveChanged tells bindings to ask again.
    bool calibrationActive() const;
    bool magCalInProgress() const { return _magCalInProgress; }
    // The property shares calibrationActiveChanged with calibrationActive, so one emission
    // refreshes the bindings of both.
    void setMagCalInProgress(bool inProgress);
    bool showOrientationCalArea() const { return _showOrientationCalArea; }
    void setShowOrientationCalArea(bool show);
    bool waitingForCancel() const { return _waitingForCancel; }
    void setWaitingForCancel(bool waiting);

    // The index is used unchecked here and in sideVisible(). Valid values run from 0 (Down) to 5
    // (TailDown); SideCount is 6 and lies one past the end of both arrays.
    SideCalState sideState(Side side) const { return _sideState[side]; }
    bool sideVisible(Side side) const { return _sideVisible[side]; }
    SideCalState downSideState() const { return _sideState[Down]; }
    SideCalState upsideDownSideState() const { return _sideState[UpsideDown]; }
    SideCalState leftSideState() const { return _sideState[Left]; }
    SideCalState rightSideState() const { return _sideState[Right]; }
    SideCalState noseDownSideState() const { return _sideState[NoseDown]; }
    SideCalState tailDownSideState() const { return _sideState[TailDown]; }
    // The six named setters only fix the index, so a QML write to any side ends in the same
    // function. For example, writing SideCalStateCompleted to orientationCalLeftSideState becomes
    // _setSideState(Left, SideCalStateCompleted), which concerns element 2.
    void setDownSideState(SideCalState state) { _setSideState(Down, state); }
    void setUpsideDownSideState(SideCalState state) { _setSideState(UpsideDown, state); }
    void setLeftSideState(SideCalState state) { _setSideState(Left, state); }
    void setRightSideState(SideCalState state) { _setSideState(Right, state); }
    void setNoseDownSideState(SideCalState state) { _setSideState(NoseDown, state); }
    void setTailDownSideState(SideCalState state) { _setSideState(TailDown, state); }
    bool downSideVisible() const { return _sideVisible[Down]; }
    bool upsideDownSideVisible() const { return _sideVisible[UpsideDown]; }
    bool leftSideVisible() const { return _sideVisible[Left]; }
    bool rightSideVisible() const { return _sideVisible[Right]; }
    bool noseDownSideVisible() const { return _sideVisible[NoseDown]; }
    bool tailDownSideVisible() const { return _sideVisible[TailDown]; }
    // Visibility is kept apart from the calibration state, in its own array and with its own
    // signal, so bindings to the states need not be evaluated again when a side is shown or
    // hidden.
    void setDownSideVisible(bool visible) { _setSideVisible(Down, visible); }
    void setUpsideDownSideVisible(bool visible) { _setSideVisible(UpsideDown, visible); }
    void setLeftSideVisible(bool visible) { _setSideVisible(Left, visible); }
    void setRightSideVisible(bool visible) { _setSideVisible(Right, visible); }
    void setNoseDownSideVisible(bool visible) { _setSideVisible(NoseDown, visible); }
    void setTailDownSideVisible(bool visible) { _setSideVisible(TailDown, visible); }

    Q_INVOKABLE void calibrateCompass();
    Q_INVOKABLE void calibrateGyro();
    Q_INVOKABLE void calibrateAccel();
    Q_INVOKABLE void calibrateLevel();
    Q_INVOKABLE void calibrateAirspeed();
    Q_INVOKABLE void cancelCalibration();
    Q_INVOKABLE bool usingUDPLink() const;
    Q_INVOKABLE void resetFactoryParameters();
    Q_INVOKABLE void resetSidesToIdle();

signals:
    void showOrientationCalAreaChanged();
    void orientationCalSidesStateChanged();
    void orientationCalSidesVisibleChanged();
    // An event rather than the notify signal of a property: there is no value to read afterwards,
    // so QML has to react in a signal handler. The same goes for magCalComplete.
    void resetStatusTextArea();
    void waitingForCancelChanged();
    void magCalComplete();
    void calibrationActiveChanged();

public slots:
    void _handleUASTextMessage(int uasId, int compId, int severity, const QString &text, const QString &description);
    void _handleParametersReset(bool success);

private:
    // Scoped, so that short names such as Failed stay out of the class scope, into which the
    // enumerators of the two plain enums above do spill.
    enum class StopCode { Success, Failed, Cancelled };

    void _startCalibration(int calibrationType);
    void _startListening();
    void _stopListening();
    void _stopCalibration(StopCode code);
    void _refreshParams();
    void _appendStatusLog(const QString &text);
    void _setProgress(double value);
    void _setHelpText(const QString &text);
    void _setAllSides(SideCalState state);
    void _setSideState(Side side, SideCalState state);
    void _setSideVisible(Side side, bool visible);
    // Returns a plain int, which C++ does not turn into a Side without a cast. Check that the
    // result lies between 0 and 5 before using it as an index.
    static int _sideFromWord(const QString &word);

    // The three items belong to the QML side. A QPointer turns null by itself when its item is
    // destroyed, which can happen while the controller lives on, so test it before each use.
    QPointer<QQuickItem> _statusLog;
    QPointer<QQuickItem> _progressBar;
    QPointer<QQuickItem> _orientationCalAreaHelpText;
    bool _showOrientationCalArea = false;
    bool _gyroCalInProgress = false;
    bool _magCalInProgress = false;
    bool _accelCalInProgress = false;
    bool _airspeedCalInProgress = false;
    bool _levelCalInProgress = false;
    // Empty braces make every element false, so no side is visible at first. Both arrays take
    // their length from SideCount, so a new side has to go before it in the enum.
    bool _sideVisible[SideCount] = {};
    SideCalState _sideState[SideCount] = {};
    bool _unknownFirmwareVersion = false;
    bool _waitingForCancel = false;
};
