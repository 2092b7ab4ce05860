/*
 * Turns a joystick's axes and buttons into vehicle commands on a polling thread. Each pass of
 * run() samples the device, advances the button states, posts due actions to the thread the object
 * lives in, and sends the sticks to the vehicle when the axis step is due. Vehicle polling,
 * configuration polling and raw capture share that one thread; configuration takes precedence, so
 * nothing is flown meanwhile. The thread reads settings from a locked copy and assignments under a
 * lock, and both calibration and assignments are loaded from and saved to QSettings.
 */
#include "Joystick.h"

#include "AssignedButtonAction.h"
#include "AvailableButtonAction.h"
#include "Camera/OBKCameraManager.h"
#include "FactSystem/Fact.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "QmlControls/MavlinkAction.h"
#include "QmlControls/MavlinkActionManager.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/MavlinkActionsSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Platform/ShutdownWatchdog.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleSupports.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaMethod>
#include <QtCore/QSettings>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <shared_mutex>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

// The verbose category carries the line _handleAxis() writes for each step, so the plain one can
// be turned on for button and polling messages without it.
OBK_LOGGING_CATEGORY(JoystickLog, "Joystick.Joystick")
OBK_LOGGING_CATEGORY(JoystickVerboseLog, "Joystick.Joystick:verbose")

namespace {

// This text is stored in the settings and compared by value. If it changed, stored entries with
// the old text would load as unavailable actions and get placeholders.
const QString kButtonActionNone = QStringLiteral("No Action");
// Settings group names. Each of the two arrays holds child groups keyed by the decimal index of
// the axis or button; renaming one leaves what is already stored unread.
const QString kAxisSettingsArray = QStringLiteral("JoystickAxisSettingsArray");
const QString kButtonSettingsArray = QStringLiteral("JoystickButtonActionSettingsArray");
const QString kLinkedGroupGroup = QStringLiteral("Joystick");

// A standard lock rather than Qt's: Qt takes its read-write lock out of the race checker's sight.
std::shared_mutex s_hooksLock;
// Both are written under the unique lock and read under a shared one, by the polling thread as
// well as by others. They start empty, so a hook is tested before it is called.
Joystick::ManagerHooks s_hooks;
Joystick::CustomActionsSource s_customActions;

// Shared by every joystick of the process; reset when vehicle polling starts so that a new flight
// never begins at the throttle a previous one left behind.
std::atomic<float> s_throttleAccumulator{0.0F};

// The hook runs while the shared lock is held, so it must not call setManagerHooks(), which would
// wait for this very lock.
bool hookEnabledForActiveVehicle()
{
    const std::shared_lock lock(s_hooksLock);
    return s_hooks.activeJoystickEnabledForActiveVehicle && s_hooks.activeJoystickEnabledForActiveVehicle();
}

bool hookEnabledForVehicle(Vehicle *vehicle)
{
    const std::shared_lock lock(s_hooksLock);
    return s_hooks.joystickEnabledForVehicle && s_hooks.joystickEnabledForVehicle(vehicle);
}

// Null means either that no hook is set or that the hook names no joystick; callers treat both
// alike.
Joystick *hookActiveJoystick()
{
    const std::shared_lock lock(s_hooksLock);
    return s_hooks.activeJoystick ? s_hooks.activeJoystick() : nullptr;
}

// The fact is read without a test, so it must not be null.
bool settingOn(Fact *fact)
{
    return fact->rawValue().toBool();
}

// The gimbal signals and the controller slots of the same name, connected when the controller has them.
constexpr const char *kGimbalMethods[] = {"gimbalYawLock(bool)",   "centerGimbal()",  "gimbalPitchStart(int)",
                                          "gimbalYawStart(int)",   "gimbalPitchStop()", "gimbalYawStop()"};

} // namespace

// Waits for hook calls made under the shared lock, so once it returns the three helpers above no
// longer use an old hook. Copies taken by _requestRescan() and _loadAxisSettings() may still run.
void Joystick::setManagerHooks(const ManagerHooks &hooks)
{
    const std::unique_lock lock(s_hooksLock);
    s_hooks = hooks;
}

void Joystick::setCustomActionsSource(CustomActionsSource source)
{
    const std::unique_lock lock(s_hooksLock);
    s_customActions = std::move(source);
}

// The last smoothed throttle, from -1 to 1. It moves only while throttle smoothing is on, and it
// is atomic because the polling thread writes it.
float Joystick::throttleAccumulator()
{
    return s_throttleAccumulator.load();
}

// Leaves polling stopped. Hats count as four buttons each, numbered after the real ones: 12
// buttons and 1 hat give 16, with the hat at 12 to 15. The order of the steps matters: settings
// are connected before the calibration is loaded, so that a reset during loading reaches the
// polling copy, and the action list is built before stored assignments are looked up in it. The
// parent is ignored, so whoever creates the object must delete it.
Joystick::Joystick(const QString &name, int axisCount, int buttonCount, int hatCount, QObject *parent)
    : QThread(nullptr)
    , _name(name)
    , _axisCount(axisCount)
    , _buttonCount(buttonCount)
    , _hatCount(hatCount)
    , _hatButtonCount(4 * hatCount)
    , _totalButtonCount(buttonCount + 4 * hatCount)
    , _joystickSettings(name)
{
    Q_UNUSED(parent)

    _axisCalibration.resize(_axisCount);
    // Both lists get their full size here and are indexed by button number from then on.
    // _updateButtonEventStates() refuses a shorter list.
    _buttonEventStates.fill(BUTTON_NONE, _totalButtonCount);
    _assignedButtonActions.fill(nullptr, _totalButtonCount);

    // The manager and the model below are children and are deleted with this object. The model's
    // entries have no parent, so the destructor deletes them itself.
    _mavlinkActionManager = new MavlinkActionManager(this);
    if (MavlinkActionsSettings *actionsSettings = SettingsManager::instance()->mavlinkActionsSettings()) {
        _mavlinkActionManager->setActionFileNameFact(actionsSettings->joystickActionsFile());
    }
    _availableButtonActions = new QmlObjectListModel(this);

    qCDebug(JoystickLog) << _name << "axisCount:" << _axisCount << "buttonCount:" << _buttonCount
                         << "hatCount:" << _hatCount;

    // Every fact exists before the polling thread can read one: creation is not thread-safe.
    const QList<Fact *> invalidatingFacts = {
        _joystickSettings.enableManualControlPitchExtension(), _joystickSettings.enableManualControlRollExtension(),
        _joystickSettings.enableAdditionalAxis1(),             _joystickSettings.enableAdditionalAxis2(),
        _joystickSettings.enableAdditionalAxis3(),             _joystickSettings.enableAdditionalAxis4(),
        _joystickSettings.enableAdditionalAxis5(),             _joystickSettings.enableAdditionalAxis6()};
    // The facts behind the polling copy. The invalidating ones are added as well, since the axis
    // step reads them too; they also clear the calibrated mark through a second set of
    // connections.
    QList<Fact *> cycleFacts = {_joystickSettings.calibrated(),        _joystickSettings.circleCorrection(),
                                _joystickSettings.useDeadband(),       _joystickSettings.negativeThrust(),
                                _joystickSettings.throttleSmoothing(), _joystickSettings.axisFrequencyHz(),
                                _joystickSettings.buttonFrequencyHz(), _joystickSettings.throttleModeCenterZero(),
                                _joystickSettings.transmitterMode(),   _joystickSettings.exponentialPct(),
                                _joystickSettings.additionalAxesFunction()};
    cycleFacts += invalidatingFacts;
    // The settings object was made by this constructor and so lives in the current thread, the
    // only one Qt lets push it away. From here on it belongs to the application's thread, even for
    // a joystick created elsewhere.
    if (QCoreApplication *app = QCoreApplication::instance(); app && _joystickSettings.thread() != app->thread()) {
        _joystickSettings.moveToThread(app->thread());
    }

    // Direct: the copy is current as soon as the setter returns, on whichever thread it ran.
    _refreshCycleSettings();
    // The first copy is taken just above because a connection reports later changes only. The
    // joystick is the context object, so the connections end with it and the lambda never outlives
    // what it captures.
    for (Fact *fact : std::as_const(cycleFacts)) {
        (void)connect(fact, &Fact::rawValueChanged, this, [this]() { _refreshCycleSettings(); }, Qt::DirectConnection);
    }

    // A change of what the sticks control makes the stored calibration incomplete.
    for (Fact *fact : invalidatingFacts) {
        (void)connect(fact, &Fact::rawValueChanged, this,
                      [this]() { _joystickSettings.calibrated()->setRawValue(false); });
    }

    _resetAxisCalibrationData();
    _resetButtonActionData();
    _buttonEventStates.fill(BUTTON_NONE);
    // Without an active vehicle the list lacks flight modes; _startPollingForVehicle() builds it
    // again with the vehicle's. It must exist before loading, or each stored action would count as
    // unavailable and get a placeholder.
    _buildAvailableButtonsActionList(MultiVehicleManager::instance()->activeVehicle());
    _loadFromSettingsIntoCalibrationData();
}

// The thread must end first, because a button pass reads the assignments deleted next.
Joystick::~Joystick()
{
    stop();
    _resetButtonActionData();
    _availableButtonActions->clearAndDeleteContents();
}

// Rebuilds the whole copy when one setting changes. If the polling thread read the facts itself,
// it would race with a setter on another thread; with the copy it holds the mutex just long enough
// to copy a struct.
void Joystick::_refreshCycleSettings()
{
    // Read under the copy's lock, so that of two changes made at once the later copy is the
    // later state (a setting is stored before its change is signalled).
    const std::lock_guard lock(_cycleSettingsMutex);
    CycleSettings &copy = _cycleSettingsCopy;
    copy.axisFrequencyHz = _joystickSettings.axisFrequencyHz()->rawValue().toDouble();
    copy.buttonFrequencyHz = _joystickSettings.buttonFrequencyHz()->rawValue().toDouble();
    copy.exponentialPct = _joystickSettings.exponentialPct()->rawValue().toDouble();
    copy.calibrated = settingOn(_joystickSettings.calibrated());
    copy.useDeadband = settingOn(_joystickSettings.useDeadband());
    copy.throttleModeCenterZero = settingOn(_joystickSettings.throttleModeCenterZero());
    copy.negativeThrust = settingOn(_joystickSettings.negativeThrust());
    copy.circleCorrection = settingOn(_joystickSettings.circleCorrection());
    copy.throttleSmoothing = settingOn(_joystickSettings.throttleSmoothing());
    // Zero sends the additional axes as manual control values; another value sends them as RC
    // channel overrides. logOptions() names the two cases by the same test.
    copy.rcOverride = _joystickSettings.additionalAxesFunction()->rawValue().toUInt() != 0;
    copy.pitchExtension = settingOn(_joystickSettings.enableManualControlPitchExtension());
    copy.rollExtension = settingOn(_joystickSettings.enableManualControlRollExtension());
    Fact *const additional[6] = {
        _joystickSettings.enableAdditionalAxis1(), _joystickSettings.enableAdditionalAxis2(),
        _joystickSettings.enableAdditionalAxis3(), _joystickSettings.enableAdditionalAxis4(),
        _joystickSettings.enableAdditionalAxis5(), _joystickSettings.enableAdditionalAxis6()};
    // Index k stands for additional axis k + 1, the same offset that _handleAxis() adds to
    // additionalAxis1Function.
    for (size_t k = 0; k < copy.additionalAxes.size(); ++k) {
        copy.additionalAxes[k] = settingOn(additional[k]);
    }
}

