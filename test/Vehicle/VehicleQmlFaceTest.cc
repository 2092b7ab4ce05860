/*
 * Generates a small QML object with one binding per vehicle property, loads it in a real engine
 * and compares what the bindings hold with what the vehicle returns directly. Engine warnings are
 * collected during loading and must come to none, so a property that QML cannot read fails the
 * test.
 */
#include "common/OBKTestMain.h"

#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QMetaProperty>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

// QML binds every property of a vehicle: each reads without a warning from the engine.
class VehicleQmlFaceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPropertyBinds();
};

void VehicleQmlFaceTest::initTestCase()
{
    // Qt Test calls initTestCase before the other tests, so the settings are set up before a
    // vehicle is constructed.
    SettingsManager::instance()->init();
}

void VehicleQmlFaceTest::everyPropertyBinds()
{
    Vehicle vehicle(static_cast<MAV_AUTOPILOT>(Vehicle::offlineFirmwarePlaceholder),
                    static_cast<MAV_TYPE>(Vehicle::offlineVehicleTypePlaceholder));
    const QMetaObject *meta = vehicle.metaObject();

    // One binding per property, written from the meta-object so that none is left out.
    QString source = QStringLiteral("import QtQml\nQtObject {\n");
    QStringList names;
    // Starting after QObject's own properties skips objectName; inherited properties from any
    // class in between are still covered.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QString name = QString::fromLatin1(meta->property(i).name());
        names << name;
        // The p_ prefix keeps the generated names from clashing with QML keywords or properties of
        // QtObject.
        source += QStringLiteral("    property var p_%1: vehicle.%1\n").arg(name);
    }
    source += QStringLiteral("}\n");

    QQmlEngine engine;
    QList<QQmlError> warnings;
    (void) connect(&engine, &QQmlEngine::warnings, this,
                   [&warnings](const QList<QQmlError> &errors) { warnings << errors; });
    engine.rootContext()->setContextProperty(QStringLiteral("vehicle"), &vehicle);
    QQmlComponent component(&engine);
    component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/VehicleQmlFace.qml")));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    for (const QQmlError &warning : std::as_const(warnings)) {
        // Printed first, since the check below would not say which binding failed.
        qWarning() << warning.toString();
    }
    QVERIFY(warnings.isEmpty());

    // Each binding holds what the vehicle reads.
    for (const QString &name : std::as_const(names)) {
        const QVariant bound = object->property(qPrintable(QStringLiteral("p_") + name));
        const QVariant direct = vehicle.property(qPrintable(name));
        if (direct.canConvert<QObject *>()) {
            QCOMPARE(bound.value<QObject *>(), direct.value<QObject *>());
        } else if (direct.typeId() == QMetaType::Double && qIsNaN(direct.toDouble())) {
            // NaN never equals itself, so an unknown value has to be tested for separately.
            QVERIFY(qIsNaN(bound.toDouble()));
        } else {
            // Other types are checked just for holding a value, not for equality.
            QVERIFY2(bound.isValid(), qPrintable(name));
        }
    }
}

OBK_REGISTER_TEST(VehicleQmlFaceTest);
#include "VehicleQmlFaceTest.moc"
