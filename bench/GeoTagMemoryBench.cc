// Geotagging memory (goal: bounded by the thread count, not by the number of images): one large
// ImageMagick JPEG with a capture time set by exiftool is written out as `images` copies five
// seconds apart, beside the shared copter log with one camera record per image; a whole tagging
// run with the global pool limited to `threads` then writes the tagged copies. The resident
// memory is sampled every 20 ms during the run; its rise over the memory before the run is the
// figure. Run with 1, 2 and 4 threads and with fewer images to see what it follows. The copies
// take images x the JPEG's size on disk, twice (inputs and tagged copies), in a temporary folder.
//
//   bench_GeoTagMemory [images] [threads] [width] [height]   (defaults 1000 2 4000 3000)

#include "GeoTag/GeoTagTestFiles.h"

#include "AnalyzeView/GeoTag/GeoTagController.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <unistd.h>

#include <cstdio>

namespace {

const QDateTime kFirstPhoto(QDate(2024, 5, 1), QTime(12, 0, 0));
const QString kDateFormat = QStringLiteral("yyyy:MM:dd HH:mm:ss");

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The shared copter log with one camera record per image at 200 s + 5 s each.
QString cameraLog(const QTemporaryDir &dir, int images)
{
    QList<double> seconds;
    for (int i = 0; i < images; ++i) {
        seconds.append(200 + 5.0 * i);
    }
    return GeoTagTestFiles::cameraLog(dir, seconds, 1e-5);
}

} // namespace

int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    const int images = argc > 1 ? std::max(2, atoi(argv[1])) : 1000;
    const int threads = argc > 2 ? std::max(1, atoi(argv[2])) : 2;
    const int width = argc > 3 ? std::max(64, atoi(argv[3])) : 4000;
    const int height = argc > 4 ? std::max(48, atoi(argv[4])) : 3000;

    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("base.jpg"));
    // Smooth shading with grain: about the size a camera's JPEG of that many pixels has.
    if (!GeoTagTestFiles::run(QStringLiteral("convert"),
                              {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(width).arg(height),
                               QStringLiteral("gradient:navy-orange"), QStringLiteral("-attenuate"),
                               QStringLiteral("0.3"), QStringLiteral("+noise"), QStringLiteral("Gaussian"),
                               QStringLiteral("-quality"), QStringLiteral("92"), base})
        || !GeoTagTestFiles::run(QStringLiteral("exiftool"),
                                 {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                  QStringLiteral("-EXIF:CreateDate=") + kFirstPhoto.toString(kDateFormat), base})) {
        std::fprintf(stderr, "could not make the photo\n");
        return 1;
    }
    QByteArray photo;
    {
        QFile file(base);
        if (!file.open(QIODevice::ReadOnly)) {
            return 1;
        }
        photo = file.readAll();
    }
    // Each copy carries its own capture time, written over the first one in place (same length).
    const QByteArray firstDate = kFirstPhoto.toString(kDateFormat).toLatin1();
    const qsizetype at = photo.indexOf(firstDate);
    if (at < 0) {
        std::fprintf(stderr, "no capture time in the photo\n");
        return 1;
    }
    const QString photos = dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(photos);
    for (int i = 0; i < images; ++i) {
        photo.replace(at, firstDate.size(), kFirstPhoto.addSecs(5 * i).toString(kDateFormat).toLatin1());
        QFile file(photos + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size()) {
            std::fprintf(stderr, "could not write the photos\n");
            return 1;
        }
    }
    const qsizetype photoBytes = photo.size();
    photo = QByteArray();
    const QString log = cameraLog(dir, images);
    if (log.isEmpty()) {
        std::fprintf(stderr, "could not make the log\n");
        return 1;
    }

    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    GeoTagController controller;
    controller.setLogFile(log);
    controller.setImageDirectory(photos);
    const double before = residentMegabytes();
    double peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentMegabytes()); });
    sampler.start(20);
    QElapsedTimer wall;
    wall.start();
    controller.startTagging();
    while (controller.inProgress()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    peak = std::max(peak, residentMegabytes());
    std::printf("%d photos of %dx%d (%.1f MB each), %d threads: %s tagged %d, skipped %d, failed %d in %.1f s; "
                "resident %.0f MB before, peak %.0f MB during, rise %.0f MB (%.1f photos' worth)\n",
                images, width, height, double(photoBytes) / (1024.0 * 1024.0), threads,
                controller.errorMessage().isEmpty() ? "ok," : qPrintable(controller.errorMessage()),
                controller.taggedCount(), controller.skippedCount(), controller.failedCount(),
                double(wall.elapsed()) / 1000.0, before, peak, peak - before,
                (peak - before) * 1024.0 * 1024.0 / double(photoBytes));
    return 0;
}
