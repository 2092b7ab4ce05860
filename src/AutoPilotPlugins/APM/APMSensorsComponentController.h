/*
 * Declares the state a QML page binds to and the machinery that changes it. The page hands in its
 * own items, calls the invokable methods and reads results through properties. Those properties
 * mostly read small arrays indexed by side or by compass, and a group of them shares one notify
 * signal, so code that changes an array has to emit the matching signal itself. The private half
 * holds the state of the current run, which the three reply slots advance and _stopCalibration
 * closes.
 */
#pragma once

#include "FactSystem/FactPanelController.h"
#include "MAVLink/OBKMAVLink.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>

// Forward declarations keep the heavy headers out of this one. The generated meta-object code
// needs the complete types, which the Q_MOC_INCLUDE lines in the class supply.
class APMSensorsComponent;
class LinkInterface;
class QQuickItem;
// Repeats the struct tag and typedef of the MAVLink headers; both must match them exactly, or
// including both headers fails to compile.
struct __mavlink_message;
typedef struct __mavlink_message mavlink_message_t;

// Runs the ArduPilot sensor calibrations of the sensors page: accelerometers (six sides or simple),
// onboard and fast compass calibration, gyros, level, pressure and compass-motor interference. It
// sends the commands, follows the vehicle's replies and moves the page's progress bar, buttons,
// status log and six-side display.
class APMSensorsComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("QtQuick/QQuickItem")
    Q_MOC_INCLUDE("Comms/LinkInterface.h")
    Q_MOC_INCLUDE("MAVLinkLib.h")
    Q_PROPERTY(QQuickItem *statusLog MEMBER _statusLog)
    Q_PROPERTY(QQuickItem *progressBar MEMBER _progressBar)
    Q_PROPERTY(QQuickItem *nextButton MEMBER _nextButton)
    Q_PROPERTY(QQuickItem *cancelButton MEMBER _cancelButton)
    Q_PROPERTY(QQuickItem *orientationCalAreaHelpText MEMBER _orientationCalAreaHelpText)
    Q_PROPERTY(bool compassSetupNeeded READ compassSetupNeeded NOTIFY setupNeededChanged)
    Q_PROPERTY(bool accelSetupNeeded READ accelSetupNeeded NOTIFY setupNeededChanged)
    Q_PROPERTY(bool showOrientationCalArea MEMBER _showOrientationCalArea NOTIFY showOrientationCalAreaChanged)
    Q_PROPERTY(bool orientationCalDownSideDone READ orientationCalDownSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalUpsideDownSideDone READ orientationCalUpsideDownSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalLeftSideDone READ orientationCalLeftSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalRightSideDone READ orientationCalRightSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalNoseDownSideDone READ orientationCalNoseDownSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalTailDownSideDone READ orientationCalTailDownSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalDownSideVisible READ orientationCalDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalUpsideDownSideVisible READ orientationCalUpsideDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalLeftSideVisible READ orientationCalLeftSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalRightSideVisible READ orientationCalRightSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalNoseDownSideVisible READ orientationCalNoseDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalTailDownSideVisible READ orientationCalTailDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalDownSideInProgress READ orientationCalDownSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalUpsideDownSideInProgress READ orientationCalUpsideDownSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalLeftSideInProgress READ orientationCalLeftSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalRightSideInProgress READ orientationCalRightSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalNoseDownSideInProgress READ orientationCalNoseDownSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalTailDownSideInProgress READ orientationCalTailDownSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalDownSideRotate READ orientationCalDownSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool orientationCalUpsideDownSideRotate READ orientationCalUpsideDownSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool orientationCalLeftSideRotate READ orientationCalLeftSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool orientationCalRightSideRotate READ orientationCalRightSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool orientationCalNoseDownSideRotate READ orientationCalNoseDownSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool orientationCalTailDownSideRotate READ orientationCalTailDownSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool waitingForCancel MEMBER _waitingForCancel NOTIFY waitingForCancelChanged)
    Q_PROPERTY(bool calibrationActive READ calibrationActive NOTIFY calibrationActiveChanged)
    Q_PROPERTY(bool compass1CalSucceeded READ compass1CalSucceeded NOTIFY compass1CalSucceededChanged)
    Q_PROPERTY(bool compass2CalSucceeded READ compass2CalSucceeded NOTIFY compass2CalSucceededChanged)
    Q_PROPERTY(bool compass3CalSucceeded READ compass3CalSucceeded NOTIFY compass3CalSucceededChanged)
    Q_PROPERTY(double compass1CalFitness READ compass1CalFitness NOTIFY compass1CalFitnessChanged)
    Q_PROPERTY(double compass2CalFitness READ compass2CalFitness NOTIFY compass2CalFitnessChanged)
    Q_PROPERTY(double compass3CalFitness READ compass3CalFitness NOTIFY compass3CalFitnessChanged)

