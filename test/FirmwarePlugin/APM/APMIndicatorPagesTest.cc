#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "Comms/LinkManager.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "FirmwarePlugin/APM/ArduCopterFirmwarePlugin.h"
#include "QmlControls/ColoredSvgImageProvider.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/ParameterManager.h"

#include <QtNetwork/QUdpSocket>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QtTest>

#include <memory>

// Stands in for the fact panel controller of a copter: parameters under the
// firmware's own names, asked for under this program's names and renamed for
// the firmware version as the parameter manager does.
class CopterParameters : public QObject
{
    Q_OBJECT

public:
    CopterParameters(int major, int minor) : _major(major), _minor(minor) {}

    // `metaData` may carry the parameter's enumeration or bitmask.
    Fact *add(const QString &name, const QVariant &value, FactMetaData *metaData = nullptr)
    {
        auto *fact = new Fact(1, name, FactMetaData::valueTypeDouble, this);
        if (!metaData) {
            // A range, as the vehicle's parameter metadata gives one.
            metaData = new FactMetaData(FactMetaData::valueTypeDouble, name);
            metaData->setRawMin(0);
            metaData->setRawMax(100000);
        }
        metaData->setParent(fact);
        fact->setMetaData(metaData);
        fact->setRawValue(value);
        // The page must never take the fact over, as with the vehicle's parameters.
        QJSEngine::setObjectOwnership(fact, QJSEngine::CppOwnership);
        _facts.insert(name, fact);
        return fact;
    }

    Q_INVOKABLE bool parameterExists(int componentId, const QString &name) const
    {
        Q_UNUSED(componentId)
        return _facts.contains(_firmwareName(name));
    }

    Q_INVOKABLE QObject *getParameterFact(int componentId, const QString &name) const
    {
        Q_UNUSED(componentId)
        // As the real controller, a missing parameter gives a placeholder, never null.
        return _facts.value(_firmwareName(name), _placeholder);
    }

private:
    QString _firmwareName(const QString &name) const
    {
        return ParameterManager::remapParamName(name, _major, _minor, _plugin.paramNameRemapMajorVersionMap(),
                                                _plugin.paramNameRemapHighestMinorVersion(_major));
    }

    int _major;
    int _minor;
    ArduCopterFirmwarePlugin _plugin;
    QHash<QString, Fact *> _facts;
    Fact *_placeholder = new Fact(1, QStringLiteral("missing"), FactMetaData::valueTypeDouble, this);
};

namespace {

FactMetaData *choices(const QString &name, const QStringList &texts, const QVariantList &values, bool bitmask = false)
{
    auto *metaData = new FactMetaData(FactMetaData::valueTypeDouble, name);
    metaData->setRawMin(0);
    metaData->setRawMax(100000);
    if (bitmask) {
        metaData->setBitmaskInfo(texts, values);
    } else {
        metaData->setEnumInfo(texts, values);
    }
    return metaData;
}

} // namespace

// The ArduPilot indicator pages (return altitude, battery and ground-station failsafes, support
// forwarding) on a stand-in controller: what each shows and the parameters it writes. Offscreen,
// and again in a real window of an X server of its own (Xvfb).
class APMIndicatorPagesTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void rtlIndicatorWritesTheVehiclesUnit_data();
    void rtlIndicatorWritesTheVehiclesUnit();
    void batteryFailsafes_data();
    void batteryFailsafes();
    void batteryMonitorOffAsksForNothing();
    void gcsFailsafeAndOptions_data();
    void gcsFailsafeAndOptions();
    void gcsFailsafeShowsWhatTheVehicleHas_data();
    void gcsFailsafeShowsWhatTheVehicleHas();
    void forwardingShowsTheServer();
    void pagesInXServer();

