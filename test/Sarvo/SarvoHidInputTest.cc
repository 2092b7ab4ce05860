/*
 * Runs SarvoHidInput against a scripted HID layer and a manually advanced clock, so its tests need
 * neither hardware nor waiting. A test fills _hid with devices, opens the input, queues reports
 * and advances the clock; the poll then turns reports into rawInputChanged, or a read error into
 * readFailed. The same _hid records what is open and how often the layer was shut down, which is
 * how teardown is checked. init() and cleanup() rebuild this state around each test function and
 * data row. The last test leaves the input aside and calls the sysfs descriptor reader on a
 * temporary directory.
 */
#include "Sarvo/SarvoHidInput.h"
#include "ScriptedHidDevices.h"

#include "Joystick/SDLCompat.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QQueue>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstring>
#include <memory>

namespace {

const QByteArray kGamepad = kScriptedGamepadDescriptor;
const QByteArray kMouse = QByteArray::fromHex("05010902a10109300931150026ff007508950281020509190129082501750195088102c0");

} // namespace

namespace {

// The fixed ids are those openPad() asks for and the default usage is one open() accepts, so a row
// changes only the property it is about. The device is set to open; openFails() overrides that
// flag afterwards.
ScriptedHidDevices::Device pad(const QByteArray &path, const QString &serial = {}, const QByteArray &descriptor = kGamepad,
                               uint16_t usagePage = 1, uint16_t usage = 5)
{
    return {{path, 0x1209, 0x4F54, serial, usagePage, usage}, descriptor, true};
}

} // namespace

// Makes Device known to Qt's meta-type system for the QList column in openFails_data(); the macro
// has to stand at global scope.
Q_DECLARE_METATYPE(ScriptedHidDevices::Device)

// A hand controller read as a raw HID device through the SDL adapter: finding and opening it,
// polling its reports on the clock, and losing it.
class SarvoHidInputTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsGamepad();
    void openFails_data();
    void openFails();
    void choosesDevice_data();
    void choosesDevice();
    void boundedReadsPerPoll();
    void readFailureCloses();
    void descriptorFromSysfs_data();
    void descriptorFromSysfs();

private:
    // With no serial and no path, only ids and usage can pick the device, so exactly one matching
    // pad must be scripted for this to succeed.
    bool openPad() { return _input->open(0x1209, 0x4F54, QString(), QByteArray()); }

    std::unique_ptr<OBKManualClock> _clock;
    // Built on a raw pointer to _clock, so it must be released before the clock.
    std::unique_ptr<OBKClockScope> _scope;
    ScriptedHidDevices _hid;
    // Owned by the fixture: made in init(), deleted in cleanup().
    SarvoHidInput *_input = nullptr;
};

// The clock scope and the script are in place before the input is constructed. Assigning a fresh
// ScriptedHidDevices drops the devices, reports and counters of the previous run, which is why
// tests can compare exits with absolute numbers.
void SarvoHidInputTest::init()
{
    _clock = std::make_unique<OBKManualClock>();
    _scope = std::make_unique<OBKClockScope>(_clock.get());
    _hid = ScriptedHidDevices();
    sdl3::SetHidScript(&_hid);
    _input = new SarvoHidInput;
}

// Undoes init() in reverse. Some tests end with the device still open, so the input is destroyed
// while the script and the clock are still there.
void SarvoHidInputTest::cleanup()
{
    delete _input;
    _input = nullptr;
    sdl3::SetHidScript(nullptr);
    _scope.reset();
    _clock.reset();
}

void SarvoHidInputTest::readsGamepad()
{
    _hid.devices = {pad("/dev/hidraw3")};
    QVERIFY(openPad());
    QVERIFY(_input->errorText().isEmpty());
    QCOMPARE(_input->axisCount(), 2);
    QCOMPARE(_input->buttonCount(), 8);
    QSignalSpy raw(_input, &SarvoHidInput::rawInputChanged);
    _hid.reports.enqueue(QByteArray::fromHex("00ff05"));
    // Stops one millisecond short of the interval, then adds the last one: the first report
    // arrives exactly one interval after opening, not before.
    _clock->advance(SarvoHidInput::kPollIntervalMs - 1);
    QCOMPARE(raw.count(), 0);
    _clock->advance(1);
    QCOMPARE(raw.count(), 1);
    // The byte range 0..255 is stretched over -32768..32767, so 0x00 and 0xff land on the two
    // ends.
    QCOMPARE(raw.first().at(0).value<QList<float>>(), (QList<float>{-32768.0f, 32767.0f}));
    // 0x05 is binary 00000101 and the lowest bit is the first button, so buttons 0 and 2 are down.
    QCOMPARE(raw.first().at(1).value<QList<bool>>(), (QList<bool>{true, false, true, false, false, false, false, false}));
    // Reports too short for the layout are passed over; nothing to read is no failure.
    _hid.reports.enqueue(QByteArray::fromHex("ff"));
    // Two intervals for one short report, so polling also meets an empty queue.
    _clock->advance(SarvoHidInput::kPollIntervalMs * 2);
    QCOMPARE(raw.count(), 1);
    QVERIFY(_input->isOpen());

    _input->close();
    QVERIFY(!_input->isOpen());
    QCOMPARE(_hid.exits, 1);
    QVERIFY(_hid.opened.isEmpty());
    // The layout goes with the device, so the counts fall back to zero.
    QCOMPARE(_input->axisCount(), 0);
}

