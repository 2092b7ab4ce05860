/*
 * Shows the Bluetooth settings page in a window and checks what it makes of the devices, errors
 * and signal strengths it gets. Each case has a new configuration in low energy mode, handed to
 * the page as its linkConfig. Devices enter through the configuration's own discovery slot, so no
 * adapter or scan is needed, and the cases read the result from the page's properties and its
 * visual items. The page refers to the configuration and runs on the view's engine, so both must
 * outlive it.
 */
#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "common/OBKTestMain.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The Bluetooth settings page in a real Qt Quick window, fed by a configuration whose scan
// results the test reports itself.
class BluetoothSettingsPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void leDevicesByStrengthAndSelection();
    void errorsShowInDialog();
    void signalBars_data();
    void signalBars();

private:
    void discover(const QString &address, const QString &name, qint16 rssi);
    QQuickItem *delegateFor(const QString &address) const;

    std::unique_ptr<BluetoothConfiguration> _config;
    std::unique_ptr<QQuickView> _view;
    // Owned by the test: setParentItem() sets only the visual parent, so cleanup has to delete it.
    QQuickItem *_page = nullptr;
};

// Set once before all cases, because the process keeps the first system bus connection it opens.
void BluetoothSettingsPageTest::initTestCase()
{
    // No system bus: the page must not need an adapter to show devices.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/obk-no-system-bus");
}

void BluetoothSettingsPageTest::init()
{
    _config = std::make_unique<BluetoothConfiguration>(QStringLiteral("Boat"));
    _config->setMode(BluetoothConfiguration::ModeLowEnergy);
    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    _view->resize(480, 640);
    QQmlComponent component(_view->engine());
    component.setData("import Orbisk.AppSettings\nBluetoothSettings { width: 480 }", QUrl());
    // linkConfig is given at creation, so the page's bindings find it from their first evaluation
    // on.
    QObject *object = component.createWithInitialProperties({{QStringLiteral("linkConfig"), QVariant::fromValue<QObject *>(_config.get())}});
    QVERIFY2(object, qPrintable(component.errorString()));
    _page = qobject_cast<QQuickItem *>(object);
    QVERIFY(_page);
    // An item created from a component is in no window yet. Without a visual parent it would never
    // be drawn.
    _page->setParentItem(_view->contentItem());
    _view->show();
    QVERIFY(QTest::qWaitForWindowExposed(_view.get()));
}

void BluetoothSettingsPageTest::cleanup()
{
    // The page goes first, while its engine and its configuration still exist, then the view with
    // the engine, then the configuration.
    delete _page;
    _page = nullptr;
    _view.reset();
    _config.reset();
}

void BluetoothSettingsPageTest::discover(const QString &address, const QString &name, qint16 rssi)
{
    QBluetoothDeviceInfo info(QBluetoothAddress(address), name, 0);
    // Marks the device as a low energy one, to match the mode chosen in init().
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    info.setRssi(rssi);
    // Called by name through the meta-object system. Both sides are on the same thread, so the
    // slot has run by the time this returns and the page's list can be read at once.
    QVERIFY(QMetaObject::invokeMethod(_config.get(), "_deviceDiscovered", Q_ARG(QBluetoothDeviceInfo, info)));
}

QQuickItem *BluetoothSettingsPageTest::delegateFor(const QString &address) const
{
    // Delegates hang in the visual tree only.
    QList<QQuickItem *> pending{_page};
    while (!pending.isEmpty()) {
        // Walks the tree level by level: items are taken from the front and their children added
        // at the back. Null means that no such delegate exists at the moment.
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == QStringLiteral("device_") + address) {
            return item;
        }
        pending.append(item->childItems());
    }
    return nullptr;
}

