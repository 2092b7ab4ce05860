/*
 * Drives the sensor calibration page. A calibrate method starts listening and sends the command;
 * from then on the vehicle's text messages move the state forward. _handleUASTextMessage() parses
 * them into progress, side states, help texts and the in-progress flags, and _stopCalibration()
 * ends the run and resets what it used. The status log, progress bar and help text are items
 * written to directly, while the remaining state reaches the page through change signals. Factory
 * reset runs apart from this, through its own acknowledgement signal.
 */
#include "SensorsComponentController.h"

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "FactSystem/Fact.h"
#include "MAVLink/OBKMAVLink.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(SensorsComponentControllerLog, "AutoPilotPlugins.SensorsComponentController")

namespace {
constexpr int kRefreshAfterResetMs = 1000;
// Six bits set (1+2+4+8+16+32), one for each side, so all are asked for when the vehicle has no
// CAL_MAG_SIDES.
constexpr int kAllMagSides = 63;
}

SensorsComponentController::SensorsComponentController(QObject *parent)
    : FactPanelController(parent)
{
    if (vehicle()) {
        (void)connect(vehicle(), &Vehicle::sensorsParametersResetAck, this, &SensorsComponentController::_handleParametersReset);
    }
}

bool SensorsComponentController::calibrationActive() const
{
    // This is derived from five flags, so code that changes one of them must emit
    // calibrationActiveChanged itself.
    return _gyroCalInProgress || _magCalInProgress || _accelCalInProgress || _airspeedCalInProgress || _levelCalInProgress;
}

void SensorsComponentController::setMagCalInProgress(bool inProgress)
{
    if (inProgress != _magCalInProgress) {
        _magCalInProgress = inProgress;
        emit calibrationActiveChanged();
    }
}

void SensorsComponentController::setShowOrientationCalArea(bool show)
{
    if (show != _showOrientationCalArea) {
        _showOrientationCalArea = show;
        emit showOrientationCalAreaChanged();
    }
}

void SensorsComponentController::setWaitingForCancel(bool waiting)
{
    if (waiting != _waitingForCancel) {
        _waitingForCancel = waiting;
        emit waitingForCancelChanged();
    }
}

void SensorsComponentController::_setSideState(Side side, SideCalState state)
{
    if (_sideState[side] != state) {
        _sideState[side] = state;
        emit orientationCalSidesStateChanged();
    }
}

void SensorsComponentController::_setSideVisible(Side side, bool visible)
{
    if (_sideVisible[side] != visible) {
        _sideVisible[side] = visible;
        emit orientationCalSidesVisibleChanged();
    }
}

// Writes the states directly and signals once at the end, instead of up to six times through
// _setSideState().
void SensorsComponentController::_setAllSides(SideCalState state)
{
    for (SideCalState &side : _sideState) {
        side = state;
    }
    emit orientationCalSidesStateChanged();
}

void SensorsComponentController::_appendStatusLog(const QString &text)
{
    // The log item has to be set before a calibration starts; without it the text is dropped and
    // only a warning is logged.
    if (!_statusLog) {
        qCWarning(SensorsComponentControllerLog) << "Internal error";
        return;
    }
    // The log item shows plain text: a vehicle's text never becomes markup.
    QMetaObject::invokeMethod(_statusLog, "append", Q_ARG(QString, text));
}

// Expects a fraction from 0 to 1, not a percentage.
void SensorsComponentController::_setProgress(double value)
{
    if (!_progressBar) {
        qCWarning(SensorsComponentControllerLog) << "Internal error";
        return;
    }
    _progressBar->setProperty("value", value);
}

void SensorsComponentController::_setHelpText(const QString &text)
{
    if (_orientationCalAreaHelpText) {
        _orientationCalAreaHelpText->setProperty("text", text);
    }
}

void SensorsComponentController::_startListening()
{
    // Clears the mark left by an unsupported firmware version, so that the lines of a new run are
    // parsed again.
    _unknownFirmwareVersion = false;
    _showOrientationCalArea = false;
    emit showOrientationCalAreaChanged();
    // The unique connection keeps a repeated start from handling each message twice.
    if (vehicle()) {
        (void)connect(vehicle(), &Vehicle::textMessageReceived, this, &SensorsComponentController::_handleUASTextMessage,
                      Qt::UniqueConnection);
    }
}