private:
    // The parameters of the next page; they outlive it, as the vehicle's outlive its pages.
    CopterParameters &newParameters(int major, int minor);
    QQuickItem *showPage(const QByteArray &type, CopterParameters *parameters);
    QQuickItem *item(const QString &objectName) const;
    // Closes the page the way its host does: what it had not yet written is written now.
    void closePage();

    std::unique_ptr<CopterParameters> _parameters;
    std::unique_ptr<QQuickView> _view;
    QQuickItem *_page = nullptr;
    QList<QQmlError> _warnings;

    // Set in the child process that runs a case in the X server.
    static constexpr char kPlatformVariable[] = "OBK_PAGE_TEST_PLATFORM";
};

QQuickItem *APMIndicatorPagesTest::showPage(const QByteArray &type, CopterParameters *parameters)
{
    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    _view->engine()->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    connect(_view->engine(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) { _warnings += warnings; });
    _view->resize(480, 720);
    QQmlComponent component(_view->engine());
    component.setData("import Orbisk.FirmwarePlugin.APM\n" + type + " { width: 480 }", QUrl());
    _page = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        parameters ? QVariantMap{{QStringLiteral("controller"), QVariant::fromValue<QObject *>(parameters)}}
                   : QVariantMap{}));
    if (!_page) {
        qWarning() << component.errorString();
        return nullptr;
    }
    _page->setParentItem(_view->contentItem());
    _view->show();
    return QTest::qWaitForWindowExposed(_view.get(), 30000) ? _page : nullptr;
}

CopterParameters &APMIndicatorPagesTest::newParameters(int major, int minor)
{
    _parameters = std::make_unique<CopterParameters>(major, minor);
    return *_parameters;
}

QQuickItem *APMIndicatorPagesTest::item(const QString &objectName) const
{
    return _page ? XvfbRun::find(_page, objectName) : nullptr;
}

void APMIndicatorPagesTest::closePage()
{
    delete _page;
    _page = nullptr;
}

void APMIndicatorPagesTest::cleanup()
{
    delete _page;
    _page = nullptr;
    _view.reset();
    _parameters.reset();
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.isEmpty() ? QString() : _warnings.first().toString()));
    _warnings.clear();
}

void APMIndicatorPagesTest::rtlIndicatorWritesTheVehiclesUnit_data()
{
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("firmwareName");
    QTest::addColumn<double>("specified");

    // Before 4.7 the altitude is RTL_ALT in centimetres, from 4.7 on RTL_ALT_M in metres.
    QTest::newRow("copter 4.6") << 6 << "RTL_ALT" << 1500.0;
    QTest::newRow("copter 4.7") << 7 << "RTL_ALT_M" << 15.0;
}

void APMIndicatorPagesTest::rtlIndicatorWritesTheVehiclesUnit()
{
    QFETCH(int, minor);
    QFETCH(QString, firmwareName);
    QFETCH(double, specified);

    CopterParameters &parameters = newParameters(4, minor);
    Fact *altitude = parameters.add(firmwareName, 0);
    QVERIFY(showPage("APMFlightModeIndicator", &parameters));
    QQuickItem *returnAt = item(QStringLiteral("returnAt"));
    QQuickItem *field = item(QStringLiteral("rtlAltitude"));
    QVERIFY(returnAt && field);
    QCOMPARE(returnAt->property("currentIndex").toInt(), 0);
    QVERIFY(!field->isEnabled());

    QVERIFY(QMetaObject::invokeMethod(returnAt, "activated", Q_ARG(int, 1)));
    QCOMPARE(altitude->rawValue().toDouble(), specified);
    QTRY_COMPARE_WITH_TIMEOUT(returnAt->property("currentIndex").toInt(), 1, 30000);
    QVERIFY(field->isEnabled());

    QVERIFY(QMetaObject::invokeMethod(returnAt, "activated", Q_ARG(int, 0)));
    QCOMPARE(altitude->rawValue().toDouble(), 0.0);
}

