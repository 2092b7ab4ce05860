#include "MotorIdentificationChecks.h"
#include "SetupViewXvfb.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Vehicle/Actuators/Actuators.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

namespace {
// Packs text into the WiFi bridge's four-byte parameter words, first byte lowest.
QJsonArray bridgeText(const QString &base, const QByteArray &text)
{
    QJsonArray words;
    for (int word = 0; word < 4; ++word) {
        quint32 value = 0;
        for (int byte = 0; byte < 4; ++byte) {
            const int at = word * 4 + byte;
            value |= at < text.size() ? quint32(quint8(text.at(at))) << (8 * byte) : 0u;
        }
        words.append(QJsonObject{{"name", base + QString::number(word + 1)}, {"value", qint64(value)}, {"type", 5}});
    }
    return words;
}
} // namespace

// The PX4 setup pages in the program's main window on Xvfb, reached by clicks, with a scripted
// PX4 quad serving PX4's offline parameters (no airframe set, three battery slots); the actuators
// page with the quad's actuator metadata (motor identification by clicks on the drawn quad, a
// refused actuator test); the WiFi bridge and Syslink pages; the compass and ESC calibrations.
class PX4SetupPagesXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pagesFromTheMainWindow();
    void actuatorsFromTheMainWindow();
    void pagesReadAsShown();
    void motorsIdentifiedInTheWindow();
    void deniedTestInTheWindow();
    void wifiBridgeAndSyslinkPages();
    void compassCalibrationInTheWindow();
    void escCalibrationInTheWindow();
    void powerSectionsListedOnce_data();
    void powerSectionsListedOnce();

private:
    static constexpr const char *envFlag = "OBK_PX4_SETUP_ON_DISPLAY";
    static constexpr int kWaitMs = SetupViewXvfb::kWaitMs;
    bool openView();
    // The view with the quad's actuator metadata and control allocation on; the vehicle answers
    // actuator tests as `testAnswer` says ("accept", "deny", ...).
    bool openActuators(const QString &testAnswer);
    QList<QJsonObject> testCommands() { return MotorIdentificationChecks::testCommands(*_peer); }
    // The vehicle says `text` as a status line.
    void say(const QString &text);
    // True once a dialog of that title shows.
    bool dialogTitled(const QString &title);
    // Clicks the shown dialog's button of that name and text once it stands still.
    bool answerDialog(const QString &button, const QString &text);
    // Clicks the item at a point given in its own coordinates.
    void clickAt(QQuickItem *item, QPointF point);
    QQuickItem *find(const QString &name) const { return _view.find(name); }
    QQuickItem *shown(const QString &name) { return _view.shown(name); }
    bool clickShown(const QString &name) { return _view.clickShown(name); }
    void screenshot(const QString &name) { _view.screenshot(name); }

    SetupViewXvfb _view{envFlag, "PX4SetupPagesXvfbTest", "px4-setup"};
    ParameterPeer *_peer = nullptr;
    const QStringList &_warnings = _view.warnings();
};

void PX4SetupPagesXvfbTest::initTestCase()
{
    // Room for the wide window of a case.
    XvfbRun::setScreenSize(1920, 1080);
    _view.prepareProcess();
    if (XvfbRun::onDisplay(envFlag)) {
        XvfbRun::freshWindowSettings();
        OBKTest::useLocalMapOrigins();
    }
}

void PX4SetupPagesXvfbTest::cleanup()
{
    _view.reset();
    _peer = nullptr;
}

bool PX4SetupPagesXvfbTest::openView()
{
    const bool open = _view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")}, {"hash", true}},
                                 MAV_AUTOPILOT_PX4);
    _peer = &_view.peer();
    return open;
}

bool PX4SetupPagesXvfbTest::openActuators(const QString &testAnswer)
{
    const QString metadata = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/actuators.sitl-2023.json");
    QFile file(metadata);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const bool open = _view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")},
                                  {"hash", true},
                                  {"list", QJsonArray{QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}}},
                                 MAV_AUTOPILOT_PX4, {},
                                 {{"px4Actuators", QJsonObject{{"metadata", metadata}}}, {"acks", QJsonObject{{"310", testAnswer}}}},
                                 [&](ParameterPeer &peer) { peer.fixture().vehicle()->setActuatorsMetadata(1, metadata, document); });
    _peer = &_view.peer();
    return open && clickShown(QStringLiteral("vehicleConfig_comp_Actuators")) && shown(QStringLiteral("actuatorGeometryImage"));
}

void PX4SetupPagesXvfbTest::clickAt(QQuickItem *item, QPointF point)
{
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, item->mapToScene(point).toPoint());
}

void PX4SetupPagesXvfbTest::say(const QString &text)
{
    _peer->peer().command(
        {{"do", "send"}, {"name", "STATUSTEXT"}, {"fields", QJsonObject{{"severity", 6}, {"text", text}}}, {"reliable", true}});
    _peer->run(100);
}

bool PX4SetupPagesXvfbTest::answerDialog(const QString &button, const QString &text)
{
    const auto find = [&] { return XvfbRun::findVisible(_view.window()->contentItem(), button, text); };
    return QTest::qWaitFor([&] { return find() != nullptr; }, kWaitMs) && XvfbRun::clickWhenStill(_view.window(), find, kWaitMs);
}

bool PX4SetupPagesXvfbTest::dialogTitled(const QString &title)
{
    return QTest::qWaitFor(
        [&] { return XvfbRun::findVisible(_view.window()->contentItem(), QStringLiteral("popupDialog_title"), title) != nullptr; },
        kWaitMs);
}

