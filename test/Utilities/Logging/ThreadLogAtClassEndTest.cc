#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtTest/QTest>

#include <array>
#include <atomic>
#include <thread>

// Threads of the program may log while a test class ends: a joystick's polling thread that finds
// its device unplugged by the case's cleanup, a GStreamer thread. The test process must end
// cleanly all the same. The case runs itself in child processes whose threads log without a
// pause through the class's end; each child must exit with code 0.
class ThreadLogAtClassEndTest : public QObject
{
    Q_OBJECT

private slots:
    void threadsLoggingThroughClassEnd();

private:
    static constexpr const char *childFlag = "OBK_THREAD_LOG_CHILD";
    static constexpr int kChildren = 10;
};

namespace {

std::atomic<bool> stopLogging{false};
std::atomic<int> logged{0};
std::array<std::thread, 4> loggers;

} // namespace

void ThreadLogAtClassEndTest::threadsLoggingThroughClassEnd()
{
    if (qEnvironmentVariableIsSet(childFlag)) {
        for (std::thread &thread : loggers) {
            thread = std::thread([] {
                while (!stopLogging.load()) {
                    qWarning("a worker's message");
                    logged.fetch_add(1);
                }
            });
        }
        // They log on until the class has ended.
        OBKTest::atClassEnd([] {
            stopLogging.store(true);
            for (std::thread &thread : loggers) {
                thread.join();
            }
            return true;
        });
        QTRY_VERIFY(logged.load() > 0);
        return;
    }
    // Four threads in the message handler at once lost the race in most runs before the fix: ten
    // children leave no doubt.
    for (int run = 0; run < kChildren; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(childFlag), QStringLiteral("1"));
        env.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setStandardOutputFile(QProcess::nullDevice());
        // Every message written, so that each one goes through the test's loggers.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--obk-class"), QStringLiteral("ThreadLogAtClassEndTest"), QStringLiteral("-maxwarnings"),
                     QStringLiteral("0"), QStringLiteral("threadsLoggingThroughClassEnd")});
        QVERIFY2(child.waitForFinished(OBKTest::peerStartMs * 4), qPrintable(QStringLiteral("run %1 did not end").arg(run)));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("run %1 ended with status %2, code %3")
                                .arg(run)
                                .arg(int(child.exitStatus()))
                                .arg(child.exitCode())));
    }
}

OBK_REGISTER_TEST(ThreadLogAtClassEndTest);
#include "ThreadLogAtClassEndTest.moc"