// Returns by value, so a caller works with one consistent set even if a setting changes midway.
// Two calls in one pass may still give different sets.
Joystick::CycleSettings Joystick::_cycleSettings() const
{
    const std::lock_guard lock(_cycleSettingsMutex);
    return _cycleSettingsCopy;
}

// For the log. Both modes can be on at once, which gives
// PollingForVehicle|PollingForConfiguration.
QString Joystick::_pollingFlagsText(int flags)
{
    QStringList names;
    if (flags & PollingForVehicle) {
        names << QStringLiteral("PollingForVehicle");
    }
    if (flags & PollingForConfiguration) {
        names << QStringLiteral("PollingForConfiguration");
    }
    return names.isEmpty() ? QStringLiteral("None") : names.join(u'|');
}

// ---- Polling thread -------------------------------------------------------------------------

int Joystick::_pollSleepMsecs()
{
    // Half the shorter period in whole milliseconds: 25 Hz buttons and 200 Hz axes have periods of
    // 40 and 5, so the result is 5 / 2 = 2. Above 500 Hz it drops to 0, which the caller raises to
    // 1.
    const CycleSettings settings = _cycleSettings();
    const int buttonPeriod = int(1000.0 / settings.buttonFrequencyHz);
    const int axisPeriod = int(1000.0 / settings.axisFrequencyHz);
    return std::min(buttonPeriod, axisPeriod) / 2;
}

// The loop wakes when work falls due instead of every half period: the axis step at its deadline,
// and the buttons at least every half button period, so a press or a repeat is still handled within
// half a period of its time. At 200 Hz that is one wake per message instead of two or three, each
// a system call and, on a virtual machine, a costly timer interrupt. Raw input alone has no
// deadline and keeps the plain sleep.
qint64 Joystick::_nextCycleMsecs(qint64 nowMsecs)
{
    // With no mode on, neither the button step nor the axis step runs and no deadline moves. The
    // lower bound of 1 keeps the loop from spinning.
    if (_pollingFlags == PollingNone) {
        return nowMsecs + std::max(_pollSleepMsecs(), 1);
    }
    const int buttonPeriod = int(1000.0 / _cycleSettings().buttonFrequencyHz);
    // With 25 Hz buttons the period is 40 ms, so at time 1000 the loop wakes by 1020; an axis
    // deadline of 1005 brings that forward to 1005.
    qint64 due = nowMsecs + std::max(buttonPeriod / 2, 1);
    // A negative deadline means _axisStepDue() has not started the cadence yet, so there is
    // nothing to wake for.
    if (_axisCount > 0 && _axisNextDueMsecs >= 0) {
        due = std::min(due, _axisNextDueMsecs);
    }
    return due;
}

// Sleeps until the given time of the program's clock or until _requestExit() changes the word.
// What ended the wait is not looked at: an early return costs one more pass, in which the axis
// step and the repeats still check their own deadlines, and run() tests the exit flag before that
// pass.
void Joystick::_waitForCycle(qint64 dueMsecs)
{
    using namespace std::chrono;
    steady_clock::time_point wakeAt;
    if (OBKClock::current() == OBKClock::system()) {
        // The system clock reads the steady clock in whole milliseconds: the deadline is an
        // instant of it, so waking there neither drifts nor adds a rounding error per cycle.
        wakeAt = steady_clock::time_point(milliseconds(dueMsecs));
    } else {
        // A clock moved by hand: wait as long in real time, at least a millisecond so that the
        // loop never spins while nobody moves the clock.
        wakeAt = steady_clock::now() + milliseconds(std::max<qint64>(dueMsecs - OBKClock::nowMsecs(), 1));
    }
    // A futex wait on the word, with the deadline on the monotonic clock (steady_clock's): one
    // system call a cycle. A condition variable costs a second one, as it takes its mutex back
    // marked contended and so wakes nobody on unlock. The word is read before the exit flag, so
    // a stop() after that read changes the word and the wait returns at once.
    const uint32_t seen = _wakeWord.load();
    // An exit requested before the word was read leaves the word unchanged during the wait, so
    // without this test the thread would sleep on to its deadline.
    if (_exitThread) {
        return;
    }
    // The kernel takes seconds and nanoseconds apart: a wake time of 5005 ms becomes 5 s and
    // 5000000 ns.
    const nanoseconds sinceEpoch = duration_cast<nanoseconds>(wakeAt.time_since_epoch());
    timespec deadline{};
    deadline.tv_sec = time_t(sinceEpoch.count() / 1000000000);
    deadline.tv_nsec = long(sinceEpoch.count() % 1000000000);
    (void)::syscall(SYS_futex, &_wakeWord, FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, seen, &deadline, nullptr,
                    FUTEX_BITSET_MATCH_ANY);
}

// The thread's body: open, poll until told to exit or until _update() fails, then close. A device
// that did not open is not closed. Every path ends at the release store, which stop() and
// _startPollingThread() pair with, so new work belongs before it.
void Joystick::run()
{
    bool failed = false;
    if (!_open()) {
        qCWarning(JoystickLog) << "Failed to open joystick:" << _name;
        failed = true;
    } else {
        // Deadlines left by an earlier run lie in the past. Starting afresh keeps the first pass
        // from taking them for overdue work.
        _resetAxisDeadline();
        _startRepeatDeadlines();
        while (!_exitThread) {
            // The axes, buttons and hats are read only after this has succeeded in the same pass;
            // a failure ends the loop before old values can be sent.
            if (!_update()) {
                qCWarning(JoystickLog) << "Joystick disconnected or update failed:" << _name;
                failed = true;
                break;
            }
            {
                // Holding the cycle lock tells _stopAllPollingForVehicle when a cycle that may
                // still use the old vehicle has ended.
                QMutexLocker cycle(&_cycleLock);
                // Raw capture does not depend on the polling modes. It can be the only reason the
                // thread runs, and it can run beside either mode.
                if (_rawInputCaptureCount > 0) {
                    _emitRawInput();
                }
                // Buttons come before axes because the axis message carries a mask built from the
                // button states that this step has just updated.
                if (_pollingFlags != PollingNone) {
                    _handleButtons();
                    if (_axisCount > 0) {
                        _handleAxis();
                    }
                }
            }
            // The wait lies outside the cycle lock, so _stopAllPollingForVehicle() waits for the
            // end of a pass and not for a sleep.
            _waitForCycle(_nextCycleMsecs(OBKClock::nowMsecs()));
        }
    _close();
    }
    // A requested stop asks for no rescan, even if the device failed at the same moment.
    if (failed && !_exitThread) {
        qCDebug(JoystickLog) << "Triggering joystick rescan after failure";
        _requestRescan();
    }
    _runReturned.store(true, std::memory_order_release);
}

// Has the rescan run on the application's thread. The lambda is posted to the application object
// and captures nothing of this joystick, which may be gone by the time it runs.
void Joystick::_requestRescan()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        (void)QMetaObject::invokeMethod(
            app,
            []() {
                std::function<void()> rescan;
                {
                    // The hook is copied here and called without the lock. If it creates a
                    // joystick, loading that joystick's settings can take the same lock, and a
                    // shared_mutex must not be locked twice by one thread.
                    const std::shared_lock lock(s_hooksLock);
                    rescan = s_hooks.checkForAddedOrRemovedJoysticks;
                }
                if (rescan) {
                    rescan();
                }
            },
            Qt::QueuedConnection);
    }
}

// Emits a full sample even when nothing changed. Hat directions follow the buttons, as in the
// numbering used elsewhere here: 2 buttons and 1 hat give 6 entries, with the hat at 2 to 5. run()
// calls this under the cycle lock, so a directly connected receiver runs on the polling thread
// inside that lock.
void Joystick::_emitRawInput()
{
    QList<float> axes;
    axes.reserve(_axisCount);
    for (int axis = 0; axis < _axisCount; ++axis) {
        axes.append(float(_getAxis(axis)));
    }
    QList<bool> buttons;
    buttons.reserve(_totalButtonCount);
    for (int button = 0; button < _buttonCount; ++button) {
        buttons.append(_getButton(button));
    }
    for (int hat = 0; hat < _hatCount; ++hat) {
        for (int direction = 0; direction < 4; ++direction) {
            buttons.append(_getHat(hat, direction));
        }
    }
    emit rawInputChanged(axes, buttons);
}

// Does nothing if the thread already runs, as the loop picks up new flags at its next pass.
// Callers therefore raise their flag or count before calling.
void Joystick::_startPollingThread()
{
    if (isRunning()) {
        qCDebug(JoystickLog) << "Polling thread already running. Flags:" << _pollingFlagsText(_pollingFlags);
        return;
    }
    qCDebug(JoystickLog) << "Starting polling thread. Flags:" << _pollingFlagsText(_pollingFlags);
    // A thread that ended on its own (the device failed) was never stopped: pair with its last
    // store here, as stop() does, for the race checker does not see its end through Qt either.
    (void)_runReturned.load(std::memory_order_acquire);
    // Cleared before start(), or the new thread would see the old request and leave its loop at
    // once.
    _exitThread = false;
    start(QThread::InheritPriority);
}

void Joystick::_stopPollingThread()
{
    if (!isRunning()) {
        qCDebug(JoystickLog) << "Polling thread already stopped. Flags:" << _pollingFlagsText(_pollingFlags);
        return;
    }
    qCDebug(JoystickLog) << "Stopping polling thread. Flags:" << _pollingFlagsText(_pollingFlags);
    // A thread that waits for its own end never gets there, so only the exit is requested and the
    // loop ends after the current pass.
    if (QThread::currentThread() == this) {
        _requestExit();
        qCWarning(JoystickLog) << "Skipping wait() on joystick thread to avoid deadlock";
        return;
    }
    stop();
}

// The flag is set first, then the word changes, and the wake comes last. A sleeping thread is
// woken; one about to sleep finds the word different from the value it read and does not sleep.
// With no thread running this leaves just the flag set, which the next start clears.
void Joystick::_requestExit()
{
    _exitThread = true;
    (void)_wakeWord.fetch_add(1);
    (void)::syscall(SYS_futex, &_wakeWord, FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT_MAX, nullptr, nullptr, 0);
}

