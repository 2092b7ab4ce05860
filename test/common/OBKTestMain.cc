#include "OBKTestMain.h"

#include "OBKApplication.h"
#include "QmlControls/OBKControlsStyle.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace {

std::map<std::string, OBKTest::Factory> &registry()
{
    static std::map<std::string, OBKTest::Factory> tests;
    return tests;
}

// Tests never touch the user's files: every standard location points into a
// private temporary HOME that is removed when the run ends.
void isolateHome(const QString &home)
{
    const QByteArray h = QFile::encodeName(home);
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_STATE_HOME", h + "/.local/state");
    qputenv("XDG_RUNTIME_DIR", h + "/runtime");
    qputenv("TMPDIR", h + "/tmp");
    for (const char *sub : {"/.config", "/.local/share", "/.cache", "/.local/state", "/runtime", "/tmp"}) {
        QDir().mkpath(home + QLatin1String(sub));
    }
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Caches that only make work go faster, shared by every test process of this build tree (and the
// programs those start) instead of being rebuilt in each fresh HOME. Each is checked against its
// sources when read and written aside and renamed into place, so parallel tests read whole ones:
// - GStreamer's plug-in registry: rebuilding it runs the plug-in scanner, which loads every plug-in
//   and costs more than the rest of a window's start (a test that checks the registry the program
//   keeps for itself unsets the variable);
// - Mesa's shader cache: the software rasteriser compiles each shader to machine code with LLVM;
// - the QML disk cache: the main window's QML compiled to byte code, checked against each file's
//   time stamp and the types it uses.
void shareBuildTreeCaches()
{
    const struct {
        const char *variable;
        const char *path;
    } caches[] = {
        {"GST_REGISTRY", OBK_TEST_BINARY_DIR "/tests-gstreamer-registry.bin"},
        {"MESA_SHADER_CACHE_DIR", OBK_TEST_BINARY_DIR "/tests-mesa-shader-cache"},
        {"QML_DISK_CACHE_PATH", OBK_TEST_BINARY_DIR "/tests-qml-cache"},
    };
    for (const auto &cache : caches) {
        if (!qEnvironmentVariableIsSet(cache.variable)) {
            qputenv(cache.variable, cache.path);
        }
    }
}

std::vector<std::function<bool()>> &classEndChecks()
{
    static std::vector<std::function<bool()>> checks;
    return checks;
}

int runClassEndChecks()
{
    std::vector<std::function<bool()>> checks;
    checks.swap(classEndChecks());
    int failures = 0;
    for (const auto &check : checks) {
        failures += check() ? 0 : 1;
    }
    return failures;
}

// Qt Test's message handler writes through its loggers, which qCleanup() deletes right after it
// puts the earlier handler back: a message that a thread of the program (a joystick's polling
// thread, a GStreamer thread) sent a moment before is then written through a deleted logger, and
// the process crashes as it ends. Messages reach Qt Test's handler through this gate instead,
// which closes before qCleanup(), once the messages in flight are through; later ones take the
// handler that was there before the class ran.
namespace TestLogGate {

// A standard lock, not Qt's: the thread checker sees this one.
std::shared_mutex lock;
QtMessageHandler testHandler = nullptr;
QtMessageHandler outsideHandler = nullptr;

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    std::shared_lock locker(lock);
    if (testHandler) {
        testHandler(type, context, message);
        return;
    }
    locker.unlock();
    outsideHandler(type, context, message);
}

} // namespace TestLogGate

// QTest::qExec() with the gate around the run.
int execClass(QObject *test, const QStringList &arguments)
{
    QList<QByteArray> bytes;
    std::vector<char *> argv;
    for (const QString &argument : arguments) {
        bytes.append(argument.toLocal8Bit());
    }
    for (QByteArray &argument : bytes) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // Qt's default handler when none is set.
    TestLogGate::outsideHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(TestLogGate::outsideHandler);
    QTest::qInit(test, int(bytes.size()), argv.data());
    {
        const std::lock_guard locker(TestLogGate::lock);
        TestLogGate::testHandler = qInstallMessageHandler(&TestLogGate::handle);
    }
    const int failures = QTest::qRun();
    {
        const std::lock_guard locker(TestLogGate::lock);
        TestLogGate::testHandler = nullptr;
    }
    QTest::qCleanup();
    return failures;
}

// The cases named on standard input, one after another, on one test object: what a parent test
// process asks of its child on a display (see XvfbRun::runCaseOnDisplay).
int serveCases(QObject *test, const QString &program)
{
    int failures = 0;
    char line[512];
    while (std::fgets(line, sizeof line, stdin)) {
        const QString function = QString::fromLocal8Bit(line).trimmed();
        if (function.isEmpty()) {
            break;
        }
        const int failed = execClass(test, {program, function});
        failures += failed;
        std::fflush(stderr);
        std::printf("\n%s %d\n", OBKTest::caseEndMarker, failed);
        std::fflush(stdout);
    }
    return failures;
}

} // namespace

void OBKTest::atClassEnd(std::function<bool()> check)
{
    classEndChecks().push_back(std::move(check));
}

bool OBKTest::registerTest(const char *className, Factory factory)
{
    registry()[className] = std::move(factory);
    return true;
}

int main(int argc, char *argv[])
{
    // The program's default language is not English: pin it for the tests.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    auto home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/obk-test-XXXXXX"));
    if (!home->isValid()) {
        std::fprintf(stderr, "cannot create a temporary HOME\n");
        return 1;
    }
    isolateHome(home->path());
    shareBuildTreeCaches();

    std::string only;
    QStringList qtestArgs;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--obk-class") == 0 && i + 1 < argc) {
            only = argv[++i];
            continue;
        }
        qtestArgs << QString::fromLocal8Bit(argv[i]);
    }

    QStandardPaths::setTestModeEnabled(true);
    // A widgets application: Qt Test's event helpers and the chart views
    // reach the application object as one.
    QApplication app(argc, argv);
    // As the program names itself: without an organisation, QSettings reports every write as failed.
    QCoreApplication::setOrganizationName(QString::fromLatin1(OBKApplication::kOrganizationName));
    // Pages that name the program (window title, firmware page) show its name, not the test's.
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(OBKApplication::kApplicationDisplayName));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Pages and controls draw in the program's style, before any of them loads.
    OBKControlsStyle::apply();

    int failures = 0;
    bool ran = false;
    for (auto &[name, factory] : registry()) {
        if (!only.empty() && name != only) {
            continue;
        }
        ran = true;
        std::unique_ptr<QObject> test(factory());
        if (qEnvironmentVariableIsSet(OBKTest::caseServerVariable)) {
            failures += serveCases(test.get(), qtestArgs.value(0));
        } else {
            failures += execClass(test.get(), qtestArgs);
        }
        failures += runClassEndChecks();
    }
    if (!ran) {
        std::fprintf(stderr, "no test class named '%s'\n", only.c_str());
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
