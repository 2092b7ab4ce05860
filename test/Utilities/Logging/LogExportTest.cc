#include "common/OBKTestMain.h"

#include "Utilities/Logging/LogEntry.h"
#include "Utilities/Logging/LogManager.h"
#include "Utilities/Logging/LogModel.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

class LogExportTest : public QObject
{
    Q_OBJECT

private:
    static LogEntry entry(const QString &category, const QString &message, const QString &file, int line)
    {
        LogEntry e;
        e.timestamp = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 45));
        e.level = LogEntry::Warning;
        e.category = category;
        e.message = message;
        e.file = file;
        e.line = line;
        e.formatted = LogEntry::formatRecord(e.timestamp, e.level, e.category, e.message);
        return e;
    }

    static QList<LogEntry> records()
    {
        return {
            entry(QStringLiteral("Comms.LinkManager"), QStringLiteral("plain"), QStringLiteral("LinkManager.cc"), 12),
            entry(QStringLiteral("A,B"), QStringLiteral("say \"hi\", twice"), QString(), 0),
            entry(QStringLiteral("Vehicle.Vehicle"), QStringLiteral("two\nlines"), QStringLiteral("Vehicle.cc"), 0),
            entry(QStringLiteral("Vehicle.Vehicle"), QStringLiteral("carriage\rreturn"), QStringLiteral("Vehicle.cc"), 3),
        };
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir _dir;

private slots:
    void writesTheFormatOfTheSuffix_data()
    {
        const QByteArray csv = "timestamp,level,category,message,file,line\n"
                               "2024-05-06T07:08:09.045,W,Comms.LinkManager,plain,LinkManager.cc,12\n"
                               "2024-05-06T07:08:09.045,W,\"A,B\",\"say \"\"hi\"\", twice\",,\n"
                               "2024-05-06T07:08:09.045,W,Vehicle.Vehicle,\"two\nlines\",Vehicle.cc,0\n"
                               "2024-05-06T07:08:09.045,W,Vehicle.Vehicle,carriage\rreturn,Vehicle.cc,3\n";
        const QByteArray text = "2024-05-06T07:08:09.045 [W] Comms.LinkManager: plain (LinkManager.cc:12)\n"
                                "2024-05-06T07:08:09.045 [W] A,B: say \"hi\", twice\n"
                                "2024-05-06T07:08:09.045 [W] Vehicle.Vehicle: two\nlines (Vehicle.cc)\n"
                                "2024-05-06T07:08:09.045 [W] Vehicle.Vehicle: carriage\rreturn (Vehicle.cc:3)\n";

        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("csv") << "log.csv" << csv;
        QTest::newRow("CSV in capitals") << "log.CSV" << csv;
        QTest::newRow("txt") << "log.txt" << text;
        QTest::newRow("no suffix") << "log" << text;
    }

    void writesTheFormatOfTheSuffix()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        const QString path = _dir.filePath(name);
        QVERIFY(LogManager::_exportEntries(records(), path));
        QCOMPARE(readAll(path), expected);
    }

    void emptyModelExportsHeaderOnly()
    {
        QVERIFY(LogManager::_exportEntries({}, _dir.filePath(QStringLiteral("empty.csv"))));
        QCOMPARE(readAll(_dir.filePath(QStringLiteral("empty.csv"))), QByteArray("timestamp,level,category,message,file,line\n"));
        QVERIFY(LogManager::_exportEntries({}, _dir.filePath(QStringLiteral("empty.txt"))));
        QVERIFY(QFile::exists(_dir.filePath(QStringLiteral("empty.txt"))));
        QCOMPARE(readAll(_dir.filePath(QStringLiteral("empty.txt"))), QByteArray());
    }

    void exportRunsInTheBackground()
    {
        auto manager = std::make_unique<LogManager>();
        for (const LogEntry &e : records()) {
            manager->_handleEntry(e);
        }
        manager->model()->_flushPending();
        manager->model()->setFilterLevel(LogEntry::Critical); // the export ignores the view's filter

        QSignalSpy started(manager.get(), &LogManager::writeStarted);
        QSignalSpy finished(manager.get(), &LogManager::writeFinished);
        const QString path = _dir.filePath(QStringLiteral("background.txt"));
        manager->writeMessages(path);
        QCOMPARE(started.count(), 1);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(readAll(path).count('\n'), 5);
    }

    void unwritableDestinationFails()
    {
        auto manager = std::make_unique<LogManager>();
        QSignalSpy finished(manager.get(), &LogManager::writeFinished);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^write failed: ")));
        manager->writeMessages(_dir.filePath(QStringLiteral("missing/folder/log.csv")));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().at(0).toBool(), false);
    }

    void replacesTheDestinationWhole()
    {
        const QString path = _dir.filePath(QStringLiteral("replace.txt"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(10000, 'o'));
        }
        QVERIFY(LogManager::_exportEntries(records().mid(0, 1), path));
        QCOMPARE(readAll(path), QByteArray("2024-05-06T07:08:09.045 [W] Comms.LinkManager: plain (LinkManager.cc:12)\n"));
    }
};

OBK_REGISTER_TEST(LogExportTest);

#include "LogExportTest.moc"
