#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "ScriptedBluez.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"
#include "QmlControls/OBKPalette.h"
#include "Vehicle/MultiVehicleManager.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

// The Bluetooth settings page in a real window of a real X server, on Qt's own Bluetooth
// talking to the scripted daemon, driven with the mouse. The platform is chosen when the
// application starts, so each case runs this executable once more on a fresh Xvfb display;
// a screenshot of each step is kept in the build tree (test/artefacts) for a person to look at.
class BluetoothSettingsXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void leScanSortedSelectedAndErrorInDialog();
    void addedFromTheLinkListAndSaved();

private:
    static bool onDisplay() { return XvfbRun::onDisplay(kDisplayVariable); }
    // Waits for the window's next frame on the screen, then shoots the whole display.
    void screenshot(const QString &name);
    static void click(QQuickItem *item) { XvfbRun::click(item); }
    QQuickItem *find(const QString &objectName) const { return XvfbRun::find(_view->contentItem(), objectName); }
    // The device entries as the list shows them, top to bottom.
    QList<QQuickItem *> deviceEntries() const;

    std::unique_ptr<QQuickView> _view;

    // Set in the child process that runs a case on the Xvfb display.
    static constexpr char kDisplayVariable[] = "OBK_BLUETOOTH_PAGE_ON_DISPLAY";
};

void BluetoothSettingsXvfbTest::initTestCase()
{
    XvfbRun::prepareWindowProcess(kDisplayVariable);
    if (onDisplay()) {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        return;
    }
    for (const char *tool : {"Xvfb", "import"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("%1 is missing: scripts/setup.sh installs it").arg(QLatin1String(tool))));
        }
    }
    QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
}

void BluetoothSettingsXvfbTest::screenshot(const QString &name)
{
    (void)OBKTest::waitForFrameSwap(_view.get(), OBKTest::peerStartMs);
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                            QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/") + name + QStringLiteral(".png")});
    if (!import.waitForFinished(OBKTest::peerStartMs) || import.exitCode() != 0) {
        qWarning() << "screenshot failed:" << import.readAllStandardError();
    }
}

QList<QQuickItem *> BluetoothSettingsXvfbTest::deviceEntries() const
{
    QList<QQuickItem *> entries;
    QQuickItem *list = find(QStringLiteral("deviceList"));
    if (!list) {
        return entries;
    }
    QList<QQuickItem *> pending{list};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName().startsWith(QStringLiteral("device_")) && item->isVisible()) {
            entries.append(item);
        }
        pending.append(item->childItems());
    }
    std::sort(entries.begin(), entries.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    return entries;
}

