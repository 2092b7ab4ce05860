/*
 * Scans for virtual devices through SDL and checks the joystick objects that come out, then the
 * helpers that read mapping files and look up bindings. Every case starts SDL's joystick part anew
 * and shuts it down again, so mappings added in one case do not reach the next. Scans go through
 * discover(), which records the returned objects for cleanup() to delete. A device can be read or
 * moved only while its thread polls it, so such cases start raw input capture and wait for it.
 */
#include "VirtualJoysticks.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "Joystick/JoystickSDL.h"
#include "Joystick/JoystickSDLUtils.h"
#include "Joystick/SDLCompat.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include <memory>

// Devices found through SDL (virtual joysticks standing in for plugged ones): their names,
// identity, gamepad mappings, axes, the drift check, and the mapping files.
class JoystickSDLTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sameNamesAreNumberedAndKeepTheirObjects();
    void gameControllerIsGamepad();
    void userMappingMakesFlightStickAGamepad();
    void driftAtFullDeflection();
    void mappingFileLines_data();
    void mappingFileLines();
    void namesOutsideTheTables();
    void bindingsOfAGamepad();
    void closedAndVirtualDeviceAnswers();

private:
    QMap<QString, Joystick *> discover();
    static QString writeFile(const QString &path, const QByteArray &content);

    std::unique_ptr<VirtualJoysticks> _devices;
    // The objects of the latest scan only; cleanup() stops and deletes them.
    QList<Joystick *> _owned;
};

void JoystickSDLTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void JoystickSDLTest::init()
{
    _devices = std::make_unique<VirtualJoysticks>();
    QVERIFY(JoystickSDLUtils::initSubsystem());
}

void JoystickSDLTest::cleanup()
{
    // Each polling thread is stopped before its object is deleted. The discovery cache is cleared
    // next, so no later scan can return a deleted object, and pending deletions run while SDL is
    // still up.
    for (Joystick *joystick : std::as_const(_owned)) {
        joystick->stop();
    }
    qDeleteAll(_owned);
    _owned.clear();
    JoystickSDL::clearDiscoveryCache();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _devices.reset();
    JoystickSDLUtils::shutdownSubsystem();
    // The file is read from the application's configuration directory, so one left behind would
    // change the devices of later cases.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/gamecontrollerdb.txt"));
}

QMap<QString, Joystick *> JoystickSDLTest::discover()
{
    // The caller owns what a scan returns; a scan schedules the deletion of the objects of the
    // last scan that it replaced.
    const QMap<QString, Joystick *> found = JoystickSDL::discover();
    // Deferred deletions normally wait for the event loop; running them here makes the replaced
    // objects go at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list is replaced, not extended: an object from the last scan is either in the new result
    // or has just been deleted, so keeping the old entries would delete some twice.
    _owned = found.values();
    return found;
}

QString JoystickSDLTest::writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // An empty path tells the caller that the file could not be opened.
        return QString();
    }
    file.write(content);
    return path;
}

void JoystickSDLTest::sameNamesAreNumberedAndKeepTheirObjects()
{
    for (int i = 0; i < 3; i++) {
        QVERIFY(_devices->attach(QStringLiteral("Pad"), 2, 4) >= 0);
    }
    const QMap<QString, Joystick *> first = discover();
    // The first device keeps the plain name and numbering starts at 2.
    QCOMPARE(first.keys(), (QStringList{QStringLiteral("Pad"), QStringLiteral("Pad #2"), QStringLiteral("Pad #3")}));
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    for (Joystick *joystick : first) {
        QCOMPARE(joystick->name(), first.key(joystick));
        QVERIFY2(hex32.match(joystick->guid()).hasMatch(), qPrintable(joystick->guid()));
    }

    // A device that stays keeps its object; the numbered ones are made anew under their names.
    const QMap<QString, Joystick *> second = discover();
    QCOMPARE(second.keys(), first.keys());
    QCOMPARE(second.value(QStringLiteral("Pad")), first.value(QStringLiteral("Pad")));
    QVERIFY(second.value(QStringLiteral("Pad #2")) != first.value(QStringLiteral("Pad #2")));
}

void JoystickSDLTest::gameControllerIsGamepad()
{
    // The last argument makes this a gamepad. SDL then knows its layout, which is why no
    // calibration is required.
    const int id = _devices->attach(QStringLiteral("Pad"), 6, 15, 0, true);
    QVERIFY(id >= 0);
    const QMap<QString, Joystick *> found = discover();
    QCOMPARE(found.size(), 1);
    Joystick *pad = found.first();
    QVERIFY(pad->isGamepad());
    QVERIFY(!pad->requiresCalibration());
    QVERIFY(pad->isVirtual());
    QCOMPARE(pad->axisCount(), 6);
    QCOMPARE(pad->vendorId(), quint16(0x1234));
}

