/*
 * Builds a QML document at run time with one string property bound to each fact found by walking
 * the vehicle's meta-object, then loads it and compares every property with the fact's own text.
 * The list of bindings links the two halves: the position of an entry is the number in its QML
 * property name. A fact that QML cannot reach shows up as an engine warning, a differing text as a
 * failed comparison.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QMetaProperty>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

#include <algorithm>

// QML reaches every fact of every telemetry group through the vehicle's group properties.
class TelemetryQmlTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyGroupFactBinds();
};

void TelemetryQmlTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void TelemetryQmlTest::everyGroupFactBinds()
{
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    QString source = QStringLiteral("import QtQml\nQtObject {\n");
    QList<QPair<QString, Fact *>> bindings;
    const QMetaObject *meta = vehicle.metaObject();
    // Starting at QObject's own property count skips objectName but keeps what the vehicle
    // inherits from classes in between.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QString groupName = QString::fromLatin1(meta->property(i).name());
        // Properties that hold no fact group give a null pointer here and are skipped, as is a
        // property that returns the vehicle itself.
        auto *group = qobject_cast<FactGroup *>(vehicle.property(qPrintable(groupName)).value<QObject *>());
        if (!group || group == &vehicle) {
            continue;
        }
        const QMetaObject *groupMeta = group->metaObject();
        // Properties declared by FactGroup itself are left out, so the walk sees what each
        // concrete group adds.
        for (int j = FactGroup::staticMetaObject.propertyCount(); j < groupMeta->propertyCount(); ++j) {
            Fact *fact = qobject_cast<Fact *>(group->property(groupMeta->property(j).name()).value<QObject *>());
            if (!fact) {
                continue;
            }
            const QString name = QString::fromLatin1(groupMeta->property(j).name());
            // The number is the list size before the append, so b0 belongs to bindings[0]. A line
            // reads like "property string b0: vehicle.wind.direction.valueString".
            source += QStringLiteral("    property string b%1: vehicle.%2.%3.valueString\n").arg(bindings.size()).arg(groupName, name);
            bindings.append({groupName + QLatin1Char('.') + name, fact});
        }
    }
    source += QStringLiteral("}\n");
    // The walk reaches groups by their vehicle property names, the battery list excepted.
    const auto bound = [&bindings](const QString &name) {
        return std::any_of(bindings.cbegin(), bindings.cend(), [&name](const auto &binding) { return binding.first == name; });
    };
    // Without these checks a walk that found nothing would pass, since the comparison loop at the
    // end would have no entries.
    QVERIFY(bound(QStringLiteral("wind.direction")));
    QVERIFY(bound(QStringLiteral("estimatorStatus.goodAttitudeEstimate")));
    QVERIFY(bound(QStringLiteral("hygrometer.hygroTemp")));

    QQmlEngine engine;
    // A binding that fails to evaluate does not make create() fail, it just raises a warning. The
    // warnings are therefore collected from before the component is created.
    QList<QQmlError> warnings;
    (void) connect(&engine, &QQmlEngine::warnings, this,
                   [&warnings](const QList<QQmlError> &errors) { warnings << errors; });
    // The name must be known before create(), which evaluates the bindings. The vehicle is
    // declared before the engine and so outlives it.
    engine.rootContext()->setContextProperty(QStringLiteral("vehicle"), &vehicle);
    QQmlComponent component(&engine);
    component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/TelemetryQml.qml")));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    for (const QQmlError &warning : std::as_const(warnings)) {
        qWarning() << warning.toString();
    }
    // Checked after the loop, because a failing QVERIFY returns at once and would hide the printed
    // warnings.
    QVERIFY(warnings.isEmpty());
    for (int i = 0; i < bindings.size(); ++i) {
        QCOMPARE(object->property(qPrintable(QStringLiteral("b%1").arg(i))).toString(),
                 bindings[i].second->cookedValueString());
    }
}

OBK_REGISTER_TEST(TelemetryQmlTest);
#include "TelemetryQmlTest.moc"
