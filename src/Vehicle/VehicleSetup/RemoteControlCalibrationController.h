/*
 * Holds the state and the QML surface of a calibration run. Samples arrive as lists through two
 * slots, go through _processChannelValues, and the results are kept per channel in _channelInfo
 * with an index by stick function in _functionChannel. A table of steps pairs a prompt with one
 * handler for samples and one for the next button, and _currentStep says which entry applies. QML
 * reads the results by stick function through a few shared helpers, and the notify signals tell
 * its bindings to read again. The class is abstract, because loading and storing are pure virtual.
 */
#pragma once

#include "FactSystem/FactPanelController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <array>

class QQuickItem;

// moc needs the full QQuickItem type for the pointer properties below, while this header gets by
// with the forward declaration. The macro puts the include into the generated code alone.
Q_MOC_INCLUDE(<QtQuick/QQuickItem>)

OBK_DECLARE_LOGGING_CATEGORY(RemoteControlCalibrationControllerLog)
OBK_DECLARE_LOGGING_CATEGORY(RemoteControlCalibrationControllerVerboseLog)

// The step-by-step calibration of sticks, extra axes and switches shared by the radio and the
// joystick pages: which channel moves for which stick function, its range, trim and deadband,
// and the checks before saving. A subclass supplies the value range of its input, feeds samples
// to _processChannelValues and reads and writes its own store.
class RemoteControlCalibrationController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use a subclass")

    Q_PROPERTY(QQuickItem *statusText READ statusText WRITE setStatusText)
    Q_PROPERTY(QQuickItem *cancelButton READ cancelButton WRITE setCancelButton)
    Q_PROPERTY(QQuickItem *nextButton READ nextButton WRITE setNextButton)
    Q_PROPERTY(int minChannelCount READ minChannelCount CONSTANT)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY channelCountChanged)
    Q_PROPERTY(int channelValueMin READ channelValueMin CONSTANT)
    Q_PROPERTY(int channelValueMax READ channelValueMax CONSTANT)
    Q_PROPERTY(QList<int> stickDisplayPositions READ stickDisplayPositions NOTIFY stickDisplayPositionsChanged)
    Q_PROPERTY(bool centeredThrottle READ centeredThrottle WRITE setCenteredThrottle NOTIFY centeredThrottleChanged)
    Q_PROPERTY(int transmitterMode READ transmitterMode WRITE setTransmitterMode NOTIFY transmitterModeChanged)
    Q_PROPERTY(bool joystickMode READ joystickMode WRITE setJoystickMode NOTIFY joystickModeChanged)
    Q_PROPERTY(bool calibrating READ calibrating NOTIFY calibratingChanged)
    Q_PROPERTY(bool singleStickDisplay READ singleStickDisplay NOTIFY singleStickDisplayChanged)
    Q_PROPERTY(bool oneSidedButtonVisible READ oneSidedButtonVisible NOTIFY oneSidedButtonVisibleChanged)
    Q_PROPERTY(bool rollChannelMapped READ rollChannelMapped NOTIFY rollChannelMappedChanged)
    Q_PROPERTY(int adjustedRollChannelValue READ adjustedRollChannelValue NOTIFY adjustedRollChannelValueChanged)
    Q_PROPERTY(int rollChannelReversed READ rollChannelReversed NOTIFY rollChannelReversedChanged)
    Q_PROPERTY(int rollDeadband READ rollDeadband NOTIFY rollDeadbandChanged)
    Q_PROPERTY(bool pitchChannelMapped READ pitchChannelMapped NOTIFY pitchChannelMappedChanged)
    Q_PROPERTY(int adjustedPitchChannelValue READ adjustedPitchChannelValue NOTIFY adjustedPitchChannelValueChanged)
    Q_PROPERTY(int pitchChannelReversed READ pitchChannelReversed NOTIFY pitchChannelReversedChanged)
    Q_PROPERTY(int pitchDeadband READ pitchDeadband NOTIFY pitchDeadbandChanged)
    Q_PROPERTY(bool yawChannelMapped READ yawChannelMapped NOTIFY yawChannelMappedChanged)
    Q_PROPERTY(int adjustedYawChannelValue READ adjustedYawChannelValue NOTIFY adjustedYawChannelValueChanged)
    Q_PROPERTY(int yawChannelReversed READ yawChannelReversed NOTIFY yawChannelReversedChanged)
    Q_PROPERTY(int yawDeadband READ yawDeadband NOTIFY yawDeadbandChanged)
    Q_PROPERTY(bool throttleChannelMapped READ throttleChannelMapped NOTIFY throttleChannelMappedChanged)
    Q_PROPERTY(int adjustedThrottleChannelValue READ adjustedThrottleChannelValue NOTIFY adjustedThrottleChannelValueChanged)
    Q_PROPERTY(int throttleChannelReversed READ throttleChannelReversed NOTIFY throttleChannelReversedChanged)
    Q_PROPERTY(int throttleDeadband READ throttleDeadband NOTIFY throttleDeadbandChanged)
    Q_PROPERTY(bool pitchExtensionChannelMapped READ pitchExtensionChannelMapped NOTIFY pitchExtensionChannelMappedChanged)
    Q_PROPERTY(int adjustedPitchExtensionChannelValue READ adjustedPitchExtensionChannelValue NOTIFY adjustedPitchExtensionChannelValueChanged)
    Q_PROPERTY(int pitchExtensionChannelReversed READ pitchExtensionChannelReversed NOTIFY pitchExtensionChannelReversedChanged)
    Q_PROPERTY(int pitchExtensionDeadband READ pitchExtensionDeadband NOTIFY pitchExtensionDeadbandChanged)
    Q_PROPERTY(bool rollExtensionChannelMapped READ rollExtensionChannelMapped NOTIFY rollExtensionChannelMappedChanged)
    Q_PROPERTY(int adjustedRollExtensionChannelValue READ adjustedRollExtensionChannelValue NOTIFY adjustedRollExtensionChannelValueChanged)
    Q_PROPERTY(int rollExtensionChannelReversed READ rollExtensionChannelReversed NOTIFY rollExtensionChannelReversedChanged)
    Q_PROPERTY(int rollExtensionDeadband READ rollExtensionDeadband NOTIFY rollExtensionDeadbandChanged)
    Q_PROPERTY(bool additionalAxis1ChannelMapped READ additionalAxis1ChannelMapped NOTIFY additionalAxis1ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis1ChannelValue READ adjustedAdditionalAxis1ChannelValue NOTIFY adjustedAdditionalAxis1ChannelValueChanged)
    Q_PROPERTY(int additionalAxis1ChannelReversed READ additionalAxis1ChannelReversed NOTIFY additionalAxis1ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis1Deadband READ additionalAxis1Deadband NOTIFY additionalAxis1DeadbandChanged)
    Q_PROPERTY(bool additionalAxis2ChannelMapped READ additionalAxis2ChannelMapped NOTIFY additionalAxis2ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis2ChannelValue READ adjustedAdditionalAxis2ChannelValue NOTIFY adjustedAdditionalAxis2ChannelValueChanged)
    Q_PROPERTY(int additionalAxis2ChannelReversed READ additionalAxis2ChannelReversed NOTIFY additionalAxis2ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis2Deadband READ additionalAxis2Deadband NOTIFY additionalAxis2DeadbandChanged)
    Q_PROPERTY(bool additionalAxis3ChannelMapped READ additionalAxis3ChannelMapped NOTIFY additionalAxis3ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis3ChannelValue READ adjustedAdditionalAxis3ChannelValue NOTIFY adjustedAdditionalAxis3ChannelValueChanged)
    Q_PROPERTY(int additionalAxis3ChannelReversed READ additionalAxis3ChannelReversed NOTIFY additionalAxis3ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis3Deadband READ additionalAxis3Deadband NOTIFY additionalAxis3DeadbandChanged)
    Q_PROPERTY(bool additionalAxis4ChannelMapped READ additionalAxis4ChannelMapped NOTIFY additionalAxis4ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis4ChannelValue READ adjustedAdditionalAxis4ChannelValue NOTIFY adjustedAdditionalAxis4ChannelValueChanged)
    Q_PROPERTY(int additionalAxis4ChannelReversed READ additionalAxis4ChannelReversed NOTIFY additionalAxis4ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis4Deadband READ additionalAxis4Deadband NOTIFY additionalAxis4DeadbandChanged)
    Q_PROPERTY(bool additionalAxis5ChannelMapped READ additionalAxis5ChannelMapped NOTIFY additionalAxis5ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis5ChannelValue READ adjustedAdditionalAxis5ChannelValue NOTIFY adjustedAdditionalAxis5ChannelValueChanged)
    Q_PROPERTY(int additionalAxis5ChannelReversed READ additionalAxis5ChannelReversed NOTIFY additionalAxis5ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis5Deadband READ additionalAxis5Deadband NOTIFY additionalAxis5DeadbandChanged)
    Q_PROPERTY(bool additionalAxis6ChannelMapped READ additionalAxis6ChannelMapped NOTIFY additionalAxis6ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis6ChannelValue READ adjustedAdditionalAxis6ChannelValue NOTIFY adjustedAdditionalAxis6ChannelValueChanged)
    Q_PROPERTY(int additionalAxis6ChannelReversed READ additionalAxis6ChannelReversed NOTIFY additionalAxis6ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis6Deadband READ additionalAxis6Deadband NOTIFY additionalAxis6DeadbandChanged)
    Q_PROPERTY(bool pitchExtensionEnabled READ pitchExtensionEnabled NOTIFY pitchExtensionEnabledChanged)
    Q_PROPERTY(bool rollExtensionEnabled READ rollExtensionEnabled NOTIFY rollExtensionEnabledChanged)
    Q_PROPERTY(bool additionalAxis1Enabled READ additionalAxis1Enabled NOTIFY additionalAxis1EnabledChanged)
    Q_PROPERTY(bool additionalAxis2Enabled READ additionalAxis2Enabled NOTIFY additionalAxis2EnabledChanged)
    Q_PROPERTY(bool additionalAxis3Enabled READ additionalAxis3Enabled NOTIFY additionalAxis3EnabledChanged)
    Q_PROPERTY(bool additionalAxis4Enabled READ additionalAxis4Enabled NOTIFY additionalAxis4EnabledChanged)
    Q_PROPERTY(bool additionalAxis5Enabled READ additionalAxis5Enabled NOTIFY additionalAxis5EnabledChanged)
    Q_PROPERTY(bool additionalAxis6Enabled READ additionalAxis6Enabled NOTIFY additionalAxis6EnabledChanged)