void JoystickSDLTest::userMappingMakesFlightStickAGamepad()
{
    const int id = _devices->attach(QStringLiteral("Stick"), 6, 8, 0, false, 4 /* flight stick */);
    QVERIFY(id >= 0);
    QMap<QString, Joystick *> found = discover();
    QCOMPARE(found.keys(), QStringList{QStringLiteral("Stick")});
    // The starting point for the comparison: without a mapping the same device does need
    // calibration.
    QVERIFY(found.first()->requiresCalibration());

    // SDL matches a mapping by the GUID at the start of the line, so it is built from the attached
    // device. It covers raw axes 0 to 3 and leaves 4 and 5 free.
    const QByteArray mapping = VirtualJoysticks::guid(id)
                               + ",Mapped Stick,a:b0,b:b1,leftx:a0,lefty:a1,rightx:a2,righty:a3,";
    QVERIFY(!writeFile(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                           + QStringLiteral("/gamecontrollerdb.txt"),
                       "# user mappings\n" + mapping + "\n")
                 .isEmpty());
    // The file was written after SDL was started, so it has to be loaded explicitly. The next scan
    // then sees a gamepad and takes its name from the mapping.
    JoystickSDLUtils::loadGamepadMappings();

    found = discover();
    QCOMPARE(found.keys(), QStringList{QStringLiteral("Mapped Stick")});
    JoystickSDL *stick = qobject_cast<JoystickSDL *>(found.first());
    QVERIFY(stick);
    QVERIFY(stick->isGamepad());
    QVERIFY(!stick->requiresCalibration());
    // Four gamepad axes first, then the raw axes the mapping leaves alone.
    QCOMPARE(stick->axisCount(), 6);
    QCOMPARE(stick->axisLabel(4), QStringLiteral("Axis 4"));
    QCOMPARE(stick->axisLabel(5), QStringLiteral("Axis 5"));
    // Index 5 is the second axis after the four mapped ones, and it leads back to raw axis 5.
    QCOMPARE(stick->getAxisBinding(5).value(QStringLiteral("inputAxis")).toInt(), 5);
}

void JoystickSDLTest::driftAtFullDeflection()
{
    const int id = _devices->attach(QStringLiteral("Stick"), 3, 2);
    QVERIFY(id >= 0);
    auto *stick = qobject_cast<JoystickSDL *>(discover().value(QStringLiteral("Stick")));
    QVERIFY(stick);
    // Values are read only while the device is open, that is while its thread polls it.
    stick->startRawInputCapture();
    QTRY_VERIFY_WITH_TIMEOUT(stick->isRunning(), 10000);
    // Nothing may be reported at rest, so that the entry found below can come only from the values
    // set there.
    QTRY_COMPARE_WITH_TIMEOUT(stick->detectAxisDrift().size(), 0, 10000);

    // The lowest 16-bit value is the edge case: its magnitude, 32768, does not fit in 16 bits, yet
    // it must count as 100 percent. The 8000 on axis 2 stays within the default limit and is not
    // reported.
    QVERIFY(_devices->setAxis(id, 1, -32768));
    QVERIFY(_devices->setAxis(id, 2, 8000));
    QTRY_COMPARE_WITH_TIMEOUT(stick->detectAxisDrift().size(), 1, 10000);
    const QVariantMap drift = stick->detectAxisDrift().first().toMap();
    QCOMPARE(drift.value(QStringLiteral("axis")).toInt(), 1);
    QCOMPARE(drift.value(QStringLiteral("value")).toInt(), -32768);
    QCOMPARE(drift.value(QStringLiteral("percentage")).toInt(), 100);
    // With the limit lowered to 7999, the 8000 on axis 2 exceeds it as well, which makes two.
    QCOMPARE(stick->detectAxisDrift(7999).size(), 2);
    stick->stopRawInputCapture();
}

void JoystickSDLTest::mappingFileLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("refused");
    QTest::addColumn<bool>("mappingAdded");

    const QByteArray valid = "03000000aaaa0000bbbb000000000000,Test Pad,a:b0,b:b1,leftx:a0,lefty:a1,";
    QTest::newRow("comments and empty lines skipped") << QByteArray("# a comment\n\n" + valid + "\n") << 0 << true;
    // Spaces do not make a line empty, so it is handed to SDL and refused once; reading then goes
    // on to the valid line.
    QTest::newRow("spaces-only line refused, rest read") << QByteArray("   \n" + valid + "\n") << 1 << true;
    // A comment is recognised only when the # is the first character of the line.
    QTest::newRow("indented comment goes to SDL") << QByteArray("  # not a comment\n") << 1 << false;
}

void JoystickSDLTest::mappingFileLines()
{
    QFETCH(QByteArray, content);
    QFETCH(int, refused);
    QFETCH(bool, mappingAdded);

    const QString path = writeFile(QDir::tempPath() + QStringLiteral("/mappings.txt"), content);
    QVERIFY(!path.isEmpty());
    LogLineRecorder log(QStringLiteral("obk.utilities.sdl.joystick"));
    // Refused lines do not make the load fail; they are only logged. False is left for a file that
    // cannot be read, as the last check shows.
    QVERIFY(JoystickSDLUtils::loadMappingFile(path, QStringLiteral("test")));
    QCOMPARE(log.count(QStringLiteral("Couldn't add gamepad mapping:")), refused);
    // The rows share this GUID, so the row that expects no mapping relies on SDL having been shut
    // down after the rows before it.
    QCOMPARE(!sdl3::GetGamepadMappingForGUID("03000000aaaa0000bbbb000000000000").isEmpty(), mappingAdded);

    QVERIFY(!JoystickSDLUtils::loadMappingFile(QDir::tempPath() + QStringLiteral("/missing.txt"), QStringLiteral("test")));
}