void APMIndicatorPagesTest::batteryFailsafes_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<QString>("mah");

    QTest::newRow("low") << "Low Voltage Failsafe" << "BATT_FS_LOW_ACT" << "BATT_LOW_VOLT" << "BATT_LOW_MAH";
    QTest::newRow("critical") << "Critical Voltage Failsafe" << "BATT_FS_CRT_ACT" << "BATT_CRT_VOLT" << "BATT_CRT_MAH";
}

void APMIndicatorPagesTest::batteryFailsafes()
{
    QFETCH(QString, heading);
    QFETCH(QString, action);
    QFETCH(QString, voltage);
    QFETCH(QString, mah);

    CopterParameters &parameters = newParameters(4, 6);
    Fact *monitor = parameters.add(QStringLiteral("BATT_MONITOR"), 0);
    // Action values that are not the entries' indexes: the page must write the values.
    Fact *actionFact = parameters.add(action, 0, choices(action, {"None", "Land", "RTL"}, {0, 2, 3}));
    Fact *voltageFact = parameters.add(voltage, 0);
    Fact *mahFact = parameters.add(mah, 5000);
    QVERIFY(showPage("APMBatteryIndicator", &parameters));

    QQuickItem *group = item(QStringLiteral("group:") + action);
    QQuickItem *actionBox = item(action);
    QQuickItem *voltageLabel = item(QStringLiteral("label:") + voltage);
    QQuickItem *mahLabel = item(QStringLiteral("label:") + mah);
    QQuickItem *voltageSlider = item(voltage);
    QQuickItem *mahSlider = item(mah);
    QVERIFY(group && actionBox && voltageLabel && mahLabel && voltageSlider && mahSlider);
    QCOMPARE(group->property("heading").toString(), heading);

    // No battery monitor, no failsafes to show.
    QVERIFY(!group->isVisible());
    monitor->setRawValue(4);
    QTRY_VERIFY_WITH_TIMEOUT(group->isVisible(), 30000);

    // A trigger of 0 is off, and the label says so.
    QCOMPARE(voltageLabel->property("text").toString(), QStringLiteral("Voltage Trigger - disabled"));
    QCOMPARE(mahLabel->property("text").toString(), QStringLiteral("mAh Trigger"));
    voltageFact->setRawValue(10.5);
    mahFact->setRawValue(0);
    QCOMPARE(voltageLabel->property("text").toString(), QStringLiteral("Voltage Trigger"));
    QCOMPARE(mahLabel->property("text").toString(), QStringLiteral("mAh Trigger - disabled"));

    const auto range = [](QQuickItem *slider) {
        return QList<double>{slider->property("from").toDouble(), slider->property("to").toDouble(),
                             slider->property("majorTickStepSize").toDouble()};
    };
    QCOMPARE(range(voltageSlider), (QList<double>{0, 100, 5}));
    QCOMPARE(range(mahSlider), (QList<double>{0, 30000, 1000}));

    QVERIFY(QMetaObject::invokeMethod(actionBox, "activated", Q_ARG(int, 2)));
    QCOMPARE(actionFact->rawValue().toDouble(), 3.0);
    actionFact->setRawValue(2);
    QCOMPARE(actionBox->property("currentIndex").toInt(), 1);

    // A trigger moved just before the page closes still reaches the vehicle.
    QVERIFY(voltageSlider->setProperty("value", 11.5));
    QVERIFY(mahSlider->setProperty("value", 2000));
    closePage();
    QCOMPARE(voltageFact->rawValue().toDouble(), 11.5);
    QCOMPARE(mahFact->rawValue().toDouble(), 2000.0);
}

void APMIndicatorPagesTest::batteryMonitorOffAsksForNothing()
{
    // A vehicle whose monitor is off has no failsafe parameters for it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Missing parameter")));
    CopterParameters &parameters = newParameters(4, 6);
    (void)parameters.add(QStringLiteral("BATT_MONITOR"), 0);
    QVERIFY(showPage("APMBatteryIndicator", &parameters));
    for (const char *action : {"BATT_FS_LOW_ACT", "BATT_FS_CRT_ACT"}) {
        QQuickItem *group = item(QStringLiteral("group:") + QLatin1String(action));
        QVERIFY(group);
        QVERIFY(!group->isVisible());
    }
}