// Ends polling and waits for it; it may be called again or without a running thread. On return the
// thread has ended, except when called from that thread or when the watchdog's wait reports false.
void Joystick::stop()
{
    _requestExit();
    if (isRunning()) {
        if (QThread::currentThread() == this) {
            qCWarning(JoystickLog) << "Skipping wait() on joystick thread";
            return;
        }
        if (!ShutdownWatchdog::waitForThread(this, "A joystick's polling thread")) {
            return;
        }
    }
    // wait() and the thread's end hand over inside Qt, out of the race checker's sight. This pairs
    // with the store at the end of run(): what the thread did is seen as done before we go on (and
    // before a derived destructor runs).
    (void)_runReturned.load(std::memory_order_acquire);
}

// ---- Polling modes --------------------------------------------------------------------------

void Joystick::_startPollingForActiveVehicle()
{
    Vehicle *vehicle = MultiVehicleManager::instance()->activeVehicle();
    if (!vehicle) {
        qCWarning(JoystickLog) << "Internal Error: No active vehicle to poll for";
        return;
    }
    _startPollingForVehicle(*vehicle);
}

// The thread may already run for configuration or raw capture, so the vehicle, the actions and the
// connections are in place before the flag is raised: the next pass may fly with them. A second
// call is refused while the flag is set, because connecting twice would deliver each command
// twice.
void Joystick::_startPollingForVehicle(Vehicle &vehicle)
{
    qCDebug(JoystickLog) << "Starting joystick polling for vehicle. Vehicle id:" << vehicle.id()
                         << "Current flags:" << _pollingFlagsText(_pollingFlags);
    if (_pollingFlags & PollingForVehicle) {
        qCWarning(JoystickLog) << "Internal Error: Joystick already polling for vehicle!";
        return;
    }
    _pollingVehicle = &vehicle;
    qCDebug(JoystickLog) << "Started joystick polling for vehicle. Vehicle id:" << vehicle.id();

    _buildAvailableButtonsActionList(&vehicle);
    _connectVehicle(&vehicle);
    s_throttleAccumulator = 0.0F;

    _pollingFlags |= PollingForVehicle;
    _startPollingThread();
}

// Turns the signals emitted by button actions into calls on the vehicle and its helpers.
// _disconnectVehicle() drops connections by receiver, so a new receiver object added here needs a
// matching disconnect there.
void Joystick::_connectVehicle(Vehicle *vehicle)
{
    (void)connect(this, &Joystick::setArmed, vehicle, [vehicle](bool arm) { vehicle->setArmed(arm, true); });
    (void)connect(this, &Joystick::setVtolInFwdFlight, vehicle, &Vehicle::setVtolInFwdFlight);
    (void)connect(this, &Joystick::setFlightMode, vehicle, &Vehicle::setFlightMode);
    (void)connect(this, &Joystick::emergencyStop, vehicle, &Vehicle::emergencyStop);
    (void)connect(this, &Joystick::gripperAction, vehicle, &Vehicle::sendGripperAction);
    (void)connect(this, &Joystick::landingGearDeploy, vehicle, &Vehicle::landingGearDeploy);
    (void)connect(this, &Joystick::landingGearRetract, vehicle, &Vehicle::landingGearRetract);
    (void)connect(this, &Joystick::motorInterlock, vehicle, &Vehicle::motorInterlock);
    (void)connect(vehicle, &Vehicle::flightModesChanged, this, &Joystick::_flightModesChanged);

    // Camera actions go to the active vehicle's cameras only, and stop with the polling.
    OBKCameraManager *cameras = vehicle->cameraManager();
    if (cameras && vehicle == MultiVehicleManager::instance()->activeVehicle()) {
        (void)connect(this, &Joystick::stepZoom, cameras, &OBKCameraManager::_stepZoom);
        (void)connect(this, &Joystick::startContinuousZoom, cameras, &OBKCameraManager::_startZoom);
        (void)connect(this, &Joystick::stopContinuousZoom, cameras, &OBKCameraManager::_stopZoom);
        (void)connect(this, &Joystick::stepFocus, cameras, &OBKCameraManager::_stepFocus);
        (void)connect(this, &Joystick::startContinuousFocus, cameras, &OBKCameraManager::_startFocus);
        (void)connect(this, &Joystick::stopContinuousFocus, cameras, &OBKCameraManager::_stopFocus);
        (void)connect(this, &Joystick::stepCamera, cameras, &OBKCameraManager::_stepCamera);
        (void)connect(this, &Joystick::stepStream, cameras, &OBKCameraManager::_stepStream);
        (void)connect(this, &Joystick::triggerCamera, cameras, &OBKCameraManager::_triggerCamera);
        (void)connect(this, &Joystick::startVideoRecord, cameras, &OBKCameraManager::_startVideoRecording);
        (void)connect(this, &Joystick::stopVideoRecord, cameras, &OBKCameraManager::_stopVideoRecording);
        (void)connect(this, &Joystick::toggleVideoRecord, cameras, &OBKCameraManager::_toggleVideoRecording);
    }

    // The controller's slots are found by name, so a controller without gimbal motion simply
    // receives nothing.
    if (QObject *gimbalController = vehicle->property("gimbalController").value<QObject *>()) {
        const QMetaObject *receiverMeta = gimbalController->metaObject();
        // Both lookups compare normalized signatures and give -1 for a method they do not find. A
        // pair is connected only when both sides have it, so a controller may offer just some of
        // the slots.
        for (const char *signature : kGimbalMethods) {
            const QByteArray normalized = QMetaObject::normalizedSignature(signature);
            const int signalIndex = metaObject()->indexOfSignal(normalized.constData());
            const int slotIndex = receiverMeta->indexOfMethod(normalized.constData());
            if (signalIndex >= 0 && slotIndex >= 0) {
                (void)connect(this, metaObject()->method(signalIndex), gimbalController,
                              receiverMeta->method(slotIndex));
            }
        }
    }
}

// Undoes _connectVehicle(). The cameras are disconnected without asking whether this vehicle is
// still the active one, as that may have changed since; where nothing was connected the call has
// no effect.
void Joystick::_disconnectVehicle(Vehicle *vehicle)
{
    (void)disconnect(this, nullptr, vehicle, nullptr);
    (void)disconnect(vehicle, &Vehicle::flightModesChanged, this, &Joystick::_flightModesChanged);
    if (QObject *gimbalController = vehicle->property("gimbalController").value<QObject *>()) {
        (void)disconnect(this, nullptr, gimbalController, nullptr);
    }
    if (OBKCameraManager *cameras = vehicle->cameraManager()) {
        (void)disconnect(this, nullptr, cameras, nullptr);
    }
}

// Ends vehicle polling but stops the thread only when neither configuration nor raw capture still
// needs it. If the thread runs on, the pass through the cycle lock is what separates it from the
// old vehicle.
void Joystick::_stopAllPollingForVehicle()
{
    qCDebug(JoystickLog) << "Stopping all joystick polling for vehicle. Current flags:"
                         << _pollingFlagsText(_pollingFlags);

    // The decision to stop the thread uses the flags as they were on entry, because the vehicle
    // flag is cleared further down.
    const int flags = _pollingFlags;
    if (Vehicle *vehicle = _pollingVehicle.load()) {
        vehicle->sendJoystickAuxRcOverrideThreadSafe({}, {}, false);
        _disconnectVehicle(vehicle);
        if (!isRunning()) {
            qCWarning(JoystickLog) << "Joystick polling thread not running even though _pollingVehicle was set.";
        }
    }

    // With both modes on, the flags equal neither value and the thread stays up for configuration.
    if ((flags == PollingNone || flags == PollingForVehicle) && _rawInputCaptureCount == 0) {
        _stopPollingThread();
    }

    // Pointer and flag are cleared before the cycle lock is taken. The other way round, a new pass
    // could begin right after the wait and still pick up the vehicle.
    _pollingVehicle = nullptr;
    _pollingFlags &= ~PollingForVehicle;
    // A cycle that read the vehicle before it was cleared ends before the caller may delete it.
    { QMutexLocker cycle(&_cycleLock); }
    qCDebug(JoystickLog) << "Remaining flags:" << _pollingFlagsText(_pollingFlags);

    // The thread may have ended on its own when the device failed. Configuration still wants it,
    // so a new run opens the device again.
    if ((_pollingFlags & PollingForConfiguration) && !isRunning()) {
        qCWarning(JoystickLog)
            << "Joystick polling thread not running but configuration polling flag set. Forcing start.";
        _startPollingThread();
    }
}

void Joystick::_startPollingForConfiguration()
{
    qCDebug(JoystickLog) << "Starting joystick polling for configuration. Current flags:"
                         << _pollingFlagsText(_pollingFlags);
    if (_pollingFlags & PollingForConfiguration) {
        qCWarning(JoystickLog) << "Internal Error: Joystick already polling for configuration!";
        return;
    }
    // From the next pass on, both steps take their configuration branch, so sticks and buttons no
    // longer reach the vehicle even if vehicle polling is on too.
    _pollingFlags |= PollingForConfiguration;
    _startPollingThread();
}

// Several controllers can be in configuration at once. The first to join starts polling and the
// last to leave stops it: two joins take the count from 0 to 2 with one start.
void Joystick::_joinConfiguration()
{
    if (_configurationControllers++ == 0) {
        _startPollingForConfiguration();
    }
}

void Joystick::_leaveConfiguration()
{
    // The test for a positive count makes a leave without a join do nothing instead of driving the
    // count below zero.
    if (_configurationControllers > 0 && --_configurationControllers == 0) {
        _stopPollingForConfiguration();
    }
}

void Joystick::_stopPollingForConfiguration()
{
    qCDebug(JoystickLog) << "Stopping joystick polling for configuration. Current flags:"
                         << _pollingFlagsText(_pollingFlags);
    const int flags = _pollingFlags;
    if (!(flags & PollingForConfiguration)) {
        qCWarning(JoystickLog) << "Internal Error: Joystick not polling for configuration!";
        return;
    }
    if (!isRunning()) {
        qCWarning(JoystickLog) << "Internal Error: Joystick polling thread not running!";
    }
    // Configuration was the only mode and nobody captures raw input, so the thread has no work
    // left.
    if (flags == PollingForConfiguration && _rawInputCaptureCount == 0) {
        _stopPollingThread();
    }
    _pollingFlags &= ~PollingForConfiguration;
    qCDebug(JoystickLog) << "Remaining flags:" << _pollingFlagsText(_pollingFlags);
    // Vehicle polling outlives configuration. If the thread ended on a device failure in the
    // meantime, it is started again for the vehicle's sake.
    if ((flags & PollingForVehicle) && !isRunning()) {
        qCWarning(JoystickLog) << "Internal Error: Joystick polling not running! Forcing start of polling thread. "
                                  "Continuing polling for vehicle.";
        _startPollingThread();
    }
}

// Captures are counted and may nest. The first one starts the thread, unless a polling mode
// already has it running.
void Joystick::startRawInputCapture()
{
    if (_rawInputCaptureCount.fetch_add(1) == 0) {
        _startPollingThread();
    }
}

