/*
 * Forks a child for each case, lets it die of a fatal signal with the fault hooks installed, and
 * checks from the parent both what it wrote to standard error and how it ended. The data-driven
 * test raises each signal directly, while the null write gets SIGSEGV from a real bad memory
 * access. Both go through one helper that returns the collected text together with the wait
 * status.
 */
#include "Utilities/Platform/FaultHooks.h"

#include "common/OBKTestMain.h"

#include <QtTest/QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class FaultHooksTest : public QObject
{
    Q_OBJECT

private slots:
    void fatalSignalWritesOneLineAndDies_data();
    void fatalSignalWritesOneLineAndDies();
    void nullPointerWrite();

private:
    struct ChildEnd
    {
        QByteArray stderrText;
        int status = 0;
    };
    // Forks; the child installs the hooks, sends its standard error into a pipe
    // and runs the given crash. Only async-signal-safe calls run in the child.
    static ChildEnd runCrashingChild(void (*crash)(int), int signalNumber);
    static void raiseSignal(int signalNumber) { ::raise(signalNumber); }
    static void writeThroughNull(int);
};

// The write through null is the crash under test: the undefined-behaviour
// checks would report and end the child before the signal it is about.
__attribute__((no_sanitize("null"))) void FaultHooksTest::writeThroughNull(int)
{
    // The pointer itself is volatile too, so the compiler has to load it and cannot conclude that
    // the store goes to null and drop or replace it.
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}

FaultHooksTest::ChildEnd FaultHooksTest::runCrashingChild(void (*crash)(int), int signalNumber)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDERR_FILENO);
        // A crash on purpose should leave no core file behind, hence the limit of zero.
        const struct rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        FaultHooks::install();
        crash(signalNumber);
        ::_exit(99);
    }
    ::close(fds[1]);
    ChildEnd end;
    char buffer[256];
    ssize_t n = 0;
    // End of file comes only once every write end is closed. That is why the parent has closed its
    // own copy above; otherwise this read would block after the child's death.
    while ((n = ::read(fds[0], buffer, sizeof(buffer))) > 0) {
        end.stderrText.append(buffer, n);
    }
    ::close(fds[0]);
    ::waitpid(child, &end.status, 0);
    return end;
}

void FaultHooksTest::fatalSignalWritesOneLineAndDies_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("SIGSEGV") << SIGSEGV << QByteArray("OBK: fatal signal SIGSEGV\n");
    QTest::newRow("SIGABRT") << SIGABRT << QByteArray("OBK: fatal signal SIGABRT\n");
    QTest::newRow("SIGFPE") << SIGFPE << QByteArray("OBK: fatal signal SIGFPE\n");
    QTest::newRow("SIGBUS") << SIGBUS << QByteArray("OBK: fatal signal SIGBUS\n");
    QTest::newRow("SIGILL") << SIGILL << QByteArray("OBK: fatal signal SIGILL\n");
}

void FaultHooksTest::fatalSignalWritesOneLineAndDies()
{
    QFETCH(int, signalNumber);
    QFETCH(QByteArray, line);

    const ChildEnd end = runCrashingChild(&FaultHooksTest::raiseSignal, signalNumber);
    QCOMPARE(end.stderrText, line);
    // A child that outlived the crash would leave through _exit(99) and fail here.
    QVERIFY(WIFSIGNALED(end.status));
    QCOMPARE(WTERMSIG(end.status), signalNumber);
}

void FaultHooksTest::nullPointerWrite()
{
    const ChildEnd end = runCrashingChild(&FaultHooksTest::writeThroughNull, 0);
    QCOMPARE(end.stderrText, QByteArray("OBK: fatal signal SIGSEGV\n"));
    QVERIFY(WIFSIGNALED(end.status));
    QCOMPARE(WTERMSIG(end.status), SIGSEGV);
}

OBK_REGISTER_TEST(FaultHooksTest);
#include "FaultHooksTest.moc"
