/*
 * Drives the stick calibration state machine with hand-made channel samples and checks its steps,
 * the values it captures and what it saves. Samples enter through feed(); the Next button moves
 * the manual steps, and a stick step moves on when its value has stayed still for longer than the
 * settle time. That time runs on a manual clock, so no test sleeps. Saving validates the channels
 * and then copies them to an array in memory for the tests to compare. A sample must come before
 * the first click, because it sets the channel count and calibration needs four channels to start.
 */
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/VehicleSetup/RemoteControlCalibrationController.h"
#include "common/OBKTestMain.h"

#include <QtCore/QSettings>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// A calibration whose store is memory: the base class as both pages use it, with the radio or the
// joystick constants, on the test's clock.
class MemoryCalibrationController : public RemoteControlCalibrationController
{
    Q_OBJECT
public:
    MemoryCalibrationController(const CalibrationConstants &constants, bool extraAxis)
        : RemoteControlCalibrationController(constants, nullptr)
        , _extraAxis(extraAxis)
    {
    }

    // Filled by _saveStoredCalibrationValues(), so it stays zeroed until a calibration runs to its
    // end.
    std::array<ChannelInfo, kMaxChannels> stored{};
    int saves = 0;

    // Returns a copy, so a value held by a test does not follow later changes in the controller.
    ChannelInfo channel(int index) const { return _channelInfo[index]; }
    void setChannel(int index, StickFunction function, int min, int max, int trim)
    {
        // Starts the channel unreversed and with a zero deadband, so that validation works from
        // the function, range and trim of the test row.
        _channelInfo[index] = ChannelInfo{function, false, min, max, trim, 0};
    }
    void validate() { _validateAndAdjustCalibrationValues(); }
    void feed(const QList<int> &values) { _processChannelValues(values); }

protected:
    bool _stickFunctionEnabled(StickFunction function) override
    {
        // The constructor flag answers for additional axis 1, and the base class decides the
        // others. With the flag set, the joystick run passes through steps 13 and 14.
        return function == stickFunctionAdditionalAxis1 ? _extraAxis : RemoteControlCalibrationController::_stickFunctionEnabled(function);
    }
    void _saveStoredCalibrationValues() override
    {
        // Validation has to come before the copy. Otherwise the radio test would find channel 5
        // stored with the short range it moved in, not with 1000 to 2000.
        _validateAndAdjustCalibrationValues();
        stored = _channelInfo;
        ++saves;
    }
    // Loads nothing, so a controller starts from its defaults and not from what another test
    // saved.
    void _readStoredCalibrationValues() override {}

private:
    bool _extraAxis = false;
};

// The stick calibration state machine: the steps each input runs, what they capture, the
// validation before saving, one-sided controls and the stored transmitter mode.
class RemoteControlCalibrationControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void radioCalibration();
    void joystickCalibrationWithTrigger();
    void deadbandGrowsAndIsCapped_data();
    void deadbandGrowsAndIsCapped();
    void validation_data();
    void validation();
    void settleNeedsTheWholeTime();
    void missingItemsAndTooFewChannels();
    void transmitterModeIsStored();

private:
    using RC = RemoteControlCalibrationController;
    static RC::CalibrationConstants joystickConstants();
    // Sends the sample, lets the settle time pass on the test clock, and sends it again.
    void hold(MemoryCalibrationController &controller, const QList<int> &values);

    // Must outlive _scope, which is given just a raw pointer to it. Being declared first, it is
    // also destroyed after _scope.
    std::unique_ptr<OBKManualClock> _clock;
    std::unique_ptr<OBKClockScope> _scope;
    // A plain QQuickItem has no text property, so the label the tests read back is a dynamic
    // property set on the item.
    std::unique_ptr<QQuickItem> _status, _cancel, _next;
};

RemoteControlCalibrationController::CalibrationConstants RemoteControlCalibrationControllerTest::joystickConstants()
{
    // The tests meet several of these again: -32768 and 32767 as the range after a reset, 13106 as
    // the deadband cap and 300 as the settle time that hold() exceeds by one.
    return RC::CalibrationConstants{-13107, 13106, 0, -32768, 32767, 16384, 1000, 300};
}