// The count never falls below zero, so a surplus call does nothing. When the exchange fails,
// compare_exchange_weak() loads the current value into count and the loop tries again, so two
// threads stopping at once each take off one.
void Joystick::stopRawInputCapture()
{
    int count = _rawInputCaptureCount.load();
    while (count > 0) {
        if (_rawInputCaptureCount.compare_exchange_weak(count, count - 1)) {
            // count still holds the value before the decrement, so 1 means this was the last
            // capture. A polling mode that is on keeps the thread alive.
            if (count == 1 && _pollingFlags == PollingNone) {
                _stopPollingThread();
            }
            return;
        }
    }
}

// Logs each rejected index. Code that runs on every step, such as _handleAxis(), does its own
// range test instead.
bool Joystick::_validAxis(int axis) const
{
    if (axis >= 0 && axis < _axisCount) {
        return true;
    }
    qCWarning(JoystickLog) << "Invalid axis index" << axis;
    return false;
}

// The bound is the total count, so the numbers of hat directions are valid buttons too.
bool Joystick::_validButton(int button) const
{
    if (button >= 0 && button < _totalButtonCount) {
        return true;
    }
    qCWarning(JoystickLog) << "Invalid button index" << button;
    return false;
}

// ---- Axes -----------------------------------------------------------------------------------

void Joystick::_resetAxisDeadline()
{
    _axisNextDueMsecs = -1;
}

// Tells whether an axis step is due and, if so, moves the deadline on. With a period of 40 and a
// deadline of 1000, a call at 1005 is due and sets 1040, not 1045. A call at 1090 would set 1040,
// which is past, so the deadline becomes 1130 and the two missed steps are dropped.
bool Joystick::_axisStepDue(int periodMsecs)
{
    const qint64 now = OBKClock::nowMsecs();
    // The first call only starts the cadence; the first step follows a full period later.
    if (_axisNextDueMsecs < 0) {
        _axisNextDueMsecs = now + periodMsecs;
        return false;
    }
    if (now < _axisNextDueMsecs) {
        return false;
    }
    // Deadlines advance by whole periods so a late cycle does not lower the rate; after a stall
    // longer than a period the cadence restarts instead of sending a burst.
    _axisNextDueMsecs += periodMsecs;
    if (_axisNextDueMsecs <= now) {
        _axisNextDueMsecs = now + periodMsecs;
    }
    return true;
}

// Ignores a bad function or axis instead of storing it. maxAxisFunction stands for no function, as
// it does in the stored axis settings, and is refused with its own warning.
void Joystick::_setJoystickAxisForAxisFunction(AxisFunction_t function, int axis)
{
    if (function == maxAxisFunction) {
        qCWarning(JoystickLog) << "Internal Error: maxAxisFunction passed to _setJoystickAxisForAxisFunction";
        return;
    }
    if (axis == kJoystickAxisNotAssigned) {
        qCWarning(JoystickLog)
            << "Internal Error: kJoystickAxisNotAssigned passed to _setJoystickAxisForAxisFunction";
        return;
    }
    if (function < 0 || function > maxAxisFunction || !_validAxis(axis)) {
        return;
    }
    _functionToAxisMap[function] = axis;
}

// An unassigned function is an ordinary answer, kJoystickAxisNotAssigned, and is not logged here;
// only asking for maxAxisFunction is.
int Joystick::_getJoystickAxisForAxisFunction(AxisFunction_t function) const
{
    if (function == maxAxisFunction) {
        qCWarning(JoystickLog) << "Internal Error: maxAxisFunction passed to _getJoystickAxisForAxisFunction";
        return kJoystickAxisNotAssigned;
    }
    if (function < 0 || function > maxAxisFunction) {
        return kJoystickAxisNotAssigned;
    }
    return _functionToAxisMap[function];
}

// Each of the four stick positions keeps its axis while the function it serves changes with the
// mode. The result is built in a copy, because the functions of both modes can overlap and writing
// in place could overwrite an axis not yet moved. Extensions and additional axes keep their
// entries, and equal modes leave the map as it is.
void Joystick::_remapAxisFunctionsForTransmitterMode(int fromMode, int toMode)
{
    fromMode = JoystickAxis::sanitizedTransmitterMode(fromMode);
    toMode = JoystickAxis::sanitizedTransmitterMode(toMode);
    auto remapped = _functionToAxisMap;
    for (int position = 1; position <= 4; ++position) {
        remapped[JoystickAxis::stickPositionFunction(toMode, position)] =
            _functionToAxisMap[JoystickAxis::stickPositionFunction(fromMode, position)];
    }
    _functionToAxisMap = remapped;
}

// A bad index gives the default calibration along with the warning from _validAxis().
AxisCalibration_t Joystick::_getAxisCalibration(int axis) const
{
    return _validAxis(axis) ? _axisCalibration[axis] : AxisCalibration_t{};
}

void Joystick::_setAxisCalibration(int axis, const AxisCalibration_t &calibration)
{
    if (_validAxis(axis)) {
        _axisCalibration[axis] = calibration;
    }
}

// The vehicle the sticks and buttons may fly now: polled for, enabled and calibrated; else null.
Vehicle *Joystick::_flyingVehicle()
{
    // Loaded once, tested and returned, so the caller uses the very pointer that was tested even
    // if the member is cleared meanwhile. The cycle lock held by run() keeps the vehicle in place
    // until the pass ends.
    Vehicle *vehicle = _pollingVehicle.load();
    if (!vehicle) {
        qCWarning(JoystickLog) << "Internal Error: No vehicle for joystick!";
        return nullptr;
    }
    if (!hookEnabledForActiveVehicle()) {
        qCWarning(JoystickLog) << "Internal Error: Joystick not enabled for vehicle!";
        return nullptr;
    }
    // Not logged, unlike the two cases above: an uncalibrated joystick is an ordinary state,
    // entered whenever one of the invalidating settings changes.
    if (!_cycleSettings().calibrated) {
        return nullptr;
    }
    return vehicle;
}

// Sends at most one set of values per axis period. For a vehicle it normalizes the mapped axes,
// shapes them, scales the throttle, then sends sticks, button mask and overrides. A function
// without an axis ends the step with nothing sent, so the vehicle never gets a set with some
// sticks left out.
void Joystick::_handleAxis()
{
    const CycleSettings settings = _cycleSettings();
    // Cut to whole milliseconds: 30 Hz gives 33.
    const int periodMsecs = int(1000.0 / settings.axisFrequencyHz);
    if (!_axisStepDue(periodMsecs)) {
        return;
    }

    const int flags = _pollingFlags;
    if (flags == PollingNone) {
        qCWarning(JoystickLog) << "Internal Error: Joystick not polling!";
        return;
    }
    // Tested before the vehicle flag and left by return, so while both modes are on the raw values
    // are reported and no stick data is sent.
    if (flags & PollingForConfiguration) {
        QList<int> rawValues;
        rawValues.reserve(_axisCount);
        for (int axis = 0; axis < _axisCount; ++axis) {
            rawValues.append(_getAxis(axis));
        }
        emit rawChannelValuesChanged(rawValues);
        return;
    }
    if (!(flags & PollingForVehicle)) {
        return;
    }
    Vehicle *vehicle = _flyingVehicle();
    if (!vehicle) {
        return;
    }

    const bool useDeadband = settings.useDeadband;
    const bool centerZero = settings.throttleModeCenterZero;
    const bool negativeThrust = settings.negativeThrust;
    const bool circleCorrection = settings.circleCorrection;
    const bool throttleSmoothing = settings.throttleSmoothing;
    const bool rcOverride = settings.rcOverride;
    const double exponentialPct = settings.exponentialPct;

    const int rollAxis = _functionToAxisMap[rollFunction];
    const int pitchAxis = _functionToAxisMap[pitchFunction];
    const int yawAxis = _functionToAxisMap[yawFunction];
    const int throttleAxis = _functionToAxisMap[throttleFunction];
    // The range test comes before any indexing of the calibration list, and catches both an
    // unassigned function and an axis number this device does not have.
    const auto mapped = [this](int axis) { return axis >= 0 && axis < _axisCount; };
    if (!mapped(rollAxis) || !mapped(pitchAxis) || !mapped(yawAxis) || !mapped(throttleAxis)) {
        qCWarning(JoystickLog) << "Internal Error: Missing attitude control axis function mapping!";
        return;
    }
    const auto normalized = [this](int axis, bool withDeadband) {
        return JoystickAxis::normalizeAxisValue(_getAxis(axis), _axisCalibration[axis], withDeadband);
    };

    float roll = normalized(rollAxis, useDeadband);
    float pitch = normalized(pitchAxis, useDeadband);
    float yaw = normalized(yawAxis, useDeadband);
    // With centre-zero throttle the middle of the travel is a rest position and takes a deadband
    // like the other sticks. Over the full travel the middle is plain half throttle, where a
    // deadband would only flatten the response.
    float throttle = normalized(throttleAxis, useDeadband && centerZero);

    // Not-a-number stays in each value whose axis is switched off. Zero would not do, because it
    // is also the reading of a centred stick.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float pitchExtension = nan;
    if (settings.pitchExtension) {
        const int axis = _functionToAxisMap[pitchExtensionFunction];
        if (!mapped(axis)) {
            qCWarning(JoystickLog) << "Internal Error: Missing pitch extension axis function mapping!";
            return;
        }
        pitchExtension = normalized(axis, useDeadband);
    }
    float rollExtension = nan;
    if (settings.rollExtension) {
        const int axis = _functionToAxisMap[rollExtensionFunction];
        if (!mapped(axis)) {
            qCWarning(JoystickLog) << "Internal Error: Missing roll extension axis function mapping!";
            return;
        }
        rollExtension = normalized(axis, useDeadband);
    }

    std::array<uint16_t, 6> rcChannels{};
    std::array<bool, 6> rcEnabled{};
    std::array<float, 6> aux;
    aux.fill(nan);
    // An enabled axis goes one way only: as a PWM value in rcChannels or as a number in aux. With
    // overrides on, aux therefore stays all NaN; with them off, no channel is enabled.
    for (int k = 0; k < 6; ++k) {
        if (!settings.additionalAxes[size_t(k)]) {
            continue;
        }
        // k counts from 0, while settings and log messages count from 1: k = 2 is additional axis
        // 3.
        const int axis = _functionToAxisMap[additionalAxis1Function + k];
        if (!mapped(axis)) {
            qCWarning(JoystickLog).noquote()
                << QStringLiteral("Internal Error: Missing additional axis %1 function mapping!").arg(k + 1);
            return;
        }
        if (rcOverride) {
            rcChannels[k] = JoystickAxis::axisValueToRcPwm(_getAxis(axis), _axisCalibration[axis], useDeadband);
            rcEnabled[k] = true;
        } else {
            aux[k] = normalized(axis, useDeadband);
        }
    }

    // The stick now sets how fast the throttle moves, not where it is. Full deflection adds 0.04 a
    // step, so going from 0 to 1 takes about 25 steps, one second at 25 Hz, and a centred stick
    // holds the value. Without the clamp a stick held at its end would wind the value up beyond
    // the range, and it would take as long to come back.
    if (throttleSmoothing) {
        const float accumulated = std::clamp(s_throttleAccumulator.load() + throttle * 0.04F, -1.0F, 1.0F);
        s_throttleAccumulator = accumulated;
        throttle = accumulated;
    }
    // Circle correction and exponential work on values around zero, so both come before the
    // throttle is scaled below. The exponential is applied to roll, pitch and yaw only.
    if (circleCorrection) {
        roll = JoystickAxis::circleCorrection(roll);
        pitch = JoystickAxis::circleCorrection(pitch);
        yaw = JoystickAxis::circleCorrection(yaw);
        throttle = JoystickAxis::circleCorrection(throttle);
    }
    if (exponentialPct > 0.0) {
        roll = JoystickAxis::exponential(roll, exponentialPct);
        pitch = JoystickAxis::exponential(pitch, exponentialPct);
        yaw = JoystickAxis::exponential(yaw, exponentialPct);
    }

    // Centre-zero output needs both the setting and the vehicle's support. Negative values then
    // survive only if the vehicle and the setting both allow negative thrust; otherwise -0.3
    // becomes 0. In all other cases the full travel is mapped to 0 to 1: -1 gives 0, the middle
    // gives 0.5 and 1 gives 1.
    const VehicleSupports *supports = vehicle->supports();
    if (centerZero && supports && supports->throttleModeCenterZero()) {
        if (!(supports->negativeThrust() && negativeThrust)) {
            throttle = std::max(throttle, 0.0F);
        }
    } else {
        throttle = (throttle + 1.0F) * 0.5F;
    }

    // Tested first, so a step builds no log text while verbose logging is off.
    if (JoystickVerboseLog().isDebugEnabled()) {
        QDebug log = QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO).debug(JoystickVerboseLog());
        log << _name << "roll:" << roll << "pitch:" << pitch << "yaw:" << yaw << "throttle:" << throttle
            << "pitchExtension:" << pitchExtension << "rollExtension:" << rollExtension;
        if (rcOverride) {
            log << "additionalAxesFunction: RC_CHANNELS_OVERRIDE";
            for (int k = 0; k < 6; ++k) {
                log << QStringLiteral("rcOverridePwm[%1]:").arg(k) << rcChannels[k] << "enabled:" << rcEnabled[k];
            }
        } else {
            log << "additionalAxesFunction: MANUAL_CONTROL";
            for (int k = 0; k < 6; ++k) {
                log << QStringLiteral("aux%1:").arg(k + 1) << aux[k];
            }
        }
    }

    // Held buttons by number, the first 32 at most, sent as two 16-bit words: button 17 sets bit
    // 17, which is bit 1 of the second word. A button in its release pass no longer counts as
    // held. The states need no lock here, as this same thread updates them in _handleButtons().
    quint32 buttonMask = 0;
    const int maskButtons = std::min<int>(32, _buttonEventStates.size());
    for (int button = 0; button < maskButtons; ++button) {
        const ButtonEvent_t state = _buttonEventStates[button];
        if (state == BUTTON_DOWN_TRANSITION || state == BUTTON_REPEAT) {
            buttonMask |= (1U << button);
        }
    }

    // The signal carries the shaped values, the same ones the vehicle is sent.
    emit axisValues(roll, pitch, yaw, throttle);
    vehicle->sendJoystickDataThreadSafe(roll, pitch, yaw, throttle, quint16(buttonMask & 0xFFFFU),
                                        quint16(buttonMask >> 16), pitchExtension, rollExtension, aux[0], aux[1],
                                        aux[2], aux[3], aux[4], aux[5]);
    // Sent with overrides off as well, then with no channel enabled and false as the last
    // argument, so a change of that setting shows in the next step.
    vehicle->sendJoystickAuxRcOverrideThreadSafe(rcChannels, rcEnabled, rcOverride);
}

