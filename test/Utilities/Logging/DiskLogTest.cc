#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Settings/LogManagerSettings.h"
#include "Settings/SettingsTestHelpers.h"
#include "Utilities/Logging/LogEntry.h"
#include "Utilities/Logging/LogManager.h"
#include "Utilities/Logging/LogModel.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The disk log of LogManager, on real files in the test's HOME, driven by the
// real settings groups.
class DiskLogTest : public QObject
{
    Q_OBJECT

private:
    static LogEntry entry(const QString &message, const QString &file = QString(), int line = 0)
    {
        LogEntry e;
        e.timestamp = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 45));
        e.level = LogEntry::Info;
        e.category = QStringLiteral("Comms.LinkManager");
        e.message = message;
        e.file = file;
        e.line = line;
        e.formatted = LogEntry::formatRecord(e.timestamp, e.level, e.category, e.message);
        return e;
    }

    static QByteArray line(const QString &message)
    {
        return "2024-05-06T07:08:09.045 [I] Comms.LinkManager: " + message.toUtf8() + '\n';
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString logPath(const QString &name = QStringLiteral("AppLog.log")) const
    {
        return QDir(_saveDir->path()).filePath(QStringLiteral("Logs/") + name);
    }

    static LogManagerSettings *settings() { return SettingsManager::instance()->logManagerSettings(); }

    // Starts the manager the way start-up does, with disk logging on.
    LogManager *startManager(bool enabled = true)
    {
        settings()->diskLoggingEnabled()->setRawValue(enabled);
        _manager = std::make_unique<LogManager>();
        settings()->connectLogManager(_manager.get(), SettingsManager::instance()->appSettings());
        return _manager.get();
    }

    // Hands the queue to the writer, waits until it is on disk and lets the
    // writer's size report (and so a rotation) arrive.
    void flushToFile()
    {
        _manager->flush();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QTemporaryDir> _saveDir;
    std::unique_ptr<LogManager> _manager;

private slots:
    void initTestCase() { SettingsTestHelpers::useIniSettingsFile(); }

    void init()
    {
        _saveDir = std::make_unique<QTemporaryDir>();
        SettingsTestHelpers::clearSettingsFile();
        SettingsTestHelpers::restartSettingsManager();
        SettingsTestHelpers::setSavePath(_saveDir->path());
    }

    void cleanup()
    {
        _manager.reset();
        _saveDir.reset();
    }

    void writesTheLineFormatAfterTheKeptRecords()
    {
        settings()->diskLoggingEnabled()->setRawValue(true);
        _manager = std::make_unique<LogManager>();
        // Kept by the model before the disk log starts.
        _manager->_handleEntry(entry(QStringLiteral("with line"), QStringLiteral("LinkManager.cc"), 12));
        _manager->_handleEntry(entry(QStringLiteral("line 0"), QStringLiteral("LinkManager.cc"), 0));
        _manager->_handleEntry(entry(QStringLiteral("no file, ümlaut")));
        _manager->model()->_flushPending();

        settings()->connectLogManager(_manager.get(), SettingsManager::instance()->appSettings());
        _manager->_handleEntry(entry(QStringLiteral("after set-up")));
        flushToFile();

        QCOMPARE(readAll(logPath()), QByteArray(line(QStringLiteral("with line")).chopped(1) + " (LinkManager.cc:12)\n"
                                                + line(QStringLiteral("line 0")).chopped(1) + " (LinkManager.cc)\n"
                                                + line(QStringLiteral("no file, ümlaut"))
                                                + line(QStringLiteral("after set-up"))));
    }

    void shutdownWritesWhatIsQueuedAndPosted()
    {
        startManager();
        _manager->_handleEntry(entry(QStringLiteral("queued")));
        const QMessageLogContext context("src/Comms/LinkManager.cc", 7, "f", "Comms.LinkManager");
        LogManager::_messageHandler(QtInfoMsg, context, QStringLiteral("posted"));
        _manager.reset();
        const QByteArray written = readAll(logPath());
        QVERIFY(written.startsWith(line(QStringLiteral("queued"))));
        QVERIFY(written.endsWith(" [I] Comms.LinkManager: posted (LinkManager.cc:7)\n"));
    }

    // The setting switched at run time, as the settings page does.
    void switchingOffAndOn()
    {
        LogManager *manager = startManager(false);
        manager->_handleEntry(entry(QStringLiteral("before")));
        flushToFile();
        QVERIFY(!QFile::exists(logPath()));

        Fact *enabled = settings()->diskLoggingEnabled();
        enabled->setRawValue(true);
        manager->_handleEntry(entry(QStringLiteral("a")));
        flushToFile();
        manager->_handleEntry(entry(QStringLiteral("b")));
        // Switching off writes what is queued and closes the file.
        enabled->setRawValue(false);
        QCOMPARE(readAll(logPath()), line(QStringLiteral("a")) + line(QStringLiteral("b")));
        manager->_handleEntry(entry(QStringLiteral("while off")));
        flushToFile();
        enabled->setRawValue(true);
        manager->_handleEntry(entry(QStringLiteral("c")));
        flushToFile();
        QCOMPARE(readAll(logPath()), line(QStringLiteral("a")) + line(QStringLiteral("b")) + line(QStringLiteral("c")));
    }

    // A new save path moves the live file to its "Logs" folder; the old file stays as it was.
    void logFolderFollowsTheSavePath()
    {
        LogManager *manager = startManager();
        manager->_handleEntry(entry(QStringLiteral("old")));
        flushToFile();

        const QString newSavePath = _saveDir->filePath(QStringLiteral("moved/here"));
        const QString newLog = newSavePath + QStringLiteral("/Logs/AppLog.log");
        SettingsManager::instance()->appSettings()->savePath()->setRawValue(newSavePath);
        // The manager takes the new folder on the next turn of the event loop.
        QCoreApplication::processEvents();
        manager->_handleEntry(entry(QStringLiteral("new")));
        flushToFile();
        QCOMPARE(readAll(newLog), line(QStringLiteral("new")));
        QCOMPARE(readAll(logPath()), line(QStringLiteral("old")));
        QVERIFY(!manager->hasError());
    }

    void elapsedTimestampSettingRefreshesTheTimeColumn()
    {
        Fact *elapsed = SettingsManager::instance()->appSettings()->showAppLogTimestampAsElapsedTime();
        elapsed->setRawValue(false);
        LogManager *manager = startManager();
        LogModel *model = manager->model();
        LogEntry record = entry(QStringLiteral("timed"));
        record.elapsedMs = 3727;
        manager->_handleEntry(record);
        model->_flushPending();
        const QModelIndex time = model->index(0, LogEntry::TimestampColumn);
        QCOMPARE(time.data().toString(), QStringLiteral("07:08:09.045"));

        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        elapsed->setRawValue(true);
        QCOMPARE(time.data().toString(), QStringLiteral("3.727"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex(), time);
        elapsed->setRawValue(false);
        QCOMPARE(time.data().toString(), QStringLiteral("07:08:09.045"));
    }

    void rotatesBySize_data()
    {
        QTest::addColumn<int>("backups");
        QTest::newRow("no backups") << 0;
        QTest::newRow("one backup") << 1;
        QTest::newRow("two backups") << 2;
        QTest::newRow("default five") << 5;
    }

    void rotatesBySize()
    {
        QFETCH(int, backups);
        // The size is read at start-up, the backup count follows its fact afterwards.
        settings()->diskLoggingMaxFileSizeMB()->setRawValue(1);
        startManager();
        settings()->diskLoggingMaxBackupFiles()->setRawValue(backups);

        // Every round passes 1 MiB in one batch, so each ends in one rotation;
        // the last round leaves a small live file.
        constexpr int rounds = 4;
        const QString padding(100, QLatin1Char('x'));
        QList<QByteArray> roundText;
        for (int round = 0; round <= rounds; ++round) {
            QByteArray text;
            const int records = round < rounds ? 7500 : 1;
            for (int i = 0; i < records; ++i) {
                const QString message = QStringLiteral("r%1 #%2 %3").arg(round).arg(i).arg(padding);
                _manager->_handleEntry(entry(message));
                text += line(message);
            }
            roundText.append(text);
            flushToFile();
            const qint64 liveSize = QFileInfo(logPath()).size();
            QVERIFY2(liveSize < 1024 * 1024 || round == rounds, qPrintable(QString::number(liveSize)));
        }
        QVERIFY(roundText.first().size() > 1024 * 1024);

        QCOMPARE(readAll(logPath()), roundText.last());
        const int kept = std::min(backups, rounds);
        for (int number = 1; number <= kept; ++number) {
            // AppLog.1.log is the newest backup.
            QCOMPARE(readAll(logPath(QStringLiteral("AppLog.%1.log").arg(number))), roundText.at(rounds - number));
        }
        QVERIFY(!QFile::exists(logPath(QStringLiteral("AppLog.%1.log").arg(kept + 1))));
        QCOMPARE(QDir(_saveDir->path() + QStringLiteral("/Logs")).entryList(QDir::Files).size(), kept + 1);
    }

    void blockedQueueStaysBounded_data()
    {
        QTest::addColumn<bool>("writerFails");
        QTest::newRow("unwritable log folder") << true;
        QTest::newRow("no save folder") << false;
    }

    void blockedQueueStaysBounded()
    {
        QFETCH(bool, writerFails);
        // A folder whose parent is a file: no user can create it, root included.
        QFile blocker(_saveDir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        if (!writerFails) {
            const QString unreachable = blocker.fileName() + QStringLiteral("/missing");
            SettingsManager::instance()->appSettings()->savePath()->setRawValue(unreachable);
        }
        LogManager *manager = startManager();
        QSignalSpy hasErrorChanged(manager, &LogManager::hasErrorChanged);
        QSignalSpy lastErrorChanged(manager, &LogManager::lastErrorChanged);
        QByteArray expected;
        if (writerFails) {
            manager->_setLogDirectory(blocker.fileName() + QStringLiteral("/Logs"));
            manager->_handleEntry(entry(QStringLiteral("probe")));
            manager->flush();
            QVERIFY(hasErrorChanged.wait(5000));
            QVERIFY(manager->hasError());
            QVERIFY(!manager->lastError().isEmpty());
            QCOMPARE(lastErrorChanged.count(), 1);
            // The writer still holds the probe and writes it once it has a folder.
            expected += line(QStringLiteral("probe"));
        }

        const int overflow = 250;
        const int total = LogManager::maxDiskQueueEntries + overflow;
        for (int i = 0; i < total; ++i) {
            manager->_handleEntry(entry(QString::number(i)));
        }
        flushToFile();
        QCOMPARE(manager->droppedDiskEntries(), qint64(overflow));
        QCOMPARE(manager->hasError(), writerFails);

        manager->_setLogDirectory(_saveDir->path());
        manager->clearError();
        QVERIFY(!manager->hasError());
        QCOMPARE(hasErrorChanged.count(), writerFails ? 2 : 0);
        flushToFile();

        // The gap is marked where the oldest records went.
        const QByteArray written = readAll(QDir(_saveDir->path()).filePath(QStringLiteral("AppLog.log")));
        QVERIFY(written.startsWith(expected));
        const QList<QByteArray> lines = written.mid(expected.size()).split('\n');
        QVERIFY2(lines.first().endsWith(" [W] Utilities.LogManager: 250 records were dropped while the disk log was blocked"),
                 lines.first().constData());
        QCOMPARE(lines.size(), LogManager::maxDiskQueueEntries + 2); // note, records, empty tail
        QCOMPARE(lines.at(1) + '\n', line(QString::number(overflow)));
        QCOMPARE(lines.at(lines.size() - 2) + '\n', line(QString::number(total - 1)));
    }

    void clearErrorWithoutErrorSaysNothing()
    {
        LogManager *manager = startManager();
        QSignalSpy hasErrorChanged(manager, &LogManager::hasErrorChanged);
        QSignalSpy lastErrorChanged(manager, &LogManager::lastErrorChanged);
        manager->clearError();
        QCOMPARE(hasErrorChanged.count(), 0);
        QCOMPARE(lastErrorChanged.count(), 0);
    }
};

OBK_REGISTER_TEST(DiskLogTest);

#include "DiskLogTest.moc"