void SensorsComponentController::_stopListening()
{
    if (vehicle()) {
        (void)disconnect(vehicle(), &Vehicle::textMessageReceived, this, &SensorsComponentController::_handleUASTextMessage);
    }
}

void SensorsComponentController::_startCalibration(int calibrationType)
{
    // The handler must be connected before the command is sent, or the "calibration started" line
    // could be missed and no flag would be set.
    _startListening();
    if (vehicle()) {
        vehicle()->startCalibration(calibrationType);
    }
}

void SensorsComponentController::calibrateCompass() { _startCalibration(OBKMAVLink::CalibrationMag); }
void SensorsComponentController::calibrateGyro() { _startCalibration(OBKMAVLink::CalibrationGyro); }
void SensorsComponentController::calibrateAccel() { _startCalibration(OBKMAVLink::CalibrationAccel); }
void SensorsComponentController::calibrateLevel() { _startCalibration(OBKMAVLink::CalibrationLevel); }
void SensorsComponentController::calibrateAirspeed() { _startCalibration(OBKMAVLink::CalibrationPX4Airspeed); }

void SensorsComponentController::cancelCalibration()
{
    // Only marks the request and passes it on. The run ends when the vehicle answers "calibration
    // cancelled", and this mark then tells a wanted cancel from a failure.
    _waitingForCancel = true;
    emit waitingForCancelChanged();
    if (vehicle()) {
        vehicle()->stopCalibration(true);
    }
}

bool SensorsComponentController::usingUDPLink() const
{
    const auto link = vehicle() ? vehicle()->primaryLink() : nullptr;
    // Without a vehicle, a link or a link configuration the answer is false.
    return link && link->linkConfiguration() && link->linkConfiguration()->linkType() == LinkConfiguration::TypeUdp;
}

void SensorsComponentController::resetFactoryParameters()
{
    // Only sends the command; the user's message and the parameter refresh come later, from
    // _handleParametersReset().
    if (vehicle() && vehicle()->mavCommandQueue()) {
        vehicle()->mavCommandQueue()->sendCommand(vehicle()->defaultComponentId(), MAV_CMD_PREFLIGHT_STORAGE, true, 3.0f, -1.0f);
    }
}

void SensorsComponentController::resetSidesToIdle()
{
    // During a run the side states show live progress, which a reset would wipe out.
    if (calibrationActive()) {
        return;
    }
    _setAllSides(SideCalStateIdle);
}

void SensorsComponentController::_handleParametersReset(bool success)
{
    if (success) {
        showAppMessage(tr("Reset successful"));
        // Waits a second before reading the parameters again, rather than asking for them right at
        // the acknowledgement.
        OBKTimer::singleShot(kRefreshAfterResetMs, this, &SensorsComponentController::_refreshParams);
    } else {
        showAppMessage(tr("Reset failed"));
    }
}

void SensorsComponentController::_refreshParams()
{
    ParameterManager *manager = vehicle() ? vehicle()->parameterManager() : nullptr;
    if (manager) {
        // The names ending in * cover whole groups, so offsets and rotations changed by a
        // calibration or reset are fetched as well.
        manager->bulkRefresh(-1,
                             {QStringLiteral("CAL_MAG0_ID"), QStringLiteral("CAL_MAG1_ID"), QStringLiteral("CAL_MAG2_ID"),
                              QStringLiteral("CAL_MAG0_ROT"), QStringLiteral("CAL_MAG1_ROT"), QStringLiteral("CAL_MAG2_ROT"),
                              QStringLiteral("CAL_*"), QStringLiteral("SENS_*")},
                             false);
    }
}

int SensorsComponentController::_sideFromWord(const QString &word)
{
    // The position in this list is used as index into _sideState, so the order must match the Side
    // values: "left" gives 2. An unknown word gives -1, which callers must test for.
    static const char *const words[SideCount] = {"down", "up", "left", "right", "front", "back"};
    for (int side = 0; side < SideCount; ++side) {
        if (word == QLatin1String(words[side])) {
            return side;
        }
    }
    return -1;
}

