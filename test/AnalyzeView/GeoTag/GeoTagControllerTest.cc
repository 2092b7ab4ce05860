/*
 * Runs GeoTagController over photos and a log made in a temporary directory, then checks its
 * counts, its model rows and the files on disk. initTestCase makes the log once and the tests
 * share it through _log, while each test that makes photos puts them in a folder of its own below
 * _dir, so one run's TAGGED output cannot disturb another. A run works in the background: runToEnd
 * turns the event loop until inProgress falls. The two cancel tests block the global thread pool
 * instead, which stops a run inside its tag stage. The last tests cover runs that are refused and
 * the values the setters accept.
 */
#include "AnalyzeView/GeoTag/GeoTagController.h"
#include "AnalyzeView/GeoTag/GeoTagImageModel.h"
#include "GeoTag/GeoTagTestFiles.h"
#include "LogViewer/LogTestFiles.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtTest/QtTest>

// Whole geotagging runs on ImageMagick photos and the shared copter log with camera records
// added; the tagged copies are read back with exiftool.
class GeoTagControllerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, and a failure here keeps them from running.
    void initTestCase();
    void tagsPhotos_data();
    void tagsPhotos();
    void recursiveScanMirrorsFolders();
    void cancelReturnsRowsToPending();
    void restartAfterCancel();
    void imagesAreReadOnce();
    void refusals_data();
    void refusals();
    void propertyWrites();

private:
    // Once the rows are handed to the tag stage, every pool thread is held until `release` is
    // released `held` times: the tag batch waits.
    void holdPoolWhenTagging(GeoTagController &controller, QSemaphore &release, int &held);
    // Holds the log, the photos and the tagged copies; QTemporaryDir deletes them all when the
    // test object goes.
    QTemporaryDir _dir;
    // Path of the log with camera records, set by initTestCase and only read afterwards.
    QString _log;
};

namespace {

using namespace GeoTagTestFiles;

// Photo i is taken 5 * i seconds later: 12:00:00, 12:00:05 and 12:00:10 for three photos. The step
// is wider than the default tolerance of 2 seconds.
const QDateTime kFirstPhoto(QDate(2024, 5, 1), QTime(12, 0, 0));

// Runs the controller to its end.
bool runToEnd(GeoTagController &controller)
{
    controller.startTagging();
    // A start that is refused has already ended here. True therefore means only that the run is
    // over, not that it worked, and callers look at errorMessage for the outcome.
    if (!controller.inProgress()) {
        return true;
    }
    // qWaitFor handles events while it waits, which the run needs to move on; a plain blocking
    // wait would starve it. After 120 seconds it gives up and returns false.
    return QTest::qWaitFor([&] { return !controller.inProgress(); }, 120000);
}

} // namespace

void GeoTagControllerTest::initTestCase()
{
    QVERIFY(_dir.isValid());
    _log = cameraLog(_dir);
    QVERIFY(!_log.isEmpty());
}

void GeoTagControllerTest::tagsPhotos_data()
{
    // Both rows expect the same counts, statuses and coordinates; they differ only in whether
    // files appear.
    QTest::addColumn<bool>("preview");
    QTest::newRow("write") << false;
    QTest::newRow("preview") << true;
}