void BluetoothSettingsPageTest::leDevicesByStrengthAndSelection()
{
    discover(QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("Weak"), -82);
    // A strength of 0 means no reading. Sorted by number alone it would come first, as 0, -41,
    // -82, but the page must put it last.
    discover(QStringLiteral("AA:BB:CC:DD:EE:02"), QStringLiteral("NoReading"), 0);
    discover(QStringLiteral("AA:BB:CC:DD:EE:03"), QStringLiteral("Strong"), -41);
    QStringList names;
    for (const QVariant &entry : _page->property("sortedDevices").toList()) {
        names.append(entry.toMap().value(QStringLiteral("name")).toString());
    }
    QCOMPARE(names, (QStringList{QStringLiteral("Strong"), QStringLiteral("Weak"), QStringLiteral("NoReading")}));

    // The list creates its delegates later than the model changes, so the first one is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(delegateFor(QStringLiteral("AA:BB:CC:DD:EE:01")), 5000);
    QQuickItem *weak = delegateFor(QStringLiteral("AA:BB:CC:DD:EE:01"));
    // Emits the delegate's signal directly, without a mouse event, so the case does not depend on
    // where the item lies.
    QVERIFY(QMetaObject::invokeMethod(weak, "clicked"));
    QCOMPARE(_config->address(), QStringLiteral("AA:BB:CC:DD:EE:01"));
    int selected = 0;
    for (const QString &address : {QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("AA:BB:CC:DD:EE:02"), QStringLiteral("AA:BB:CC:DD:EE:03")}) {
        selected += delegateFor(address)->property("selected").toBool() ? 1 : 0;
    }
    // Counted over all three, so an earlier selection that stayed marked would show as well.
    QCOMPARE(selected, 1);
    QVERIFY(delegateFor(QStringLiteral("AA:BB:CC:DD:EE:01"))->property("selected").toBool());
    QCOMPARE(_page->findChild<QObject *>(QStringLiteral("selectedRssi"))->property("text").toString(), QStringLiteral("-82 dBm"));
}

void BluetoothSettingsPageTest::errorsShowInDialog()
{
    QObject *dialog = _page->findChild<QObject *>(QStringLiteral("errorDialog"));
    QVERIFY(dialog);
    QVERIFY(!dialog->property("visible").toBool());
    QObject *field = _page->findChild<QObject *>(QStringLiteral("serviceUuidField"));
    QVERIFY(field);
    field->setProperty("text", QStringLiteral("not-a-uuid"));
    // Setting the text from code does not finish the editing, so the signal that makes the page
    // apply the value is sent by hand.
    QVERIFY(QMetaObject::invokeMethod(field, "editingFinished"));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), 5000);
    QCOMPARE(dialog->property("text").toString(), QStringLiteral("Invalid service UUID format: not-a-uuid"));
    // The refused text leaves the configuration with the service it had from the start.
    QCOMPARE(_config->serviceUuidValue(), BluetoothConfiguration::nordicUartService());
}

void BluetoothSettingsPageTest::signalBars_data()
{
    QTest::addColumn<int>("rssi");
    QTest::addColumn<int>("bars");
    // The lower bound of each step is inclusive: -50 still gives 4 bars and -51 gives 3, -80 gives
    // 1 and -81 none. A reading of 0 is above every bound, yet must show no bars because it stands
    // for no reading.
    QTest::newRow("-50") << -50 << 4;
    QTest::newRow("-51") << -51 << 3;
    QTest::newRow("-60") << -60 << 3;
    QTest::newRow("-70") << -70 << 2;
    QTest::newRow("-80") << -80 << 1;
    QTest::newRow("-81") << -81 << 0;
    QTest::newRow("none") << 0 << 0;
}

void BluetoothSettingsPageTest::signalBars()
{
    QFETCH(int, rssi);
    QFETCH(int, bars);
    QVariant result;
    // A QML function without declared types takes and returns QVariant, so both arguments must be
    // named as such for the call to be matched.
    QVERIFY(QMetaObject::invokeMethod(_page, "bars", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, rssi)));
    QCOMPARE(result.toInt(), bars);
}

OBK_REGISTER_TEST(BluetoothSettingsPageTest);
#include "BluetoothSettingsPageTest.moc"
