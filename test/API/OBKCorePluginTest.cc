#include "API/OBKCorePlugin.h"

#include "common/OBKTestMain.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QtTest>

class OBKCorePluginTest : public QObject
{
    Q_OBJECT

private slots:
    void instanceIsShared();
    void startUpAddresses();
    void mainWindowContract();
};

void OBKCorePluginTest::instanceIsShared()
{
    OBKCorePlugin *plugin = OBKCorePlugin::instance();
    QVERIFY(plugin);
    QCOMPARE(OBKCorePlugin::instance(), plugin);
    plugin->releaseVideoSink(nullptr); // ignored
}

void OBKCorePluginTest::startUpAddresses()
{
    OBKCorePlugin *plugin = OBKCorePlugin::instance();
    // No stable-version file in this edition: the start-up check stops at once.
    QVERIFY(plugin->stableVersionCheckFileUrl().isEmpty());
    QVERIFY(plugin->downloadPageUrl().startsWith(QLatin1String("https://")));
    QVERIFY(plugin->downloadPageUrl().endsWith(QLatin1Char('/')));
}

// The functions and property the application object calls on the main window.
void OBKCorePluginTest::mainWindowContract()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    std::unique_ptr<QQmlApplicationEngine> engine(OBKCorePlugin::instance()->createQmlApplicationEngine(nullptr));
    QVERIFY(engine->importPathList().contains(QStringLiteral("qrc:/qml")));
    QVERIFY(engine->rootContext()->contextProperty(QStringLiteral("joystickManager")).value<QObject *>());

    OBKCorePlugin::instance()->createRootWindow(engine.get());
    QCOMPARE(engine->rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    QVERIFY(window);
    QCOMPARE(window->property("_forceClose"), QVariant(false));

    const QVariant title(QStringLiteral("Title"));
    const QVariant text(QStringLiteral("Text"));
    QVERIFY(QMetaObject::invokeMethod(window, "_showMessageDialog", Q_ARG(QVariant, title), Q_ARG(QVariant, text)));
    QVERIFY(QMetaObject::invokeMethod(window, "_showRebootVehicleDialog", Q_ARG(QVariant, title), Q_ARG(QVariant, text)));
    QVERIFY(QMetaObject::invokeMethod(window, "showCriticalVehicleMessage", Q_ARG(QVariant, text)));

    // With no unsaved work the close is allowed and marks itself forced.
    QVERIFY(window->close());
    QCOMPARE(window->property("_forceClose"), QVariant(true));
}

OBK_REGISTER_TEST(OBKCorePluginTest);
#include "OBKCorePluginTest.moc"
