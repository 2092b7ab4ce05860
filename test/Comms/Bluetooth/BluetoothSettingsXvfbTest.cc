#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "ScriptedBluez.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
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
    _view->setColor(Qt::white);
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

OBK_REGISTER_TEST(BluetoothSettingsXvfbTest);
#include "BluetoothSettingsXvfbTest.moc"