void GeoTagControllerTest::tagsPhotos()
{
    QFETCH(bool, preview);
    // The row's tag is part of the folder name (photos-write, photos-preview). In a shared folder
    // the TAGGED output of the first row would fail the preview row's check that none exists.
    const QString images = _dir.filePath(QStringLiteral("photos-") + QTest::currentDataTag());
    for (int i = 0; i < 3; ++i) {
        QVERIFY(makePhoto(images + QStringLiteral("/IMG_%1.jpg").arg(i), kFirstPhoto.addSecs(5 * i)));
    }
    GeoTagController controller;
    controller.setLogFile(_log);
    controller.setImageDirectory(images);
    controller.setPreviewMode(preview);
    QVERIFY(runToEnd(controller));
    QCOMPARE(controller.errorMessage(), QString());
    QCOMPARE(controller.progress(), 100.0);
    QCOMPARE(controller.taggedCount(), 3);
    QCOMPARE(controller.skippedCount(), 0);
    QCOMPARE(controller.failedCount(), 0);
    GeoTagImageModel *model = controller.imageModel();
    QCOMPARE(model->count(), 3);
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = model->index(row);
        QCOMPARE(index.data(GeoTagImageModel::StatusRole).toInt(), int(GeoTagImageModel::Tagged));
        // The three triggers share one position. Its south latitude and negative altitude bring
        // out the sign handling that is checked in the files below.
        QCOMPARE(index.data(GeoTagImageModel::CoordinateRole).value<QGeoCoordinate>(), QGeoCoordinate(-33.5, 151.25, -12.34));
    }

    const QString tagged = images + QStringLiteral("/TAGGED");
    // A preview fills the model as a real run does but must not even create the output folder.
    if (preview) {
        QVERIFY(!QFileInfo::exists(tagged));
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const QString path = tagged + QStringLiteral("/IMG_%1.jpg").arg(i);
        const QJsonObject tags = exiftool(path);
        // EXIF stores GPS numbers without a sign and puts the direction in a reference tag: -33.5
        // becomes 33.5 with S, 151.25 stays with E, and -12.34 m becomes 12.34 with altitude
        // reference 1, below sea level.
        QCOMPARE(tags.value("GPS:GPSLatitudeRef").toString(), QStringLiteral("S"));
        QCOMPARE(tags.value("GPS:GPSLatitude").toDouble(), 33.5);
        QCOMPARE(tags.value("GPS:GPSLongitudeRef").toString(), QStringLiteral("E"));
        QCOMPARE(tags.value("GPS:GPSLongitude").toDouble(), 151.25);
        QCOMPARE(tags.value("GPS:GPSAltitudeRef").toInt(), 1);
        QCOMPARE(tags.value("GPS:GPSAltitude").toDouble(), 12.34);
        QCOMPARE(tags.value("GPS:GPSVersionID").toString(), QStringLiteral("2 3 0 0"));
        // The capture time was in the photo before tagging. Finding it in the copy shows that
        // adding GPS tags keeps the existing EXIF data and that each copy comes from its own
        // photo.
        QCOMPARE(tags.value("ExifIFD:CreateDate").toString(), kFirstPhoto.addSecs(5 * i).toString("yyyy:MM:dd HH:mm:ss"));
        QVERIFY2(tags.contains("JFIF:JFIFVersion"), "the JFIF segment is kept");
    }
    // The folder now holds tagged copies: choosing it again warns.
    GeoTagController again;
    // Setting the folder is enough to raise the warning; no run is started.
    again.setImageDirectory(images);
    QCOMPARE(again.errorMessage(), QStringLiteral("Images have already been tagged. Existing images will be removed."));
}