void JoystickSDLTest::namesOutsideTheTables()
{
    // One past the end and a negative index are both answered by the fallback instead of being
    // used on the table. Connection states differ in giving an empty string.
    QCOMPARE(JoystickSDLUtils::gamepadTypeName(11), QStringLiteral("Unknown"));
    QCOMPARE(JoystickSDLUtils::gamepadTypeName(-1), QStringLiteral("Unknown"));
    QCOMPARE(JoystickSDLUtils::connectionStateName(3), QString());
}

void JoystickSDLTest::bindingsOfAGamepad()
{
    const int id = _devices->attach(QStringLiteral("Pad"), 6, 15, 0, true);
    QVERIFY(id >= 0);
    // Opened directly and not through a joystick object, so it must also be closed here.
    sdl3::Gamepad *gamepad = sdl3::OpenGamepad(id);
    QVERIFY(gamepad);
    const QVariantMap none =
        JoystickSDLUtils::findGamepadBinding(gamepad, [](const sdl3::GamepadBinding &) { return false; });
    QCOMPARE(none, (QVariantMap{{QStringLiteral("valid"), false}}));
    // The output type is tested first because the output is a union: its axis part means something
    // only for an axis binding. Output axis 1 is the left stick's vertical one.
    const QVariantMap leftY = JoystickSDLUtils::findGamepadBinding(gamepad, [](const sdl3::GamepadBinding &b) {
        return b.output_type == sdl3::BindTypeAxis && b.output.axis.axis == 1;
    });
    QCOMPARE(leftY.value(QStringLiteral("valid")).toBool(), true);
    QCOMPARE(leftY.value(QStringLiteral("inputType")).toInt(), int(sdl3::BindTypeAxis));
    QCOMPARE(leftY.value(QStringLiteral("inputAxis")).toInt(), 1);
    sdl3::CloseGamepad(gamepad);
    // The predicate accepts everything, so the negative answer can come only from the null
    // gamepad.
    QCOMPARE(JoystickSDLUtils::findGamepadBinding(nullptr, [](const sdl3::GamepadBinding &) { return true; }), none);
}

// A discovered device stays closed until its thread polls it: the device calls refuse with their
// warnings, sensors read zero; opened, the virtual-input calls reach SDL and touchpad values are clamped.
void JoystickSDLTest::closedAndVirtualDeviceAnswers()
{
    const int id = _devices->attach(QStringLiteral("Pad"), 4, 15, 0, true);
    QVERIFY(id >= 0);
    auto *pad = qobject_cast<JoystickSDL *>(discover().value(QStringLiteral("Pad")));
    QVERIFY(pad);

    // The warnings checked below are looked up among this category's log lines. The rules are
    // global to the process, so they are reset at the end.
    QLoggingCategory::setFilterRules(QStringLiteral("Joystick.JoystickSDL.debug=true"));
    LogLineRecorder log(QStringLiteral("Joystick.JoystickSDL"));
    QVERIFY(!pad->setVirtualAxis(0, 1000));
    QVERIFY(log.contains(QStringLiteral("setVirtualAxis called with null joystick")));
    QCOMPARE(pad->gyroscopeData(), QVector3D());
    QCOMPARE(pad->getAxisInitialState(0).value(QStringLiteral("valid")).toBool(), false);
    QVERIFY(!pad->addMapping(QStringLiteral("not a mapping")));
    QVERIFY(log.contains(QStringLiteral("Failed to add gamepad mapping:")));

    pad->startRawInputCapture();
    // Two waits, because a running thread alone does not show that the device is open; hasAxis(0)
    // is true only once it answers.
    QTRY_VERIFY_WITH_TIMEOUT(pad->isRunning(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(pad->hasAxis(0), 10000);
    QVERIFY(pad->setVirtualAxis(0, 1000));
    (void)pad->setVirtualTouchpad(0, 0, true, 1.5F, -0.2F, 0.5F);
    // Each value is limited to 0 to 1: 1.5 becomes 1, -0.2 becomes 0 and 0.5 stays. The line is
    // written before SDL's answer matters, so the call's result is not checked.
    QVERIFY(log.contains(QStringLiteral("Virtual touchpad coordinates clamped: x 1.5 -> 1 y -0.2 -> 0 pressure 0.5 -> 0.5")));
    pad->stopRawInputCapture();
    // Waits for the thread to finish, so that it no longer logs or uses the device when the rules
    // are reset and cleanup() begins.
    QTRY_VERIFY_WITH_TIMEOUT(!pad->isRunning(), 10000);
    QLoggingCategory::setFilterRules(QString());
}

OBK_REGISTER_TEST(JoystickSDLTest);
#include "JoystickSDLTest.moc"
