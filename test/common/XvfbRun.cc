#include "XvfbRun.h"

#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "API/OBKCorePlugin.h"
#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cstdio>
#include <memory>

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

static QString &screenGeometry()
{
    static QString geometry = QStringLiteral("1024x768x24");
    return geometry;
}

void setScreenSize(int width, int height)
{
    screenGeometry() = QStringLiteral("%1x%2x24").arg(width).arg(height);
}

// The display number of the X server this test process shares between its cases, started on first
// use and again if it has ended; empty if it does not start. The cases take it in turn, one after
// another, and leave no window behind; the server's start (seconds on a busy machine) is paid
// once. The server ends with the application object.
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
                                           screenGeometry()});
    number = OBKTest::waitForPeerLine(*server, {}, OBKTest::peerStartMs, error);
    if (number.isEmpty()) {
        delete server.data();
    }
    return number;
}

void runCurrentCaseOnDisplay(const char *envFlag, const char *testClass, Drawing drawing, Child child)
{
    // One row of a data-driven case: the child runs that row only.
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *tag = QTest::currentDataTag()) {
        function += QLatin1Char(':') + QString::fromLocal8Bit(tag);
    }
    runCaseOnDisplay(envFlag, testClass, qPrintable(function), drawing, child);
}

// The child process on the display that runs this test class's cases, one after another, each
// with its own init and cleanup (its own window, links and scripted vehicles), so that the
// program's start, the X connection and what Qt loads once are paid once per class, not per case.
// A case that fails ends it: the next case starts a new one, as does another class or drawing.
// When the class has run, the child is asked to end and must end cleanly (exit code 0: no crash
// and no leak report while quitting).
class CaseServer
{
public:
    static CaseServer &instance()
    {
        static CaseServer server;
        return server;
    }

    // Runs `function` in the child for `key` (started with `env` when there is none); the child's
    // output for that case, and whether it passed.
    bool run(const QString &key, const QProcessEnvironment &env, const char *testClass, const QString &function,
             int timeoutMs, QString *output)
    {
        if (_process && (_key != key || _process->state() != QProcess::Running)) {
            end(nullptr);
        }
        if (!_process) {
            start(key, env, testClass);
        }
        const qsizetype from = _output.size();
        _process->write(function.toLocal8Bit() + '\n');
        const QString endMarker = QStringLiteral("\n%1 ").arg(QLatin1String(OBKTest::caseEndMarker));
        QDeadlineTimer deadline(timeoutMs);
        qsizetype markerAt = -1;
        while ((markerAt = _output.indexOf(endMarker, from)) < 0 || !_output.mid(markerAt + 1).contains(QLatin1Char('\n'))) {
            if (_process->state() != QProcess::Running || deadline.hasExpired()) {
                break;
            }
            _process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            _output += QString::fromLocal8Bit(_process->readAll());
        }
        _output += QString::fromLocal8Bit(_process->readAll());
        if (markerAt < 0) {
            // Crashed, hung or ended: everything it wrote for this case, then a fresh child next.
            const bool hung = _process->state() == QProcess::Running;
            *output = _output.mid(from) +
                      (hung ? QStringLiteral("\n(the case did not end in time)") : exitText(*_process));
            end(nullptr);
            return false;
        }
        *output = _output.mid(from, markerAt - from);
        const bool passed = _output.mid(markerAt + endMarker.size()).section(QLatin1Char('\n'), 0, 0).trimmed() ==
                            QStringLiteral("0");
        if (!passed) {
            // What a failed case left behind must not reach the next one.
            end(nullptr);
        }
        return passed;
    }