void PX4SetupPagesXvfbTest::pagesFromTheMainWindow()
{
    if (!_view.onDisplay()) {
        return;
    }
    QVERIFY(openView());
    for (const char *name : {"vehicleConfig_comp_Airframe", "vehicleConfig_comp_Sensors", "vehicleConfig_comp_Radio",
                             "vehicleConfig_comp_FlightModes", "vehicleConfig_comp_Power", "vehicleConfig_comp_Motors",
                             "vehicleConfig_comp_Safety", "vehicleConfig_comp_PIDTuning", "vehicleConfig_comp_FlightBehavior",
                             "vehicleConfig_comp_Joystick"}) {
        QVERIFY2(shown(QString::fromLatin1(name)), name);
    }
    screenshot(QStringLiteral("summary"));

    // No airframe yet: the pages that build on it say so.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_FlightModes")));
    QQuickItem *message = shown(QStringLiteral("vehicleConfig_messageText"));
    QVERIFY(message);
    QCOMPARE(message->property("text").toString(), QStringLiteral("Airframe setup must be completed prior to Flight Modes setup."));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Airframe")));
    QQuickItem *help = shown(QStringLiteral("airframeSetup_helpText"));
    QVERIFY(help);
    QVERIFY(help->property("text").toString().startsWith(QStringLiteral("Airframe is not set. To change this configuration")));
    QVERIFY(shown(QStringLiteral("airframeTypeBox_0")));
    QVERIFY(shown(QStringLiteral("Quadrotor xComboBox")));
    screenshot(QStringLiteral("airframe"));

    // With an airframe the other pages open.
    _peer->manager()->getParameter(-1, QStringLiteral("SYS_AUTOSTART"))->setRawValue(4001);
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Power")));
    for (const char *section : {"section_Battery1", "section_Battery2", "section_Battery3", "section_ESCPWMCalibration"}) {
        QVERIFY2(shown(QString::fromLatin1(section)), section);
    }
    screenshot(QStringLiteral("power"));

    // Each slider has its range: the metadata's user range, else the parameter's own, else the page's.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("userMin/userMax not set")));
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Safety")));
    QVERIFY(shown(QStringLiteral("section_Returntolaunchsettings")));
    for (const char *section : {"section_ObjectDetection", "section_GeofenceFailsafe", "section_LandModeSettings"}) {
        QQuickItem *item = shown(QString::fromLatin1(section));
        QVERIFY2(item && XvfbRun::findVisible(item, QStringLiteral("factSlider")), section);
    }
    QQuickItem *disarm = XvfbRun::findVisible(shown(QStringLiteral("section_LandModeSettings")), QStringLiteral("factSlider"));
    QCOMPARE(disarm->property("to").toDouble(), 10.0);
    QQuickItem *radius = XvfbRun::findVisible(shown(QStringLiteral("section_GeofenceFailsafe")), QStringLiteral("factSlider"));
    QCOMPARE(radius->property("to").toDouble(), 10000.0);
    screenshot(QStringLiteral("safety"));
    // After the return: the loiter time counts only for a timed landing, the loiter altitude whenever it loiters.
    QQuickItem *rtl = shown(QStringLiteral("section_Returntolaunchsettings"));
    QQuickItem *loiterTime = XvfbRun::findVisible(rtl, QString(), QStringLiteral("Loiter time"));
    QQuickItem *loiterAltitude = XvfbRun::findVisible(rtl, QString(), QStringLiteral("Loiter altitude"));
    QVERIFY(loiterTime && loiterAltitude);
    Fact *landDelay = _peer->manager()->getParameter(-1, QStringLiteral("RTL_LAND_DELAY"));
    const struct
    {
        double delay;
        bool time;
        bool altitude;
    } delays[] = {{30, true, true}, {0, false, false}, {-1, false, true}};
    for (const auto &row : delays) {
        landDelay->setRawValue(row.delay);
        QTRY_COMPARE_WITH_TIMEOUT(loiterTime->isEnabled(), row.time, kWaitMs);
        QCOMPARE(loiterAltitude->isEnabled(), row.altitude);
    }

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Sensors")));
    QVERIFY(shown(QStringLiteral("sensorsSetup_calibrateCompass")));
    screenshot(QStringLiteral("sensors"));

    // Flight modes also wait for the sticks to be mapped.
    int channel = 1;
    for (const char *map : {"RC_MAP_ROLL", "RC_MAP_PITCH", "RC_MAP_YAW", "RC_MAP_THROTTLE"}) {
        _peer->manager()->getParameter(-1, QString::fromLatin1(map))->setRawValue(channel++);
    }
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_FlightModes")));
    QVERIFY(shown(QStringLiteral("px4FlightModes_channel")));
    screenshot(QStringLiteral("flight-modes"));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_PIDTuning")));
    QVERIFY(shown(QStringLiteral("pidTuning_tab_RateController")));
    QVERIFY(shown(QStringLiteral("px4Tuning_chart")));
    screenshot(QStringLiteral("tuning"));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_FlightBehavior")));
    QVERIFY(shown(QStringLiteral("px4FlightBehavior_SYS_VEHICLE_RESP")));
    screenshot(QStringLiteral("flight-behavior"));
    // A negative limit is switched off and keeps its size: the slider shows 10, disabled; the box flips the sign.
    Fact *horizontal = _peer->manager()->getParameter(-1, QStringLiteral("MPC_XY_VEL_ALL"));
    QCOMPARE(horizontal->rawValue().toDouble(), -10.0);
    QVERIFY(clickShown(QStringLiteral("px4FlightBehavior_enable_MPC_XY_VEL_ALL")));
    QTRY_COMPARE_WITH_TIMEOUT(horizontal->rawValue().toDouble(), 10.0, kWaitMs);
    QQuickItem *horizontalSlider = find(QStringLiteral("px4FlightBehavior_slider_MPC_XY_VEL_ALL"));
    QCOMPARE(horizontalSlider->property("value").toDouble(), 10.0);
    QVERIFY(horizontalSlider->isEnabled());
    QVERIFY(clickShown(QStringLiteral("px4FlightBehavior_enable_MPC_XY_VEL_ALL")));
    QTRY_COMPARE_WITH_TIMEOUT(horizontal->rawValue().toDouble(), -10.0, kWaitMs);
    QVERIFY(!horizontalSlider->isEnabled());
    QCOMPARE(horizontalSlider->property("value").toDouble(), 10.0);

    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

// What the pages show reads as it is, at 1920 x 1080: a long failsafe action goes under its
// label rather than beside a wrapped one; the sidebar keeps its width as pages open their
// sections; the derivative gain's ruler carries labels; the orientations' hint stands out from
// what it is drawn on.
void PX4SetupPagesXvfbTest::pagesReadAsShown()
{
    if (!_view.onDisplay()) {
        return;
    }
    QVERIFY(openView());
    _view.window()->resize(1920, 1080);
    _peer->manager()->getParameter(-1, QStringLiteral("SYS_AUTOSTART"))->setRawValue(4001);
    _peer->manager()->getParameter(-1, QStringLiteral("COM_LOW_BAT_ACT"))->setRawValue(3);
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_summary")));
    QQuickItem *safety = shown(QStringLiteral("vehicleSummary_tile_Safety"));
    QVERIFY(safety);
    QQuickItem *label = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (label = XvfbRun::findVisible(safety, QString(), QStringLiteral("Low Battery Failsafe"))),
        kWaitMs);
    QQuickItem *value = XvfbRun::findVisible(label->parentItem(), QStringLiteral("summaryRow_value"));
    QVERIFY(value);
    QCOMPARE(value->property("text").toString(), QStringLiteral("Return at critical level, land at emergency level"));
    QTRY_COMPARE_WITH_TIMEOUT(label->property("lineCount").toInt(), 1, kWaitMs);
    QVERIFY(!value->property("truncated").toBool());
    screenshot(QStringLiteral("summary-wide"));

    // Every page opened with its sections: the sidebar and the page beside it stay where they were.
    QQuickItem *sidebar = shown(QStringLiteral("vehicleConfig_sidebarFlickable"));
    QQuickItem *page = find(QStringLiteral("vehicleConfig_panelLoader"));
    QVERIFY(sidebar && page);
    const qreal sidebarWidth = sidebar->width();
    const qreal pageLeft = page->mapToScene(QPointF()).x();
    for (const char *name : {"vehicleConfig_comp_FlightModes", "vehicleConfig_comp_Power", "vehicleConfig_comp_Safety",
                             "vehicleConfig_comp_Sensors"}) {
        QVERIFY2(clickShown(QString::fromLatin1(name)), name);
    }
    QVERIFY(shown(QStringLiteral("vehicleConfig_section_UAVCANBusConfiguration")));
    QVERIFY(shown(QStringLiteral("vehicleConfig_section_RC/JoystickLossFailsafe")));
    QCOMPARE(sidebar->width(), sidebarWidth);
    QCOMPARE(page->mapToScene(QPointF()).x(), pageLeft);

    // The orientations' hint, in the page's text colour on its own box.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_section_Orientations")));
    QQuickItem *hint = shown(QStringLiteral("sensorsSetup_statusLog"));
    QVERIFY(hint);
    const QImage window = _view.window()->grabWindow();
    const QPointF corner = hint->mapToScene(QPointF(hint->width() - 3, hint->height() - 3));
    const QColor behind = window.pixelColor(corner.toPoint());
    const QColor ink = hint->property("color").value<QColor>();
    QVERIFY2(OBKTest::contrastRatio(ink, behind) >= 4.5, qPrintable(ink.name() + QStringLiteral(" on ") + behind.name()));
    screenshot(QStringLiteral("sensors-orientations"));

    // Manual tuning: each gain's ruler shows values beside its pointer.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_PIDTuning")));
    QVERIFY(shown(QStringLiteral("px4Tuning_chart")));
    QQuickItem *manual = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (manual = XvfbRun::findVisible(_view.window()->contentItem(), QString(), QStringLiteral("Use manual tuning"))), kWaitMs);
    XvfbRun::click(manual);
    QQuickItem *controls = shown(QStringLiteral("pidTuning_controls"));
    QVERIFY(controls);
    QStringList sliders;
    QTRY_VERIFY_WITH_TIMEOUT((sliders = XvfbRun::visibleNames(controls, QStringLiteral("pidTuning_slider_"))).size() == 3,
                             kWaitMs);
    QVERIFY(sliders.contains(QStringLiteral("pidTuning_slider_MC_ROLLRATE_D")));
    QVERIFY(OBKTest::waitForFrameSwap(_view.window(), kWaitMs));
    QStringList unlabelled;
    for (const QString &name : std::as_const(sliders)) {
        const QStringList labels = XvfbRun::visibleNames(find(name), QStringLiteral("tickLabel"));
        if (labels.size() < 2) {
            unlabelled << name;
        }
    }
    QVERIFY2(unlabelled.isEmpty(), qPrintable(unlabelled.join(QStringLiteral(", "))));
    screenshot(QStringLiteral("tuning-manual"));
    // On a smaller window the gains scroll: the clipboard's buttons were cut off at its foot.
    _view.window()->resize(1280, 800);
    QTRY_VERIFY_WITH_TIMEOUT(controls->height() < 800, kWaitMs);
    screenshot(QStringLiteral("tuning-manual-small"));
}