public:
    explicit APMSensorsComponentController(QObject *parent = nullptr);
    // Writes back a compass fitness limit that is still pending.
    ~APMSensorsComponentController() override;

    Q_INVOKABLE void calibrateCompass();
    // True runs the one-step calibration that reports to the log, false the six-side one with its
    // own display.
    Q_INVOKABLE void calibrateAccel(bool doSimpleAccelCal);
    // Latitude and longitude come before the mask here, but the command carries the mask first.
    // Bit 0 of the mask is the first compass.
    Q_INVOKABLE void calibrateCompassNorth(float lat, float lon, int mask);
    Q_INVOKABLE void calibrateGyro();
    Q_INVOKABLE void calibrateMotorInterference();
    Q_INVOKABLE void levelHorizon();
    Q_INVOKABLE void calibratePressure();
    // Returns before the vehicle has confirmed anything. For other types than the compass,
    // waitingForCancel is true in the meantime.
    Q_INVOKABLE void cancelCalibration();
    Q_INVOKABLE void nextClicked();
    // False as well when there is no vehicle, link or link configuration.
    Q_INVOKABLE bool usingUDPLink() const;

    bool compassSetupNeeded() const;
    bool accelSetupNeeded() const;
    // Derived from _calType, so a change between none and some type must be followed by
    // calibrationActiveChanged, or the page keeps its old state.
    bool calibrationActive() const { return _calType != OBKMAVLink::CalibrationNone; }

    // Index 0 belongs to compass 1. After a run, a compass that took no part reads as succeeded
    // with fitness 0. During a run an entry may change before its signal is sent, since the
    // signals wait for the last report.
    bool compass1CalSucceeded() const { return _rgCompassCalSucceeded[0]; }
    bool compass2CalSucceeded() const { return _rgCompassCalSucceeded[1]; }
    bool compass3CalSucceeded() const { return _rgCompassCalSucceeded[2]; }
    double compass1CalFitness() const { return _rgCompassCalFitness[0]; }
    double compass2CalFitness() const { return _rgCompassCalFitness[1]; }
    double compass3CalFitness() const { return _rgCompassCalFitness[2]; }

    // The side getters read the four arrays by Side value. Each group of six has a single notify
    // signal, so one emit makes QML read all six again.
    bool orientationCalDownSideDone() const { return _done[SideDown]; }
    bool orientationCalUpsideDownSideDone() const { return _done[SideUpsideDown]; }
    bool orientationCalLeftSideDone() const { return _done[SideLeft]; }
    bool orientationCalRightSideDone() const { return _done[SideRight]; }
    bool orientationCalNoseDownSideDone() const { return _done[SideNoseDown]; }
    bool orientationCalTailDownSideDone() const { return _done[SideTailDown]; }
    // The six visible flags are set together when a six-side run starts. Hiding the display
    // afterwards is the work of showOrientationCalArea, not of these.
    bool orientationCalDownSideVisible() const { return _visible[SideDown]; }
    bool orientationCalUpsideDownSideVisible() const { return _visible[SideUpsideDown]; }
    bool orientationCalLeftSideVisible() const { return _visible[SideLeft]; }
    bool orientationCalRightSideVisible() const { return _visible[SideRight]; }
    bool orientationCalNoseDownSideVisible() const { return _visible[SideNoseDown]; }
    bool orientationCalTailDownSideVisible() const { return _visible[SideTailDown]; }
    bool orientationCalDownSideInProgress() const { return _inProgress[SideDown]; }
    bool orientationCalUpsideDownSideInProgress() const { return _inProgress[SideUpsideDown]; }
    bool orientationCalLeftSideInProgress() const { return _inProgress[SideLeft]; }
    bool orientationCalRightSideInProgress() const { return _inProgress[SideRight]; }
    bool orientationCalNoseDownSideInProgress() const { return _inProgress[SideNoseDown]; }
    bool orientationCalTailDownSideInProgress() const { return _inProgress[SideTailDown]; }
    bool orientationCalDownSideRotate() const { return _rotate[SideDown]; }
    bool orientationCalUpsideDownSideRotate() const { return _rotate[SideUpsideDown]; }
    bool orientationCalLeftSideRotate() const { return _rotate[SideLeft]; }
    bool orientationCalRightSideRotate() const { return _rotate[SideRight]; }
    bool orientationCalNoseDownSideRotate() const { return _rotate[SideNoseDown]; }
    bool orientationCalTailDownSideRotate() const { return _rotate[SideTailDown]; }