void RemoteControlCalibrationControllerTest::init()
{
    _clock = std::make_unique<OBKManualClock>(1000);
    _scope = std::make_unique<OBKClockScope>(_clock.get());
    _status = std::make_unique<QQuickItem>();
    _cancel = std::make_unique<QQuickItem>();
    _next = std::make_unique<QQuickItem>();
    // Drops the whole settings group, including the transmitter mode, so transmitterModeIsStored()
    // starts from the default of 2.
    QSettings().remove(QStringLiteral("RadioCalibration"));
}

void RemoteControlCalibrationControllerTest::cleanup()
{
    // The scope goes first, while the clock it points to still exists.
    _scope.reset();
    _clock.reset();
}

void RemoteControlCalibrationControllerTest::hold(MemoryCalibrationController &controller, const QList<int> &values)
{
    // Two samples are needed before the clock moves: the first registers the jump and the second
    // starts the wait. With one, the sample after the advance would begin the wait instead of
    // ending it.
    controller.feed(values);
    controller.feed(values);
    _clock->advance(controller.joystickMode() ? 301 : 1001);
    controller.feed(values);
}

void RemoteControlCalibrationControllerTest::radioCalibration()
{
    MemoryCalibrationController controller(RC::CalibrationConstants(), false);
    controller.setStatusText(_status.get());
    controller.setCancelButton(_cancel.get());
    controller.setNextButton(_next.get());
    QList<int> steps;
    // Connected before the first click so that step 0 is recorded too. The -1 at the end of the
    // list is the idle state.
    connect(&controller, &RC::stickDisplayPositionsChanged, this, [&] { steps.append(controller.currentStep()); });

    // Eight channels; the throttle (channel 2) rests low.
    QList<int> rest{1500, 1500, 1000, 1500, 1500, 1500, 1500, 1500};
    controller.feed(rest);
    QCOMPARE(controller.channelCount(), 8);
    controller.nextButtonClicked();
    QVERIFY(controller.calibrating());
    QCOMPARE(_next->property("text").toString(), QStringLiteral("Next"));
    QVERIFY(_status->property("text").toString().startsWith(QStringLiteral("* Lower the Throttle stick")));
    // The lowered throttle shows as -1 and the three centred axes as 0.
    QCOMPARE(controller.stickDisplayPositions(), (QList<int>{0, -1, 0, 0}));
    // Feeds the rest position during step 0. The click after it ends that step, and from step 1 to
    // step 8 the stick moves do the advancing.
    controller.feed(rest);
    controller.nextButtonClicked();

    // Each sample starts from the rest position, so a single channel is deflected and the step can
    // tell which channel belongs to the stick.
    const auto moved = [&](int channel, int value) {
        QList<int> sample = rest;
        sample[channel] = value;
        hold(controller, sample);
    };
    moved(2, 2000); // throttle up
    moved(2, 1000); // throttle down
    moved(3, 1900); // yaw right
    moved(3, 1100);
    moved(0, 1100); // roll right on a reversed channel
    moved(0, 1900);
    moved(1, 1900); // pitch
    moved(1, 1100);
    // The eight holds finished steps 1 to 8. This run enters none of steps 9 to 24 and lands on
    // the switch step.
    QCOMPARE(controller.currentStep(), 25);
    // Switches: channel 4 both ways; channel 5 moves too little to count.
    moved(4, 1000);
    moved(4, 2000);
    moved(5, 1650);
    controller.nextButtonClicked();
    QCOMPARE(controller.currentStep(), 26);
    QSignalSpy completed(&controller, &RC::calibrationCompleted);
    // The click in step 26 saves the channels and returns the controller to idle.
    controller.nextButtonClicked();
    QCOMPARE(completed.count(), 1);
    QVERIFY(!controller.calibrating());
    QCOMPARE(_next->property("text").toString(), QStringLiteral("Calibrate"));

    QCOMPARE(steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 25, 26, -1}));
    const auto &stored = controller.stored;
    QCOMPARE(stored[2].function, RC::stickFunctionThrottle);
    QCOMPARE((QList<int>{stored[2].min, stored[2].max, stored[2].trim}), (QList<int>{1000, 2000, 1000}));
    QCOMPARE(stored[0].function, RC::stickFunctionRoll);
    // Roll right was read as 1100, below the rest value of 1500, and that marks the channel as
    // reversed. Its min and max stay in numeric order all the same.
    QVERIFY(stored[0].reversed);
    QCOMPARE((QList<int>{stored[0].min, stored[0].max, stored[0].trim}), (QList<int>{1100, 1900, 1500}));
    QCOMPARE((QList<int>{stored[4].min, stored[4].max, stored[4].trim}), (QList<int>{1000, 2000, 1500}));
    // Channel 5 went from 1500 to 1650, a travel of just 150, so validation gave it the full range
    // with the trim in the middle.
    QCOMPARE((QList<int>{stored[5].min, stored[5].max, stored[5].trim}), (QList<int>{1000, 2000, 1500}));
    // stickFunctionMax also serves as the mark of a channel with no function.
    QCOMPARE(stored[9].function, RC::stickFunctionMax);
    // The reversed roll channel's value is mirrored in its range.
    controller.feed({1200, 1500, 1000, 1500});
    // With the captured range of 1100 to 1900, the mirrored value is 1100 + 1900 - 1200 = 1800.
    QCOMPARE(controller.adjustedRollChannelValue(), 1800);
}