public:
    // The values double as indexes into _functionChannel, so they have to run from 0 without gaps:
    // roll is 0, throttle 3 and the last additional axis 11. A new function goes before
    // stickFunctionMax and also needs its own properties, getters and signals, since those are
    // written out per function.
    enum StickFunction {
        stickFunctionRoll = 0,
        stickFunctionPitch,
        stickFunctionYaw,
        stickFunctionThrottle,
        stickFunctionPitchExtension,
        stickFunctionRollExtension,
        stickFunctionAdditionalAxis1,
        stickFunctionAdditionalAxis2,
        stickFunctionAdditionalAxis3,
        stickFunctionAdditionalAxis4,
        stickFunctionAdditionalAxis5,
        stickFunctionAdditionalAxis6,
        // Both the number of functions (12) and the mark for "no function", as in the defaults of
        // ChannelInfo and StateMachineEntry. It lies one past the end of _functionChannel and must
        // not be used as an index there.
        stickFunctionMax,
    };
    Q_ENUM(StickFunction)

    // The value range and thresholds of an input.
    struct CalibrationConstants
    {
        // The valid limits lie 200 either side of the centre: 1500 - 200 = 1300 and 1500 + 200 =
        // 1700. That is narrower than the default range of 1000 to 2000, and the defaults keep the
        // order default minimum, valid minimum, centre, valid maximum, default maximum.
        int validMinValue = 1300;
        int validMaxValue = 1700;
        int centerValue = 1500;
        // This pair is also what QML receives as channelValueMin and channelValueMax.
        int defaultMinValue = 1000;
        int defaultMaxValue = 2000;
        // Both deltas are in channel units and so belong to the range they are used with: 300 is
        // 30 percent of the default span of 1000, and 20 is 2 percent. An input with a wider span
        // that kept them would have relatively tighter thresholds.
        int moveDelta = 300;
        int settleDelta = 20;
        // In milliseconds, so unlike the deltas it does not depend on the value range.
        int settleMSecs = 1000;
    };

    static constexpr int kMaxChannels = 18;
    // One past the last valid channel index (0 to 17). It can be stored wherever a channel is
    // expected, but must never index _channelInfo, _rawValues or _stepStartValues, so a channel
    // taken from _functionChannel has to be tested against it first.
    static constexpr int kChannelNone = kMaxChannels;
    // Equals the number of functions without an enabled property: roll, pitch, yaw and throttle.
    static constexpr int kMinChannelCount = 4;
    // The size of _steps, so valid steps are 0 to 26. An std::array accepts too few initialisers
    // silently: if a step is taken out of the table and this number stays, the tail is left with
    // default entries whose handlers are null.
    static constexpr int kStepCount = 27;

    // The radio's constants; an input with another range passes its own.
    explicit RemoteControlCalibrationController(QObject *parent = nullptr);
    // The constants are copied into a const member, so the value range is fixed for the life of
    // the object. The pure virtual load and save must not be called from a constructor of this
    // class, because the subclass part does not exist yet; the first load has to come from the
    // subclass or later.
    RemoteControlCalibrationController(const CalibrationConstants &constants, QObject *parent);
    ~RemoteControlCalibrationController() override;

    // Virtual as well as invokable, so a call from QML lands in the override of a subclass that
    // has one.
    Q_INVOKABLE virtual void start();
    Q_INVOKABLE void cancelButtonClicked();
    Q_INVOKABLE void nextButtonClicked();
    Q_INVOKABLE void oneSidedButtonClicked();
    Q_INVOKABLE void copyTrims();

    QQuickItem *statusText() const;
    // The item is not owned here. It is held by a QPointer, which turns null when the item is
    // destroyed, so null is a normal result of the three item getters.
    void setStatusText(QQuickItem *item);
    QQuickItem *cancelButton() const;
    void setCancelButton(QQuickItem *item);
    QQuickItem *nextButton() const;
    void setNextButton(QQuickItem *item);
    int minChannelCount() const { return kMinChannelCount; }
    int channelCount() const { return _channelCount; }
    // The end of the nominal range, not the calibrated minimum of some channel. It cannot change
    // after construction, which is why the property is CONSTANT and has no notify signal.
    int channelValueMin() const { return _constants.defaultMinValue; }
    int channelValueMax() const { return _constants.defaultMaxValue; }
    QList<int> stickDisplayPositions() const { return _stickDisplayPositions; }
    bool centeredThrottle() const { return _centeredThrottle; }
    void setCenteredThrottle(bool centered);
    int transmitterMode() const { return _transmitterMode; }
    void setTransmitterMode(int mode);
    bool joystickMode() const { return _joystickMode; }
    void setJoystickMode(bool joystickMode);
    bool calibrating() const { return _calibrating; }
    bool singleStickDisplay() const { return _singleStickDisplay; }
    // There is no field behind this, so the answer is worked out when asked. Code that changes
    // what it depends on has to emit oneSidedButtonVisibleChanged, or a QML binding keeps the old
    // answer.
    bool oneSidedButtonVisible() const;
    // Starts at -1, which is outside the step table, so a caller must not use it as an index
    // unchecked. There is no property for it, so QML cannot bind to it.
    int currentStep() const { return _currentStep; }

    // The same four getters follow for each stick function, because a Q_PROPERTY cannot take the
    // function as a parameter. They differ only in the constant they pass on, so behaviour belongs
    // in the private helpers, and a wrong constant here would show the data of one axis under the
    // name of another.
    bool rollChannelMapped() const { return _functionMapped(stickFunctionRoll); }
    int adjustedRollChannelValue() const { return _adjustedValue(stickFunctionRoll); }
    int rollChannelReversed() const { return _functionReversed(stickFunctionRoll); }
    int rollDeadband() const { return _functionDeadband(stickFunctionRoll); }
    bool pitchChannelMapped() const { return _functionMapped(stickFunctionPitch); }
    int adjustedPitchChannelValue() const { return _adjustedValue(stickFunctionPitch); }
    int pitchChannelReversed() const { return _functionReversed(stickFunctionPitch); }
    int pitchDeadband() const { return _functionDeadband(stickFunctionPitch); }
    bool yawChannelMapped() const { return _functionMapped(stickFunctionYaw); }
    int adjustedYawChannelValue() const { return _adjustedValue(stickFunctionYaw); }
    int yawChannelReversed() const { return _functionReversed(stickFunctionYaw); }
    int yawDeadband() const { return _functionDeadband(stickFunctionYaw); }
    bool throttleChannelMapped() const { return _functionMapped(stickFunctionThrottle); }
    int adjustedThrottleChannelValue() const { return _adjustedValue(stickFunctionThrottle); }
    int throttleChannelReversed() const { return _functionReversed(stickFunctionThrottle); }
    int throttleDeadband() const { return _functionDeadband(stickFunctionThrottle); }
    bool pitchExtensionChannelMapped() const { return _functionMapped(stickFunctionPitchExtension); }
    int adjustedPitchExtensionChannelValue() const { return _adjustedValue(stickFunctionPitchExtension); }
    int pitchExtensionChannelReversed() const { return _functionReversed(stickFunctionPitchExtension); }
    int pitchExtensionDeadband() const { return _functionDeadband(stickFunctionPitchExtension); }
    bool rollExtensionChannelMapped() const { return _functionMapped(stickFunctionRollExtension); }
    int adjustedRollExtensionChannelValue() const { return _adjustedValue(stickFunctionRollExtension); }
    int rollExtensionChannelReversed() const { return _functionReversed(stickFunctionRollExtension); }
    int rollExtensionDeadband() const { return _functionDeadband(stickFunctionRollExtension); }
    bool additionalAxis1ChannelMapped() const { return _functionMapped(stickFunctionAdditionalAxis1); }
    int adjustedAdditionalAxis1ChannelValue() const { return _adjustedValue(stickFunctionAdditionalAxis1); }
    int additionalAxis1ChannelReversed() const { return _functionReversed(stickFunctionAdditionalAxis1); }
    int additionalAxis1Deadband() const { return _functionDeadband(stickFunctionAdditionalAxis1); }
    bool additionalAxis2ChannelMapped() const { return _functionMapped(stickFunctionAdditionalAxis2); }
    int adjustedAdditionalAxis2ChannelValue() const { return _adjustedValue(stickFunctionAdditionalAxis2); }
    int additionalAxis2ChannelReversed() const { return _functionReversed(stickFunctionAdditionalAxis2); }
    int additionalAxis2Deadband() const { return _functionDeadband(stickFunctionAdditionalAxis2); }
    bool additionalAxis3ChannelMapped() const { return _functionMapped(stickFunctionAdditionalAxis3); }
    int adjustedAdditionalAxis3ChannelValue() const { return _adjustedValue(stickFunctionAdditionalAxis3); }
    int additionalAxis3ChannelReversed() const { return _functionReversed(stickFunctionAdditionalAxis3); }
    int additionalAxis3Deadband() const { return _functionDeadband(stickFunctionAdditionalAxis3); }
    bool additionalAxis4ChannelMapped() const { return _functionMapped(stickFunctionAdditionalAxis4); }
    int adjustedAdditionalAxis4ChannelValue() const { return _adjustedValue(stickFunctionAdditionalAxis4); }
    int additionalAxis4ChannelReversed() const { return _functionReversed(stickFunctionAdditionalAxis4); }
    int additionalAxis4Deadband() const { return _functionDeadband(stickFunctionAdditionalAxis4); }
    bool additionalAxis5ChannelMapped() const { return _functionMapped(stickFunctionAdditionalAxis5); }
    int adjustedAdditionalAxis5ChannelValue() const { return _adjustedValue(stickFunctionAdditionalAxis5); }
    int additionalAxis5ChannelReversed() const { return _functionReversed(stickFunctionAdditionalAxis5); }
    int additionalAxis5Deadband() const { return _functionDeadband(stickFunctionAdditionalAxis5); }
    bool additionalAxis6ChannelMapped() const { return _functionMapped(stickFunctionAdditionalAxis6); }
    int adjustedAdditionalAxis6ChannelValue() const { return _adjustedValue(stickFunctionAdditionalAxis6); }
    int additionalAxis6ChannelReversed() const { return _functionReversed(stickFunctionAdditionalAxis6); }
    int additionalAxis6Deadband() const { return _functionDeadband(stickFunctionAdditionalAxis6); }
    // Not const, because the virtual _stickFunctionEnabled is not. Nothing is cached here: when
    // the answer of that method changes, the matching enabled signal has to be emitted for QML to
    // ask again.
    bool pitchExtensionEnabled() { return _stickFunctionEnabled(stickFunctionPitchExtension); }
    bool rollExtensionEnabled() { return _stickFunctionEnabled(stickFunctionRollExtension); }
    bool additionalAxis1Enabled() { return _stickFunctionEnabled(stickFunctionAdditionalAxis1); }
    bool additionalAxis2Enabled() { return _stickFunctionEnabled(stickFunctionAdditionalAxis2); }
    bool additionalAxis3Enabled() { return _stickFunctionEnabled(stickFunctionAdditionalAxis3); }
    bool additionalAxis4Enabled() { return _stickFunctionEnabled(stickFunctionAdditionalAxis4); }
    bool additionalAxis5Enabled() { return _stickFunctionEnabled(stickFunctionAdditionalAxis5); }
    bool additionalAxis6Enabled() { return _stickFunctionEnabled(stickFunctionAdditionalAxis6); }

    // Takes an int, so a loop counter over the functions can be passed without a cast.
    static QString stickFunctionToString(int function);