void SarvoHidInputTest::openFails_data()
{
    QTest::addColumn<QList<ScriptedHidDevices::Device>>("devices");
    QTest::addColumn<bool>("initOk");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("error");

    QTest::newRow("HID layer down") << QList{pad("/dev/hidraw3")} << false << true << "Could not initialize HID input.";
    QTest::newRow("no such device") << QList<ScriptedHidDevices::Device>{} << true << true
                                    << "The selected controller is not available through HID.";
    // The ids match but the usage does not, and the error is the same as for an absent device.
    QTest::newRow("keyboard usage only") << QList{pad("/dev/hidraw3", {}, kGamepad, 1, 6)} << true << true
                                         << "The selected controller is not available through HID.";
    // Same ids, no serials and no path given: open() refuses instead of taking the first match.
    QTest::newRow("two alike") << QList{pad("/dev/hidraw3"), pad("/dev/hidraw4")} << true << true
                               << "Cannot identify the selected HID controller uniquely.";
    QTest::newRow("will not open") << QList{pad("/dev/hidraw3")} << true << false << "Could not open the selected HID controller.";
    QTest::newRow("mouse descriptor") << QList{pad("/dev/hidraw3", {}, kMouse)} << true << true
                                      << "The controller's HID report descriptor is not supported.";
    QTest::newRow("no descriptor") << QList{pad("/dev/hidraw3", {}, {})} << true << true
                                   << "The controller's HID report descriptor is not supported.";
}

void SarvoHidInputTest::openFails()
{
    QFETCH(QList<ScriptedHidDevices::Device>, devices);
    QFETCH(bool, initOk);
    QFETCH(bool, opens);
    QFETCH(QString, error);
    for (ScriptedHidDevices::Device &device : devices) {
        device.opens = opens;
    }
    _hid.devices = devices;
    _hid.initOk = initOk;
    QVERIFY(!openPad());
    QCOMPARE(_input->errorText(), error);
    QVERIFY(!_input->isOpen());
    // Whatever was brought up is taken down again.
    QVERIFY(_hid.opened.isEmpty());
    // Init and exit must balance: a layer that never came up gets no exit, a later failure gets
    // exactly one.
    QCOMPARE(_hid.exits, initOk ? 1 : 0);
    // Without ids HID is not tried, and no text says so.
    QVERIFY(!_input->open(0, 0x4F54, QString(), QByteArray()));
    QVERIFY(_input->errorText().isEmpty());
}

// The joystick's path picks a device (in any case); else the joystick's serial must single one out.
void SarvoHidInputTest::choosesDevice_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("opened");

    // Case is ignored in the match, yet the device is opened under its own listed spelling.
    QTest::newRow("by path") << QString() << QByteArray("/DEV/HIDRAW4") << QByteArray("/dev/hidraw4");
    QTest::newRow("by serial") << "B2" << QByteArray() << QByteArray("/dev/hidraw4");
    // A path that fits no device is not an error in itself; serial A1 then picks hidraw3.
    QTest::newRow("path of neither, serial") << "A1" << QByteArray("/dev/hidraw9") << QByteArray("/dev/hidraw3");
}

void SarvoHidInputTest::choosesDevice()
{
    QFETCH(QString, serial);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, opened);
    // All three share ids and usage, so ids alone would be as ambiguous as in the "two alike" row
    // of openFails_data().
    _hid.devices = {pad("/dev/hidraw3", "A1"), pad("/dev/hidraw4", "B2"), pad("/dev/hidraw5")};
    QVERIFY2(_input->open(0x1209, 0x4F54, serial, path), qPrintable(_input->errorText()));
    QCOMPARE(_hid.opened, opened);
}