void GeoTagControllerTest::recursiveScanMirrorsFolders()
{
    // Two photos of the same name in two sub-folders: each keeps its own copy, mirrored under the
    // output folder, where a flat output would let one overwrite the other.
    const QString images = _dir.filePath(QStringLiteral("survey"));
    QVERIFY(makePhoto(images + QStringLiteral("/a/IMG.jpg"), kFirstPhoto));
    QVERIFY(makePhoto(images + QStringLiteral("/b/IMG.jpg"), kFirstPhoto.addSecs(5)));
    QVERIFY(makePhoto(images + QStringLiteral("/c.jpg"), kFirstPhoto.addSecs(10)));
    GeoTagController controller;
    controller.setLogFile(_log);
    controller.setImageDirectory(images);
    controller.setRecursiveScan(true);
    // The same controller runs twice without the folder being set again, so the warning about
    // tagged images stays out of errorMessage. On the second pass TAGGED already holds three
    // copies: a scan that entered it would count six images.
    for (int pass = 0; pass < 2; ++pass) {
        QVERIFY(runToEnd(controller));
        QCOMPARE(controller.errorMessage(), QString());
        // The second pass does not take the first pass's copies as input.
        QCOMPARE(controller.imageModel()->count(), 3);
        QCOMPARE(controller.taggedCount(), 3);
        for (const char *name : {"a/IMG.jpg", "b/IMG.jpg", "c.jpg"}) {
            const QJsonObject tags = exiftool(images + QStringLiteral("/TAGGED/") + QLatin1String(name));
            QCOMPARE(tags.value("GPS:GPSLatitude").toDouble(), 33.5);
        }
    }
    // All copies carry the same position, so only the capture time tells a/IMG.jpg (12:00:00) from
    // b/IMG.jpg (12:00:05).
    QCOMPARE(exiftool(images + QStringLiteral("/TAGGED/a/IMG.jpg")).value("ExifIFD:CreateDate").toString(),
             kFirstPhoto.toString("yyyy:MM:dd HH:mm:ss"));
}

void GeoTagControllerTest::holdPoolWhenTagging(GeoTagController &controller, QSemaphore &release, int &held)
{
    // The hook works because rows turn Processing before the tag batch can start: the blocking
    // tasks take the threads first. Both references are used after this method returns, so the
    // caller's variables must outlive the signals and the tasks.
    connect(controller.imageModel(), &QAbstractItemModel::dataChanged, this, [&release, &held](const QModelIndex &index) {
        // Several rows may turn Processing; a non-zero held keeps the blocking tasks from being
        // queued again.
        if (held == 0 && index.data(GeoTagImageModel::StatusRole).toInt() == GeoTagImageModel::Processing) {
            QThreadPool *pool = QThreadPool::globalInstance();
            // One task per thread leaves none free. With 8 threads, 8 tasks each wait for one
            // permit, and release(8) frees them all.
            held = pool->maxThreadCount();
            for (int i = 0; i < held; ++i) {
                pool->start([&release] { release.acquire(); });
            }
        }
    });
}

void GeoTagControllerTest::cancelReturnsRowsToPending()
{
    const QString images = _dir.filePath(QStringLiteral("cancelled"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(makePhoto(images + QStringLiteral("/IMG_%1.jpg").arg(i), kFirstPhoto.addSecs(5 * i)));
    }
    GeoTagController controller;
    controller.setLogFile(_log);
    controller.setImageDirectory(images);

    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore release;
    int held = 0;
    holdPoolWhenTagging(controller, release, held);
    controller.startTagging();
    // Turns the event loop until the hook has fired; held > 0 means that the rows are with the tag
    // stage and the pool is blocked.
    QTRY_VERIFY_WITH_TIMEOUT(held > 0, 120000);
    QVERIFY(controller.inProgress());
    // Kept to show that cancelling leaves the progress where it stood, neither reset nor
    // completed.
    const double progress = controller.progress();
    // Cancel comes before the release. The other way round, the batch could write its files before
    // it is told to stop.
    controller.cancelTagging();
    release.release(held);
    // No events are handled since the cancel, so these checks show that cancelTagging changes the
    // state before it returns.
    QVERIFY(!controller.inProgress());
    QCOMPARE(controller.errorMessage(), QStringLiteral("Tagging cancelled"));
    QCOMPARE(controller.progress(), progress);
    // Nothing cancelled was written: its row shows Pending again rather than a Processing that never ends.
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(controller.imageModel()->index(row).data(GeoTagImageModel::StatusRole).toInt(),
                 int(GeoTagImageModel::Pending));
    }
    // The blocking tasks use `release`, so they have to end before it leaves scope. The wait also
    // gives the cancelled batch its chance to write, without which the missing file below would
    // prove nothing, and processEvents delivers what it posted.
    pool->waitForDone(120000);
    QCoreApplication::processEvents();
    QVERIFY(!QFileInfo::exists(images + QStringLiteral("/TAGGED/IMG_0.jpg")));
    QCOMPARE(controller.taggedCount(), 0);
}