signals:
    void channelCountChanged(int channelCount);
    void stickDisplayPositionsChanged();
    void centeredThrottleChanged(bool centeredThrottle);
    void transmitterModeChanged();
    void joystickModeChanged(bool joystickMode);
    void calibratingChanged(bool calibrating);
    void singleStickDisplayChanged(bool singleStickDisplay);
    void oneSidedButtonVisibleChanged(bool visible);
    // Identified by channel number and not by stick function, so it can also report a channel that
    // no function is assigned to.
    void rawChannelValueChanged(int channel, int value);
    void calibrationCompleted();
    // Each group of four signals serves the properties of one function. The adjusted value has a
    // signal apart from mapping, direction and deadband, so a moving stick does not have to
    // re-evaluate bindings on settings that stay the same.
    void rollChannelMappedChanged(bool mapped);
    void adjustedRollChannelValueChanged(int rcValue);
    void rollChannelReversedChanged(bool reversed);
    void rollDeadbandChanged(int deadband);
    void pitchChannelMappedChanged(bool mapped);
    void adjustedPitchChannelValueChanged(int rcValue);
    void pitchChannelReversedChanged(bool reversed);
    void pitchDeadbandChanged(int deadband);
    void yawChannelMappedChanged(bool mapped);
    void adjustedYawChannelValueChanged(int rcValue);
    void yawChannelReversedChanged(bool reversed);
    void yawDeadbandChanged(int deadband);
    void throttleChannelMappedChanged(bool mapped);
    void adjustedThrottleChannelValueChanged(int rcValue);
    void throttleChannelReversedChanged(bool reversed);
    void throttleDeadbandChanged(int deadband);
    void pitchExtensionChannelMappedChanged(bool mapped);
    void adjustedPitchExtensionChannelValueChanged(int rcValue);
    void pitchExtensionChannelReversedChanged(bool reversed);
    void pitchExtensionDeadbandChanged(int deadband);
    void rollExtensionChannelMappedChanged(bool mapped);
    void adjustedRollExtensionChannelValueChanged(int rcValue);
    void rollExtensionChannelReversedChanged(bool reversed);
    void rollExtensionDeadbandChanged(int deadband);
    void additionalAxis1ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis1ChannelValueChanged(int rcValue);
    void additionalAxis1ChannelReversedChanged(bool reversed);
    void additionalAxis1DeadbandChanged(int deadband);
    void additionalAxis2ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis2ChannelValueChanged(int rcValue);
    void additionalAxis2ChannelReversedChanged(bool reversed);
    void additionalAxis2DeadbandChanged(int deadband);
    void additionalAxis3ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis3ChannelValueChanged(int rcValue);
    void additionalAxis3ChannelReversedChanged(bool reversed);
    void additionalAxis3DeadbandChanged(int deadband);
    void additionalAxis4ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis4ChannelValueChanged(int rcValue);
    void additionalAxis4ChannelReversedChanged(bool reversed);
    void additionalAxis4DeadbandChanged(int deadband);
    void additionalAxis5ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis5ChannelValueChanged(int rcValue);
    void additionalAxis5ChannelReversedChanged(bool reversed);
    void additionalAxis5DeadbandChanged(int deadband);
    void additionalAxis6ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis6ChannelValueChanged(int rcValue);
    void additionalAxis6ChannelReversedChanged(bool reversed);
    void additionalAxis6DeadbandChanged(int deadband);
    void pitchExtensionEnabledChanged(bool enabled);
    void rollExtensionEnabledChanged(bool enabled);
    void additionalAxis1EnabledChanged(bool enabled);
    void additionalAxis2EnabledChanged(bool enabled);
    void additionalAxis3EnabledChanged(bool enabled);
    void additionalAxis4EnabledChanged(bool enabled);
    void additionalAxis5EnabledChanged(bool enabled);
    void additionalAxis6EnabledChanged(bool enabled);

