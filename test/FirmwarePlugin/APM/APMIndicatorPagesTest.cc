#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "FirmwarePlugin/APM/ArduCopterFirmwarePlugin.h"
#include "QmlControls/ColoredSvgImageProvider.h"
#include "Vehicle/ParameterManager.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QtTest>

#include <memory>

namespace {

// Stands in for the fact panel controller of a copter: parameters under the
// firmware's own names, asked for under this program's names and renamed for
// the firmware version as the parameter manager does.
class CopterParameters : public QObject
{
    Q_OBJECT

public:
    CopterParameters(int major, int minor) : _major(major), _minor(minor) {}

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

} // namespace

// The ArduPilot return-altitude indicator page on a stand-in controller: offscreen,
// and again in a real window of an X server of its own (Xvfb).
class APMIndicatorPagesTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void rtlIndicatorWritesTheVehiclesUnit_data();
    void rtlIndicatorWritesTheVehiclesUnit();
    void pagesInXServer();

private:
    QQuickItem *showPage(const QByteArray &type, CopterParameters *parameters);
    QQuickItem *findItem(const std::function<bool(QQuickItem *)> &match) const;

    std::unique_ptr<QQuickView> _view;
    QQuickItem *_page = nullptr;
    QList<QQmlError> _warnings;

    static constexpr char kPlatformVariable[] = "OBK_PAGE_TEST_PLATFORM";
};

QQuickItem *APMIndicatorPagesTest::showPage(const QByteArray &type, CopterParameters *parameters)
{
    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    _view->engine()->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    connect(_view->engine(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) { _warnings += warnings; });
    _view->resize(480, 640);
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

QQuickItem *APMIndicatorPagesTest::findItem(const std::function<bool(QQuickItem *)> &match) const
{
    QList<QQuickItem *> pending{_page};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (match(item)) {
            return item;
        }
        pending.append(item->childItems());
    }
    return nullptr;
}

void APMIndicatorPagesTest::cleanup()
{
    delete _page;
    _page = nullptr;
    _view.reset();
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

    CopterParameters parameters(4, minor);
    Fact *altitude = parameters.add(firmwareName, 0);
    QVERIFY(showPage("APMFlightModeIndicator", &parameters));
    QQuickItem *returnAt = findItem([](QQuickItem *item) { return item->objectName() == QLatin1String("returnAt"); });
    QQuickItem *field = findItem([](QQuickItem *item) { return item->objectName() == QLatin1String("rtlAltitude"); });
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

void APMIndicatorPagesTest::pagesInXServer()
{
    if (!qEnvironmentVariableIsEmpty(kPlatformVariable)) {
        QSKIP("already the run in the X server");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        QFAIL("Xvfb is missing: scripts/setup.sh installs it");
    }

    // The server picks a free display itself and writes its number to us.
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("800x600x24")});
    QString error;
    const QByteArray display = OBKTest::waitForPeerLine(server, {}, OBKTest::peerStartMs, &error);
    QVERIFY2(!display.isEmpty(), qPrintable(error));

    QProcess pages;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!OBKTest::xServerQuickBackend().isEmpty()) {
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), OBKTest::xServerQuickBackend());
    }
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QLatin1String(kPlatformVariable), QStringLiteral("xcb"));
    pages.setProcessEnvironment(environment);
    pages.setProcessChannelMode(QProcess::MergedChannels);
    pages.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--obk-class"), QStringLiteral("APMIndicatorPagesTest")});
    // The child bounds each of its own waits; this bound only guards against a hung child.
    const bool finished = pages.waitForFinished(240000);
    const QByteArray output = pages.readAll();
    server.terminate();
    server.waitForFinished(30000);
    QVERIFY2(finished && pages.exitStatus() == QProcess::NormalExit && pages.exitCode() == 0, output.constData());
    for (const char *test : {"rtlIndicatorWritesTheVehiclesUnit(copter 4.6)", "rtlIndicatorWritesTheVehiclesUnit(copter 4.7)"}) {
        QVERIFY2(output.contains(QByteArray("PASS   : APMIndicatorPagesTest::") + test), output.constData());
    }
}

OBK_REGISTER_TEST(APMIndicatorPagesTest);
#include "APMIndicatorPagesTest.moc"
