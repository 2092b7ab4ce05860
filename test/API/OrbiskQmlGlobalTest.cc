#include "API/OBKCorePlugin.h"
#include "API/OrbiskQmlGlobal.h"
#include "MapEngine/OBKMapEngineManager.h"
#include "Settings/SettingsManager.h"
#include "common/OBKTestMain.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The QML global object as pages reach it: "Orbisk" in the module OBK.
class OrbiskQmlGlobalTest : public QObject
{
    Q_OBJECT

private slots:
    void servicesFromQml();
    void messageDialogRequests_data();
    void messageDialogRequests();
};

void OrbiskQmlGlobalTest::servicesFromQml()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import OBK
        QtObject {
            property var settingsManager: Orbisk.settingsManager
            property var corePlugin: Orbisk.corePlugin
            property var mapEngineManager: Orbisk.mapEngineManager
            property bool hasVehicles: Orbisk.multiVehicleManager !== null && Orbisk.linkManager !== null
                                       && Orbisk.videoManager !== null
            property var windowColor: Orbisk.globalPalette.window
            property bool oneFirmware: Orbisk.singleFirmwareSupport
            property bool oneVehicle: Orbisk.singleVehicleSupport
        })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("settingsManager").value<QObject *>(), SettingsManager::instance());
    QCOMPARE(object->property("corePlugin").value<QObject *>(), OBKCorePlugin::instance());
    QCOMPARE(object->property("mapEngineManager").value<QObject *>(), OBKMapEngineManager::instance());
    QVERIFY(object->property("hasVehicles").toBool());
    QVERIFY(object->property("windowColor").value<QColor>().isValid());
    QVERIFY(!object->property("oneFirmware").toBool());
    QVERIFY(!object->property("oneVehicle").toBool());
}

void OrbiskQmlGlobalTest::messageDialogRequests_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("close");

    QTest::newRow("all given") << "Orbisk.showMessageDialog(root, 'T', 'X', 0x400000, f, f)" << 0x400000 << true << true;
    QTest::newRow("without close") << "Orbisk.showMessageDialog(root, 'T', 'X', 0x400000, f)" << 0x400000 << true << false;
    QTest::newRow("without functions") << "Orbisk.showMessageDialog(root, 'T', 'X', 0x400000)" << 0x400000 << false << false;
    QTest::newRow("without buttons: Ok") << "Orbisk.showMessageDialog(root, 'T', 'X')" << 1024 << false << false;
}

void OrbiskQmlGlobalTest::messageDialogRequests()
{
    QFETCH(QString, call);
    QFETCH(int, buttons);
    QFETCH(bool, accept);
    QFETCH(bool, close);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQml\nimport OBK\nQtObject {\nid: root\n"
                                     "property var global: Orbisk\n"
                                     "function ask() { var f = function() {}; %1 }\n}")
                          .arg(call)
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *global = qobject_cast<OrbiskQmlGlobal *>(object->property("global").value<QObject *>());
    QVERIFY(global);

    QSignalSpy requested(global, &OrbiskQmlGlobal::showMessageDialogRequested);
    QVERIFY(QMetaObject::invokeMethod(object.get(), "ask"));
    QCOMPARE(requested.size(), 1);
    const QList<QVariant> args = requested.first();
    QCOMPARE(args.at(0).value<QObject *>(), object.get());
    QCOMPARE(args.at(1).toString(), QStringLiteral("T"));
    QCOMPARE(args.at(2).toString(), QStringLiteral("X"));
    QCOMPARE(args.at(3).toInt(), buttons);
    QCOMPARE(args.at(4).value<QJSValue>().isCallable(), accept);
    QCOMPARE(args.at(5).value<QJSValue>().isCallable(), close);
    QVERIFY(close || args.at(5).value<QJSValue>().isUndefined());
}

OBK_REGISTER_TEST(OrbiskQmlGlobalTest);
#include "OrbiskQmlGlobalTest.moc"