// ---- Buttons --------------------------------------------------------------------------------

void Joystick::_updateButtonEventState(int button, bool pressed, ButtonEvent_t &eventState)
{
    // Advances one button by one pass. Held for two passes and then released, it goes through
    // BUTTON_DOWN_TRANSITION, BUTTON_REPEAT, BUTTON_UP_TRANSITION and BUTTON_NONE. Each transition
    // state lasts a single pass, which is what lets callers act once per press. BUTTON_REPEAT
    // means still held, not that a repeat is due.
    switch (eventState) {
    case BUTTON_NONE:
        if (pressed) {
            eventState = BUTTON_DOWN_TRANSITION;
            qCDebug(JoystickLog) << "Button" << button << "down transition";
        }
        break;
    case BUTTON_DOWN_TRANSITION:
    case BUTTON_REPEAT:
        if (pressed) {
            // Logged when the hold begins, not on each pass it lasts.
            if (eventState == BUTTON_DOWN_TRANSITION) {
                qCDebug(JoystickLog) << "Button" << button << "repeat";
            }
            eventState = BUTTON_REPEAT;
        } else {
            eventState = BUTTON_UP_TRANSITION;
            qCDebug(JoystickLog) << "Button" << button << "up transition";
        }
        break;
    case BUTTON_UP_TRANSITION:
        // A button released and pressed again between two passes is a new press, not an endless release.
        if (pressed) {
            eventState = BUTTON_DOWN_TRANSITION;
            qCDebug(JoystickLog) << "Button" << button << "down transition";
        } else {
            eventState = BUTTON_NONE;
            qCDebug(JoystickLog) << "Button" << button << "none";
        }
        break;
    }
}

void Joystick::_updateButtonEventStates(QList<ButtonEvent_t> &buttonEventStates)
{
    // The loops below index up to the total count, so a shorter list is refused as a whole and no
    // state moves.
    if (buttonEventStates.size() < _totalButtonCount) {
        qCWarning(JoystickLog) << "Internal Error: buttonEventStates size incorrect!";
        return;
    }
    for (int button = 0; button < _buttonCount; ++button) {
        _updateButtonEventState(button, _getButton(button), buttonEventStates[button]);
    }
    // Hat directions are numbered after the buttons: with 12 buttons, direction 2 of hat 1 is 12 +
    // 4 + 2 = 18.
    for (int hat = 0; hat < _hatCount; ++hat) {
        for (int direction = 0; direction < 4; ++direction) {
            const int button = _buttonCount + 4 * hat + direction;
            _updateButtonEventState(button, _getHat(hat, direction), buttonEventStates[button]);
        }
    }
}

// run() calls this before its first pass, so the time the thread stood still does not count
// towards a repeat.
void Joystick::_startRepeatDeadlines()
{
    QMutexLocker lock(&_assignmentLock);
    for (AssignedButtonAction *assigned : std::as_const(_assignedButtonActions)) {
        if (assigned) {
            assigned->startRepeatTimer();
        }
    }
}

// Hands an action from the polling thread to the thread this object lives in, where the action
// list is built and searched. The name is captured by value, since the assignment may change
// before the call runs. Qt drops the queued call if the joystick is deleted first.
void Joystick::_postButtonAction(const QString &action, ButtonEvent_t buttonEvent)
{
    (void)QMetaObject::invokeMethod(
        this, [this, action, buttonEvent]() { _executeButtonAction(action, buttonEvent); }, Qt::QueuedConnection);
}

void Joystick::_handleButtons()
{
    const int flags = _pollingFlags;
    if (flags == PollingNone) {
        qCWarning(JoystickLog) << "Internal Error: Joystick not polling!";
        return;
    }
    // The states advance even when no vehicle may be flown. A button already held when flying
    // becomes possible is thus in BUTTON_REPEAT, and its one-shot action waits for a new press.
    _updateButtonEventStates(_buttonEventStates);
    const int stateCount = std::min<int>(_totalButtonCount, _buttonEventStates.size());

    // In configuration the raw changes are reported and the pass ends, so a button pressed to
    // identify it does not trigger its action.
    if (flags & PollingForConfiguration) {
        for (int button = 0; button < stateCount; ++button) {
            if (_buttonEventStates[button] == BUTTON_DOWN_TRANSITION) {
                qCDebug(JoystickLog) << "Button pressed - button" << button;
                emit rawButtonPressedChanged(button, true);
            } else if (_buttonEventStates[button] == BUTTON_UP_TRANSITION) {
                qCDebug(JoystickLog) << "Button released - button" << button;
                emit rawButtonPressedChanged(button, false);
            }
        }
        return;
    }
    if (!(flags & PollingForVehicle)) {
        return;
    }
    if (!_flyingVehicle()) {
        return;
    }

    const int repeatIntervalMsecs = int(1000.0 / _cycleSettings().buttonFrequencyHz);
    // One time for the whole pass, so all buttons are judged by the same moment. At 5 Hz the
    // interval above is 200 ms.
    const qint64 now = OBKClock::nowMsecs();
    // Actions already posted in this pass by a press or a release. Without it, two buttons that
    // complete a shared action in the same pass would each post it.
    QSet<QString> fired;

    // Held to the end of the pass: the loop keeps pointers and a reference into assignments that
    // setButtonAction() may delete from another thread.
    QMutexLocker lock(&_assignmentLock);
    const auto held = [this](int button) {
        const ButtonEvent_t state = _buttonEventStates[button];
        return state == BUTTON_DOWN_TRANSITION || state == BUTTON_REPEAT;
    };
    for (int button = 0; button < stateCount; ++button) {
        AssignedButtonAction *assigned = _assignedButtonActions.value(button);
        if (!assigned || assigned->action.isEmpty() || assigned->action == kButtonActionNone) {
            continue;
        }
        const QString &action = assigned->action;
        const ButtonEvent_t state = _buttonEventStates[button];
        // Buttons with the same action form a chord. If 3 and 5 share one, pressing 3 finds 5 up
        // and does nothing; pressing 5 while 3 is held completes the chord and posts the action
        // once. Only the pass of a press looks for this, so holding does not post it again.
        if (held(button) && !assigned->repeat) {
            if (state != BUTTON_DOWN_TRANSITION) {
                continue;
            }
            QList<int> chord{button};
            bool complete = true;
            for (int other = 0; other < stateCount; ++other) {
                const AssignedButtonAction *otherAssigned = _assignedButtonActions.value(other);
                if (other == button || !otherAssigned || otherAssigned->action != action) {
                    continue;
                }
                chord.append(other);
                complete = complete && held(other);
            }
            if (!complete) {
                continue;
            }
            if (chord.size() == 1) {
                qCDebug(JoystickLog) << "Action triggered - button:Action" << button << action;
            } else {
                qCDebug(JoystickLog) << "Multi-button action - buttons:action" << chord << action;
            }
            if (!fired.contains(action)) {
                _postButtonAction(action, BUTTON_DOWN_TRANSITION);
                fired.insert(action);
            }
        } else if (held(button)) {
            // A repeating button does not wait for a chord. It posts BUTTON_REPEAT from its first
            // firing on, so the action's repeat callable runs and not its press.
            if (assigned->repeatDue(now, repeatIntervalMsecs, state == BUTTON_DOWN_TRANSITION)) {
                qCDebug(JoystickLog) << "Repeat - button:action" << button << action;
                _postButtonAction(action, BUTTON_REPEAT);
            }
        } else if (state == BUTTON_UP_TRANSITION) {
            // Releases are posted for one-shot and repeating buttons alike; _executeButtonAction()
            // drops those whose action has no release callable.
            if (!fired.contains(action)) {
                _postButtonAction(action, BUTTON_UP_TRANSITION);
                fired.insert(action);
            }
        }
    }
}