void PX4SetupPagesXvfbTest::actuatorsFromTheMainWindow()
{
    if (!_view.onDisplay()) {
        return;
    }
    const QString metadata = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/actuators.sitl-2023.json");
    QFile file(metadata);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The quad's geometry names its help page, as newer metadata does.
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject mixer = root.value("mixer_v1").toObject();
    QJsonArray geometries = mixer.value("config").toArray();
    QJsonObject quad = geometries.first().toObject();
    quad.insert("help-url", "https://docs.example.invalid/multicopter");
    geometries.replace(0, quad);
    mixer.insert("config", geometries);
    root.insert("mixer_v1", mixer);
    const QJsonDocument document(root);
    QVERIFY(_view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")},
                        {"hash", true},
                        {"list", QJsonArray{QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}}},
                       MAV_AUTOPILOT_PX4, {}, {{"px4Actuators", QJsonObject{{"metadata", metadata}}}},
                       [&](ParameterPeer &peer) { peer.fixture().vehicle()->setActuatorsMetadata(1, metadata, document); }));
    _peer = &_view.peer();
    screenshot(QStringLiteral("actuators-summary"));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Actuators")));
    QVERIFY(shown(QStringLiteral("actuatorGeometryPanel")));
    QVERIFY(shown(QStringLiteral("actuatorGeometryImage")));
    QVERIFY(shown(QStringLiteral("actuatorOutputPanel")));
    QVERIFY(shown(QStringLiteral("actuatorSlider_101")));
    QVERIFY(shown(QStringLiteral("identifyMotorsButton")));
    // The help link in the palette's link colour (the check of the screenshot finds one drawn in
    // rich text's own dark blue).
    QQuickItem *help = shown(QStringLiteral("actuatorGeometryHelp"));
    QVERIFY(help);
    QVERIFY(help->property("text").toString().contains(QLatin1String("docs.example.invalid/multicopter")));
    screenshot(QStringLiteral("actuators"));

    // The safety switch enables the sliders and disables the output and geometry configuration.
    QQuickItem *panel = find(QStringLiteral("actuatorOutputPanel"));
    QVERIFY(panel->isEnabled());
    QVERIFY(clickShown(QStringLiteral("actuatorTestingSwitch")));
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isEnabled(), kWaitMs);
    QVERIFY(!find(QStringLiteral("actuatorGeometryPanel"))->isEnabled());
    screenshot(QStringLiteral("actuators-testing"));

    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