public slots:
    // This slot and the next run the same path, so an input should be connected to just one of
    // them; if both were fed from it, one sample would be processed twice.
    void _rawChannelValuesChanged(const QList<int> &channelValues) { _processChannelValues(channelValues); }
    void _clampedChannelValuesChanged(const QList<int> &channelValues) { _processChannelValues(channelValues); }

protected:
    // The settings of one channel, stored by channel index, while _functionChannel holds the same
    // assignment in the other direction. The two have to agree: if _channelInfo[3].function is
    // stickFunctionYaw, _functionChannel[stickFunctionYaw] must be 3. Subclasses can write both,
    // so one that fills in the first has to fill in the second.
    struct ChannelInfo
    {
        StickFunction function = stickFunctionMax;
        bool reversed = false;
        // Until they are filled in, min, max and trim are all 0. The range is then empty and max -
        // min is 0, so nothing may be divided by it.
        int min = 0;
        int max = 0;
        int trim = 0;
        int deadband = 0;
    };

    // During construction of this base class a call reaches this version and not an override, so
    // an answer that depends on the subclass is available only afterwards.
    virtual bool _stickFunctionEnabled(StickFunction function);
    // The step table and the raw samples are private, so a subclass saves from the protected
    // members: _channelInfo, _functionChannel and the two mode fields.
    virtual void _saveStoredCalibrationValues() = 0;
    // The subclass writes straight into the same protected members. Assigning a field emits
    // nothing, so QML bindings keep their old values until the signals are sent, for which
    // _signalAllChannelStates is within reach.
    virtual void _readStoredCalibrationValues() = 0;

    // The sender decides how long the list is, while the arrays behind this hold 18 entries. An
    // index taken from the list therefore has to stay below kMaxChannels: of 20 values, the last
    // two have no place to go.
    void _processChannelValues(const QList<int> &channelValues);
    void _validateAndAdjustCalibrationValues();
    void _signalAllChannelStates();
    // Each function has a deadband signal of its own, so the right one has to be picked at run
    // time from the number. A function added to the enum needs its signal picked here too.
    void _emitDeadbandChanged(int function);

    const CalibrationConstants _constants;
    std::array<ChannelInfo, kMaxChannels> _channelInfo{};
    // The braces fill this with 0, and 0 is a real channel, so by this initialiser alone each
    // function would count as mapped to channel 0. The entries have to be set to kChannelNone
    // before _functionMapped can answer false.
    std::array<int, stickFunctionMax> _functionChannel{};
    // Subclasses can assign this and _joystickMode directly, but doing so sends no change signal
    // to QML.
    int _transmitterMode = 2;
    bool _joystickMode = false;