    // Asks the child to end once its input ends; true when it ended by itself with exit code 0 (or
    // there was none). What it wrote while ending goes to `output`.
    bool end(QString *output)
    {
        if (!_process) {
            return true;
        }
        const qsizetype from = _output.size();
        _process->closeWriteChannel();
        const bool finished = _process->waitForFinished(OBKTest::peerStartMs * 4);
        if (!finished) {
            _process->kill();
            _process->waitForFinished();
        }
        _output += QString::fromLocal8Bit(_process->readAll());
        const bool clean = finished && _process->exitStatus() == QProcess::NormalExit && _process->exitCode() == 0;
        if (output) {
            // A checker's report written during a case that passed only fails the child's exit code:
            // it is shown here with the end, which alone would not say what was found.
            *output = (clean ? QString() : checkerReports(_output.left(from))) + _output.mid(from) +
                      (finished ? exitText(*_process) : QStringLiteral("\n(did not end in time)"));
        }
        _process.reset();
        _output.clear();
        _key.clear();
        return clean;
    }

private:
    void start(const QString &key, const QProcessEnvironment &env, const char *testClass)
    {
        _key = key;
        _process = std::make_unique<QProcess>();
        QProcessEnvironment serving = env;
        serving.insert(QLatin1String(OBKTest::caseServerVariable), QStringLiteral("1"));
        _process->setProcessEnvironment(serving);
        _process->setProcessChannelMode(QProcess::MergedChannels);
        _process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--obk-class"), QLatin1String(testClass)});
        (void) _process->waitForStarted(OBKTest::peerStartMs);
        // Checked once the class has run: the child must also quit cleanly.
        OBKTest::atClassEnd([testClass] {
            QString output;
            if (instance().end(&output)) {
                return true;
            }
            std::fprintf(stderr, "FAIL!  : %s: the child on the display did not end cleanly:\n%s\n", testClass,
                         qPrintable(output));
            return false;
        });
    }

    // Every address, leak or thread checker report in `text`, each from its first line to its summary.
    static QString checkerReports(const QString &text)
    {
        static const QRegularExpression start(QStringLiteral("(WARNING: ThreadSanitizer|ERROR: (Address|Leak)Sanitizer)"));
        QString reports;
        qsizetype at = text.indexOf(start);
        while (at >= 0) {
            const qsizetype summary = text.indexOf(QLatin1String("SUMMARY: "), at);
            const qsizetype end = summary < 0 ? text.size() : text.indexOf(QLatin1Char('\n'), summary);
            const qsizetype stop = end < 0 ? text.size() : end + 1;
            reports += text.mid(at, stop - at);
            at = text.indexOf(start, stop);
        }
        return reports;
    }

    static QString exitText(const QProcess &process)
    {
        return QStringLiteral("\n(exit status %1, code %2)").arg(int(process.exitStatus())).arg(process.exitCode());
    }

    std::unique_ptr<QProcess> _process;
    QString _key;
    QString _output;
};

void runCaseOnDisplay(const char *envFlag, const char *testClass, const char *function, Drawing drawing, Child child)
{
    QString error;
    const QByteArray number = sharedDisplay(&error);
    QVERIFY2(!number.isEmpty(), qPrintable(QStringLiteral("Xvfb did not start: %1").arg(error)));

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
    // Nor are the firmware servers' lists, which the firmware page fetches as it opens (the
    // ArduPilot manifest was asked of its outside host). A case that serves them sets its own.
    for (const char *name : {"OBK_PX4_FIRMWARE_SERVER", "OBK_ARDUPILOT_FIRMWARE_SERVER"}) {
        if (!env.contains(QLatin1String(name))) {
            env.insert(QLatin1String(name), QStringLiteral("http://127.0.0.1:9"));
        }
    }
    // The case may run nearly as long as this function's own watchdog allows (raised for sanitizer
    // runs and for the slowest window tests).
    const int caseMs = qMax(240000, qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT") - 30000);
    const QString key = QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(envFlag), QLatin1String(testClass),
                                                          QString::number(int(drawing)), QString::fromLatin1(number));
    const QString caseName = QString::fromLatin1(function);
    const bool alone = child == Child::Fresh || qEnvironmentVariableIsSet("OBK_WINDOW_CASE_PER_PROCESS");
    // A child that does not end cleanly: its checker reports and what it wrote while ending, whole
    // (a failure message is cut short).
    const auto endedCleanly = [] {
        QString ending;
        if (CaseServer::instance().end(&ending)) {
            return true;
        }
        std::fprintf(stderr, "%s\n", qPrintable(ending));
        return false;
    };
    if (alone) {
        // What the earlier cases' child says as it ends is theirs, but shown here.
        QVERIFY2(endedCleanly(), "the child of the earlier cases did not end cleanly (its output above)");
    }
    QString output;
    const bool passed = CaseServer::instance().run(key, env, testClass, caseName, caseMs, &output);
    if (!passed) {
        // Whole: a failure message is cut short.
        std::fprintf(stderr, "%s\n", qPrintable(output));
        QFAIL(qPrintable(output.right(1500)));
    }
    if (alone) {
        QVERIFY2(endedCleanly(), "the child did not end cleanly (its output above)");
    }
    // A case that skipped itself passes without having run.
    QVERIFY2(output.contains(QStringLiteral("PASS   : %1::%2(").arg(QLatin1String(testClass), caseName.section(QLatin1Char(':'), 0, 0))),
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