// Runs some time after the button was sampled, so the polled vehicle, the active vehicle and the
// enabling are tested again: each may have changed in between. The name is tried as a callable
// from the list first, then as a flight mode, then as a MAVLink action.
void Joystick::_executeButtonAction(const QString &action, ButtonEvent_t buttonEvent)
{
    Vehicle *vehicle = _pollingVehicle.load();
    if (!vehicle) {
        qCWarning(JoystickLog) << "Internal Error: No vehicle for joystick!";
        return;
    }
    Vehicle *activeVehicle = MultiVehicleManager::instance()->activeVehicle();
    if (!activeVehicle || !hookActiveJoystick() || !hookEnabledForVehicle(activeVehicle)) {
        qCWarning(JoystickLog) << "Internal Error: Joystick not enabled for vehicle!";
        return;
    }
    if (action == kButtonActionNone) {
        return;
    }

    const int index = _findAvailableButtonActionIndex(action);
    if (index >= 0) {
        const auto *available = _availableButtonActions->value<AvailableButtonAction *>(index);
        const AvailableButtonAction::Callable *callable = nullptr;
        const char *eventName = "None";
        switch (buttonEvent) {
        case BUTTON_DOWN_TRANSITION:
            callable = &available->press();
            eventName = "Down";
            break;
        case BUTTON_REPEAT:
            callable = &available->repeat();
            eventName = "Repeat";
            break;
        case BUTTON_UP_TRANSITION:
            callable = &available->release();
            eventName = "Up";
            break;
        case BUTTON_NONE:
            break;
        }
        // An empty callable falls through instead of ending here. That is how flight modes and
        // MAVLink actions, listed by name alone, reach the code below.
        if (callable && *callable) {
            qCDebug(JoystickLog) << "Button Action:" << action << eventName;
            (*callable)();
            return;
        }
    }
    // A name without a callable acts on the press only; otherwise letting go of the button would
    // set the flight mode a second time.
    if (buttonEvent != BUTTON_DOWN_TRANSITION) {
        return;
    }

    // The firmware plugin is asked at the time of the press, so a mode that is still listed but no
    // longer offered is not set.
    if (vehicle->firmwarePlugin() && vehicle->firmwarePlugin()->flightModes(vehicle).contains(action)) {
        qCDebug(JoystickLog) << "Button Action: Switching flight mode to" << action;
        emit setFlightMode(action);
        return;
    }

    // Emitted before the MAVLink actions are searched, so listeners also hear names that turn out
    // to be one of those.
    emit unknownAction(action);
    const QmlObjectListModel *mavlinkActions = _mavlinkActionManager->actions();
    for (int i = 0; i < mavlinkActions->count(); ++i) {
        const auto *mavlinkAction = mavlinkActions->value<MavlinkAction *>(i);
        if (mavlinkAction && mavlinkAction->label() == action) {
            qCDebug(JoystickLog) << "Button Action: Sending MAVLink action" << action;
            mavlinkAction->sendTo(vehicle);
            return;
        }
    }
}

void Joystick::_flightModesChanged()
{
    // The pointer is null once vehicle polling has ended, and the list is then built without
    // flight modes.
    _buildAvailableButtonsActionList(_pollingVehicle.load());
}

// Rebuilds the assignable actions from scratch and deletes the old entries, so a pointer to an
// entry must not be kept across a call. The titles run parallel to the list: same length, same
// order.
void Joystick::_buildAvailableButtonsActionList(Vehicle *vehicle)
{
    if (_availableButtonActions->count() > 0) {
        _availableButtonActions->clearAndDeleteContents();
    }
    _availableActionTitles.clear();

    // Entries are gathered in the order of the add() calls and handed to the model in a single
    // append.
    QList<QObject *> entries;
    const auto add = [&entries](const QString &name, AvailableButtonAction::Callable press = {},
                                AvailableButtonAction::Callable release = {},
                                AvailableButtonAction::Callable repeat = {}) {
        entries.append(new AvailableButtonAction(name, std::move(press), std::move(release), std::move(repeat)));
    };

    // Added first, so index 0 is the choice that clears an assignment.
    add(kButtonActionNone);
    // The callables only emit signals. _connectVehicle() decides who receives them, so they need
    // no change when the vehicle does, and with no vehicle connected they do nothing to one.
    add(QStringLiteral("Arm"), [this]() { emit setArmed(true); });
    add(QStringLiteral("Disarm"), [this]() { emit setArmed(false); });
    add(QStringLiteral("Toggle Arm"), [this]() {
        // Read when the press runs on the main thread, not when the button was sampled.
        if (Vehicle *polling = _pollingVehicle.load()) {
            emit setArmed(!polling->armed());
        }
    });
    // Modes are added by name alone, as their number and names depend on the vehicle.
    if (vehicle && vehicle->firmwarePlugin()) {
        for (const QString &mode : vehicle->firmwarePlugin()->flightModes(vehicle)) {
            add(mode);
        }
    }
    add(QStringLiteral("VTOL: Fixed Wing"), [this]() { emit setVtolInFwdFlight(true); });
    add(QStringLiteral("VTOL: Multi-Rotor"), [this]() { emit setVtolInFwdFlight(false); });
    // Continuous actions start on the press and stop on the release. They have no repeat callable,
    // so canRepeat() is false for them.
    add(QStringLiteral("Continuous Zoom In"), [this]() { emit startContinuousZoom(1); },
        [this]() { emit stopContinuousZoom(); });
    add(QStringLiteral("Continuous Zoom Out"), [this]() { emit startContinuousZoom(-1); },
        [this]() { emit stopContinuousZoom(); });
    // Stepping actions pass an empty release and a repeat that does the same as the press, so each
    // repeat is one more step.
    add(QStringLiteral("Step Zoom In"), [this]() { emit stepZoom(1); }, {}, [this]() { emit stepZoom(1); });
    add(QStringLiteral("Step Zoom Out"), [this]() { emit stepZoom(-1); }, {}, [this]() { emit stepZoom(-1); });
    add(QStringLiteral("Continuous Focus In"), [this]() { emit startContinuousFocus(1); },
        [this]() { emit stopContinuousFocus(); });
    add(QStringLiteral("Continuous Focus Out"), [this]() { emit startContinuousFocus(-1); },
        [this]() { emit stopContinuousFocus(); });
    add(QStringLiteral("Step Focus In"), [this]() { emit stepFocus(1); }, {}, [this]() { emit stepFocus(1); });
    add(QStringLiteral("Step Focus Out"), [this]() { emit stepFocus(-1); }, {}, [this]() { emit stepFocus(-1); });
    add(QStringLiteral("Next Video Stream"), [this]() { emit stepStream(1); });
    add(QStringLiteral("Previous Video Stream"), [this]() { emit stepStream(-1); });
    add(QStringLiteral("Next Camera"), [this]() { emit stepCamera(1); });
    add(QStringLiteral("Previous Camera"), [this]() { emit stepCamera(-1); });
    add(QStringLiteral("Trigger Camera"), [this]() { emit triggerCamera(); });
    add(QStringLiteral("Start Recording Video"), [this]() { emit startVideoRecord(); });
    add(QStringLiteral("Stop Recording Video"), [this]() { emit stopVideoRecord(); });
    add(QStringLiteral("Toggle Recording Video"), [this]() { emit toggleVideoRecord(); });
    // The sign gives the direction. The release stops only the axis its press started: pitch for
    // up and down, yaw for left and right.
    add(QStringLiteral("Gimbal Down"), [this]() { emit gimbalPitchStart(-1); }, [this]() { emit gimbalPitchStop(); });
    add(QStringLiteral("Gimbal Up"), [this]() { emit gimbalPitchStart(1); }, [this]() { emit gimbalPitchStop(); });
    add(QStringLiteral("Gimbal Left"), [this]() { emit gimbalYawStart(-1); }, [this]() { emit gimbalYawStop(); });
    add(QStringLiteral("Gimbal Right"), [this]() { emit gimbalYawStart(1); }, [this]() { emit gimbalYawStop(); });
    add(QStringLiteral("Gimbal Center"), [this]() { emit centerGimbal(); });
    add(QStringLiteral("Gimbal Yaw Lock"), [this]() { emit gimbalYawLock(true); });
    add(QStringLiteral("Gimbal Yaw Follow"), [this]() { emit gimbalYawLock(false); });
    add(QStringLiteral("Emergency Stop"), [this]() { emit emergencyStop(); });
    add(QStringLiteral("Gripper Grab"), [this]() { emit gripperAction(GRIPPER_ACTION_GRAB); });
    add(QStringLiteral("Gripper Release"), [this]() { emit gripperAction(GRIPPER_ACTION_RELEASE); });
    add(QStringLiteral("Gripper Hold"), [this]() { emit gripperAction(GRIPPER_ACTION_HOLD); });
    add(QStringLiteral("Landing gear deploy"), [this]() { emit landingGearDeploy(); });
    add(QStringLiteral("Landing gear retract"), [this]() { emit landingGearRetract(); });
    add(QStringLiteral("Motor Interlock enable"), [this]() { emit motorInterlock(true); });
    add(QStringLiteral("Motor Interlock disable"), [this]() { emit motorInterlock(false); });

    CustomActionsSource customActions;
    {
        // The source is copied under the lock and called after it is released, so a slow source
        // keeps nobody waiting for the lock.
        const std::shared_lock lock(s_hooksLock);
        customActions = s_customActions;
    }
    if (customActions) {
        // They only announce themselves (unknownAction); a repeat that does nothing lets them repeat.
        for (const auto &[name, canRepeat] : customActions()) {
            add(name, {}, {}, canRepeat ? AvailableButtonAction::Callable([]() {}) : AvailableButtonAction::Callable());
        }
    }

    // Listed by label only. The label is compared again at the press, so of two actions with one
    // label the first is sent.
    const QmlObjectListModel *mavlinkActions = _mavlinkActionManager->actions();
    for (int i = 0; i < mavlinkActions->count(); ++i) {
        if (const auto *mavlinkAction = mavlinkActions->value<MavlinkAction *>(i)) {
            add(mavlinkAction->label());
        }
    }
    _availableButtonActions->append(entries);
    for (const QObject *entry : std::as_const(entries)) {
        _availableActionTitles.append(static_cast<const AvailableButtonAction *>(entry)->action());
    }

    // Assignments to names this list lacks stay assignable and come last.
    QStringList assignedNames;
    {
        QMutexLocker lock(&_assignmentLock);
        // The names are copied out first, so the polling thread may have to wait for this short
        // copy but not for the building of entries.
        for (const AssignedButtonAction *assigned : std::as_const(_assignedButtonActions)) {
            if (assigned) {
                assignedNames.append(assigned->action);
            }
        }
    }
    for (const QString &name : std::as_const(assignedNames)) {
        // Looked up afresh for each name: one assigned to two buttons is found at its second turn
        // and gets a single entry.
        if (_findAvailableButtonActionIndex(name) < 0) {
            auto *entry = new AvailableButtonAction(name);
            _availableButtonActions->append(entry);
            _availableActionTitles.append(name);
        }
    }

    // Sent last, when list and titles agree again.
    emit assignableActionsChanged();
}