void BluetoothSettingsXvfbTest::leScanSortedSelectedAndErrorInDialog()
{
    if (!onDisplay()) {
        XvfbRun::runCurrentCaseOnDisplay(kDisplayVariable, "BluetoothSettingsXvfbTest");
        return;
    }
    ScriptedBluez bluez;
    QString error;
    QVERIFY2(bluez.startBus(&error), qPrintable(error));
    // RX1 is the script's own device at -48 dBm; Quiet reports no strength.
    QVERIFY2(bluez.startScript({QStringLiteral("--extra-device"), QStringLiteral("Weak,AA:BB:CC:DD:EE:02,-83"),
                                QStringLiteral("--extra-device"), QStringLiteral("Quiet,AA:BB:CC:DD:EE:04,0"),
                                QStringLiteral("--extra-device"), QStringLiteral("Mid,AA:BB:CC:DD:EE:03,-65")},
                               &error),
             qPrintable(error));

    BluetoothConfiguration config(QStringLiteral("Boat"));
    config.setMode(BluetoothConfiguration::ModeLowEnergy);
    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    // The page's texts take the program's colours: it is shown on the program's window colour.
    _view->setColor(OBKPalette().window());
    _view->resize(480, 640);
    QQmlComponent component(_view->engine());
    component.setData("import Orbisk.AppSettings\nBluetoothSettings { width: 480 }", QUrl());
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("linkConfig"), QVariant::fromValue<QObject *>(&config)}})));
    QVERIFY2(page, qPrintable(component.errorString()));
    page->setParentItem(_view->contentItem());
    _view->show();
    QVERIFY(QTest::qWaitForWindowExposed(_view.get()));

    // The page opens the first adapter by itself.
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("hostModeLabel"))->property("text").toString(), QStringLiteral("Connectable"), 20000);
    QVERIFY(find(QStringLiteral("powerSwitch"))->property("checked").toBool());
    click(find(QStringLiteral("scanButton")));
    QTRY_COMPARE_WITH_TIMEOUT(deviceEntries().size(), 4, 20000);
    QStringList shown;
    for (QQuickItem *entry : deviceEntries()) {
        shown.append(entry->objectName());
    }
    QCOMPARE(shown, (QStringList{QStringLiteral("device_AA:BB:CC:DD:EE:01"), QStringLiteral("device_AA:BB:CC:DD:EE:03"),
                                 QStringLiteral("device_AA:BB:CC:DD:EE:02"), QStringLiteral("device_AA:BB:CC:DD:EE:04")}));

    click(find(QStringLiteral("device_AA:BB:CC:DD:EE:03")));
    QTRY_COMPARE_WITH_TIMEOUT(config.address(), QStringLiteral("AA:BB:CC:DD:EE:03"), 5000);
    QStringList selected;
    for (QQuickItem *entry : deviceEntries()) {
        if (entry->property("selected").toBool()) {
            selected.append(entry->objectName());
        }
    }
    QCOMPARE(selected, QStringList{QStringLiteral("device_AA:BB:CC:DD:EE:03")});
    QCOMPARE(find(QStringLiteral("selectedRssi"))->property("text").toString(), QStringLiteral("-65 dBm"));
    QCOMPARE(find(QStringLiteral("selectedLabel"))->property("text").toString(), QStringLiteral("Mid (AA:BB:CC:DD:EE:03)"));
    // Choosing a device ends the scan.
    QTRY_VERIFY_WITH_TIMEOUT(!config.scanning(), 20000);
    screenshot(QStringLiteral("bluetooth-settings-le-selected"));

    // A service UUID typed that is not one: the page shows the refusal in its dialog and the
    // configuration keeps the service the chosen device had.
    QObject *dialog = page->findChild<QObject *>(QStringLiteral("errorDialog"));
    QVERIFY(dialog);
    QVERIFY(!dialog->property("visible").toBool());
    const QString service = config.serviceUuid();
    click(find(QStringLiteral("serviceUuidField")));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("serviceUuidField"))->hasActiveFocus(), 5000);
    QTest::keyClick(_view.get(), Qt::Key_A, Qt::ControlModifier);
    for (const char key : QByteArrayLiteral("not-a-uuid")) {
        QTest::keyClick(_view.get(), key);
    }
    QTest::keyClick(_view.get(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 20000);
    QCOMPARE(dialog->property("text").toString(), QStringLiteral("Invalid service UUID format: not-a-uuid"));
    QCOMPARE(config.serviceUuid(), service);
    screenshot(QStringLiteral("bluetooth-settings-le-error"));
    page.reset();
    _view.reset();
}

