/*
 * Tests the archive list model with small archives made on the spot. initTestCase() packs
 * list.tar, which the sorting test and the QML test share through _archive; the other tests put
 * their own inputs into the same temporary folder. Signal counts are read straight after a path is
 * set, without an event loop, so loading has to finish inside the setter.
 */
#include "OBKArchiveFixtures.h"

#include "Utilities/Compression/OBKArchiveModel.h"
#include "common/OBKTestMain.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

class OBKArchiveModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        const QString src = _dir.filePath(QStringLiteral("src"));
        // The names tell sort orders apart: plain byte order would put File2 first and file10
        // ahead of docs/ never, but file1 directly before file10. The size 1536 is 1.5 * 1024, for
        // the "1.5 KB" below.
        for (const char *name : {"file10", "File2", "file1", "docs/readme.txt"}) {
            QVERIFY(OBKArchiveFixtures::writeFile(src + QLatin1Char('/') + QLatin1String(name), QByteArray(1536, 'x')));
        }
        // Members go in unsorted, so the order seen later is the model's work. Naming the folder
        // docs adds an entry for itself besides its file: five entries in all.
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("bsdtar"), {"-cf", "../list.tar", "file10", "File2", "file1", "docs"},
                                        src));
        _archive = _dir.filePath(QStringLiteral("list.tar"));
    }

    void loadsSortedWithCounts()
    {
        OBKArchiveModel model;
        QSignalSpy complete(&model, &OBKArchiveModel::loadingComplete);
        QSignalSpy pathChanged(&model, &OBKArchiveModel::archivePathChanged);
        model.setArchivePath(_archive);
        // Setting the same path again must neither signal nor load again, hence both counts of 1.
        model.setArchivePath(_archive);
        QCOMPARE(pathChanged.count(), 1);
        QCOMPARE(complete.count(), 1);
        QCOMPARE(complete.first().first().toBool(), true);

        QStringList names;
        for (int i = 0; i < model.rowCount(); ++i) {
            names << model.data(model.index(i), OBKArchiveModel::NameRole).toString();
        }
        // Case is ignored and digits compare as numbers: 1, 2, 10.
        QCOMPARE(names, (QStringList{"docs/", "docs/readme.txt", "file1", "File2", "file10"}));
        QCOMPARE(model.fileCount(), 4);
        QCOMPARE(model.directoryCount(), 1);
        QCOMPARE(model.totalSize(), qint64(4 * 1536));
        QCOMPARE(model.data(model.index(1), OBKArchiveModel::FileNameRole).toString(), QStringLiteral("readme.txt"));
        QCOMPARE(model.data(model.index(1), OBKArchiveModel::DirectoryRole).toString(), QStringLiteral("docs"));
        QCOMPARE(model.data(model.index(1), OBKArchiveModel::FormattedSizeRole).toString(), QStringLiteral("1.5 KB"));
        // For a folder row the role and get() differ: DirectoryRole gives "docs", while get()
        // gives an empty directory and the whole name as fileName.
        QCOMPARE(model.data(model.index(0), OBKArchiveModel::DirectoryRole).toString(), QStringLiteral("docs"));
        QCOMPARE(model.get(0).value(QStringLiteral("directory")).toString(), QString());
        QCOMPARE(model.get(0).value(QStringLiteral("fileName")).toString(), QStringLiteral("docs/"));
        // Valid rows run from 0 to count() - 1; both neighbours of that range give an empty map.
        QVERIFY(model.get(-1).isEmpty());
        QVERIFY(model.get(model.count()).isEmpty());
        QVERIFY(!model.data(model.index(0), Qt::UserRole + 100).isValid());

        model.setFilterMode(OBKArchiveModel::FilesOnly);
        // The filter changes the rows only: the file and folder counts still cover the whole
        // archive, and contains() finds the hidden "docs/".
        QCOMPARE(model.count(), 4);
        QCOMPARE(model.fileCount(), 4);
        QCOMPARE(model.directoryCount(), 1);
        QVERIFY(model.contains(QStringLiteral("docs/")));
        QVERIFY(!model.contains(QString()));
        model.setFilterMode(OBKArchiveModel::DirectoriesOnly);
        QCOMPARE(model.count(), 1);
    }

    void formatSize_data()
    {
        QTest::addColumn<qlonglong>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -5LL << "--";
        QTest::newRow("bytes") << 1023LL << "1023 B";
        QTest::newRow("one kilo") << 1024LL << "1.0 KB";
        QTest::newRow("mega") << 1048576LL << "1.0 MB";
        // This is 1024 to the fifth power, so 1024 TB: TB is the largest unit, and the number
        // grows with a thousands separator instead.
        QTest::newRow("beyond tera") << 1125899906842624LL << "1,024.0 TB";
    }

    void formatSize()
    {
        QFETCH(qlonglong, bytes);
        QFETCH(QString, text);
        QCOMPARE(OBKArchiveModel().formatSize(bytes), text);
    }

    // Every failed load says why; a damaged archive is never "No error".
    void failedLoads_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("missing") << "none.zip" << QByteArray() << "File does not exist: ";
        // The explicit length 8 is needed because the literal holds zero bytes; without it the
        // array would end after three.
        QTest::newRow("not an archive") << "x.gz" << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8)
                                        << "GZIP is not an archive format";
        QTest::newRow("garbage zip") << "bad.zip" << QByteArray(300, 'z') << "Invalid or corrupt archive: ";
    }

    void failedLoads()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, errorStart);
        const QString path = _dir.filePath(fileName);
        // The "missing" row has no content, so no file is written and the path stays absent.
        if (!content.isEmpty()) {
            QVERIFY(OBKArchiveFixtures::writeFile(path, content));
        }
        OBKArchiveModel model;
        QSignalSpy complete(&model, &OBKArchiveModel::loadingComplete);
        // Any text matches, but Qt Test fails the test if no warning comes, so a failed load has
        // to log something.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        model.setArchivePath(path);
        QCOMPARE(complete.first().first().toBool(), false);
        QVERIFY2(model.errorString().startsWith(errorStart), qPrintable(model.errorString()));
        QCOMPARE(model.count(), 0);
        // clear() must not wipe the reason for the failure.
        model.clear();
        QVERIFY(model.errorString().startsWith(errorStart));
    }

    void emptyPathAndEmptyArchive()
    {
        OBKArchiveModel model;
        QSignalSpy loading(&model, &OBKArchiveModel::loadingChanged);
        QSignalSpy complete(&model, &OBKArchiveModel::loadingComplete);
        // With no path set, refresh() still reports completion once but never enters the loading
        // state.
        model.refresh();
        QCOMPARE(complete.count(), 1);
        QCOMPARE(loading.count(), 0);

        // Reading member names from /dev/null gives a valid tar without entries, which must load
        // as a success with no rows.
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("tar"), {"-cf", "empty.tar", "-T", "/dev/null"}, _dir.path()));
        model.setArchiveUrl(QUrl::fromLocalFile(_dir.filePath(QStringLiteral("empty.tar"))));
        QCOMPARE(model.archivePath(), _dir.filePath(QStringLiteral("empty.tar")));
        // The spy already holds the signal from refresh(), so the newest one is read.
        QCOMPARE(complete.last().first().toBool(), true);
        QCOMPARE(model.count(), 0);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Unsupported archive URL:")));
        // A refused URL empties the path rather than keeping empty.tar.
        model.setArchiveUrl(QUrl(QStringLiteral("https://example.org/a.zip")));
        QCOMPARE(model.archivePath(), QString());
    }

    void qmlModule()
    {
        // The type has to be registered before the component is compiled, or the import would not
        // resolve.
        OBKArchiveModel::registerQmlTypes();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import Orbisk.Compression 1.0\nOBKArchiveModel { archivePath: \"%1\" }")
                              .arg(_archive)
                              .toUtf8(),
                          QUrl());
        // create() leaves ownership with the caller. Declared after the engine, the object is
        // destroyed before it.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("count").toInt(), 5);
    }

private:
    QTemporaryDir _dir;
    QString _archive;
};

OBK_REGISTER_TEST(OBKArchiveModelTest);
#include "OBKArchiveModelTest.moc"
