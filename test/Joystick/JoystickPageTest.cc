/*
 * Loads the joystick setup page into a window, finds its controls by object name, clicks them and
 * compares the result with the settings and the joystick manager. The devices, the manager and,
 * where needed, the active vehicle are set up before showPage(), which hands the manager to QML as
 * a context property. Each case has a twin that starts the same case again on an X server; the
 * shared platform variable tells the two runs apart, and pictures are saved only in the second.
 */
#include "VirtualJoysticks.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Joystick/Joystick.h"
#include "Joystick/JoystickManager.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/JoystickManagerSettings.h"
#include "Settings/JoystickSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

// The joystick setup page in a Qt Quick window, with SDL's virtual joysticks as devices, driven
// as the operator drives it. Each case runs again in a real X server (Xvfb), where the page is
// also saved as a picture in the build tree (test/artefacts).
class JoystickPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void withoutJoystick();
    void withoutJoystickInXServer();
    void calibrationEnableAndOptions();
    void calibrationEnableAndOptionsInXServer();

private:
    bool showPage();
    QQuickItem *find(const QString &name) const { return XvfbRun::find(_view->contentItem(), name); }
    void saveScreenshot(const QString &name);

    std::unique_ptr<VirtualJoysticks> _devices;
    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<QQuickView> _view;

    // Given to both the call that starts the second run and the check for being in it, so the two
    // must use the same name.
    static constexpr char kPlatformVariable[] = "OBK_JOYSTICK_PAGE_TEST_PLATFORM";
};

void JoystickPageTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void JoystickPageTest::cleanup()
{
    // The page goes first, because its QML context holds a plain pointer to the joystick manager
    // deleted below. The vehicle is then deactivated while the manager can still respond, and the
    // fixture goes last.
    _view.reset();
    if (_fixture) {
        MultiVehicleManager::instance()->setActiveVehicle(nullptr);
        _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs + 1);
    }
    _devices.reset();
    delete JoystickManager::instance();
    _fixture.reset();
}

bool JoystickPageTest::showPage()
{
    // On the display run any platform plugin other than xcb would let the case pass without
    // touching the X server, so it is refused.
    if (XvfbRun::onDisplay(kPlatformVariable) && QGuiApplication::platformName() != QStringLiteral("xcb")) {
        qWarning() << "not on the X server:" << QGuiApplication::platformName();
        return false;
    }
    _view = std::make_unique<QQuickView>();
    _view->setTitle(QStringLiteral("Joystick"));
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    // Set before the page is created, because its bindings look the name up as they are first
    // evaluated.
    _view->rootContext()->setContextProperty(QStringLiteral("joystickManager"), JoystickManager::instance());
    _view->resize(800, 900);
    QQmlComponent component(_view->engine());
    component.setData("import Orbisk.VehicleSetup\nJoystickComponent { width: 800; height: 900 }", QUrl());
    auto *page = qobject_cast<QQuickItem *>(component.create(_view->rootContext()));
    // Null covers both a page that failed to compile or be created and a root object that is not
    // an item; errorString() gives the reason for the first.
    if (!page) {
        qWarning() << component.errorString();
        return false;
    }
    // Two different parents are needed: the QObject parent deletes the page along with the view,
    // and the item parent puts it in the scene so that it is drawn and can be clicked.
    page->setParent(_view->contentItem());
    page->setParentItem(_view->contentItem());
    _view->show();
    return QTest::qWaitForWindowExposed(_view.get(), 30000);
}

void JoystickPageTest::saveScreenshot(const QString &name)
{
    if (!XvfbRun::onDisplay(kPlatformVariable)) {
        return;
    }
    const QString artefacts = QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts");
    QVERIFY(QDir().mkpath(artefacts));
    QVERIFY(_view->grabWindow().save(artefacts + QStringLiteral("/%1.png").arg(name)));
}