void APMIndicatorPagesTest::gcsFailsafeAndOptions_data()
{
    QTest::addColumn<bool>("vehicleRange");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::newRow("vehicle's range") << true << 3.0 << 60.0;
    // The offline parameter sets carry no metadata: the slider must not span the whole type.
    QTest::newRow("no range") << false << 2.0 << 120.0;
}

void APMIndicatorPagesTest::gcsFailsafeAndOptions()
{
    QFETCH(bool, vehicleRange);
    QFETCH(double, from);
    QFETCH(double, to);
    CopterParameters &parameters = newParameters(4, 6);
    Fact *enable = parameters.add(QStringLiteral("FS_GCS_ENABLE"), 0,
                                  choices(QStringLiteral("FS_GCS_ENABLE"), {"Disabled", "Enabled always RTL", "Enabled always Land"},
                                          {0, 1, 5}));
    auto *timeoutRange = new FactMetaData(FactMetaData::valueTypeDouble, QStringLiteral("FS_GCS_TIMEOUT"));
    if (vehicleRange) {
        timeoutRange->setRawMin(3);
        timeoutRange->setRawMax(60);
    }
    (void)parameters.add(QStringLiteral("FS_GCS_TIMEOUT"), 5, timeoutRange);
    Fact *options = parameters.add(QStringLiteral("FS_OPTIONS"), 1,
                                   choices(QStringLiteral("FS_OPTIONS"),
                                           {"Continue if in Auto on RC failsafe", "Continue if in Auto on GCS failsafe",
                                            "Continue if landing on any failsafe"},
                                           {1, 2, 16}, true));
    QVERIFY(showPage("APMMainStatusIndicator", &parameters));

    QQuickItem *action = item(QStringLiteral("FS_GCS_ENABLE"));
    QQuickItem *lossTimeout = item(QStringLiteral("FS_GCS_TIMEOUT"));
    QVERIFY(action && lossTimeout);
    QVERIFY(QMetaObject::invokeMethod(action, "activated", Q_ARG(int, 2)));
    QCOMPARE(enable->rawValue().toDouble(), 5.0);
    QCOMPARE(lossTimeout->property("majorTickStepSize").toDouble(), 5.0);
    QCOMPARE(lossTimeout->property("from").toDouble(), from);
    QCOMPARE(lossTimeout->property("to").toDouble(), to);
    QCOMPARE(lossTimeout->property("value").toDouble(), 5.0);

    // One switch per bit, each showing its own bit of the parameter.
    const QList<int> bits{1, 2, 16};
    QList<QQuickItem *> switches;
    for (int bit : bits) {
        switches.append(item(QStringLiteral("FS_OPTIONS:%1").arg(bit)));
        QVERIFY(switches.last());
    }
    QCOMPARE(switches.at(2)->property("text").toString(), QStringLiteral("Continue if landing on any failsafe"));
    const auto shown = [&switches] {
        QList<bool> checked;
        for (QQuickItem *option : switches) {
            checked.append(option->property("checked").toBool());
        }
        return checked;
    };
    QCOMPARE(shown(), (QList<bool>{true, false, false}));

    XvfbRun::click(switches.at(2));
    QTRY_COMPARE_WITH_TIMEOUT(options->rawValue().toInt(), 17, 30000);
    XvfbRun::click(switches.at(0));
    QTRY_COMPARE_WITH_TIMEOUT(options->rawValue().toInt(), 16, 30000);
    QCOMPARE(shown(), (QList<bool>{false, false, true}));
    // The switches keep following the parameter after they were clicked.
    options->setRawValue(2);
    QCOMPARE(shown(), (QList<bool>{false, true, false}));
}

