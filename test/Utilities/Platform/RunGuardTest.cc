/*
 * Checks the lock that keeps a second instance from running, first on RunGuard objects within this
 * process and then on real program processes. The process test gives all its instances one home,
 * so that they compete for the same lock file, and follows that lock through refusal, a killed
 * holder and takeover.
 */
#include "Utilities/Platform/RunGuard.h"

#include "common/OrbiskProcess.h"
#include "common/OBKTestMain.h"

#include <QtTest/QtTest>

#include <csignal>

class RunGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void lockFileInPrivateRuntimeFolder();
    void oneHolderPerKey();
    void secondInstance();

private:
    static constexpr char kSecondInstanceText[] =
        "Error: A second instance of OBK-Brakka-Mod is already running. Please close the other instance and try again.";
};

void RunGuardTest::lockFileInPrivateRuntimeFolder()
{
    // SHA-1 of "OBK-Brakka-Mod RunGuardKey_lock", computed with sha1sum.
    QCOMPARE(RunGuard::lockFileName(QStringLiteral("OBK-Brakka-Mod RunGuardKey")),
             QStringLiteral("/obk-b5ffce699e380539f83d12726e2ba55473377aee.lock"));

    // The user's runtime folder (private), never the shared temporary folder.
    const QString dir = RunGuard::lockDir();
    QCOMPARE(dir, qEnvironmentVariable("XDG_RUNTIME_DIR"));
    QVERIFY(!dir.startsWith(QDir::tempPath()));
    // Masks out the permission bits of group and others; the result must be empty, so a folder
    // with mode 0700 passes and one with 0750 does not.
    QCOMPARE(QFileInfo(dir).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup
                                              | QFileDevice::WriteGroup),
             QFileDevice::Permissions());
}

void RunGuardTest::oneHolderPerKey()
{
    RunGuard first(QStringLiteral("RunGuardTest key"));
    RunGuard second(QStringLiteral("RunGuardTest key"));
    RunGuard other(QStringLiteral("RunGuardTest other key"));

    QVERIFY(first.tryToRun());
    QVERIFY(first.tryToRun()); // holding it already counts
    QVERIFY(QFile::exists(first.lockFilePath()));
    QVERIFY(!second.tryToRun());
    QVERIFY(other.tryToRun());

    // Releasing removes the file as well as the lock, and the guard refused above can then succeed
    // with a new try.
    first.release();
    QVERIFY(!QFile::exists(first.lockFilePath()));
    QVERIFY(second.tryToRun());
}

void RunGuardTest::secondInstance()
{
    const OrbiskProcess::Home home;
    OrbiskProcess running(home);
    // Started without the boot test option, this instance stays in its event loop and holds the
    // lock during the checks below.
    QVERIFY(running.start({"--logging:Main"}));
    QVERIFY2(running.waitForOutput(QStringLiteral("Starting application event loop")), qPrintable(running.output()));

    OrbiskProcess second(home);
    QVERIFY(second.run({"--simple-boot-test"}));
    QVERIFY2(second.output().contains(QLatin1String(kSecondInstanceText)), qPrintable(second.output()));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    // An exit status keeps only the low eight bits, so -1 arrives as 255.
    QCOMPARE(second.exitCode(), 255); // main() returned -1

    OrbiskProcess allowed(home);
    QVERIFY(allowed.run({"--simple-boot-test", "--allow-multiple"}));
    QCOMPARE(allowed.exitCode(), 0);

    // A lock left by a killed instance is taken over.
    QVERIFY(::kill(pid_t(running.pid()), SIGKILL) == 0);
    QVERIFY(running.waitForFinished());
    QCOMPARE(running.exitStatus(), QProcess::CrashExit);
    // SIGKILL gives the process no chance to clean up, so its lock file must still be there.
    // Without it the next start would not test a takeover.
    QVERIFY(QDir(home.path() + QStringLiteral("/runtime")).entryList({"obk-*.lock"}, QDir::Files).size() == 1);

    OrbiskProcess next(home);
    QVERIFY(next.run({"--simple-boot-test"}));
    QVERIFY2(!next.output().contains(QLatin1String(kSecondInstanceText)), qPrintable(next.output()));
    QCOMPARE(next.exitCode(), 0);
    // The instance that took the lock over ended normally and removed the file.
    QVERIFY(QDir(home.path() + QStringLiteral("/runtime")).entryList({"obk-*.lock"}, QDir::Files).isEmpty());
}

OBK_REGISTER_TEST(RunGuardTest);
#include "RunGuardTest.moc"
