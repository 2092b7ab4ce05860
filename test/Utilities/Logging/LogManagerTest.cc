#include "common/OBKTestMain.h"

#include "Utilities/Logging/LogEntry.h"
#include "Utilities/Logging/LogManager.h"
#include "Utilities/Logging/LogModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

OBK_LOGGING_CATEGORY_ON(ObkLogManagerTestLog, "Utilities.ObkLogManagerTest", QtDebugMsg)

class LogManagerTest : public QObject
{
    Q_OBJECT

private:
    // Stands for the platform's default handler: what the console would print.
    static inline QStringList s_console;
    static inline QtMessageHandler s_qtestHandler = nullptr;
    static void consoleHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        s_console.append(qFormatLogMessage(type, context, message));
        s_qtestHandler(type, context, message);
    }

    std::unique_ptr<LogManager> _manager;

    const LogEntry *lastEntry() const
    {
        LogModel *model = _manager->model();
        return model->entryAt(model->rowCount() - 1);
    }

private slots:
    void init()
    {
        s_console.clear();
        s_qtestHandler = qInstallMessageHandler(&consoleHandler);
        _manager = std::make_unique<LogManager>();
        LogManager::installMessageHandler();
    }

    void cleanup()
    {
        _manager.reset();
        QVERIFY(!LogManager::instance());
        qInstallMessageHandler(s_qtestHandler);
        qSetMessagePattern(QString());
        LogManager::setLogOutput(false);
        qunsetenv("OBK_LOG_LEVEL");
        QLoggingCategory::setFilterRules(QString());
    }

    void consoleFirstThenRecord()
    {
        QCOMPARE(LogManager::instance(), _manager.get());
        const int line = __LINE__ + 1;
        qCWarning(ObkLogManagerTestLog) << "link lost";

        // The console line comes first, synchronously, in the program's pattern.
        QCOMPARE(s_console.size(), 1);
        const QRegularExpression console(
            QStringLiteral("^ *\\d+\\.\\d{3} Warning: link lost - Utilities\\.ObkLogManagerTest - \\((.+):(\\d+)\\)$"));
        const QRegularExpressionMatch consoleMatch = console.match(s_console.first());
        QVERIFY2(consoleMatch.hasMatch(), qPrintable(s_console.first()));
        QVERIFY(consoleMatch.captured(1).contains(QLatin1String("consoleFirstThenRecord")));
        QCOMPARE(consoleMatch.captured(2).toInt(), line);

        // The record arrives on the main thread through the event loop.
        QCOMPARE(_manager->model()->totalCount(), 0);
        QTRY_COMPARE(_manager->model()->totalCount(), 1);
        const LogEntry *entry = lastEntry();
        QCOMPARE(entry->level, LogEntry::Warning);
        QCOMPARE(entry->category, QStringLiteral("Utilities.ObkLogManagerTest"));
        QCOMPARE(entry->message, QStringLiteral("link lost"));
        QCOMPARE(entry->file, QStringLiteral("LogManagerTest.cc"));
        QCOMPARE(entry->line, line);
        QVERIFY(entry->function.contains(QLatin1String("consoleFirstThenRecord")));
        QVERIFY(qAbs(entry->timestamp.msecsTo(QDateTime::currentDateTime())) < 60000);
        QVERIFY(entry->elapsedMs > 0);
        const QRegularExpression record(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[W\\] Utilities\\.ObkLogManagerTest: link lost$"));
        QVERIFY2(record.match(entry->formatted).hasMatch(), qPrintable(entry->formatted));
        // Local wall-clock time, written without a zone.
        QCOMPARE(entry->timestamp.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
        QCOMPARE(entry->formatted.left(23), entry->timestamp.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    }

    void levelsAndUncategorisedMessages()
    {
        qCDebug(ObkLogManagerTestLog) << "d";
        qCInfo(ObkLogManagerTestLog) << "i";
        qCCritical(ObkLogManagerTestLog) << "c";
        qDebug() << "plain";
        QTRY_COMPARE(_manager->model()->totalCount(), 4);
        LogModel *model = _manager->model();
        QStringList labels;
        for (int row = 0; row < 4; ++row) {
            labels.append(model->index(row, 0).data().toString());
        }
        QCOMPARE(labels, (QStringList{"D d", "I i", "C c", "D plain"}));
        QCOMPARE(model->index(3, 0).data(LogModel::CategoryRole).toString(), QStringLiteral("default"));
    }

    void qtQuickReachesOnlyTheConsole()
    {
        QLoggingCategory quick("qt.quick.obktest");
        quick.setEnabled(QtDebugMsg, true);
        QLoggingCategory notQuick("obktest.qt.quick");
        notQuick.setEnabled(QtDebugMsg, true);
        qCDebug(quick) << "quick chatter";
        qCDebug(notQuick) << "kept";
        QCOMPARE(s_console.size(), 2);
        QTRY_COMPARE(_manager->model()->totalCount(), 1);
        QCOMPARE(lastEntry()->message, QStringLiteral("kept"));
    }

    void workerThreadMessageIsHandledOnMainThread()
    {
        quint64 workerId = 0;
        std::unique_ptr<QThread> worker(QThread::create([&workerId] {
            workerId = reinterpret_cast<quintptr>(QThread::currentThreadId());
            qCWarning(ObkLogManagerTestLog) << "from worker";
        }));
        QSignalSpy inserted(_manager->model(), &QAbstractItemModel::rowsInserted);
        worker->start();
        QVERIFY(worker->wait(5000));
        QTRY_COMPARE(_manager->model()->totalCount(), 1);
        QCOMPARE(lastEntry()->threadId, workerId);
        QVERIFY(lastEntry()->threadId != reinterpret_cast<quintptr>(QThread::currentThreadId()));
        QCOMPARE(inserted.count(), 1);
    }

    void sourceFileIsCutAfterLastSlash_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("file");
        QTest::newRow("slashes") << QByteArray("src/Comms/LinkManager.cc") << "LinkManager.cc";
        QTest::newRow("no slash") << QByteArray("LinkManager.cc") << "LinkManager.cc";
        QTest::newRow("back-slashes only") << QByteArray("C:\\src\\LinkManager.cc") << "C:\\src\\LinkManager.cc";
    }

    void sourceFileIsCutAfterLastSlash()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, file);
        const QMessageLogContext context(path.constData(), 12, "void f()", "Comms.LinkManager");
        LogManager::_messageHandler(QtInfoMsg, context, QStringLiteral("text"));
        QTRY_COMPARE(_manager->model()->totalCount(), 1);
        QCOMPARE(lastEntry()->file, file);
        QCOMPARE(lastEntry()->line, 12);
        QCOMPARE(lastEntry()->function, QStringLiteral("void f()"));
    }

    void logOutputEchoesToStandardError()
    {
        QTemporaryFile capture;
        QVERIFY(capture.open());
        std::fflush(stderr);
        const int savedStderr = ::dup(STDERR_FILENO);
        ::dup2(capture.handle(), STDERR_FILENO);
        LogManager::setLogOutput(true);
        qCWarning(ObkLogManagerTestLog) << "echoed";
        LogManager::setLogOutput(false);
        qCWarning(ObkLogManagerTestLog) << "not echoed";
        std::fflush(stderr);
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);

        capture.seek(0);
        // Once, in the console pattern (the process time may tick between the two renderings).
        const QString echoed = QString::fromLocal8Bit(capture.readAll());
        QCOMPARE(echoed.count(QLatin1Char('\n')), 1);
        const QString expected = s_console.first();
        QCOMPARE(echoed.mid(echoed.indexOf(QLatin1String(" Warning:"))),
                 expected.mid(expected.indexOf(QLatin1String(" Warning:"))) + QLatin1Char('\n'));
        QCOMPARE(s_console.size(), 2);
    }

    void environmentLogLevel_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QList<bool>>("enabled"); // debug, info, warning, critical

        QTest::newRow("trace") << QByteArray("trace") << true << QList<bool>{true, true, true, true};
        QTest::newRow("debug") << QByteArray("debug") << true << QList<bool>{true, true, true, true};
        QTest::newRow("info") << QByteArray("info") << true << QList<bool>{false, true, true, true};
        QTest::newRow("WARN with blanks") << QByteArray("  WARN ") << true << QList<bool>{false, false, true, true};
        QTest::newRow("error") << QByteArray("error") << true << QList<bool>{false, false, false, true};
        QTest::newRow("none") << QByteArray("none") << true << QList<bool>{false, false, false, false};
        QTest::newRow("bogus") << QByteArray("bogus") << false << QList<bool>{true, false, true, true};
    }

    void environmentLogLevel()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, known);
        QFETCH(QList<bool>, enabled);

        // What was there before an unknown value stays.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.obktest.env.debug=true\nqt.obktest.env.info=false"));
        qputenv("OBK_LOG_LEVEL", value);
        if (!known) {
            QTest::ignoreMessage(QtWarningMsg, "OBK_LOG_LEVEL: unknown level 'bogus' (use debug/info/warning/critical/off)");
        }
        LogManager::applyEnvironmentLogLevel();

        const QLoggingCategory category("qt.obktest.env");
        QCOMPARE(category.isDebugEnabled(), enabled.at(0));
        QCOMPARE(category.isInfoEnabled(), enabled.at(1));
        QCOMPARE(category.isWarningEnabled(), enabled.at(2));
        QCOMPARE(category.isCriticalEnabled(), enabled.at(3));
    }

    void unsetEnvironmentChangesNothing()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.obktest.unset.debug=true"));
        qunsetenv("OBK_LOG_LEVEL");
        LogManager::applyEnvironmentLogLevel();
        QVERIFY(QLoggingCategory("qt.obktest.unset").isDebugEnabled());
    }

    void afterDestructionOnlyTheConsole()
    {
        _manager.reset();
        QVERIFY(!LogManager::instance());
        qCWarning(ObkLogManagerTestLog) << "after";
        QCOMPARE(s_console.size(), 1);
    }
};

OBK_REGISTER_TEST(LogManagerTest);

#include "LogManagerTest.moc"