void APMIndicatorPagesTest::gcsFailsafeShowsWhatTheVehicleHas_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("timeout");
    QTest::addColumn<bool>("options");
    // A plane names the action FS_GCS_ENABL and has no FS_GCS_TIMEOUT or FS_OPTIONS; a sub has no
    // FS_OPTIONS. Their controls showed empty (an empty combo box, an empty options box).
    QTest::newRow("plane") << QStringLiteral("FS_GCS_ENABL") << false << false;
    QTest::newRow("sub") << QStringLiteral("FS_GCS_ENABLE") << true << false;
}

void APMIndicatorPagesTest::gcsFailsafeShowsWhatTheVehicleHas()
{
    QFETCH(QString, action);
    QFETCH(bool, timeout);
    QFETCH(bool, options);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Missing parameter")));
    CopterParameters &parameters = newParameters(4, 6);
    Fact *enable = parameters.add(action, 0, choices(action, {"Disabled", "Heartbeat"}, {0, 1}));
    if (timeout) {
        (void)parameters.add(QStringLiteral("FS_GCS_TIMEOUT"), 5);
    }
    QVERIFY(showPage("APMMainStatusIndicator", &parameters));

    QQuickItem *combo = item(QStringLiteral("FS_GCS_ENABLE"));
    QVERIFY(combo && combo->isVisible());
    QCOMPARE(combo->property("currentText").toString(), QStringLiteral("Disabled"));
    QVERIFY(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 1)));
    QCOMPARE(enable->rawValue().toDouble(), 1.0);
    QQuickItem *lossTimeout = item(QStringLiteral("FS_GCS_TIMEOUT"));
    QQuickItem *optionsGroup = item(QStringLiteral("failsafeOptionsGroup"));
    QVERIFY(lossTimeout && optionsGroup);
    QCOMPARE(lossTimeout->isVisible(), timeout);
    QCOMPARE(optionsGroup->isVisible(), options);
}

void APMIndicatorPagesTest::forwardingShowsTheServer()
{
    // As at start-up: the settings are there before any page.
    SettingsManager::instance()->init();
    QVERIFY(showPage("APMSupportForwardingIndicator", nullptr));
    QQuickItem *page = item(QStringLiteral("forwardingPage"));
    QVERIFY(page);
    // Hidden while nothing is forwarded.
    QVERIFY(!_page->isVisible());

    // The support server: a socket of ours, so that nothing leaves the machine.
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress::LocalHost, 0));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.localPort());
    SettingsManager::instance()->mavlinkSettings()->forwardMavlinkAPMSupportHostName()->setRawValue(host);
    LinkManager::instance()->createMavlinkForwardingSupportLink();
    QTRY_VERIFY_WITH_TIMEOUT(_page->isVisible(), 30000);
    QVERIFY(!page->isVisible());

    XvfbRun::click(item(QStringLiteral("forwardingClick")));
    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 30000);
    QCOMPARE(item(QStringLiteral("serverName"))->property("text").toString(), QStringLiteral("Server name: ") + host);
    // Closing is asked of the link's thread: the process must not end before the link has gone.
    LinkManager::instance()->shutdown();
    QTRY_VERIFY_WITH_TIMEOUT(LinkManager::instance()->links().isEmpty(), 30000);
}

void APMIndicatorPagesTest::pagesInXServer()
{
    if (XvfbRun::onDisplay(kPlatformVariable)) {
        QSKIP("already the run in the X server");
    }
    XvfbRun::requireXvfb();
    for (const char *function : {"rtlIndicatorWritesTheVehiclesUnit", "batteryFailsafes", "batteryMonitorOffAsksForNothing",
                                 "gcsFailsafeAndOptions",
                                 "forwardingShowsTheServer"}) {
        XvfbRun::runCaseOnDisplay(kPlatformVariable, "APMIndicatorPagesTest", function);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

OBK_REGISTER_TEST(APMIndicatorPagesTest);
#include "APMIndicatorPagesTest.moc"