void JoystickPageTest::withoutJoystick()
{
    _devices = std::make_unique<VirtualJoysticks>();
    JoystickManager::instance()->init();
    QVERIFY(showPage());
    QQuickItem *label = find(QStringLiteral("noJoystickLabel"));
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->property("text").toString(), QStringLiteral("No joysticks or gamepads detected."));
    // Without a joystick the enable box is not just hidden: no item of that name is found.
    QVERIFY(!find(QStringLiteral("enableCheckBox")));
    saveScreenshot(QStringLiteral("joystick-page-empty"));
}

void JoystickPageTest::withoutJoystickInXServer()
{
    // Without this skip the started run would start a further run of itself.
    if (XvfbRun::onDisplay(kPlatformVariable)) {
        QSKIP("already the run in the X server");
    }
    XvfbRun::requireXvfb();
    XvfbRun::runCaseOnDisplay(kPlatformVariable, "JoystickPageTest", "withoutJoystick");
}

void JoystickPageTest::calibrationEnableAndOptions()
{
    Fact *enabledIds = SettingsManager::instance()->joystickManagerSettings()->joystickEnabledVehiclesIds();
    enabledIds->setRawValue(QString());
    _devices = std::make_unique<VirtualJoysticks>();
    QVERIFY(_devices->attach(QStringLiteral("Page Stick"), 4, 12) >= 0);
    JoystickManager *manager = JoystickManager::instance();
    manager->init();
    Joystick *joystick = manager->joystickByName(QStringLiteral("Page Stick"));
    QVERIFY(joystick);
    QCOMPARE(manager->activeJoystick(), joystick);
    // Both settings are stored per joystick and may hold values from an earlier run, so the
    // starting state is written out.
    joystick->settings()->calibrated()->setRawValue(false);
    joystick->settings()->additionalAxesFunction()->setRawValue(0);

    _fixture = std::make_unique<PeerVehicleFixture>();
    _fixture->setVehicleId(42);
    QString error;
    QVERIFY2(_fixture->start({}, &error), qPrintable(error));
    MultiVehicleManager::instance()->setActiveVehicle(_fixture->vehicle());
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs + 1);

    QVERIFY(showPage());
    QQuickItem *calibrated = find(QStringLiteral("calibratedLabel"));
    QQuickItem *enable = find(QStringLiteral("enableCheckBox"));
    QVERIFY(calibrated && enable);
    QCOMPARE(calibrated->property("text").toString(), QStringLiteral("Requires Calibration"));
    QVERIFY(!enable->isEnabled());
    saveScreenshot(QStringLiteral("joystick-page-uncalibrated"));

    // The page is already open: its label and check box must follow the setting through their
    // bindings, without being loaded again.
    joystick->settings()->calibrated()->setRawValue(true);
    QCOMPARE(calibrated->property("text").toString(), QStringLiteral("Calibrated"));
    QVERIFY(enable->isEnabled());
    XvfbRun::click(enable);
    // The click goes through the manager to the list of enabled vehicles, where the id 42 given to
    // the fixture appears.
    QTRY_COMPARE_WITH_TIMEOUT(enabledIds->rawValue().toString(), QStringLiteral("42"), 10000);
    QVERIFY(enable->property("checked").toBool());

    // An action that cannot repeat leaves "Repeat" disabled.
    QmlObjectListModel *actions = joystick->availableButtonActions();
    QString once;
    // The first action that cannot repeat is searched for, not named, so the case does not depend
    // on which actions the list holds.
    for (int i = 0; i < actions->count() && once.isEmpty(); i++) {
        if (!actions->get(i)->property("canRepeat").toBool()) {
            once = actions->get(i)->property("action").toString();
        }
    }
    QVERIFY(!once.isEmpty());
    joystick->setButtonAction(0, once);
    QQuickItem *repeat = find(QStringLiteral("repeatCheckBox"));
    QVERIFY(repeat);
    QTRY_VERIFY_WITH_TIMEOUT(!repeat->isEnabled(), 10000);

    // Extra axes over RC override are offered as channels 5 to 10.
    XvfbRun::click(find(QStringLiteral("settingsTabButton")));
    QQuickItem *advanced = nullptr;
    // The assignment inside the condition is intended: the lookup is repeated on each try until
    // the tab's content exists.
    QTRY_VERIFY_WITH_TIMEOUT((advanced = find(QStringLiteral("advancedSettingsSwitch"))), 10000);
    // The switch may already be on, and a click would then turn it off and hide the options needed
    // below.
    if (!advanced->property("checked").toBool()) {
        XvfbRun::click(advanced);
    }
    QQuickItem *rcOverride = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((rcOverride = find(QStringLiteral("sendRcOverride"))) && rcOverride->isVisible(), 10000);
    // Scrolled to, as an operator does: with each rate's value field the options run past the page's foot.
    QQuickItem *page = find(QStringLiteral("joystickPageFlickable"));
    QVERIFY(page);
    // Each slider carries its setting's short description.
    const std::pair<const char *, const char *> sliders[] = {{"exponentialPctSlider", "Stick Exponential"},
                                                             {"axisFrequencyHzSlider", "Axis Update Frequency"},
                                                             {"buttonFrequencyHzSlider", "Button Repeat Frequency"}};
    for (const auto &[name, text] : sliders) {
        QQuickItem *slider = find(QLatin1String(name));
        QVERIFY2(slider && slider->isVisible(), name);
        QCOMPARE(slider->property("label").toString(), QLatin1String(text));
    }
    // Mapped to the content item and not to the page, so the position does not change with how far
    // the page is scrolled.
    const qreal slidersTop =
        find(QStringLiteral("exponentialPctSlider"))->mapToItem(page->property("contentItem").value<QQuickItem *>(), QPointF()).y();
    // Keeps the scroll position within the content. With a content height of 1500 and a page
    // height of 800 the end is 700, so a slider at 1000 asks for 980 and gets 700. The inner qMax
    // keeps the end at 0 when the content is shorter than the page.
    page->setProperty("contentY", qBound(0.0, slidersTop - 20, qMax(0.0, page->property("contentHeight").toReal() - page->height())));
    saveScreenshot(QStringLiteral("joystick-page-sliders"));
    const qreal top = rcOverride->mapToItem(page->property("contentItem").value<QQuickItem *>(), QPointF()).y();
    const qreal end = qMax(0.0, page->property("contentHeight").toReal() - page->height());
    // Puts the option in the middle of the page, so that the click lands on a visible part: at 900
    // with a page height of 800 the position is 500, if the end allows it.
    page->setProperty("contentY", qBound(0.0, top - page->height() / 2, end));
    XvfbRun::click(rcOverride);
    QTRY_COMPARE_WITH_TIMEOUT(joystick->settings()->additionalAxesFunction()->rawValue().toInt(), 1, 10000);
    for (int axis = 1; axis <= 6; axis++) {
        QQuickItem *axisSwitch = find(QStringLiteral("additionalAxis%1").arg(axis));
        QVERIFY(axisSwitch);
        // Channels 1 to 4 are left out, so axis 1 is "Channel 5" and axis 6 is "Channel 10".
        QCOMPARE(axisSwitch->property("text").toString(), QStringLiteral("Channel %1").arg(axis + 4));
    }
    saveScreenshot(QStringLiteral("joystick-page-options"));
    // Put back because the setting is stored and would otherwise be on for whatever uses this
    // joystick next.
    joystick->settings()->additionalAxesFunction()->setRawValue(0);
}

void JoystickPageTest::calibrationEnableAndOptionsInXServer()
{
    if (XvfbRun::onDisplay(kPlatformVariable)) {
        QSKIP("already the run in the X server");
    }
    XvfbRun::requireXvfb();
    // The case is passed by name as text, so renaming the method means changing it here as well.
    XvfbRun::runCaseOnDisplay(kPlatformVariable, "JoystickPageTest", "calibrationEnableAndOptions");
}

OBK_REGISTER_TEST(JoystickPageTest);
#include "JoystickPageTest.moc"