void RemoteControlCalibrationControllerTest::joystickCalibrationWithTrigger()
{
    MemoryCalibrationController controller(joystickConstants(), true);
    controller.setJoystickMode(true);
    QVERIFY(controller.centeredThrottle());
    controller.setNextButton(_next.get());
    QList<int> steps;
    connect(&controller, &RC::stickDisplayPositionsChanged, this, [&] { steps.append(controller.currentStep()); });
    QSignalSpy oneSided(&controller, &RC::oneSidedButtonVisibleChanged);

    // Four sticks centred and a trigger (axis 4) resting at its bottom.
    const QList<int> rest{0, 0, 0, 0, -32768};
    controller.feed(rest);
    controller.nextButtonClicked();
    controller.feed(rest);
    // The trigger rests 32768 away from centre, far beyond what a deadband may cover, so it gets
    // the cap.
    QCOMPARE(controller.channel(4).deadband, 13106);
    controller.nextButtonClicked();
    const auto moved = [&](int channel, int value) {
        QList<int> sample = rest;
        sample[channel] = value;
        hold(controller, sample);
    };
    moved(3, 32767);
    moved(3, -32768);
    moved(2, 32767);
    moved(2, -32768);
    moved(0, 32767);
    moved(0, -32768);
    moved(1, -32768); // pitch up reads low: reversed
    moved(1, 32767);
    // Additional axis 1: the trigger pulled.
    moved(4, 32767);
    QCOMPARE(controller.currentStep(), 14);
    QVERIFY(controller.oneSidedButtonVisible());
    QVERIFY(controller.singleStickDisplay());
    // A trigger has no second direction to hold, so this button ends step 14 instead. The run then
    // goes straight to step 26, without the radio's switch step 25.
    controller.oneSidedButtonClicked();
    QCOMPARE(controller.currentStep(), 26);
    controller.nextButtonClicked();

    QCOMPARE(steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 26, -1}));
    const auto &trigger = controller.stored[4];
    QCOMPARE(trigger.function, RC::stickFunctionAdditionalAxis1);
    // The trim equals the min because the trigger rests at its bottom. Validation must leave that
    // alone, or the resting trigger would read as half pulled.
    QCOMPARE((QList<int>{trigger.min, trigger.max, trigger.trim}), (QList<int>{-32768, 32767, -32768}));
    QVERIFY(controller.stored[1].reversed);
    // A joystick's throttle keeps the trim of the centre step.
    QCOMPARE(controller.stored[3].trim, 0);
    QVERIFY(!oneSided.isEmpty());
}

void RemoteControlCalibrationControllerTest::deadbandGrowsAndIsCapped_data()
{
    QTest::addColumn<QList<int>>("samples");
    QTest::addColumn<int>("deadband");

    // The deadband is the largest deflection plus a tenth, so 4000 gives 4400. For 20000 that
    // would be 22000, which is cut to 13106. In the last row -3000 gives 3300, and the later 1000,
    // worth 1100, does not lower it.
    QTest::newRow("4000 gives 4400") << QList<int>{4000} << 4400;
    QTest::newRow("20000 capped at 13106") << QList<int>{20000} << 13106;
    QTest::newRow("largest deflection wins") << QList<int>{-3000, 1000} << 3300;
}

