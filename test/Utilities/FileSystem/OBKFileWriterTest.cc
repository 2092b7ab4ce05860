#include "common/OBKTestMain.h"

#include "Utilities/FileSystem/OBKFileWriter.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class OBKFileWriterTest : public QObject
{
    Q_OBJECT

private:
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A folder nobody can create files in, whatever the user (tests may run as root).
    QString unwritablePath(const QString &kind)
    {
        if (kind == QLatin1String("parent is a file")) {
            const QString blocker = _dir.filePath(QStringLiteral("not-a-folder"));
            QFile file(blocker);
            file.open(QIODevice::WriteOnly);
            return blocker + QStringLiteral("/AppLog.log");
        }
        return _dir.filePath(QStringLiteral("missing/AppLog.log"));
    }

    QTemporaryDir _dir;

private slots:
    void writesByteExactContent()
    {
        const QString path = _dir.filePath(QStringLiteral("exact.log"));
        {
            QFile existing(path);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("kept\n");
        }

        OBKFileWriter writer;
        QSignalSpy sizes(&writer, &OBKFileWriter::fileSizeChanged);
        writer.setFilePath(path);
        QByteArray binary;
        for (int i = 0; i < 256; ++i) {
            binary.append(static_cast<char>(i));
        }
        const QList<QByteArray> blocks{QByteArray("first line\n"), QByteArray(), binary, QByteArray("a\r\nb\n"),
                                       QByteArray(100000, 'x')};
        QByteArray expected("kept\n");
        for (const QByteArray &block : blocks) {
            QVERIFY(writer.write(block));
            expected += block;
        }
        QVERIFY(writer.flush());
        // flush() means on disk: nothing to wait for afterwards.
        QCOMPARE(readAll(path), expected);
        QTRY_VERIFY(!sizes.isEmpty());
        QCOMPARE(sizes.last().at(0).toLongLong(), qlonglong(expected.size()));

        writer.close();
        writer.close();
        QCOMPARE(readAll(path), expected);
    }

    // flush() must cover blocks queued after earlier batches were written,
    // not merely count passes of the worker.
    void flushWaitsForEverythingQueuedBeforeIt()
    {
        const QString path = _dir.filePath(QStringLiteral("flush.log"));
        OBKFileWriter writer;
        QSignalSpy sizes(&writer, &OBKFileWriter::fileSizeChanged);
        writer.setFilePath(path);
        QVERIFY(writer.write("one\n"));
        QVERIFY(sizes.wait(5000));
        QVERIFY(writer.write("two\n"));
        QVERIFY(writer.write("three\n"));
        QVERIFY(writer.write("four\n"));
        QVERIFY(writer.flush());
        QVERIFY(writer.write(QByteArray(8 * 1024 * 1024, 'y')));
        QVERIFY(writer.write("last\n"));
        QVERIFY(writer.flush());
        QCOMPARE(QFileInfo(path).size(), qint64(4 + 4 + 6 + 5 + 8 * 1024 * 1024 + 5));
        QVERIFY(readAll(path).endsWith("yyylast\n"));
    }

    void nothingToDoWithoutTarget()
    {
        OBKFileWriter writer;
        QVERIFY(writer.flush());
        QVERIFY(writer.write(QByteArray()));
        QVERIFY(!writer.write("dropped\n"));
        QVERIFY(writer.flush());
        writer.close();

        // A path set later does not resurrect what was dropped.
        const QString path = _dir.filePath(QStringLiteral("late.log"));
        writer.setFilePath(path);
        QVERIFY(writer.write("kept\n"));
        QVERIFY(writer.flush());
        QCOMPARE(readAll(path), QByteArray("kept\n"));
    }

    void reportsOpenFailure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("parent is a file") << QStringLiteral("parent is a file");
        QTest::newRow("missing folder") << QStringLiteral("missing folder");
    }

    void reportsOpenFailure()
    {
        QFETCH(QString, kind);
        const QString path = unwritablePath(kind);
        OBKFileWriter writer;
        QSignalSpy errors(&writer, &OBKFileWriter::errorOccurred);
        writer.setFilePath(path);
        QVERIFY(writer.write("block\n"));
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.count(), 1);
        QVERIFY(!errors.first().at(0).toString().isEmpty());
        QCOMPARE(writer.lastError(), errors.first().at(0).toString());

        // Nothing was written and nothing will be: say so at once instead of
        // waiting out the time-out.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!writer.flush());
        QVERIFY(timer.elapsed() < 4000);

        // The same path keeps the error; a new one clears it and writes what waited.
        writer.setFilePath(path);
        QCOMPARE(writer.lastError(), errors.first().at(0).toString());
        const QString good = _dir.filePath(QStringLiteral("recovered-%1.log").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        writer.setFilePath(good);
        QVERIFY(writer.lastError().isEmpty());
        QVERIFY(writer.write("after\n"));
        QVERIFY(writer.flush());
        QCOMPARE(readAll(good), QByteArray("block\nafter\n"));
    }

    // /dev/full opens but every write fails with "No space left on device".
    void writeErrorIsReportedByFlush()
    {
        OBKFileWriter writer;
        QSignalSpy errors(&writer, &OBKFileWriter::errorOccurred);
        writer.setFilePath(QStringLiteral("/dev/full"));
        QVERIFY(writer.write("lost\n"));
        QVERIFY(!writer.flush());
        QVERIFY(errors.wait(5000));

        // The worker has ended: later blocks wait and are not reported as written.
        QVERIFY(writer.write("waiting\n"));
        QVERIFY(!writer.flush());

        const QString path = _dir.filePath(QStringLiteral("after-error.log"));
        writer.setFilePath(path);
        QVERIFY(writer.flush());
        QCOMPARE(readAll(path), QByteArray("waiting\n"));
    }

    // While the worker cannot write, accepted bytes stay below the cap (plus
    // one block) and the refused blocks are counted.
    void queueStaysBoundedWhileBlocked()
    {
        OBKFileWriter writer;
        QSignalSpy errors(&writer, &OBKFileWriter::errorOccurred);
        writer.setFilePath(unwritablePath(QStringLiteral("parent is a file")));
        const QByteArray block(1024 * 1024, 'z');
        QVERIFY(writer.write(block));
        QVERIFY(errors.wait(5000));

        int accepted = 1;
        for (int i = 0; i < 59; ++i) {
            accepted += writer.write(block) ? 1 : 0;
        }
        QCOMPARE(qint64(accepted) * block.size(), OBKFileWriter::pendingByteCap() + block.size());
        QCOMPARE(writer.droppedBlockCount(), qint64(60 - accepted));
    }
};

OBK_REGISTER_TEST(OBKFileWriterTest);

#include "OBKFileWriterTest.moc"
