#include "common/OBKTestMain.h"

#include "QmlControls/ColoredSvgImageProvider.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QFile>
#include <QtQml/QQmlComponent>
#include <QtQml/QJSValue>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

#include <memory>

// The settings window's page list as QML builds it: every page button's icon is a file the
// program carries, and the blocks the pages are made of load on their own.
class SettingsPagesModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void moduleFile();
    void everyPageIconIsShipped();
    void blocksLoad_data();
    void blocksLoad();

private:
    std::unique_ptr<QObject> create(const QByteArray &qml);

    std::unique_ptr<QQmlEngine> _engine;
};

void SettingsPagesModelTest::initTestCase()
{
    SettingsManager::instance()->init();
    _engine = std::make_unique<QQmlEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qml"));
    // As the program's engine has it: the controls draw their icons through it.
    _engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
}

std::unique_ptr<QObject> SettingsPagesModelTest::create(const QByteArray &qml)
{
    QQmlComponent component(_engine.get());
    component.setData("import QtQuick\nimport Orbisk.AppSettings\n" + qml, QUrl());
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        qWarning() << component.errorString();
    }
    return object;
}

// The module's file as the settings window and the link dialog rely on it: its dependencies, then
// its types in the window's order (the frame's own helpers follow them).
void SettingsPagesModelTest::moduleFile()
{
    QFile qmldir(QStringLiteral(":/qml/Orbisk/AppSettings/qmldir"));
    QVERIFY(qmldir.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(qmldir.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.mid(0, 6), QStringList({QStringLiteral("module Orbisk.AppSettings"),
                                           QStringLiteral("typeinfo AppSettingsModule.qmltypes"),
                                           QStringLiteral("depends Orbisk.Controls"),
                                           QStringLiteral("depends Orbisk.LogManager"),
                                           QStringLiteral("depends Orbisk.Sarvo"),
                                           QStringLiteral("prefer :/qml/Orbisk/AppSettings/")}));
    const QStringList types = {
        "ADSBServerSettings", "CommLinksSettings", "FlyViewSettings", "GeneralSettings", "LoggingSettings",
        "MapsSettings", "NTRIPSettings", "PlanViewSettings", "PX4LogTransferSettings", "RemoteIDSettings",
        "SettingsPagesModel", "TelemetrySettings", "VideoSettings", "Viewer3DSettings", "AppLogging",
        "AppUpdateSettings", "BluetoothSettings", "DebugWindow", "GcsPositionStatus", "HelpSettings",
        "LinkConfigurationManager", "LogReplaySettings", "MapProviderSettings", "MavlinkActionSettings",
        "MavlinkLinkStatus", "SigningKeyManager", "MockLink", "MockLinkSettings", "NmeaGpsSettings",
        "NtripConnectionSettings", "NtripMountpointBrowser", "NtripServerSettings", "OfflineMapEditor",
        "OfflineMapInfo", "OfflineMapSettings", "PX4LogControl", "PX4LogFileManager", "PX4LogUploadSettings",
        "QmlTest", "RemoteIDGpsLocation", "SarvoMappingPage", "SarvoSettings", "SerialSettings", "SettingsPage",
        "TcpSettings", "UdpSettings", "VideoSourceHistory"};
    QCOMPARE(lines.count(), 6 + types.count() + 4);
    for (qsizetype i = 0; i < types.count(); ++i) {
        QCOMPARE(lines[6 + i], QStringLiteral("%1 1.0 %1.qml").arg(types[i]));
        QVERIFY2(QFile::exists(QStringLiteral(":/qml/Orbisk/AppSettings/%1.qml").arg(types[i])), qPrintable(types[i]));
    }
}

void SettingsPagesModelTest::everyPageIconIsShipped()
{
    const std::unique_ptr<QObject> model = create("SettingsPagesModel {}");
    QVERIFY(model);
    const int count = model->property("count").toInt();
    QVERIFY(count > 10);
    QStringList missing;
    QString remoteIdIcon;
    for (int i = 0; i < count; ++i) {
        QJSValue element;
        QVERIFY(QMetaObject::invokeMethod(model.get(), "get", Q_RETURN_ARG(QJSValue, element), Q_ARG(int, i)));
        const QString name = element.property(QStringLiteral("name")).toString();
        if (name == QLatin1String("Divider")) {
            continue;
        }
        const QString icon = element.property(QStringLiteral("iconUrl")).toString();
        if (name == QLatin1String("Remote ID")) {
            remoteIdIcon = icon;
        }
        if (!icon.startsWith(QLatin1String("qrc:")) || !QFile::exists(icon.mid(3))) {
            missing.append(name + QStringLiteral(": ") + icon);
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    QCOMPARE(remoteIdIcon, QStringLiteral("qrc:/qmlimages/RidIconManNoID.svg"));
}

void SettingsPagesModelTest::blocksLoad_data()
{
    QTest::addColumn<QByteArray>("qml");

    QTest::newRow("PX4LogControl") << QByteArray("PX4LogControl {}");
    QTest::newRow("PX4LogUploadSettings") << QByteArray("PX4LogUploadSettings {}");
    QTest::newRow("PX4LogFileManager") << QByteArray("PX4LogFileManager {}");
    QTest::newRow("MockLinkSettings") << QByteArray("MockLinkSettings {}");
    QTest::newRow("VideoSourceHistory") << QByteArray("VideoSourceHistory {}");
}

// Without a vehicle and with an empty history: each block is there, and says nothing wrong.
void SettingsPagesModelTest::blocksLoad()
{
    QFETCH(QByteArray, qml);
    QStringList warnings;
    const QMetaObject::Connection connection =
        connect(_engine.get(), &QQmlEngine::warnings, this, [&warnings](const QList<QQmlError> &errors) {
            for (const QQmlError &error : errors) {
                warnings.append(error.toString());
            }
        });
    _engine->setOutputWarningsToStandardError(false);
    const std::unique_ptr<QObject> block = create(qml);
    QVERIFY(block);
    QCoreApplication::processEvents();
    disconnect(connection);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

OBK_REGISTER_TEST(SettingsPagesModelTest);
#include "SettingsPagesModelTest.moc"