void RemoteControlCalibrationControllerTest::deadbandGrowsAndIsCapped()
{
    QFETCH(QList<int>, samples);
    QFETCH(int, deadband);

    MemoryCalibrationController controller(joystickConstants(), false);
    controller.setJoystickMode(true);
    controller.feed({0, 0, 0, 0});
    // Deadbands are measured during step 0, so the samples have to come after this click, with no
    // second click before the check.
    controller.nextButtonClicked();
    for (const int value : std::as_const(samples)) {
        controller.feed({value, 0, 0, 0});
    }
    QCOMPARE(controller.channel(0).deadband, deadband);
}

void RemoteControlCalibrationControllerTest::validation_data()
{
    QTest::addColumn<bool>("joystick");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("function");
    QTest::addColumn<QList<int>>("minMaxTrim");
    QTest::addColumn<QList<int>>("expected");

    const int roll = RC::stickFunctionRoll;
    const int none = RC::stickFunctionMax;
    const int aux = RC::stickFunctionAdditionalAxis2;
    // The range is wide enough to keep, so the trim alone moves to the nearest end, from 1950 to
    // 1900. In the next row a min of 1350 is too close to the centre, and range and trim both fall
    // back to the defaults.
    QTest::newRow("radio 1100-1900 kept, trim clamped") << false << 0 << roll << QList<int>{1100, 1900, 1950} << QList<int>{1100, 1900, 1900};
    QTest::newRow("radio 1350-1900 reset") << false << 0 << roll << QList<int>{1350, 1900, 1600} << QList<int>{1000, 2000, 1500};
    QTest::newRow("radio switch never moved") << false << 1 << none << QList<int>{1500, 1500, 1500} << QList<int>{1000, 2000, 1500};
    // A channel with no stick function gets the middle of its own range as trim: 1000 + 800 / 2 =
    // 1400.
    QTest::newRow("radio switch trim to middle") << false << 1 << none << QList<int>{1000, 1800, 1100} << QList<int>{1000, 1800, 1400};
    QTest::newRow("radio unavailable channel") << false << 6 << roll << QList<int>{1100, 1900, 1500} << QList<int>{1000, 2000, 1500};
    // The reset trim is -1 and not 0: in whole numbers, -32768 + 65535 / 2 = -32768 + 32767.
    QTest::newRow("joystick unavailable channel") << true << 6 << roll << QList<int>{-30000, 30000, 0} << QList<int>{-32768, 32767, -1};
    QTest::newRow("joystick one-sided low kept") << true << 2 << aux << QList<int>{-32768, 32767, -32768} << QList<int>{-32768, 32767, -32768};
    // A max of 5000 is accepted because the trim lies on it, which leaves the low side as the
    // axis's travel. The roll stick in the next row has its trim at 0, so its min of -10000 is too
    // short and the range is reset.
    QTest::newRow("joystick one-sided high kept") << true << 2 << aux << QList<int>{-20000, 5000, 5000} << QList<int>{-20000, 5000, 5000};
    QTest::newRow("joystick short stick reset") << true << 0 << roll << QList<int>{-10000, 30000, 0} << QList<int>{-32768, 32767, -1};
}

void RemoteControlCalibrationControllerTest::validation()
{
    QFETCH(bool, joystick);
    QFETCH(int, channel);
    QFETCH(int, function);
    QFETCH(QList<int>, minMaxTrim);
    QFETCH(QList<int>, expected);

    // The joystick rows use the joystick constants without calling setJoystickMode(), so the
    // expected values depend on the constants alone.
    MemoryCalibrationController controller(joystick ? joystickConstants() : RC::CalibrationConstants(), false);
    // Four values make channels 0 to 3 available, which is what turns channel 6 into an
    // unavailable one. The sample must come before validate(), which goes by this count.
    controller.feed(QList<int>(4, joystick ? 0 : 1500));
    controller.setChannel(channel, RC::StickFunction(function), minMaxTrim.at(0), minMaxTrim.at(1), minMaxTrim.at(2));
    controller.validate();
    const auto info = controller.channel(channel);
    QCOMPARE((QList<int>{info.min, info.max, info.trim}), expected);
    // An unavailable channel loses its function as well, so roll does not stay assigned to a
    // channel that delivers no values.
    if (channel >= 4) {
        QCOMPARE(info.function, RC::stickFunctionMax);
    }
}