signals:
    // Forwarded from the sensors component; covers both the compass and the accelerometer
    // property.
    void setupNeededChanged();
    void showOrientationCalAreaChanged();
    void orientationCalSidesDoneChanged();
    void orientationCalSidesVisibleChanged();
    void orientationCalSidesInProgressChanged();
    void orientationCalSidesRotateChanged();
    void waitingForCancelChanged();
    void calibrationActiveChanged();
    void showGyroCalAreaChanged();
    // Asks the page to clear its log. Sent on plain success and on cancellation, not when the log
    // should remain readable.
    void resetStatusTextArea();
    // Sent for both kinds of success and not for failure or cancellation. The type is passed along
    // because it is reset directly afterwards.
    void calibrationComplete(OBKMAVLink::CalibrationType calType);
    // False when a calibration starts and true when it stops, which keeps the page from starting a
    // second one over the first.
    void setAllCalButtonsEnabled(bool enabled);
    void compass1CalSucceededChanged(bool compass1CalSucceeded);
    void compass2CalSucceededChanged(bool compass2CalSucceeded);
    void compass3CalSucceededChanged(bool compass3CalSucceeded);
    void compass1CalFitnessChanged(double compass1CalFitness);
    void compass2CalFitnessChanged(double compass2CalFitness);
    void compass3CalFitnessChanged(double compass3CalFitness);

public slots:
    // The three slots are the ways in for replies. All of them first compare the sender's id with
    // the vehicle's, and they are connected only while a calibration needs them.
    void _handleTextMessage(int sysid, int componentid, int severity, const QString &text, const QString &description);
    void _mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message);
    void _mavCommandResult(int vehicleId, int component, int command, int result, int failureCode);

private:
    // The values index the side arrays and SideCount gives their size, so a new side belongs
    // before SideCount. The order here is not the order in which the vehicle asks for the sides;
    // that is kept in the table in _handleAccelCalPosition.
    enum Side { SideDown, SideUpsideDown, SideLeft, SideRight, SideNoseDown, SideTailDown, SideCount };
    // Tells _stopCalibration what to show. The two successes differ in whether the log is cleared
    // or left on screen.
    enum StopResult { StopSuccess, StopSuccessShowLog, StopFailed, StopCancelled };

    // Needs _calType to be set beforehand, whereas _startVisualCalibration is called before it is
    // set.
    void _startLogCalibration();
    void _startVisualCalibration();
    // Does nothing without a vehicle. Otherwise it leaves _calType at CalibrationNone and the
    // three connections closed.
    void _stopCalibration(StopResult result);
    void _resetInternalState();
    void _appendStatusLog(const QString &text);
    void _setProgress(double value);
    void _setEnabled(QQuickItem *item, bool enabled);
    void _setHelpText(const QString &text);
    void _setCommunicationLostEnabled(bool enabled);
    void _restoreCompassCalFitness();
    void _emitSideSignals();
    void _handleAccelCalPosition(int position);
    void _handleCommandAck(const mavlink_message_t &message);
    void _handleMagCalProgress(const mavlink_message_t &message);
    void _handleMagCalReport(const mavlink_message_t &message);

    // Guarded pointers: the component and the page items belong to others, and a pointer turns
    // null when its object is destroyed. Test them before use.
    QPointer<APMSensorsComponent> _sensorsComponent;
    QPointer<QQuickItem> _statusLog;
    QPointer<QQuickItem> _progressBar;
    QPointer<QQuickItem> _nextButton;
    QPointer<QQuickItem> _cancelButton;
    QPointer<QQuickItem> _orientationCalAreaHelpText;

    // Type of the running calibration, and the switch that decides which replies are acted on. It
    // has to be set before the command is sent.
    OBKMAVLink::CalibrationType _calType = OBKMAVLink::CalibrationNone;
    bool _showOrientationCalArea = false;
    // Set by cancelCalibration for types other than the compass and cleared by _stopCalibration,
    // whatever the result was.
    bool _waitingForCancel = false;
    // During a six-side run a side goes from neither flag, to in progress, to done. Outside such a
    // run _done may be all true, as resetting fills it that way.
    std::array<bool, SideCount> _done{};
    std::array<bool, SideCount> _visible{};
    std::array<bool, SideCount> _inProgress{};
    std::array<bool, SideCount> _rotate{};

    // True from the accepted start command until _stopCalibration; compass messages outside that
    // span are ignored.
    bool _compassCalRunning = false;
    // Marks that the answer to the cancel command should be followed by a start with
    // _compassCalMask. Used up by the first such answer.
    bool _restartCompassCal = false;
    uint8_t _compassCalMask = 0;
    // Share of the bar per compass, not its own percentage: the shares of one run add up to at
    // most 100.
    std::array<uint8_t, 3> _rgCompassCalProgress{};
    // All three must be true before a run is judged. Compasses that are absent or unused are set
    // to true at the start.
    std::array<bool, 3> _rgCompassCalComplete{};
    std::array<bool, 3> _rgCompassCalSucceeded{};
    std::array<float, 3> _rgCompassCalFitness{};
    // Meaningful only while the pending flag below is true. The flag also protects the value from
    // being overwritten by a second start.
    QVariant _previousCompassCalFitness;
    bool _restoreCompassCalFitnessPending = false;

    // Handles of the reply connections. A handle tests false once it is disconnected, and the
    // start methods use that to avoid connecting the same slot twice.
    QMetaObject::Connection _messageConnection;
    QMetaObject::Connection _textConnection;
    QMetaObject::Connection _commandConnection;
};
