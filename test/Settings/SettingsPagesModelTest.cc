/*
 * Builds small QML snippets in one shared engine and inspects the resulting objects from C++. The
 * engine is made once in initTestCase() and both tests reach it through create(), so they load
 * under the same import path and image provider. One test walks the page model row by row, the
 * other loads one block per data row.
 */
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
    // Callers pass only the element, such as "SettingsPagesModel {}"; the imports it needs are put
    // in front here.
    component.setData("import QtQuick\nimport Orbisk.AppSettings\n" + qml, QUrl());
    // A snippet that fails to compile or instantiate gives null. The error text is logged here
    // because the caller's check shows only that the pointer was null.
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        qWarning() << component.errorString();
    }
    return object;
}

void SettingsPagesModelTest::everyPageIconIsShipped()
{
    const std::unique_ptr<QObject> model = create("SettingsPagesModel {}");
    QVERIFY(model);
    const int count = model->property("count").toInt();
    // Without this an empty model, or a missing count property read as 0, would skip the loop and
    // report no missing icons.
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
        // QFile wants the ":/" form of a resource path: dropping three characters turns
        // "qrc:/qmlimages/a.svg" into ":/qmlimages/a.svg". An empty icon fails the prefix test and
        // is listed as missing too.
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
    // Connected before the block is created, so warnings raised during its creation are collected
    // as well.
    const QMetaObject::Connection connection =
        connect(_engine.get(), &QQmlEngine::warnings, this, [&warnings](const QList<QQmlError> &errors) {
            for (const QQmlError &error : errors) {
                warnings.append(error.toString());
            }
        });
    _engine->setOutputWarningsToStandardError(false);
    const std::unique_ptr<QObject> block = create(qml);
    QVERIFY(block);
    // Lets work queued during creation run while warnings are still being collected.
    QCoreApplication::processEvents();
    disconnect(connection);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

OBK_REGISTER_TEST(SettingsPagesModelTest);
#include "SettingsPagesModelTest.moc"