void RemoteControlCalibrationControllerTest::settleNeedsTheWholeTime()
{
    MemoryCalibrationController controller(RC::CalibrationConstants(), false);
    const QList<int> rest{1500, 1500, 1000, 1500};
    controller.feed(rest);
    controller.nextButtonClicked();
    controller.nextButtonClicked();
    QCOMPARE(controller.currentStep(), 1);
    controller.feed({1500, 1500, 1900, 1500});
    // A difference of 10 still counts as holding still, so this second sample starts the wait.
    controller.feed({1500, 1500, 1910, 1500});
    _clock->advance(1000);
    // Exactly the settle time is not more than it.
    controller.feed({1500, 1500, 1905, 1500});
    QCOMPARE(controller.currentStep(), 1);
    // A jump restarts the wait.
    controller.feed({1500, 1500, 1990, 1500});
    // Counted from the jump, the wait starts with the sample at 600. At 1200 just 600 have passed,
    // and at 1700 it is 1100, which exceeds 1000 and ends the step.
    _clock->advance(600);
    controller.feed({1500, 1500, 1990, 1500});
    _clock->advance(600);
    controller.feed({1500, 1500, 1990, 1500});
    QCOMPARE(controller.currentStep(), 1);
    _clock->advance(500);
    controller.feed({1500, 1500, 1995, 1500});
    QCOMPARE(controller.currentStep(), 2);
    // The captured max is the value of the sample that ended the wait, not the 1990 that began it.
    QCOMPARE(controller.channel(2).max, 1995);
    QCOMPARE(controller.adjustedThrottleChannelValue(), 1995);
    QCOMPARE(controller.adjustedRollChannelValue(), 1500);
}

void RemoteControlCalibrationControllerTest::missingItemsAndTooFewChannels()
{
    MemoryCalibrationController controller(RC::CalibrationConstants(), false);
    // No page items at all: every step runs without them.
    controller.feed({1500, 1500, 1000});
    // Three channels cannot carry the four stick axes, so the click is ignored. One more channel
    // lets the same click start the calibration.
    controller.nextButtonClicked();
    QVERIFY(!controller.calibrating());
    controller.feed({1500, 1500, 1000, 1500});
    controller.nextButtonClicked();
    QVERIFY(controller.calibrating());
    controller.nextButtonClicked();
    auto next = std::make_unique<QQuickItem>();
    // The button is set and then deleted while the calibration runs, so the cancel below finds its
    // label's item gone.
    controller.setNextButton(next.get());
    next.reset();
    // An item that went away is not touched.
    controller.cancelButtonClicked();
    QVERIFY(!controller.calibrating());
    // The count follows the samples only while idle, and more than 18 values are cut.
    controller.feed(QList<int>(20, 1500));
    QCOMPARE(controller.channelCount(), 18);
}

void RemoteControlCalibrationControllerTest::transmitterModeIsStored()
{
    {
        MemoryCalibrationController controller(RC::CalibrationConstants(), false);
        QCOMPARE(controller.transmitterMode(), 2);
        controller.setTransmitterMode(1);
    }
    // The first controller has been destroyed by now, so this value comes from the settings and
    // not from its memory.
    QCOMPARE(QSettings().value(QStringLiteral("RadioCalibration/TransmitterMode")).toInt(), 1);
    {
        // The joystick controller picks up the mode that the radio one saved, so both share a
        // single setting.
        MemoryCalibrationController controller(joystickConstants(), false);
        QCOMPARE(controller.transmitterMode(), 1);
        // An invalid mode becomes the default of 2; it does not leave the earlier 1 in place.
        controller.setTransmitterMode(9);
        QCOMPARE(controller.transmitterMode(), 2);
    }
    // Writes the bad value past the setter, to show that a stored mode is checked as well when a
    // controller takes it over.
    QSettings().setValue(QStringLiteral("RadioCalibration/TransmitterMode"), 7);
    MemoryCalibrationController controller(RC::CalibrationConstants(), false);
    QCOMPARE(controller.transmitterMode(), 2);
}

OBK_REGISTER_TEST(RemoteControlCalibrationControllerTest);
#include "RemoteControlCalibrationControllerTest.moc"