void SensorsComponentController::_stopCalibration(StopCode code)
{
    // Ends the run in a fixed order: listening stops, sides and progress are set, parameters are
    // refreshed, and the outcome is shown. The in-progress flags are cleared last because the
    // success case still reads them.
    _stopListening();
    if (code == StopCode::Success) {
        _setAllSides(SideCalStateCompleted);
        _setProgress(1);
    } else {
        _setAllSides(SideCalStateIdle);
        _setProgress(0);
    }
    _waitingForCancel = false;
    emit waitingForCancelChanged();
    _refreshParams();

    switch (code) {
    case StopCode::Success:
        _setHelpText(tr("Calibration complete"));
        // Airspeed and level runs show no sides, so their log text stays on screen after success.
        if (!_airspeedCalInProgress && !_levelCalInProgress) {
            emit resetStatusTextArea();
        }
        // Must come before the flags are cleared below, or the compass signal would never be sent.
        if (_magCalInProgress) {
            emit magCalComplete();
        }
        break;
    case StopCode::Cancelled:
        emit resetStatusTextArea();
        _showOrientationCalArea = false;
        emit showOrientationCalAreaChanged();
        break;
    case StopCode::Failed:
        // Unlike the cancelled case, the log is not reset here, because the user is told to look
        // at it.
        _showOrientationCalArea = false;
        emit showOrientationCalAreaChanged();
        showAppMessage(tr("Calibration failed. Calibration log will be displayed."));
        break;
    }
    _gyroCalInProgress = _magCalInProgress = _accelCalInProgress = _airspeedCalInProgress = _levelCalInProgress = false;
    emit calibrationActiveChanged();
}