// "Identify & Assign Motors" spins the first motor at 15 % a second after the operator agrees;
// clicking, on the drawn quad, the motor that spun assigns each output in turn.
void PX4SetupPagesXvfbTest::motorsIdentifiedInTheWindow()
{
    if (!_view.onDisplay()) {
        return;
    }
    QVERIFY(openActuators(QStringLiteral("accept")));
    QVERIFY(clickShown(QStringLiteral("identifyMotorsButton")));
    QVERIFY(dialogTitled(QStringLiteral("Motor Order Identification and Assignment")));
    screenshot(QStringLiteral("motor-identification-ask"));
    QVERIFY(answerDialog(QStringLiteral("popupDialog_acceptButton"), QStringLiteral("Yes")));
    QTRY_VERIFY_WITH_TIMEOUT(_peer->fixture().vehicle()->actuators()->motorAssignmentActive(), kWaitMs);

    MotorIdentificationChecks::checkFirstSpin(*_peer);
    if (QTest::currentTestFailed()) {
        return;
    }
    screenshot(QStringLiteral("motor-identification-first"));

    const QPointF rotors[4] = {{0.25, 0.25}, {-0.25, 0.25}, {-0.25, -0.25}, {0.25, -0.25}};
    int spins = 1;
    for (int motor : {2, 0, 3, 1}) {
        QQuickItem *image = shown(QStringLiteral("actuatorGeometryImage"));
        QVERIFY(image);
        QCOMPARE(image->width(), image->height());
        clickAt(image, MotorIdentificationChecks::motorCentre(image->width(), rotors[motor].x(), rotors[motor].y()));
        _peer->run(1100);
        if (++spins <= 4) {
            QCOMPARE(testCommands().size(), spins);
            QCOMPARE(testCommands().last().value("param5").toDouble(), 1100.0 + spins);
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(!_peer->fixture().vehicle()->actuators()->motorAssignmentActive(), kWaitMs);
    QVERIFY(shown(QStringLiteral("identifyMotorsButton")));

    // What the vehicle was told: the function of each output, last write wins. PX4 takes integers
    // bytewise in the float field.
    const int expected[4] = {103, 101, 104, 102};
    for (int channel = 1; channel <= 4; ++channel) {
        const QString name = QStringLiteral("PWM_MAIN_FUNC%1").arg(channel);
        QTRY_VERIFY_WITH_TIMEOUT(!_peer->framesAtPeer(QStringLiteral("PARAM_SET"), {{"param_id", name}}).isEmpty(), kWaitMs);
        const QJsonObject last = _peer->framesAtPeer(QStringLiteral("PARAM_SET"), {{"param_id", name}}).last();
        QCOMPARE(std::bit_cast<qint32>(float(last.value("param_value").toDouble())), expected[channel - 1]);
    }
    screenshot(QStringLiteral("motor-identification-done"));
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

// A vehicle that refuses actuator tests: the first slider move tells the operator once and the
// testing switch turns off and stays disabled.
void PX4SetupPagesXvfbTest::deniedTestInTheWindow()
{
    if (!_view.onDisplay()) {
        return;
    }
    AppMessageRecorder messages;
    QVERIFY(openActuators(QStringLiteral("deny")));
    QQuickItem *safety = shown(QStringLiteral("actuatorTestingSwitch"));
    QVERIFY(safety);
    XvfbRun::click(safety);
    QTRY_VERIFY_WITH_TIMEOUT(safety->property("checked").toBool(), kWaitMs);

    QQuickItem *slider = shown(QStringLiteral("actuatorSlider_101"));
    QVERIFY(slider);
    clickAt(slider, QPointF(slider->width() / 2, slider->height() / 4));
    QTRY_VERIFY_WITH_TIMEOUT(!testCommands().isEmpty(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!safety->isEnabled(), kWaitMs);
    QVERIFY(!safety->property("checked").toBool());
    QVERIFY(testCommands().first().value("param1").toDouble() > 0.0);

    // The sliders are off now: another one sends nothing and tells nothing.
    QQuickItem *other = shown(QStringLiteral("actuatorSlider_102"));
    QVERIFY(other);
    clickAt(other, QPointF(other->width() / 2, other->height() / 4));
    _peer->run(500);
    QVERIFY(_peer->framesAtPeer(QStringLiteral("COMMAND_LONG"), {{"command", 310}, {"param5", 1102.0}}).isEmpty());
    // Besides the vehicle's "configuration tasks remain" notice: the refusal, once.
    const QStringList said = messages.texts().filter(QStringLiteral("Actuator test"));
    QCOMPARE(said, QStringList{"Actuator test command denied"});
    QVERIFY(!safety->isEnabled());
    screenshot(QStringLiteral("actuators-denied"));
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

// A vehicle with a WiFi bridge (component 240) and a Syslink radio: both pages open from the
// summary and show the vehicle's values; the bridge's counters come from its status document.
namespace {
QByteArray statusReply()
{
    const QByteArray body = R"({"vpackets":12345,"gpackets":678,"vlost":1,"glost":2,"vsent":3,"gsent":4})";
    return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}
} // namespace

void PX4SetupPagesXvfbTest::wifiBridgeAndSyslinkPages()
{
    if (!_view.onDisplay()) {
        return;
    }
    // The bridge's status document, on this machine. It answers the first request only and holds
    // the later ones: the page must drop a request still out when it goes.
    QTcpServer bridge;
    QVERIFY(bridge.listen(QHostAddress::LocalHost));
    int answered = 0;
    QList<QPointer<QTcpSocket>> held;
    QObject::connect(&bridge, &QTcpServer::newConnection, &bridge, [&bridge, &answered, &held] {
        while (QTcpSocket *socket = bridge.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &answered, &held] {
                const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                socket->setProperty("request", request);
                if (!request.contains("\r\n\r\n")) {
                    return;
                }
                if (answered++ > 0) {
                    held.append(socket);
                    return;
                }
                socket->write(statusReply());
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    qputenv("OBK_WIFI_BRIDGE_HTTP_PORT", QByteArray::number(bridge.serverPort()));

    QJsonArray bridgeParams{QJsonObject{{"name", "SW_VER"}, {"value", (1 << 24) | (4 << 16) | 2}, {"type", 5}},
                            QJsonObject{{"name", "WIFI_CHANNEL"}, {"value", 6}, {"type", 5}},
                            QJsonObject{{"name", "WIFI_UDP_HPORT"}, {"value", 14550}, {"type", 5}},
                            QJsonObject{{"name", "WIFI_UDP_CPORT"}, {"value", 14555}, {"type", 5}},
                            QJsonObject{{"name", "UART_BAUDRATE"}, {"value", 921600}, {"type", 5}},
                            QJsonObject{{"name", "DEBUG_ENABLED"}, {"value", 0}, {"type", 5}},
                            QJsonObject{{"name", "WIFI_IPADDRESS"}, {"value", 127 | (1 << 24)}, {"type", 5}}};
    for (const QJsonArray &words :
         {bridgeText(QStringLiteral("WIFI_SSID"), "OrbiskWiFiBridge"), bridgeText(QStringLiteral("WIFI_PASSWORD"), "pa55word-pa55wrd")}) {
        for (const QJsonValue &word : words) {
            bridgeParams.append(word);
        }
    }
    QVERIFY(_view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")},
                        {"hash", true},
                        {"list", QJsonArray{QJsonObject{{"name", "SYS_AUTOSTART"}, {"value", 4001}},
                                            QJsonObject{{"name", "SLNK_RADIO_CHAN"}, {"value", 80}},
                                            QJsonObject{{"name", "SLNK_RADIO_RATE"}, {"value", 2}},
                                            QJsonObject{{"name", "SLNK_RADIO_ADDR1"}, {"value", 0xE7}},
                                            QJsonObject{{"name", "SLNK_RADIO_ADDR2"}, {"value", 0x12345678}}}},
                        {"components", QJsonObject{{"240", bridgeParams}}}},
                       MAV_AUTOPILOT_PX4));
    _peer = &_view.peer();
    QQuickItem *version = shown(QStringLiteral("esp8266Summary_version"));
    QVERIFY(version);
    QCOMPARE(version->property("valueText").toString(), QStringLiteral("1.4.2"));
    screenshot(QStringLiteral("bridge-summary"));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_WiFiBridge")));
    QQuickItem *ssid = shown(QStringLiteral("esp8266_ssid"));
    QVERIFY(ssid);
    QCOMPARE(ssid->property("text").toString(), QStringLiteral("OrbiskWiFiBridge"));
    // The fields show a whole name or password, up to the bridge's 16 characters.
    QQuickItem *password = find(QStringLiteral("esp8266_password_field"));
    QVERIFY(password);
    for (QQuickItem *field : {ssid, password}) {
        const double room = field->width() - field->property("leftPadding").toDouble() - field->property("rightPadding").toDouble();
        const double needed = field->property("contentWidth").toDouble();
        QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1: %2 > %3").arg(field->objectName()).arg(needed).arg(room)));
    }
    QQuickItem *received = shown(QStringLiteral("esp8266_vpackets"));
    QVERIFY(received);
    QTRY_COMPARE_WITH_TIMEOUT(received->property("text").toString(), QStringLiteral("12,345"), kWaitMs);
    screenshot(QStringLiteral("wifi-bridge"));
    QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), kWaitMs);

    // The page goes with a request out; the answer that comes after must not reach for the page
    // (a script error, "Value is null", which a slow bridge or a loaded machine made likely).
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Syslink")));
    for (const QPointer<QTcpSocket> &socket : std::as_const(held)) {
        if (socket) {
            socket->write(statusReply());
            socket->disconnectFromHost();
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(held.cbegin(), held.cend(), [](const QPointer<QTcpSocket> &socket) { return !socket; }),
                             kWaitMs);
    QQuickItem *channel = shown(QStringLiteral("syslink_channel"));
    QVERIFY(channel);
    QCOMPARE(channel->property("text").toString(), QStringLiteral("80"));
    QCOMPARE(find(QStringLiteral("syslink_address"))->property("text").toString(), QStringLiteral("e712345678"));
    QCOMPARE(find(QStringLiteral("syslink_rate"))->property("currentText").toString(), QStringLiteral("2Mb/s"));
    screenshot(QStringLiteral("syslink"));
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

// The compass calibration as the operator sees it: the dialog starts it, the vehicle's "[cal]"
// lines show the sides it wants (CAL_MAG_SIDES 34: down and nose down) and the progress, and its
// end opens "Compass Calibration Complete".
void PX4SetupPagesXvfbTest::compassCalibrationInTheWindow()
{
    if (!_view.onDisplay()) {
        return;
    }
    QVERIFY(_view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")},
                        {"hash", true},
                        {"list", QJsonArray{QJsonObject{{"name", "SYS_AUTOSTART"}, {"value", 4001}},
                                            QJsonObject{{"name", "CAL_MAG_SIDES"}, {"value", 34}}}}},
                       MAV_AUTOPILOT_PX4));
    _peer = &_view.peer();
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Sensors")));
    QVERIFY(clickShown(QStringLiteral("sensorsSetup_calibrateCompass")));
    QVERIFY(dialogTitled(QStringLiteral("Calibrate Compass")));
    // Each side indicator shows its picture (the file it names, which exists): they were six
    // empty squares around the dialog.
    const auto picture = [this](const char *side) {
        const QString path = QLatin1Char(':') + find(QLatin1String(side))->property("imageSource").toUrl().path();
        return QFile::exists(path) ? path.section(QLatin1Char('/'), -1) : QStringLiteral("missing ") + path;
    };
    const std::pair<const char *, const char *> stills[] = {
        {"sensorsCal_downSide", "VehicleDown.svg"},         {"sensorsCal_upsideDownSide", "VehicleUpsideDown.svg"},
        {"sensorsCal_noseDownSide", "VehicleNoseDown.svg"}, {"sensorsCal_tailDownSide", "VehicleTailDown.svg"},
        {"sensorsCal_leftSide", "VehicleLeft.svg"},         {"sensorsCal_rightSide", "VehicleRight.svg"}};
    for (const auto &[side, file] : stills) {
        QVERIFY2(find(QLatin1String(side))->isVisible(), side);
        QCOMPARE(picture(side), QLatin1String(file));
    }
    screenshot(QStringLiteral("compass-ask"));
    QVERIFY(answerDialog(QStringLiteral("popupDialog_acceptButton"), QStringLiteral("Ok")));
    const auto calibrations = [this] {
        return _peer->framesAtPeer(QStringLiteral("COMMAND_LONG"), {{"command", MAV_CMD_PREFLIGHT_CALIBRATION}});
    };
    QTRY_VERIFY_WITH_TIMEOUT(!calibrations().isEmpty(), kWaitMs);
    const auto asked = calibrations();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.last().value("param2").toDouble(), 1.0);

    say(QStringLiteral("[cal] calibration started: 2 mag"));
    QVERIFY(shown(QStringLiteral("sensorsCal_downSide")));
    QVERIFY(shown(QStringLiteral("sensorsCal_noseDownSide")));
    for (const char *side : {"sensorsCal_upsideDownSide", "sensorsCal_tailDownSide", "sensorsCal_leftSide", "sensorsCal_rightSide"}) {
        QVERIFY2(!find(QString::fromLatin1(side))->isVisible(), side);
    }
    QVERIFY(shown(QStringLiteral("sensorsSetup_cancelCalibration")));
    say(QStringLiteral("[cal] progress <42>"));
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("sensorsSetup_progressBar"))->property("value").toDouble(), 0.42, kWaitMs);
    say(QStringLiteral("[cal] down orientation detected"));
    // The side being turned shows the turning picture; the side still to come its still one.
    QTRY_COMPARE_WITH_TIMEOUT(picture("sensorsCal_downSide"), QStringLiteral("VehicleDownRotate.svg"), kWaitMs);
    QCOMPARE(picture("sensorsCal_noseDownSide"), QStringLiteral("VehicleNoseDown.svg"));
    screenshot(QStringLiteral("compass-running"));

    say(QStringLiteral("[cal] calibration done:"));
    QVERIFY(dialogTitled(QStringLiteral("Compass Calibration Complete")));
    screenshot(QStringLiteral("compass-done"));
    QVERIFY(answerDialog(QStringLiteral("popupDialog_rejectButton"), QStringLiteral("Close")));
    QVERIFY(shown(QStringLiteral("sensorsSetup_calibrateCompass")));
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

// ESC calibration from the Power page: the dialog starts it, then follows the vehicle's "[cal]"
// lines until the calibration is done; after that it listens no more and may be closed.
void PX4SetupPagesXvfbTest::escCalibrationInTheWindow()
{
    if (!_view.onDisplay()) {
        return;
    }
    QVERIFY(_view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")},
                        {"hash", true},
                        {"list", QJsonArray{QJsonObject{{"name", "SYS_AUTOSTART"}, {"value", 4001}}}}},
                       MAV_AUTOPILOT_PX4));
    _peer = &_view.peer();
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Power")));
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_section_ESCPWMCalibration")));
    QVERIFY(clickShown(QStringLiteral("dialogButton_Calibrate")));
    QVERIFY(dialogTitled(QStringLiteral("ESC Calibration")));
    const auto calibrations = [this] {
        return _peer->framesAtPeer(QStringLiteral("COMMAND_LONG"), {{"command", MAV_CMD_PREFLIGHT_CALIBRATION}});
    };
    QTRY_COMPARE_WITH_TIMEOUT(calibrations().size(), 1, kWaitMs);
    const QJsonObject command = calibrations().first();
    for (int param = 1; param <= 6; ++param) {
        QCOMPARE(command.value(QStringLiteral("param%1").arg(param)).toDouble(), 0.0);
    }
    QCOMPARE(command.value("param7").toDouble(), 1.0);

    QQuickItem *text = shown(QStringLiteral("escCalibrationText"));
    QVERIFY(text);
    QQuickItem *ok = XvfbRun::findVisible(_view.window()->contentItem(), QStringLiteral("popupDialog_acceptButton"));
    QVERIFY(ok);
    QCOMPARE(text->property("text").toString(), QStringLiteral("Starting ESC calibration..."));
    QVERIFY(!ok->isEnabled());
    screenshot(QStringLiteral("esc-starting"));

    // What the vehicle says and what the dialog then shows: a highlighted part first, in the
    // warning colour, then the text.
    struct Step
    {
        const char *line;
        const char *highlight;
        const char *shown;
        bool okEnabled;
    };
    const Step steps[] = {
        {"[cal] calibration started: 2 esc", "", "Starting ESC calibration...", false},
        {"[cal] Connect battery now", "WARNING: Props must be removed from vehicle prior to performing ESC calibration.",
         " Connect the battery now and calibration will begin.", false},
        {"[cal] Battery connected", "", "Performing calibration. This will take a few seconds..", false},
        {"[cal] calibration done:", "", "Calibration complete. You can disconnect your battery now if you like.", true},
        // Done: the dialog follows the vehicle no more.
        {"[cal] Connect battery now", "", "Calibration complete. You can disconnect your battery now if you like.", true},
    };
    QSignalSpy heard(_peer->fixture().vehicle(), &Vehicle::textMessageReceived);
    for (const Step &step : steps) {
        const QString line = QString::fromLatin1(step.line);
        heard.clear();
        say(line);
        QTRY_VERIFY2_WITH_TIMEOUT(std::any_of(heard.cbegin(), heard.cend(), [&](const QList<QVariant> &args) { return args.at(3) == line; }),
                                  step.line, kWaitMs);
        const QString highlight = QString::fromLatin1(step.highlight);
        const QString shownText = text->property("text").toString();
        if (highlight.isEmpty()) {
            QCOMPARE(shownText, QString::fromLatin1(step.shown));
        } else {
            QVERIFY2(shownText.startsWith(QStringLiteral("<font color=\"")), qPrintable(shownText));
            QVERIFY2(shownText.endsWith(highlight + QStringLiteral("</font>") + QString::fromLatin1(step.shown)), qPrintable(shownText));
            screenshot(QStringLiteral("esc-connect-battery"));
        }
        QCOMPARE(ok->isEnabled(), step.okEnabled);
    }
    screenshot(QStringLiteral("esc-done"));
    QVERIFY(answerDialog(QStringLiteral("popupDialog_acceptButton"), QStringLiteral("Ok")));
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("escCalibrationText")) || !find(QStringLiteral("escCalibrationText"))->isVisible(),
                             kWaitMs);
    QVERIFY(shown(QStringLiteral("dialogButton_Calibrate")));
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

