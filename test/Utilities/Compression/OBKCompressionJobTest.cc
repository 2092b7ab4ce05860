/*
 * Starts operations on a job object and waits in the event loop for its finished signal, then
 * checks the state the job reports and the files on disk. Starting returns at once with the job
 * marked as running, and the outcome arrives later through signals. The archive and its expected
 * content are prepared once and shared by the tests. Further tests cover cancelling a run that has
 * not begun, using a job again, and destroying one that is still busy.
 */
#include "OBKArchiveFixtures.h"

#include "Utilities/Compression/OBKCompressionJob.h"
#include "common/OBKTestMain.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

// Jobs on the thread pool: one finished() per run, progress, error texts
// carried back from the worker, cancellation and a busy job.
class OBKCompressionJobTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _tree = OBKArchiveFixtures::makeTree(_dir.filePath(QStringLiteral("tree")));
        // Packing "." gives entry names that begin with "./", which is why single entries are
        // requested below as "./a.txt" and "./sub/b.txt".
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("tar"), {"-czf", "tree.tar.gz", "-C", "tree", "."}, _dir.path()));
        _archive = _dir.filePath(QStringLiteral("tree.tar.gz"));
    }

    void successfulRun()
    {
        OBKCompressionJob job;
        QSignalSpy finished(&job, &OBKCompressionJob::finished);
        QSignalSpy running(&job, &OBKCompressionJob::runningChanged);
        const QString out = _dir.filePath(QStringLiteral("ok"));
        job.extractArchive(_archive, out);
        // The state and both paths are set by the call itself, before any event is processed.
        QVERIFY(job.running());
        QCOMPARE(job.sourcePath(), _archive);
        QCOMPARE(job.outputPath(), out);

        // A second start while busy is dropped; the first run completes.
        QTest::ignoreMessage(QtWarningMsg, "Operation already in progress");
        job.extractArchive(_archive, _dir.filePath(QStringLiteral("other")));
        // The dropped call must not overwrite the paths of the run in progress.
        QCOMPARE(job.outputPath(), out);

        // wait() succeeds only for a signal emitted while it runs, so the result has to be
        // delivered through the event loop and not during the start call.
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(job.progress(), 1.0);
        QCOMPARE(job.errorString(), QString());
        QVERIFY(!job.running());
        // One change to running and one back; the dropped call adds none.
        QCOMPARE(running.count(), 2);
        QCOMPARE(OBKArchiveFixtures::readTree(out), _tree);
        QVERIFY(!QFileInfo::exists(_dir.filePath(QStringLiteral("other"))));
    }

    // The worker's error record reaches errorString; a failing operation
    // never reports "No error".
    void failures_data()
    {
        // The number selects the call made in failures(); the text is only the start of the
        // expected error, since a path may follow it.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing archive") << 0 << "File does not exist: ";
        QTest::newRow("missing entry") << 1 << "File not found in archive: nope.txt";
        QTest::newRow("missing entries") << 2 << "File not found in archive: nope.txt";
        QTest::newRow("unwritable output") << 3 << "Failed to extract a.txt to ";
    }

    void failures()
    {
        QFETCH(int, operation);
        QFETCH(QString, expected);
        OBKCompressionJob job;
        QSignalSpy finished(&job, &OBKCompressionJob::finished);
        // Accepts any warning text, but one warning must come, so a failure that logs nothing does
        // not pass.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        const QString file = _dir.filePath(QStringLiteral("a-file"));
        OBKArchiveFixtures::writeFile(file, "x");
        switch (operation) {
        case 0:
            job.extractArchive(_dir.filePath(QStringLiteral("none.tar.gz")), _dir.filePath(QStringLiteral("o")));
            break;
        case 1:
            job.extractFile(_archive, QStringLiteral("nope.txt"), _dir.filePath(QStringLiteral("n.txt")));
            break;
        case 2:
            job.extractFiles(_archive, {QStringLiteral("nope.txt")}, _dir.filePath(QStringLiteral("n")));
            break;
        case 3:
            // "a-file" is a regular file, so no folder can be made below it and the output cannot
            // be written.
            job.extractFile(_archive, QStringLiteral("./a.txt"), file + QStringLiteral("/below/a.txt"));
            // The message repeats the entry name as requested, including "./", so this text
            // replaces the one from the row.
            expected = QStringLiteral("Failed to extract ./a.txt to ");
            break;
        }
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY2(job.errorString().startsWith(expected), qPrintable(job.errorString()));
        QVERIFY(job.errorString() != QStringLiteral("No error"));
        // A failed run still ends at full progress; only a cancelled one stops short of it.
        QCOMPARE(job.progress(), 1.0);
    }

    void cancelledRun()
    {
        OBKCompressionJob job;
        QSignalSpy finished(&job, &OBKCompressionJob::finished);
        // Both signals write into one list, because two separate spies could not show which came
        // first.
        QStringList order;
        connect(&job, &OBKCompressionJob::runningChanged, this, [&order](bool r) {
            order << (r ? QStringLiteral("running:true") : QStringLiteral("running:false"));
        });
        connect(&job, &OBKCompressionJob::finished, this, [&order](bool s) {
            order << (s ? QStringLiteral("finished:true") : QStringLiteral("finished:false"));
        });
        job.cancel(); // idle: nothing happens
        QCOMPARE(order, QStringList());

        // Every pool thread is kept busy, so the run is still waiting when it is cancelled (a small
        // archive could otherwise be out before the cancel, which then rightly changes nothing).
        QThreadPool *pool = QThreadPool::globalInstance();
        // Shared: a holder may reach its acquire only after this test has returned.
        const auto hold = std::make_shared<QSemaphore>();
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            // Each holder blocks its thread until a permit is released. The semaphore is captured
            // by value, so every holder keeps it alive.
            pool->start([hold] { hold->acquire(); });
        }
        job.extractArchive(_archive, _dir.filePath(QStringLiteral("cancelled")));
        job.cancel();
        // One permit for each holder frees the whole pool, and the cancelled run gets its turn.
        hold->release(threads);
        QVERIFY(finished.wait(10000));
        // The job is already idle when finished is emitted, so a receiver can start the next run
        // from there.
        QCOMPARE(order, (QStringList{"running:true", "running:false", "finished:false"}));
        QCOMPARE(job.errorString(), QStringLiteral("Operation cancelled"));
        QVERIFY(job.progress() < 1.0);

        // The job is reused for the next run.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("File does not exist")));
        job.decompressFile(_dir.filePath(QStringLiteral("none.gz")));
        // No output path was passed, and the empty value also shows that the path of the cancelled
        // run is gone.
        QCOMPARE(job.outputPath(), QString());
        QVERIFY(finished.wait(10000));
    }

    void emptySelectionAndDefaultName()
    {
        OBKCompressionJob job;
        QSignalSpy finished(&job, &OBKCompressionJob::finished);
        // An empty selection succeeds without the archive being opened: this file does not exist,
        // and still no error is reported.
        job.extractFiles(_dir.filePath(QStringLiteral("never-opened.zip")), {}, _dir.path());
        QVERIFY(finished.wait(10000));
        // Taking the entry out of the spy makes the next first entry belong to the next run.
        QCOMPARE(finished.takeFirst().first().toBool(), true);

        const QString cwd = QDir::currentPath();
        // Without an output path the entry goes to the current directory under its bare file name,
        // so "./sub/b.txt" becomes b.txt. The directory is switched back only after the run has
        // finished, because the name is relative to it.
        QDir::setCurrent(_dir.path());
        job.extractFile(_archive, QStringLiteral("./sub/b.txt"), QString());
        QVERIFY(finished.wait(10000));
        QDir::setCurrent(cwd);
        QCOMPARE(finished.takeFirst().first().toBool(), true);
        QCOMPARE(OBKArchiveFixtures::readFile(_dir.filePath(QStringLiteral("b.txt"))), _tree.value(QStringLiteral("sub/b.txt")));
    }

    void destroyedWhileRunning()
    {
        bool finishedSeen = false;
        {
            // The inner block ends the job's life right after the start, when the run may be
            // waiting or under way.
            OBKCompressionJob job;
            connect(&job, &OBKCompressionJob::finished, this, [&finishedSeen] { finishedSeen = true; });
            job.extractArchive(_archive, _dir.filePath(QStringLiteral("destroyed")));
        }
        // Delivers whatever is still queued for this thread. A finished signal from the destroyed
        // job would show up here; the flag lives outside the block so that it could still be set.
        QCoreApplication::processEvents();
        QVERIFY(!finishedSeen);
    }

private:
    QTemporaryDir _dir;
    QMap<QString, QByteArray> _tree;
    QString _archive;
};

OBK_REGISTER_TEST(OBKCompressionJobTest);
#include "OBKCompressionJobTest.moc"