// A run started again while the cancelled run's tag batch still waits for the pool: that batch's
// late finish ended the new run at 100 % with no image tagged while its capture times were read.
void GeoTagControllerTest::restartAfterCancel()
{
    const QString images = _dir.filePath(QStringLiteral("restarted"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(makePhoto(images + QStringLiteral("/IMG_%1.jpg").arg(i), kFirstPhoto.addSecs(5 * i)));
    }
    GeoTagController controller;
    controller.setLogFile(_log);
    controller.setImageDirectory(images);
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore release;
    int held = 0;
    holdPoolWhenTagging(controller, release, held);
    controller.startTagging();
    QTRY_VERIFY_WITH_TIMEOUT(held > 0, 120000);
    // Cancel and restart follow each other with no event handled between them, while the blocking
    // tasks still hold the old batch back.
    controller.cancelTagging();
    controller.startTagging();
    QVERIFY(controller.inProgress());
    // The spy starts after the second startTagging, so it hears only what follows. One signal is
    // the new run's own end; a late finish of the old batch must not add another.
    QSignalSpy completions(&controller, &GeoTagController::taggingCompleteChanged);
    release.release(held);
    QVERIFY(QTest::qWaitFor([&] { return !controller.inProgress(); }, 120000));
    // Whenever the old batch's finish came (before, during or after the new run), it is heard by now.
    QVERIFY(pool->waitForDone(120000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The count alone would not notice a run that ended too early, so the tagged count and the row
    // statuses are checked as well.
    QCOMPARE(completions.count(), 1);
    QCOMPARE(controller.errorMessage(), QString());
    QCOMPARE(controller.taggedCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(controller.imageModel()->index(row).data(GeoTagImageModel::StatusRole).toInt(),
                 int(GeoTagImageModel::Tagged));
    }
}

// The tag stage writes from the bytes the capture-time stage read: the photos are gone from the
// disk by then, and every copy is still written.
void GeoTagControllerTest::imagesAreReadOnce()
{
    const QString images = _dir.filePath(QStringLiteral("read-once"));
    // Declared before the controller, so the list outlives the model whose signals make the lambda
    // below use it.
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        photos.append(images + QStringLiteral("/IMG_%1.jpg").arg(i));
        QVERIFY(makePhoto(photos.last(), kFirstPhoto.addSecs(5 * i)));
    }
    GeoTagController controller;
    controller.setLogFile(_log);
    controller.setImageDirectory(images);
    connect(controller.imageModel(), &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &index) {
        // Processing marks the move from reading to tagging, so the photos vanish between the two
        // stages. The signal may come once per row; removing a file that is already gone just
        // fails quietly.
        if (index.data(GeoTagImageModel::StatusRole).toInt() == GeoTagImageModel::Processing) {
            for (const QString &photo : std::as_const(photos)) {
                QFile::remove(photo);
            }
        }
    });
    QVERIFY(runToEnd(controller));
    QCOMPARE(controller.errorMessage(), QString());
    QCOMPARE(controller.taggedCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Confirms that the photos really were deleted; otherwise a second read from disk could go
        // unnoticed.
        QVERIFY(!QFileInfo::exists(photos.at(i)));
        QCOMPARE(exiftool(images + QStringLiteral("/TAGGED/IMG_%1.jpg").arg(i)).value("GPS:GPSLatitude").toDouble(), 33.5);
    }
}

void GeoTagControllerTest::refusals_data()
{
    // `content` decides what the folder holds. For `log` only "copter" is special: any other
    // value, such as "flight.bin", selects _log.
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("error");
    QTest::newRow("no image names") << "text" << "flight.bin"
                                     << "The image directory doesn't contain supported images. Supported formats: JPEG, TIFF, DNG";
    QTest::newRow("photos without time") << "no time" << "flight.bin" << "Could not read EXIF data from any images";
    QTest::newRow("log without camera") << "photo" << "copter" << "No valid camera capture events found in log";
    QTest::newRow("last photo without time") << "late" << "flight.bin"
                                       << "Calibration failed: No matching triggers found for images.";
}

void GeoTagControllerTest::refusals()
{
    QFETCH(QString, content);
    QFETCH(QString, log);
    const QString images = _dir.filePath(QStringLiteral("refused-") + QTest::currentDataTag());
    // QFile creates the file but not its folder, so the folder has to exist first.
    QDir().mkpath(images);
    if (content == "text") {
        QFile text(images + QStringLiteral("/notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("these are field notes, not a photo\n");
    } else if (content == "no time") {
        QVERIFY(run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red"),
                                                images + QStringLiteral("/IMG.jpg")}));
    } else {
        QVERIFY(makePhoto(images + QStringLiteral("/IMG_0.jpg"), kFirstPhoto));
        // The last photo, without a time, anchors at 0: no trigger reaches any photo.
        if (content == "late") {
            QVERIFY(run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red"),
                                                    images + QStringLiteral("/IMG_1.jpg")}));
        }
    }
    GeoTagController controller;
    controller.setLogFile(log == "copter" ? LogTestFiles::dataFlashSample(QStringLiteral("copter-4.7-sitl-flight.bin")) : _log);
    controller.setImageDirectory(images);
    // True both for a start that is refused at once and for a run that fails on the way, so one
    // check serves each row.
    QVERIFY(runToEnd(controller));
    QTEST(controller.errorMessage(), "error");
    QCOMPARE(controller.taggedCount(), 0);
    // A run that fails leaves no output folder behind.
    QVERIFY(!QFileInfo::exists(images + QStringLiteral("/TAGGED")));
}