void SensorsComponentController::_handleUASTextMessage(int uasId, int compId, int severity, const QString &rawText,
                                                       const QString &description)
{
    Q_UNUSED(compId)
    Q_UNUSED(severity)
    Q_UNUSED(description)
    if (!vehicle() || uasId != vehicle()->id()) {
        return;
    }
    QString text = rawText;
    // Some texts arrive with escaped angle brackets; without this step the "progress <" marker
    // below would not be found in them.
    text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));

    static const QString progressMarker = QStringLiteral("progress <");
    if (text.contains(progressMarker)) {
        // Takes what stands between the last < and the next >: "progress <45>" yields "45" and
        // sets the bar to 0.45. If that is no number the bar stays as it is. Either way the line
        // ends here and does not reach the log.
        const QString inside = text.mid(text.lastIndexOf(QLatin1Char('<')) + 1).section(QLatin1Char('>'), 0, 0);
        bool ok = false;
        const int percent = inside.toInt(&ok);
        if (ok) {
            _setProgress(percent / 100.0);
        }
        return;
    }

    _appendStatusLog(text);
    qCDebug(SensorsComponentControllerLog) << text;
    // After an unsupported version the lines still go to the log but are no longer interpreted,
    // until _startListening() clears the mark.
    if (_unknownFirmwareVersion) {
        return;
    }
    static const QString calPrefix = QStringLiteral("[cal] ");
    if (!text.startsWith(calPrefix)) {
        return;
    }
    text = text.mid(calPrefix.size());

    static const QString startedPrefix = QStringLiteral("calibration started: ");
    if (text.startsWith(startedPrefix)) {
        const QStringList parts = text.mid(startedPrefix.size()).split(QLatin1Char(' '));
        bool ok = false;
        // Accepts exactly a version and a kind, with version 2: "2 mag" passes, while "1 mag", "x
        // mag" and a lone "2" do not. The size is tested first.
        if (parts.size() != 2 || parts.first().toInt(&ok) != 2 || !ok) {
            _unknownFirmwareVersion = true;
            const QString message = tr("Unsupported calibration firmware version, using log");
            _appendStatusLog(message);
            qCDebug(SensorsComponentControllerLog) << message;
            return;
        }
        _setAllSides(SideCalStateIncomplete);
        _setProgress(0);
        const QString kind = parts.at(1);
        // Airspeed and level have no sides to show, so the orientation area stays hidden, as
        // _startListening() left it.
        if (kind == QLatin1String("airspeed")) {
            _airspeedCalInProgress = true;
        } else if (kind == QLatin1String("level")) {
            _levelCalInProgress = true;
        } else if (kind == QLatin1String("accel") || kind == QLatin1String("mag") || kind == QLatin1String("gyro")) {
            // Hides the sides left over from the previous run before this kind of calibration
            // picks its own.
            for (bool &visible : _sideVisible) {
                visible = false;
            }
            _setHelpText(tr("Place your vehicle into one of the Incomplete orientations shown below and hold it still"));
            if (kind == QLatin1String("gyro")) {
                _gyroCalInProgress = true;
                // The gyroscope is calibrated in one position only, with the vehicle lying level.
                _sideVisible[Down] = true;
            } else if (kind == QLatin1String("accel")) {
                _accelCalInProgress = true;
                for (bool &visible : _sideVisible) {
                    visible = true;
                }
            } else {
                _magCalInProgress = true;
                int sides = kAllMagSides;
                if (parameterExists(-1, QStringLiteral("CAL_MAG_SIDES"))) {
                    // Each of the low six bits asks for one side. A value of 38 is 32+4+2, which
                    // shows Down, Left and NoseDown and hides the other three.
                    sides = int(getParameterFact(-1, QStringLiteral("CAL_MAG_SIDES"), false)->rawValue().toFloat());
                }
                _sideVisible[TailDown] = sides & (1 << 0);
                _sideVisible[NoseDown] = sides & (1 << 1);
                _sideVisible[Left] = sides & (1 << 2);
                _sideVisible[Right] = sides & (1 << 3);
                _sideVisible[UpsideDown] = sides & (1 << 4);
                _sideVisible[Down] = sides & (1 << 5);
            }
            // The array was written directly above, so one signal covers all the changes.
            emit orientationCalSidesVisibleChanged();
            _showOrientationCalArea = true;
            emit showOrientationCalAreaChanged();
        }
        emit calibrationActiveChanged();
        return;
    }

    // Side messages begin with the side's name: "left side done, rotate to a different side" gives
    // "left".
    const QString sideWord = text.section(QLatin1Char(' '), 0, 0);
    if (text.endsWith(QLatin1String("orientation detected"))) {
        const int side = _sideFromWord(sideWord);
        // An unknown side name changes no state, yet the help text is still updated and the signal
        // sent.
        if (side >= 0) {
            _sideState[side] = SideCalStateInProgress;
        }
        // The compass needs turning within each side, whereas the other sensors need the vehicle
        // to be still.
        _setHelpText(_magCalInProgress ? tr("Rotate the vehicle continuously as shown in the diagram until marked as Completed")
                                       : tr("Hold still in the current orientation"));
        emit orientationCalSidesStateChanged();
        return;
    }
    if (text.endsWith(QLatin1String("side done, rotate to a different side"))) {
        const int side = _sideFromWord(sideWord);
        if (side >= 0) {
            _sideState[side] = SideCalStateCompleted;
        }
        _setHelpText(tr("Place your vehicle into one of the orientations shown below and hold it still"));
        emit orientationCalSidesStateChanged();
        return;
    }
    if (text.endsWith(QLatin1String("side already completed"))) {
        _setHelpText(tr("Orientation already completed, place your vehicle into one of the incomplete orientations shown below and hold it still"));
        return;
    }
    if (text.startsWith(QLatin1String("calibration done:"))) {
        _stopCalibration(StopCode::Success);
        return;
    }
    if (text.startsWith(QLatin1String("calibration cancelled"))) {
        // The same line from the vehicle means two things: a cancel if the user asked for one,
        // otherwise a failure. The mark is read here, before _stopCalibration() clears it.
        _stopCalibration(_waitingForCancel ? StopCode::Cancelled : StopCode::Failed);
        return;
    }
    if (text.startsWith(QLatin1String("calibration failed"))) {
        _stopCalibration(StopCode::Failed);
    }
}

static void obkRegisterSensorsComponentControllerQmlType()
{
    qmlRegisterType<SensorsComponentController>("OBK", 1, 0, "SensorsComponentController");
}
// Registers the type when the QCoreApplication is created, ahead of QML that imports it.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterSensorsComponentControllerQmlType)
