/*
 * Makes real changes in a shared temporary directory and counts what the watcher reports through
 * signals and callbacks. Spies are attached before the change, so an early signal is not lost.
 * Waiting on a spy also runs the event loop, which the notifications and the debounce timer need.
 * The tests cover merged bursts, delivery without delay, a file that is deleted and recreated, and
 * clearing.
 */
#include "Utilities/Compression/OBKArchiveFixtures.h"

#include "Utilities/FileSystem/OBKFileWatcher.h"
#include "common/OBKTestMain.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

class OBKFileWatcherTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void burstIsDeliveredOnce()
    {
        const QString file = _dir.filePath(QStringLiteral("burst.txt"));
        QVERIFY(OBKArchiveFixtures::writeFile(file, "0"));
        OBKFileWatcher watcher;
        int callbacks = 0;
        QVERIFY(watcher.watchFile(file, [&callbacks](const QString &) { ++callbacks; }));
        QSignalSpy changed(&watcher, &OBKFileWatcher::fileChanged);
        // Each pass closes its file at the end of the scope, so three separate changes reach the
        // disk (the size goes 1, 2, 4, 7 bytes) before the event loop runs again.
        for (const char *content : {"1", "22", "333"}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::Append));
            f.write(content);
        }
        QVERIFY(changed.wait(5000));
        // Let a second window pass: nothing more arrives for that burst.
        QVERIFY(!changed.wait(300));
        QCOMPARE(changed.count(), 1);
        // Signal and callback are two routes for the same delivery, so each must fire once.
        QCOMPARE(callbacks, 1);
        QCOMPARE(changed.first().first().toString(), file);
    }

    void zeroDelayDeliversAtOnce()
    {
        OBKFileWatcher watcher;
        watcher.setDebounceDelay(0);
        QVERIFY(watcher.watchDirectory(_dir.path()));
        QSignalSpy changed(&watcher, &OBKFileWatcher::directoryChanged);
        // A change recorded during a delivery goes out with that delivery.
        int nested = 0;
        connect(&watcher, &OBKFileWatcher::directoryChanged, this, [&](const QString &path) {
            // The guard injects a file change during the first delivery alone. The call stays in
            // this thread and so runs directly, while directoryChanged is still being emitted.
            if (nested++ == 0) {
                QMetaObject::invokeMethod(&watcher, "_onFileChanged", Q_ARG(QString, path + QStringLiteral("/x")));
            }
        });
        QSignalSpy files(&watcher, &OBKFileWatcher::fileChanged);
        QVERIFY(OBKArchiveFixtures::writeFile(_dir.filePath(QStringLiteral("zero.txt")), "z"));
        QVERIFY(changed.wait(5000));
        // No further wait here: the injected change has to be out by the time the directory
        // delivery ends.
        QCOMPARE(files.count(), 1);
    }

    void persistentFileComesBack()
    {
        const QString file = _dir.filePath(QStringLiteral("persist.txt"));
        QVERIFY(OBKArchiveFixtures::writeFile(file, "v1"));
        OBKFileWatcher watcher;
        QVERIFY(watcher.watchPersistentFile(file));
        QSignalSpy files(&watcher, &OBKFileWatcher::fileChanged);
        QSignalSpy directories(&watcher, &OBKFileWatcher::directoryChanged);

        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Persistent file deleted, waiting for recreation:")));
        // The announced message is a debug message, so its category must be switched on before the
        // file is removed; otherwise it would not be logged and the test would fail.
        QLoggingCategory::setFilterRules(QStringLiteral("Utilities.OBKFileWatcher.debug=true"));
        QVERIFY(QFile::remove(file));
        QTRY_VERIFY_WITH_TIMEOUT(files.count() >= 1, 5000);
        QVERIFY(!watcher.watchedFiles().contains(file));

        // Drops the signals of the deletion, which would otherwise satisfy the next wait before
        // the file is back.
        files.clear();
        directories.clear();
        QVERIFY(OBKArchiveFixtures::writeFile(file, "v2"));
        QTRY_VERIFY_WITH_TIMEOUT(files.count() >= 1 && directories.count() >= 1, 5000);
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(files.first().first().toString(), file);
        // The file is watched again without a second watchPersistentFile call.
        QVERIFY(watcher.watchedFiles().contains(file));
    }

    void clearEmptiesEverything()
    {
        OBKFileWatcher watcher;
        QVERIFY(watcher.watchDirectory(_dir.path()));
        watcher.clear();
        QVERIFY(watcher.watchedDirectories().isEmpty());
        QVERIFY(watcher.watchedFiles().isEmpty());
        // Clearing an empty watcher must work as well.
        watcher.clear();
    }

private:
    QTemporaryDir _dir;
};

OBK_REGISTER_TEST(OBKFileWatcherTest);
#include "OBKFileWatcherTest.moc"