private:
    // What the user is asked to do, kept apart from the function a step is about. There are 15
    // prompts for 27 steps, so steps share them, and _promptText takes the whole entry so that the
    // wording can depend on the function as well.
    enum CalibrationPrompt {
        promptCenterSticks,
        promptThrottleUp,
        promptThrottleDown,
        promptYawRight,
        promptYawLeft,
        promptRollRight,
        promptRollLeft,
        promptPitchUp,
        promptPitchDown,
        promptSwitches,
        promptExtensionHighHorizontal,
        promptExtensionHighVertical,
        promptExtensionLowHorizontal,
        promptExtensionLowVertical,
        promptComplete,
    };
    using InputHandler = void (RemoteControlCalibrationController::*)(StickFunction function, int channel, int value);
    using NextHandler = void (RemoteControlCalibrationController::*)();
    // One row of the step table. The handlers are pointers to member functions, called on this
    // object, so a private method with the right signature can be plugged into a step. Null is the
    // default and has to be tested for, since a call through a null member pointer is undefined.
    struct StateMachineEntry
    {
        // A step that is not about a single function keeps stickFunctionMax, and that value must
        // not be passed on to _functionMapped.
        StickFunction function = stickFunctionMax;
        CalibrationPrompt prompt = promptCenterSticks;
        InputHandler input = nullptr;
        NextHandler next = nullptr;
    };

    // There is no range check, so the function has to be below stickFunctionMax.
    bool _functionMapped(StickFunction function) const { return _functionChannel[function] != kChannelNone; }
    // QML can read the getters at any time, also for a function that has no channel yet. This
    // helper and the next two therefore have to deal with kChannelNone before they index
    // _channelInfo.
    int _adjustedValue(StickFunction function) const;
    int _functionReversed(StickFunction function) const;
    int _functionDeadband(StickFunction function) const;
    // Works on a channel and a value handed in, where _adjustedValue starts from a stick function.
    int _adjustedChannelValue(int channel, int value) const;

    // Returns a reference into _steps, so the step has to be 0 to 26. The initial _currentStep of
    // -1 does not qualify.
    const StateMachineEntry &_getStateMachineEntry(int step) const;
    void _setupCurrentState();
    void _advanceStep();
    void _resetInternalCalibrationValues();
    void _saveCurrentRawValues();
    // One sample cannot answer this: the channel followed, its value and the start time are kept
    // in the _stickDetect fields between calls. With the default constants the settle limits are
    // 20 units and 1000 ms.
    bool _stickSettleComplete(int value);
    // An assignment concerns two tables. If the channel or the function already had another
    // partner, that old entry has to go too, or two channels would claim the same function.
    void _assignFunction(int channel, StickFunction function);
    QString _promptText(const StateMachineEntry &entry) const;
    // The items are known here only as QQuickItem, which has no text property in C++. Giving the
    // property by name lets one helper serve the label and both buttons.
    void _setItemProperty(QQuickItem *item, const char *name, const QVariant &value);

    // This handler and the three after it have the InputHandler signature, so the step table can
    // point at them. A call carries the value of one channel, not the whole list.
    void _inputCenterWaitBegin(StickFunction function, int channel, int value);
    void _inputStickDetect(StickFunction function, int channel, int value);
    void _inputStickMin(StickFunction function, int channel, int value);
    void _inputSwitchMinMax(StickFunction function, int channel, int value);
    // This method and _writeCalibration fit NextHandler, so a step can name them as its action for
    // the next button.
    void _saveAllTrims();
    void _writeCalibration();
    void _applyOneSidedCalibration();

    std::array<StateMachineEntry, kStepCount> _steps{};
    // Can be lower than kMaxChannels, so a loop over live channels ends here and not at the end of
    // the arrays.
    int _channelCount = 0;
    int _currentStep = -1;
    // The reference for spotting movement. A channel at 1500 when the step began and at 1850 now
    // has moved by 350, which is more than the default moveDelta of 300.
    std::array<int, kMaxChannels> _stepStartValues{};
    std::array<int, kMaxChannels> _rawValues{};
    // While this is kChannelNone no channel is being followed, and _stickDetectValue has no
    // meaning.
    int _stickDetectChannel = kChannelNone;
    int _stickDetectValue = 0;
    // Needed beside the start time, because the initial 0 there cannot by itself tell whether
    // timing has begun.
    bool _stickDetectSettleStarted = false;
    qint64 _stickDetectSettleStartMsecs = 0;
    // The page's items: they may be missing or already gone, and are checked at every use.
    QPointer<QQuickItem> _statusText;
    QPointer<QQuickItem> _cancelButton;
    QPointer<QQuickItem> _nextButton;
    // QML is notified of the list as a whole, so changing one of the four numbers also calls for
    // stickDisplayPositionsChanged.
    QList<int> _stickDisplayPositions{0, 0, 0, 0};
    bool _centeredThrottle = false;
    // Kept apart from _currentStep, so the two have to be changed together; idle at the start is
    // false here and -1 there.
    bool _calibrating = false;
    bool _singleStickDisplay = false;
};