// A poll stops after kReportsPerPoll reports, and the one left over waits for the next poll
// instead of being dropped.
void SarvoHidInputTest::boundedReadsPerPoll()
{
    _hid.devices = {pad("/dev/hidraw3")};
    QVERIFY(openPad());
    QSignalSpy raw(_input, &SarvoHidInput::rawInputChanged);
    for (int i = 0; i < SarvoHidInput::kReportsPerPoll + 1; ++i) {
        // The bytes never change and each report still gives a signal, so the signal count equals
        // the number of reports read.
        _hid.reports.enqueue(QByteArray::fromHex("808000"));
    }
    _clock->advance(SarvoHidInput::kPollIntervalMs);
    QCOMPARE(raw.count(), SarvoHidInput::kReportsPerPoll);
    _clock->advance(SarvoHidInput::kPollIntervalMs);
    QCOMPARE(raw.count(), SarvoHidInput::kReportsPerPoll + 1);
}

void SarvoHidInputTest::readFailureCloses()
{
    QLoggingCategory::setFilterRules(QStringLiteral("Sarvo.debug=true"));
    LogLineRecorder log(QStringLiteral("Sarvo"));
    _hid.devices = {pad("/dev/hidraw3")};
    QVERIFY(openPad());
    QSignalSpy failed(_input, &SarvoHidInput::readFailed);
    // Set only after open() has succeeded, so the error hits the first poll and not the opening.
    _hid.failRead = true;
    _clock->advance(SarvoHidInput::kPollIntervalMs);
    QCOMPARE(failed.count(), 1);
    // The text outlives the closing, so a receiver can still ask why the device went away.
    QCOMPARE(_input->errorText(), QStringLiteral("HID controller disconnected or input failed."));
    QVERIFY(!_input->isOpen());
    QVERIFY(_hid.opened.isEmpty());
    QCOMPARE(_hid.exits, 1);
    QVERIFY(log.contains(QStringLiteral("\"operation\":\"hid.read\"")));
    QVERIFY(log.contains(QStringLiteral("\"errorType\":\"input_failed\"")));
    // Closed, the timer no longer reads.
    _clock->advance(SarvoHidInput::kPollIntervalMs * 4);
    QCOMPARE(failed.count(), 1);
    // Filter rules are process-wide and would otherwise carry over into later tests.
    QLoggingCategory::setFilterRules(QString());
}

// SDL 2 has no descriptor call: the kernel's copy under sysfs is read, and only a hidraw node
// may name the file.
void SarvoHidInputTest::descriptorFromSysfs_data()
{
    QTest::addColumn<QByteArray>("devicePath");
    QTest::addColumn<int>("size");

    QTest::newRow("hidraw node") << QByteArray("/dev/hidraw3") << int(kGamepad.size());
    // The file written below is 100 bytes over the limit; the result is cut to the limit, not
    // refused.
    QTest::newRow("larger than HID allows") << QByteArray("/dev/hidraw7") << sdl3::kHidMaxDescriptorSize;
    QTest::newRow("not a hidraw node") << QByteArray("/dev/input/event3") << 0;
    // Begins like a valid node, so checking only the start of the path would not be enough.
    QTest::newRow("climbs out") << QByteArray("/dev/hidraw3/../../secret") << 0;
    QTest::newRow("no such node") << QByteArray("/dev/hidraw8") << 0;
}

// The temporary directory stands in for the sysfs folder: /dev/hidraw3 is looked up as
// hidraw3/device/report_descriptor below it. An empty result covers both a refused path and a
// missing file.
void SarvoHidInputTest::descriptorFromSysfs()
{
    QFETCH(QByteArray, devicePath);
    QFETCH(int, size);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // A failing QVERIFY returns from the lambda only, though it still marks the test as failed.
    // The file closes when the lambda ends, so its bytes are flushed before the reader runs.
    const auto write = [&](const QString &relative, const QByteArray &bytes) {
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(relative).path()));
        QFile file(root.filePath(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("hidraw3/device/report_descriptor"), kGamepad);
    write(QStringLiteral("hidraw7/device/report_descriptor"), QByteArray(sdl3::kHidMaxDescriptorSize + 100, '\x05'));
    write(QStringLiteral("secret"), QByteArray("not for the reader"));
    const QByteArray descriptor = sdl3::ReadHidrawReportDescriptor(devicePath, root.path());
    QCOMPARE(int(descriptor.size()), size);
    if (size == int(kGamepad.size())) {
        QCOMPARE(descriptor, kGamepad);
    }
}

OBK_REGISTER_TEST(SarvoHidInputTest);
#include "SarvoHidInputTest.moc"