// From the main window: the link list's "Add" with the type Bluetooth opens this page; the device
// chosen there and the page's UUIDs are what the saved link holds.
void BluetoothSettingsXvfbTest::addedFromTheLinkListAndSaved()
{
    if (!onDisplay()) {
        // A process of its own: Qt's Bluetooth keeps the first system bus it met, and each case
        // starts a scripted daemon on a bus of its own.
        XvfbRun::runCurrentCaseOnDisplay(kDisplayVariable, "BluetoothSettingsXvfbTest", XvfbRun::Drawing::Quick,
                                         XvfbRun::Child::Fresh);
        return;
    }
    XvfbRun::freshWindowSettings();
    MultiVehicleManager::instance()->init();
    ScriptedBluez bluez;
    QString error;
    QVERIFY2(bluez.startBus(&error), qPrintable(error));
    QVERIFY2(bluez.startScript({}, &error), qPrintable(error));

    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<QQuickWindow> window(XvfbRun::createMainWindow(engine));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(1024, 768);
    const auto inWindow = [&window](const QString &name) {
        QQuickItem *item = XvfbRun::find(window->contentItem(), name);
        return item && item->isVisible() ? item : nullptr;
    };
    const auto choose = [](QQuickItem *combo, const QString &text) {
        int index = -1;
        QVERIFY(QMetaObject::invokeMethod(combo, "find", Q_RETURN_ARG(int, index), Q_ARG(QString, text)));
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setProperty("currentIndex", index);
        QVERIFY(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index)));
    };

    QVERIFY(QMetaObject::invokeMethod(window.get(), "showSettingsTool", Q_ARG(QVariant, QString())));
    QTRY_VERIFY_WITH_TIMEOUT(inWindow(QStringLiteral("settingsButton_Comm Links")), 10000);
    {
        // The page list scrolls: the entry is brought into its view first.
        QQuickItem *entry = inWindow(QStringLiteral("settingsButton_Comm Links"));
        QQuickItem *list = XvfbRun::find(window->contentItem(), QStringLiteral("settings_buttonList"));
        QVERIFY(list);
        const qreal top = entry->mapToItem(list, QPointF(0, 0)).y();
        if (top < 0 || top + entry->height() > list->height()) {
            list->setProperty("contentY", qMax<qreal>(0, list->property("contentY").toReal() + top - list->height() / 2));
        }
        click(entry);
    }
    QTRY_VERIFY_WITH_TIMEOUT(inWindow(QStringLiteral("commLinkAdd")), 10000);
    click(inWindow(QStringLiteral("commLinkAdd")));
    QTRY_VERIFY_WITH_TIMEOUT(inWindow(QStringLiteral("commLinkTypeCombo")), 10000);
    choose(inWindow(QStringLiteral("commLinkTypeCombo")), QStringLiteral("Bluetooth"));
    QTRY_VERIFY_WITH_TIMEOUT(inWindow(QStringLiteral("modeCombo")), 10000);
    inWindow(QStringLiteral("commLinkNameField"))->setProperty("text", QStringLiteral("Boat"));
    choose(inWindow(QStringLiteral("modeCombo")), QStringLiteral("Low Energy"));
    // The page opens the scripted adapter by itself; the scan then finds its device.
    QTRY_VERIFY_WITH_TIMEOUT(inWindow(QStringLiteral("hostModeLabel"))
                                 && inWindow(QStringLiteral("hostModeLabel"))->property("text").toString() == QStringLiteral("Connectable"),
                             20000);
    click(inWindow(QStringLiteral("scanButton")));
    QTRY_VERIFY_WITH_TIMEOUT(inWindow(QStringLiteral("device_AA:BB:CC:DD:EE:01")), 20000);
    click(inWindow(QStringLiteral("device_AA:BB:CC:DD:EE:01")));
    QTRY_COMPARE_WITH_TIMEOUT(inWindow(QStringLiteral("selectedLabel"))->property("text").toString(),
                              QStringLiteral("RX1 (AA:BB:CC:DD:EE:01)"), 10000);
    QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
    (void)window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/bluetooth-link-add-from-main-window.png"));

    click(inWindow(QStringLiteral("commLinkSave")));
    QTRY_COMPARE_WITH_TIMEOUT(QSettings().value(QStringLiteral("LinkConfigurations/count")).toInt(), 1, 10000);
    QSettings settings;
    settings.beginGroup(QStringLiteral("LinkConfigurations/Link0"));
    QCOMPARE(settings.value(QStringLiteral("name")).toString(), QStringLiteral("Boat"));
    QCOMPARE(settings.value(QStringLiteral("type")).toInt(), int(LinkConfiguration::TypeBluetooth));
    QCOMPARE(settings.value(QStringLiteral("mode")).toInt(), int(BluetoothConfiguration::ModeLowEnergy));
    QCOMPARE(settings.value(QStringLiteral("deviceName")).toString(), QStringLiteral("RX1"));
    QCOMPARE(settings.value(QStringLiteral("address")).toString(), QStringLiteral("AA:BB:CC:DD:EE:01"));
    QCOMPARE(settings.value(QStringLiteral("serviceUuid")).toString(), QStringLiteral("{6e400001-b5a3-f393-e0a9-e50e24dcca9e}"));
    QTRY_VERIFY_WITH_TIMEOUT(inWindow(QStringLiteral("commLink_Boat")), 10000);
    window.reset();
    engine.reset();
}

OBK_REGISTER_TEST(BluetoothSettingsXvfbTest);
#include "BluetoothSettingsXvfbTest.moc"