void GeoTagControllerTest::propertyWrites()
{
    GeoTagController controller;
    QCOMPARE(controller.toleranceSecs(), 2.0);
    // Values outside the range are moved to its nearest end rather than refused: 0 becomes 0.1 and
    // 100 becomes 60.
    controller.setToleranceSecs(0);
    QCOMPARE(controller.toleranceSecs(), 0.1);
    controller.setToleranceSecs(100);
    QCOMPARE(controller.toleranceSecs(), 60.0);

    // Neither path is set yet and the message names the image directory, so that one is checked
    // first. Once it is set, the log file is asked for.
    controller.startTagging();
    QCOMPARE(controller.errorMessage(), QStringLiteral("Please select an image directory."));
    controller.setImageDirectory(_dir.path());
    controller.startTagging();
    QCOMPARE(controller.errorMessage(), QStringLiteral("Please select a log file."));
    QVERIFY(!controller.inProgress());

    // A refused path is not stored: logFile stays empty.
    controller.setLogFile(_dir.filePath(QStringLiteral("missing.bin")));
    QCOMPARE(controller.errorMessage(), QStringLiteral("Invalid Filename."));
    QCOMPARE(controller.logFile(), QString());
    // A file URL is accepted too and is kept as a plain local path. The valid choice also clears
    // the message left by the failed one.
    controller.setLogFile(QUrl::fromLocalFile(_log).toString());
    QCOMPARE(controller.logFile(), _log);
    QCOMPARE(controller.errorMessage(), QString());
    controller.setSaveDirectory(_dir.filePath(QStringLiteral("nowhere")));
    QCOMPARE(controller.errorMessage(), QStringLiteral("Invalid Directory."));
}

// The Q_OBJECT class is defined in this .cc, so its moc output is included below, after the class.
OBK_REGISTER_TEST(GeoTagControllerTest);
#include "GeoTagControllerTest.moc"
