#include "XvfbRun.h"

#include "common/OBKTestHelpers.h"

#include "API/OBKCorePlugin.h"
#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace XvfbRun {

bool onDisplay(const char *envFlag)
{
    return qEnvironmentVariableIsSet(envFlag);
}

void requireXvfb()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        QFAIL("Xvfb is missing: scripts/setup.sh installs it");
    }
}

void prepareWindowProcess(const char *envFlag)
{
    if (!onDisplay(envFlag)) {
        requireXvfb();
        return;
    }
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    SettingsTestHelpers::useIniSettingsFile();
}

void freshWindowSettings()
{
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
    AppSettings *app = SettingsManager::instance()->appSettings();
    app->qLocaleLanguage()->setRawValue(75);
    app->firstRunPromptIdsMarkIdAsShown(OBKCorePlugin::initialSetupPromptId());
}

QQuickWindow *createMainWindow(std::unique_ptr<QQmlApplicationEngine> &engine)
{
    engine.reset(OBKCorePlugin::instance()->createQmlApplicationEngine(nullptr));
    QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/qml/Orbisk/MainWindow.qml")));
    auto *window = qobject_cast<QQuickWindow *>(component.create(engine->rootContext()));
    if (!window) {
        qWarning() << component.errorString();
    }
    return window;
}

// Depth first, in the order the items stand in the tree.
static void collectVisibleNames(QQuickItem *item, const QString &prefix, QStringList &names)
{
    if (!item->isVisible()) {
        return;
    }
    if (item->objectName().startsWith(prefix)) {
        names.append(item->objectName());
    }
    for (QQuickItem *child : item->childItems()) {
        collectVisibleNames(child, prefix, names);
    }
}

QStringList visibleNames(QQuickItem *root, const QString &prefix)
{
    QStringList names;
    collectVisibleNames(root, prefix, names);
    return names;
}

// For a child drawing a Qt Quick 3D scene, which Qt Quick's software renderer cannot draw: it keeps
// Qt's GL path (see OBKTest::xServerQuickBackend). In the address-checked build that child unwinds
// allocations by frame pointers only, which never takes the unwinder's lock the GL driver holds;
// its leaks go unchecked there, since their stacks stop at the first library built without frame
// pointers and the suppressions cannot tell the libraries' own apart. (Mesa's interpreting
// rasteriser compiles no shaders and would keep full stacks, but is far too slow there.)
static void useSceneDriver(QProcessEnvironment &env)
{
#if defined(__SANITIZE_ADDRESS__)
    // Later options win over earlier ones.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":fast_unwind_on_malloc=1:detect_leaks=0"));
#else
    Q_UNUSED(env);
#endif
}

// The display number of the X server this test process shares between its cases, started on first
// use and again if it has ended; empty if it does not start. The cases stay independent: each runs
// in a child process of its own, one after another, and leaves no window behind; only the server's
// start (seconds on a busy machine) is saved. The server ends with the application object.
static QByteArray sharedDisplay(QString *error)
{
    static QPointer<QProcess> server;
    static QByteArray number;
    if (server && server->state() == QProcess::Running) {
        return number;
    }
    delete server.data();
    server = new QProcess(QCoreApplication::instance());
    // The server picks a free display itself and writes its number to us.
    server->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1024x768x24")});
    number = OBKTest::waitForPeerLine(*server, {}, OBKTest::peerStartMs, error);
    if (number.isEmpty()) {
        delete server.data();
    }
    return number;
}

void runCurrentCaseOnDisplay(const char *envFlag, const char *testClass, Drawing drawing)
{
    runCaseOnDisplay(envFlag, testClass, QTest::currentTestFunction(), drawing);
}

void runCaseOnDisplay(const char *envFlag, const char *testClass, const char *function, Drawing drawing)
{
    QString error;
    const QByteArray number = sharedDisplay(&error);
    QVERIFY2(!number.isEmpty(), qPrintable(QStringLiteral("Xvfb did not start: %1").arg(error)));

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (drawing == Drawing::Scene3D) {
        useSceneDriver(env);
    } else if (!OBKTest::xServerQuickBackend().isEmpty()) {
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), OBKTest::xServerQuickBackend());
    }
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(number));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QLatin1String(envFlag), QStringLiteral("1"));
    // The pages may show a map: its tiles are never asked of an outside host.
    env.insert(QStringLiteral("OBK_MAP_ORIGINS"), OBKTest::localMapOrigins(env.value(QStringLiteral("OBK_MAP_ORIGINS"))));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--obk-class"), QLatin1String(testClass), QString::fromLatin1(function)});
    // The child may run nearly as long as this function's own watchdog allows (raised for sanitizer
    // runs and for the slowest window tests).
    const int childMs = qMax(240000, qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT") - 30000);
    const bool finished = run.waitForFinished(childMs);
    const QString output = QString::fromLocal8Bit(run.readAll());
    QVERIFY2(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
    // A case that skipped itself passes without having run.
    QVERIFY2(output.contains(QStringLiteral("PASS   : %1::%2(").arg(QLatin1String(testClass), QLatin1String(function))),
             qPrintable(output));
}

QQuickItem *find(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == objectName) {
            return item;
        }
        pending.append(item->childItems());
    }
    return nullptr;
}

QQuickItem *findVisible(QQuickItem *root, const QString &objectName, const QString &text)
{
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible()) {
            continue;
        }
        if (item->objectName() == objectName && (text.isEmpty() || item->property("text").toString() == text)) {
            return item;
        }
        pending.append(item->childItems());
    }
    return nullptr;
}

void click(QQuickItem *item)
{
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
}

bool clickWhenStill(QQuickWindow *window, const std::function<QQuickItem *()> &find, int timeoutMs)
{
    QQuickItem *item = nullptr;
    QPointF last(-1, -1);
    const bool still = QTest::qWaitFor(
        [&] {
            item = find();
            if (!item || !OBKTest::waitForFrameSwap(window, timeoutMs)) {
                return false;
            }
            const QPointF at = item->mapToScene(QPointF(0, 0));
            const bool same = at == last;
            last = at;
            return same;
        },
        timeoutMs);
    if (still) {
        click(item);
    }
    return still;
}

void slideToEnd(QQuickItem *slider)
{
    QVERIFY(slider);
    QQuickItem *knob = nullptr;
    for (QQuickItem *child : slider->childItems()) {
        if (child->objectName() == QLatin1String("knob")) {
            knob = child;
        }
    }
    QVERIFY(knob);
    QQuickWindow *window = slider->window();
    QPoint at = knob->mapToScene(QPointF(knob->width() / 2, knob->height() / 2)).toPoint();
    const QPoint end = slider->mapToScene(QPointF(slider->width() + 20, slider->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    while (at.x() < end.x()) {
        at.rx() += 10;
        QTest::mouseMove(window, at);
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace XvfbRun