// Adds an entry without callables for a stored action that nothing offers at present. Such an
// entry reports that it cannot repeat.
void Joystick::_addPlaceholderAction(const QString &action)
{
    _availableButtonActions->append(new AvailableButtonAction(action));
    _availableActionTitles.append(action);
    emit assignableActionsChanged();
}

// Searches by exact, case-sensitive name; the first match wins and -1 means none. The list is read
// without a lock, so this belongs on the thread that builds the list.
int Joystick::_findAvailableButtonActionIndex(const QString &action) const
{
    for (int i = 0; i < _availableButtonActions->count(); ++i) {
        const auto *available = _availableButtonActions->value<AvailableButtonAction *>(i);
        if (available && available->action() == action) {
            return i;
        }
    }
    return -1;
}

QString Joystick::buttonActionNone() const
{
    return kButtonActionNone;
}

// Unassigned buttons give the "No Action" text instead of being left out, so that an index into
// the result stays a button number.
QStringList Joystick::buttonActions() const
{
    QStringList names;
    QMutexLocker lock(&_assignmentLock);
    for (const AssignedButtonAction *assigned : _assignedButtonActions) {
        names.append(assigned ? assigned->action : kButtonActionNone);
    }
    return names;
}

// ---- Button assignments ---------------------------------------------------------------------

void Joystick::setButtonAction(int button, const QString &action)
{
    // An empty name and "No Action" both clear the assignment further down. Each change is stored
    // at once, without waiting for a save of the calibration.
    if (!_validButton(button)) {
        return;
    }
    qCDebug(JoystickLog) << "button:actionName" << button << action;

    QSettings settings;
    settings.beginGroup(_joystickSettings.settingsGroup());
    settings.beginGroup(kButtonSettingsArray);
    settings.beginGroup(QString::number(button));
    {
        QMutexLocker lock(&_assignmentLock);
        // A reference to the slot, so that creating or deleting the assignment also updates the
        // list. The lock covers both, as the polling thread may be about to read the same slot.
        AssignedButtonAction *&assigned = _assignedButtonActions[button];
        if (!action.isEmpty() && action != kButtonActionNone) {
            if (!assigned) {
                assigned = new AssignedButtonAction(action, false);
            } else {
                assigned->action = action;
                const int index = _findAvailableButtonActionIndex(action);
                // The repeat flag survives a change of action unless the new action is known to be
                // unable to repeat. One that is not in the list keeps the flag, since nothing is
                // known of it.
                if (index >= 0 && !_availableButtonActions->value<AvailableButtonAction *>(index)->canRepeat()) {
                    assigned->repeat = false;
                }
            }
            settings.setValue(QStringLiteral("actionName"), assigned->action);
            settings.setValue(QStringLiteral("repeat"), assigned->repeat);
        } else {
            delete assigned;
            assigned = nullptr;
            // Clearing stores the name instead of removing the button's group;
            // _loadButtonSettings() removes such a group at the next load.
            settings.setValue(QStringLiteral("actionName"), kButtonActionNone);
            settings.setValue(QStringLiteral("repeat"), false);
        }
    }
    settings.endGroup();
    settings.endGroup();
    settings.endGroup();
    // Sent after the lock is released, so a directly connected receiver can call buttonActions(),
    // which takes the same lock.
    emit buttonActionsChanged();
}

QString Joystick::getButtonAction(int button)
{
    if (!_validButton(button)) {
        return kButtonActionNone;
    }
    // The name is returned as a copy taken under the lock, because the assignment itself may be
    // deleted right after.
    QMutexLocker lock(&_assignmentLock);
    const AssignedButtonAction *assigned = _assignedButtonActions[button];
    return assigned ? assigned->action : kButtonActionNone;
}

// Needs an assignment; for a button without one nothing is changed or stored. The timer is
// restarted so that a deadline from before the change does not count.
void Joystick::setButtonRepeat(int button, bool repeat)
{
    if (!_validButton(button)) {
        return;
    }
    {
        QMutexLocker lock(&_assignmentLock);
        AssignedButtonAction *assigned = _assignedButtonActions[button];
        if (!assigned) {
            return;
        }
        assigned->repeat = repeat;
        assigned->startRepeatTimer();
    }
    QSettings settings;
    settings.beginGroup(_joystickSettings.settingsGroup());
    settings.beginGroup(kButtonSettingsArray);
    settings.beginGroup(QString::number(button));
    settings.setValue(QStringLiteral("repeat"), repeat);
}

bool Joystick::getButtonRepeat(int button)
{
    if (!_validButton(button)) {
        return false;
    }
    QMutexLocker lock(&_assignmentLock);
    const AssignedButtonAction *assigned = _assignedButtonActions[button];
    return assigned && assigned->repeat;
}

void Joystick::setLinkedGroupId(const QString &groupId)
{
    // An unchanged value is neither written nor signalled, so a handler of linkedGroupChanged()
    // that sets the same value again ends here.
    if (groupId == _linkedGroupId) {
        return;
    }
    _linkedGroupId = groupId;
    _writeLinkedGroupKey(QStringLiteral("LinkedGroupId"), groupId);
    emit linkedGroupChanged();
}

void Joystick::setLinkedGroupRole(const QString &role)
{
    if (role == _linkedGroupRole) {
        return;
    }
    _linkedGroupRole = role;
    _writeLinkedGroupKey(QStringLiteral("LinkedGroupRole"), role);
    emit linkedGroupChanged();
}

// The group is derived from the joystick's name. An empty value removes the key, so a cleared link
// leaves no entry behind.
void Joystick::_writeLinkedGroupKey(const QString &key, const QString &value)
{
    QSettings settings;
    settings.beginGroup(kLinkedGroupGroup);
    settings.beginGroup(JoystickSettings::groupKeyForName(_name));
    if (value.isEmpty()) {
        settings.remove(key);
    } else {
        settings.setValue(key, value);
    }
}

// ---- Settings storage -----------------------------------------------------------------------

void Joystick::_resetFunctionToAxisMap()
{
    _functionToAxisMap.fill(kJoystickAxisNotAssigned);
}

// Map and calibration are reset together, so no function points at an axis whose limits were
// dropped.
void Joystick::_resetAxisCalibrationData()
{
    _resetFunctionToAxisMap();
    _axisCalibration.fill(AxisCalibration_t{});
}

// The list keeps its size with null in each slot, so indexing by button number stays valid.
void Joystick::_resetButtonActionData()
{
    QMutexLocker lock(&_assignmentLock);
    for (AssignedButtonAction *&assigned : _assignedButtonActions) {
        delete assigned;
        assigned = nullptr;
    }
}

// Removing the group removes the groups of all axes in it, including numbers beyond the present
// axis count.
void Joystick::_clearAxisSettings()
{
    QSettings settings;
    settings.beginGroup(_joystickSettings.settingsGroup());
    settings.remove(kAxisSettingsArray);
}

void Joystick::_clearButtonSettings()
{
    QSettings settings;
    settings.beginGroup(_joystickSettings.settingsGroup());
    settings.remove(kButtonSettingsArray);
}

namespace {

// Leaves early so that no text is built while debug logging is off.
void logOptions(const QString &name, JoystickSettings &settings)
{
    if (!JoystickLog().isDebugEnabled()) {
        return;
    }
    qCDebug(JoystickLog) << name;
    for (Fact *fact :
         {settings.calibrated(), settings.throttleSmoothing(), settings.circleCorrection(), settings.useDeadband(),
          settings.negativeThrust(), settings.axisFrequencyHz(), settings.buttonFrequencyHz(),
          settings.throttleModeCenterZero(), settings.transmitterMode(), settings.exponentialPct(),
          settings.enableManualControlPitchExtension(), settings.enableManualControlRollExtension(),
          settings.enableAdditionalAxis1(), settings.enableAdditionalAxis2(), settings.enableAdditionalAxis3(),
          settings.enableAdditionalAxis4(), settings.enableAdditionalAxis5(), settings.enableAdditionalAxis6()}) {
        qCDebug(JoystickLog).noquote() << QStringLiteral("    %1:").arg(fact->name()) << fact->rawValue().toString();
    }
    qCDebug(JoystickLog).noquote() << "    additionalAxesFunction:"
                                   << (settings.additionalAxesFunction()->rawValue().toUInt() != 0
                                           ? "RC_CHANNELS_OVERRIDE"
                                           : "MANUAL_CONTROL");
}

} // namespace

// Starts from empty data, so whatever is not stored ends up unassigned. Assignments need the
// action list, which the constructor builds before this call.
void Joystick::_loadFromSettingsIntoCalibrationData()
{
    _resetAxisCalibrationData();
    _resetButtonActionData();

    const bool calibrated = settingOn(_joystickSettings.calibrated());
    const int transmitterMode = int(_joystickSettings.transmitterMode()->rawValue().toUInt());
    logOptions(_name, _joystickSettings);

    _loadAxisSettings(calibrated, transmitterMode);
    _loadButtonSettings();
}

