#include "Utilities/Platform/SignalHandler.h"

#include "common/OrbiskProcess.h"
#include "common/OBKTestMain.h"

#include <QtTest/QtTest>

#include <csignal>

// The handler is exercised in the real program: a signal to this test process
// would end the test run.
class SignalHandlerTest : public QObject
{
    Q_OBJECT

private slots:
    void firstSignalQuitsInOrder_data();
    void firstSignalQuitsInOrder();
    void secondSignalEndsAtOnce();

private:
    static constexpr char kReady[] = "Starting application event loop";
};

void SignalHandlerTest::firstSignalQuitsInOrder_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void SignalHandlerTest::firstSignalQuitsInOrder()
{
    QFETCH(int, signalNumber);

    const OrbiskProcess::Home home;
    OrbiskProcess orbisk(home);
    QVERIFY(orbisk.start({"--allow-multiple", "--logging:Main,API.OBKApplication,Utilities.SignalHandler"}));
    QVERIFY2(orbisk.waitForOutput(QLatin1String(kReady)), qPrintable(orbisk.output()));

    QCOMPARE(::kill(pid_t(orbisk.pid()), signalNumber), 0);
    QVERIFY(orbisk.waitForFinished());
    const QString output = orbisk.output();
    QCOMPARE(orbisk.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orbisk.exitCode(), 0);
    // The whole shut-down ran, and the main window was not asked: its close checks may ask the
    // operator a question nobody answers when a signal comes.
    QVERIFY2(!output.contains(QStringLiteral("Quit event")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("Exiting main")), qPrintable(output));
    QVERIFY(!output.contains(QStringLiteral("Caught second SIGINT")));
}

void SignalHandlerTest::secondSignalEndsAtOnce()
{
#if defined(__SANITIZE_THREAD__)
    // The thread checker runs a signal's handler only when the thread the signal landed on next
    // enters checked code; a thread waiting inside Qt may not do so before the orderly quit has
    // ended, so whether the second signal comes first is the checker's doing, not the program's.
    QSKIP("the thread checker delays signal handlers");
#endif
    const OrbiskProcess::Home home;
    OrbiskProcess orbisk(home);
    QVERIFY(orbisk.start({"--allow-multiple", "--logging:Main"}));
    QVERIFY2(orbisk.waitForOutput(QLatin1String(kReady)), qPrintable(orbisk.output()));

    // Both signals must be waiting before the program runs on, or the orderly
    // quit of the first might finish before the second arrives. Two different
    // signals, because a pending signal is not queued twice.
    const pid_t pid = pid_t(orbisk.pid());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    QCOMPARE(::kill(pid, SIGINT), 0);
    QCOMPARE(::kill(pid, SIGTERM), 0);
    QCOMPARE(::kill(pid, SIGCONT), 0);

    QVERIFY(orbisk.waitForFinished());
    const QString output = orbisk.output();
    QCOMPARE(orbisk.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orbisk.exitCode(), 0);
    QVERIFY2(output.contains(QStringLiteral("Caught second SIGINT\u2014exiting immediately")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("Exiting main")), qPrintable(output));
}

OBK_REGISTER_TEST(SignalHandlerTest);
#include "SignalHandlerTest.moc"