void PX4SetupPagesXvfbTest::powerSectionsListedOnce_data()
{
    QTest::addColumn<int>("busAtLoad");
    QTest::addColumn<int>("busLater");
    QTest::newRow("bus on from the start") << 2 << 2;
    QTest::newRow("bus switched on after the page opened") << 0 << 3;
}

// Opening Power lists its sections once, as the page shows them: listed before the page had
// loaded, a section the page then left out (the bus configuration, without its parameter) came
// and went, and the entries below moved under the pointer twice. A value the vehicle tells once
// the page stands (PX4 sends one whenever it changes on board) shows or hides a section on the
// page at once, but in the list only once the pointer has left it.
void PX4SetupPagesXvfbTest::powerSectionsListedOnce()
{
    QFETCH(int, busAtLoad);
    QFETCH(int, busLater);
    if (!_view.onDisplay()) {
        return;
    }
    QVERIFY(_view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")},
                        {"hash", true},
                        {"list", QJsonArray{QJsonObject{{"name", "UAVCAN_ENABLE"}, {"value", busAtLoad}}}}},
                       MAV_AUTOPILOT_PX4));
    _peer = &_view.peer();
    _peer->manager()->getParameter(-1, QStringLiteral("SYS_AUTOSTART"))->setRawValue(4001);
    QQuickItem *below = shown(QStringLiteral("vehicleConfig_comp_Radio"));
    QQuickItem *power = shown(QStringLiteral("vehicleConfig_comp_Power"));
    QVERIFY(below && power);
    // Where the entry below Power stands on the screen, each time it or a row above it moves.
    QList<qreal> places{below->mapToScene(QPointF()).y()};
    const auto record = [&places, below] {
        const qreal y = below->mapToScene(QPointF()).y();
        if (places.last() != y) {
            places.append(y);
        }
    };
    QList<QMetaObject::Connection> moves;
    for (QQuickItem *item = below; item; item = item->parentItem()) {
        moves.append(connect(item, &QQuickItem::yChanged, this, record));
        for (QQuickItem *sibling : item->parentItem() ? item->parentItem()->childItems() : QList<QQuickItem *>()) {
            moves.append(connect(sibling, &QQuickItem::heightChanged, this, record));
        }
    }
    const auto seen = [&places] {
        QStringList text;
        for (const qreal y : std::as_const(places)) {
            text.append(QString::number(y));
        }
        return text.join(QStringLiteral(" -> "));
    };
    // The pointer goes to Power and stays there.
    QTest::mouseMove(_view.window(), power->mapToScene(QPointF(power->width() / 2, power->height() / 2)).toPoint());
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Power")));
    QVERIFY(shown(QStringLiteral("section_Battery1")));
    QVERIFY(shown(QStringLiteral("vehicleConfig_section_ESCPWMCalibration")));
    QVERIFY(OBKTest::waitForFrameSwap(_view.window(), SetupViewXvfb::kWaitMs));
    QCOMPARE(find(QStringLiteral("vehicleConfig_section_UAVCANBusConfiguration"))->isVisible(), busAtLoad != 0);

    if (busLater != busAtLoad) {
        _peer->peer().command({{"do", "params"}, {"values", QJsonObject{{"UAVCAN_ENABLE", busLater}}},
                               {"announce", QJsonArray{"UAVCAN_ENABLE"}}});
        _peer->run(100);
        QTRY_COMPARE_WITH_TIMEOUT(_peer->manager()->getParameter(-1, QStringLiteral("UAVCAN_ENABLE"))->rawValue().toInt(),
                                  busLater, SetupViewXvfb::kWaitMs);
        QVERIFY(shown(QStringLiteral("section_UAVCANBusConfiguration")));
        QVERIFY(OBKTest::waitForFrameSwap(_view.window(), SetupViewXvfb::kWaitMs));
        QVERIFY2(places.size() == 2, qPrintable(seen()));
        screenshot(QStringLiteral("power-sections-held"));
        // Once the pointer is on the page, the list says what the page shows.
        QQuickItem *page = shown(QStringLiteral("section_UAVCANBusConfiguration"));
        QTest::mouseMove(_view.window(), page->mapToScene(QPointF(page->width() / 2, page->height() / 2)).toPoint());
        QVERIFY(shown(QStringLiteral("vehicleConfig_section_UAVCANBusConfiguration")));
        QVERIFY(OBKTest::waitForFrameSwap(_view.window(), SetupViewXvfb::kWaitMs));
    }
    for (const QMetaObject::Connection &move : std::as_const(moves)) {
        disconnect(move);
    }
    QVERIFY(shown(QStringLiteral("vehicleConfig_section_UAVCANBusConfiguration")));
    screenshot(busLater != busAtLoad ? QStringLiteral("power-sections-bus-later") : QStringLiteral("power-sections"));
    // Where it stood, where the listed sections put it and, for a section the vehicle switched
    // on later, where it went once the pointer had left the list.
    QVERIFY2(places.size() == (busLater != busAtLoad ? 3 : 2), qPrintable(seen()));
}

OBK_REGISTER_TEST(PX4SetupPagesXvfbTest);
#include "PX4SetupPagesXvfbTest.moc"