// All or nothing: either each function in use has a stored axis, or the calibration is dropped
// from memory and from the settings. Functions are stored as in transmitter mode 2, whichever mode
// is selected, and are converted at the end.
void Joystick::_loadAxisSettings(bool calibrated, int transmitterMode)
{
    // Stored axes without the calibrated mark count as stale and are deleted, not just skipped.
    if (!calibrated) {
        _clearAxisSettings();
        _resetAxisCalibrationData();
        return;
    }

    qCDebug(JoystickLog) << "Axis Settings:";
    {
        QSettings settings;
        settings.beginGroup(_joystickSettings.settingsGroup());
        settings.beginGroup(kAxisSettingsArray);
        // An axis without a group of its own is skipped. One that has a group but lacks a value
        // keeps the default for that value.
        const QStringList stored = settings.childGroups();
        for (int axis = 0; axis < _axisCount; ++axis) {
            const QString key = QString::number(axis);
            if (!stored.contains(key)) {
                qCDebug(JoystickLog) << "axis:" << axis << "no settings found, skipping";
                continue;
            }
            settings.beginGroup(key);
            // The default maxAxisFunction means no function, and such an axis is passed over
            // without a warning. The number is range-checked before it is cast to the enum.
            const int function = settings.value(QStringLiteral("function"), int(maxAxisFunction)).toInt();
            if (function < 0 || function > maxAxisFunction) {
                qCWarning(JoystickLog) << "Invalid function" << function << "for axis" << axis;
            } else if (function != maxAxisFunction) {
                _setJoystickAxisForAxisFunction(AxisFunction_t(function), axis);
                AxisCalibration_t &calibration = _axisCalibration[axis];
                calibration.center = settings.value(QStringLiteral("center"), calibration.center).toInt();
                calibration.min = settings.value(QStringLiteral("min"), calibration.min).toInt();
                calibration.max = settings.value(QStringLiteral("max"), calibration.max).toInt();
                calibration.deadband = settings.value(QStringLiteral("deadband"), calibration.deadband).toInt();
                calibration.reversed = settings.value(QStringLiteral("reversed"), calibration.reversed).toBool();
                qCDebug(JoystickLog) << "axis:" << axis << "min:" << calibration.min << "max:" << calibration.max
                                     << "center:" << calibration.center << "reversed:" << calibration.reversed
                                     << "deadband:" << calibration.deadband << "axisFunction:"
                                     << JoystickAxis::axisFunctionToString(AxisFunction_t(function));
            }
            settings.endGroup();
        }
    }

    bool missing = false;
    static constexpr const char *attitudeWarnings[] = {
        "Roll axis function not assigned", "Pitch axis function not assigned", "Yaw axis function not assigned",
        "Throttle axis function not assigned"};
    // The warnings are indexed by function, so their order must match the values from rollFunction
    // to throttleFunction, starting at 0. All gaps are logged before the reset below.
    for (int function = rollFunction; function <= throttleFunction; ++function) {
        if (_functionToAxisMap[function] == kJoystickAxisNotAssigned) {
            qCWarning(JoystickLog) << attitudeWarnings[function];
            missing = true;
        }
    }
    // The extensions and the additional axes are required only while their settings are on.
    if (settingOn(_joystickSettings.enableManualControlPitchExtension()) &&
        _functionToAxisMap[pitchExtensionFunction] == kJoystickAxisNotAssigned) {
        qCWarning(JoystickLog) << "Internal Error: Missing pitch extension axis function mapping!";
        missing = true;
    }
    if (settingOn(_joystickSettings.enableManualControlRollExtension()) &&
        _functionToAxisMap[rollExtensionFunction] == kJoystickAxisNotAssigned) {
        qCWarning(JoystickLog) << "Internal Error: Missing roll extension axis function mapping!";
        missing = true;
    }
    Fact *const additionalAxisFacts[6] = {
        _joystickSettings.enableAdditionalAxis1(), _joystickSettings.enableAdditionalAxis2(),
        _joystickSettings.enableAdditionalAxis3(), _joystickSettings.enableAdditionalAxis4(),
        _joystickSettings.enableAdditionalAxis5(), _joystickSettings.enableAdditionalAxis6()};
    for (int k = 0; k < 6; ++k) {
        if (settingOn(additionalAxisFacts[k]) &&
            _functionToAxisMap[additionalAxis1Function + k] == kJoystickAxisNotAssigned) {
            qCWarning(JoystickLog).noquote()
                << QStringLiteral("Internal Error: Missing additional axis %1 function mapping!").arg(k + 1);
            missing = true;
        }
    }

    if (missing) {
        qCWarning(JoystickLog)
            << "Missing control axis function(s), resetting all axis settings, marking joystick as uncalibrated and "
               "disabled";
        _resetAxisCalibrationData();
        _clearAxisSettings();
        // This change reaches _refreshCycleSettings() through a direct connection, so the polling
        // copy is uncalibrated too when the call returns.
        _joystickSettings.calibrated()->setRawValue(false);
        // Only the joystick that flies may switch flying off: a newly found device with a stale
        // calibration must not disable the operator's working one.
        if (hookActiveJoystick() == this) {
            std::function<void(bool)> setEnabled;
            {
                // Copied out and called without the lock, since a hook that leads back into code
                // here may take the same lock.
                const std::shared_lock lock(s_hooksLock);
                setEnabled = s_hooks.setActiveJoystickEnabledForActiveVehicle;
            }
            if (setEnabled) {
                setEnabled(false);
            }
        }
        return;
    }
    // The early returns above skip this step, as they leave the map empty and there is nothing to
    // convert.
    _remapAxisFunctionsForTransmitterMode(2, transmitterMode);
}

// Turns stored entries into assignments and tidies the store on the way: entries with an empty
// name or "No Action" are removed, and so is the whole group when no assignment is left. Buttons
// without an entry keep their empty slot.
void Joystick::_loadButtonSettings()
{
    QSettings settings;
    settings.beginGroup(_joystickSettings.settingsGroup());
    if (!settings.childGroups().contains(kButtonSettingsArray)) {
        return;
    }
    qCDebug(JoystickLog) << "Button Actions:";
    settings.beginGroup(kButtonSettingsArray);
    const QStringList stored = settings.childGroups();
    bool anyAssigned = false;
    for (int button = 0; button < _totalButtonCount; ++button) {
        const QString key = QString::number(button);
        if (!stored.contains(key)) {
            continue;
        }
        settings.beginGroup(key);
        const QString action = settings.value(QStringLiteral("actionName")).toString();
        const bool repeat = settings.value(QStringLiteral("repeat"), false).toBool();
        // Back in the parent group before the checks, because remove(key) below works relative to
        // the current group.
        settings.endGroup();

        if (action.isEmpty()) {
            qCWarning(JoystickLog) << "button:" << button << "has empty action name, clearing action from data";
            settings.remove(key);
            continue;
        }
        // The action may be missing just for now, such as a flight mode while its vehicle is not
        // connected. The placeholder keeps it selectable, and a second button with the same name
        // finds that placeholder.
        if (_findAvailableButtonActionIndex(action) < 0) {
            qCDebug(JoystickLog) << "button:" << button << "action name not currently available:" << action
                                 << ", keeping assignment";
            _addPlaceholderAction(action);
        }
        if (action == kButtonActionNone) {
            settings.remove(key);
            continue;
        }
        // Set up completely before it goes into the slot, so a button pass sees it ready. The lock
        // is held for the swap alone.
        auto *assigned = new AssignedButtonAction(action, repeat);
        assigned->startRepeatTimer();
        {
            QMutexLocker lock(&_assignmentLock);
            delete _assignedButtonActions[button];
            _assignedButtonActions[button] = assigned;
        }
        anyAssigned = true;
        qCDebug(JoystickLog) << "button:" << button << "actionName:" << action << "repeat:" << repeat;
    }
    // Leaves the array's group first, so that the removal below names it from its parent.
    settings.endGroup();
    if (!anyAssigned) {
        settings.remove(kButtonSettingsArray);
    }
}

// Replaces what is stored instead of merging with it. Axes are written only when calibrated, so
// saving an uncalibrated joystick erases its stored axes; buttons are written either way.
void Joystick::_saveFromCalibrationDataIntoSettings()
{
    const bool calibrated = settingOn(_joystickSettings.calibrated());
    const int transmitterMode = int(_joystickSettings.transmitterMode()->rawValue().toUInt());
    logOptions(_name, _joystickSettings);

    _clearAxisSettings();
    if (calibrated) {
        _saveAxisSettings(transmitterMode);
    }
    _clearButtonSettings();
    _saveButtonSettings();
}

void Joystick::_saveAxisSettings(int transmitterMode)
{
    qCDebug(JoystickLog) << "_saveAxisSettings" << _name;
    // The live map is converted in place and converted back by the last line of the method. A
    // return added in between would leave the sticks in the wrong functions for every other mode.
    _remapAxisFunctionsForTransmitterMode(transmitterMode, 2);
    {
        QSettings settings;
        settings.beginGroup(_joystickSettings.settingsGroup());
        settings.beginGroup(kAxisSettingsArray);
        for (int axis = 0; axis < _axisCount; ++axis) {
            // A lookup from axis to function, the reverse of what the map is indexed by. An axis
            // no function uses gets no group, and loading then skips it.
            const auto found = std::find(_functionToAxisMap.cbegin(), _functionToAxisMap.cend(), axis);
            if (found == _functionToAxisMap.cend()) {
                continue;
            }
            // The position in the map is the function's number, which is the value
            // _loadAxisSettings() reads back.
            const int function = int(found - _functionToAxisMap.cbegin());
            const AxisCalibration_t &calibration = _axisCalibration[axis];
            settings.beginGroup(QString::number(axis));
            settings.setValue(QStringLiteral("center"), calibration.center);
            settings.setValue(QStringLiteral("min"), calibration.min);
            settings.setValue(QStringLiteral("max"), calibration.max);
            settings.setValue(QStringLiteral("deadband"), calibration.deadband);
            settings.setValue(QStringLiteral("reversed"), calibration.reversed);
            settings.setValue(QStringLiteral("function"), function);
            settings.endGroup();
            qCDebug(JoystickLog) << "axis:" << axis << "function:" << function << "min:" << calibration.min
                                 << "max:" << calibration.max << "center:" << calibration.center
                                 << "deadband:" << calibration.deadband << "reversed:" << calibration.reversed;
        }
    }
    _remapAxisFunctionsForTransmitterMode(2, transmitterMode);
}

void Joystick::_saveButtonSettings()
{
    qCDebug(JoystickLog) << "_saveButtonSettings" << _name;
    QSettings settings;
    settings.beginGroup(_joystickSettings.settingsGroup());
    settings.beginGroup(kButtonSettingsArray);
    bool anyAssigned = false;
    {
        // The lock covers the whole loop, so the stored names and flags belong to one moment even
        // if an assignment is changed from another thread.
        QMutexLocker lock(&_assignmentLock);
        for (int button = 0; button < _totalButtonCount; ++button) {
            const AssignedButtonAction *assigned = _assignedButtonActions[button];
            const QString key = QString::number(button);
            if (!assigned) {
                settings.remove(key);
                continue;
            }
            settings.beginGroup(key);
            settings.setValue(QStringLiteral("actionName"), assigned->action);
            settings.setValue(QStringLiteral("repeat"), assigned->repeat);
            settings.endGroup();
            anyAssigned = true;
            qCDebug(JoystickLog) << "button:" << button << "actionName:" << assigned->action
                                 << "repeat:" << assigned->repeat;
        }
    }
    settings.endGroup();
    // With nothing assigned the group goes as a whole, which _loadButtonSettings() takes to mean
    // that there is nothing to load.
    if (!anyAssigned) {
        qCDebug(JoystickLog) << "    No button actions to save, cleared button action settings.";
        settings.remove(kButtonSettingsArray);
    }
}
