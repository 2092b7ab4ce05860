// Extraction and decompression throughput against bsdtar/bsdcat on the same
// input in the same run, and the process's peak memory while doing it: first
// for a stream decompressed in memory just under the in-memory cap.
//
//   compression_bench [megabytes]      (default 128)
//
// The input (a tree of compressible text and incompressible bytes, packed as
// tar.gz by bsdtar, and one .gz stream) is made in a temporary folder.

#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/FileSystem/OBKFileHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

// ru_maxrss is a high-water mark, in KiB on Linux, and it never falls while the process lives. A
// stage shows up only if it needs more than every stage before it, so the order of the stages in
// main() matters. RUSAGE_SELF leaves out child processes, so the reference tools do not count.
static long compressionBenchPeakKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Waits without a time limit. A program that cannot be started and one that exits with a non-zero
// code both give false.
static bool compressionBenchRun(const QString &program, const QStringList &arguments, const QString &dir,
                                const QString &stdoutFile = QString())
{
    QProcess process;
    process.setWorkingDirectory(dir);
    if (!stdoutFile.isEmpty()) {
        // Output sent straight to a file bypasses QProcess, which would otherwise buffer it in
        // this process and raise the peak being measured.
        process.setStandardOutputFile(stdoutFile);
    }
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

// The generator is seeded from the path, so each file gets its own byte sequence.
static void compressionBenchWrite(const QString &path, qint64 bytes, bool text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 state = static_cast<quint32>(qHash(path));
    for (qint64 written = 0; written < bytes; written += block.size()) {
        for (qsizetype i = 0; i < block.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            // The high bits are used because the low bits of such a generator repeat after short
            // periods. Text keeps 4 bits per byte, giving the letters 'a' to 'p', so it packs to
            // roughly half; the other kind uses all 256 values and hardly shrinks. A state of
            // 0x3F000000 gives 'd' or the byte 0x3F.
            block[i] = text ? static_cast<char>('a' + (state >> 28)) : static_cast<char>(state >> 24);
        }
        // The last block is cut to the size asked for: with 1 megabyte in total, each of the 16
        // files gets 64 KiB of its 1 MiB block.
        file.write(block.constData(), qMin<qint64>(block.size(), bytes - written));
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 128;
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    const int files = 16;
    for (int i = 0; i < files; ++i) {
        // Odd numbers are text, and the folder number has the same parity, so d1 and d3 hold text
        // and d0 and d2 hold binary data. The stream test's d1/f1.bin is therefore text.
        compressionBenchWrite(src + QStringLiteral("/d%1/f%2.bin").arg(i % 4).arg(i), (megabytes << 20) / files, i % 2);
    }
    // The archive is packed before gzip adds f1.bin.gz to the tree, so the compressed copy does
    // not end up inside it.
    if (!compressionBenchRun(QStringLiteral("bsdtar"), {"-czf", "in.tar.gz", "-C", "src", "."}, dir.path())
        || !compressionBenchRun(QStringLiteral("gzip"), {"-k", "src/d1/f1.bin"}, dir.path())) {
        std::fprintf(stderr, "needs bsdtar and gzip\n");
        return 1;
    }
    const QString archive = dir.filePath(QStringLiteral("in.tar.gz"));
    const QString stream = dir.filePath(QStringLiteral("src/d1/f1.bin.gz"));

    // In memory first, while the peak is still ours to read: a stream just
    // under the default in-memory cap, once as data and once as a file.
    const qint64 memoryMiB = OBKCompression::DefaultMaxMemoryBytes / (1 << 20) - 8;
    // Zeros shrink to a tiny file, so the memory peak comes from the decompressed result and not
    // from the input.
    if (!compressionBenchRun(QStringLiteral("/bin/sh"),
                             {"-c", QStringLiteral("head -c %1M /dev/zero | gzip -1 > mem.gz").arg(memoryMiB)},
                             dir.path())) {
        std::fprintf(stderr, "needs gzip\n");
        return 1;
    }
    const long rssBeforeMemory = compressionBenchPeakKiB();
    {
        // The enclosing block frees the result before the file is read again below. Otherwise both
        // copies would be alive at once and the second peak would be far higher.
        QFile file(dir.filePath(QStringLiteral("mem.gz")));
        file.open(QIODevice::ReadOnly);
        const QByteArray result = OBKCompression::decompressData(file.readAll());
        if (result.size() != memoryMiB << 20) {
            std::fprintf(stderr, "in-memory decompression failed\n");
            return 1;
        }
    }
    const long rssData = compressionBenchPeakKiB();
    if (OBKFileHelper::readFile(dir.filePath(QStringLiteral("mem.gz"))).size() != memoryMiB << 20) {
        std::fprintf(stderr, "reading the compressed file failed\n");
        return 1;
    }
    const long rssFile = compressionBenchPeakKiB();
    std::printf("in memory %lld MiB (cap %lld MiB): peak %ld MiB before, %ld MiB after decompressData, %ld MiB after "
                "readFile\n",
                static_cast<long long>(memoryMiB), OBKCompression::DefaultMaxMemoryBytes >> 20, rssBeforeMemory >> 10,
                rssData >> 10, rssFile >> 10);

    // This baseline already contains the in-memory peak, so extraction and decompression show
    // growth only beyond that.
    const long rssStart = compressionBenchPeakKiB();

    QElapsedTimer timer;
    timer.start();
    compressionBenchRun(QStringLiteral("bsdtar"), {"-xf", archive, "-C", dir.filePath(QStringLiteral("ref"))},
                        (QDir().mkpath(dir.filePath(QStringLiteral("ref"))), dir.path()));
    // restart() returns the elapsed milliseconds and begins the next interval, so whatever stands
    // between two calls is charged to the later one. 2500 ms becomes 2.5 s.
    const double refExtract = timer.restart() / 1000.0;
    if (!OBKCompression::extractArchive(archive, dir.filePath(QStringLiteral("ours")), OBKCompression::Auto, {}, -1)) {
        std::fprintf(stderr, "extraction failed: %s\n", qPrintable(OBKCompression::lastErrorString()));
        return 1;
    }
    const double ourExtract = timer.restart() / 1000.0;
    const long rssExtract = compressionBenchPeakKiB();

    // The reference writes its output to a file too, so both sides pay for the disk writes. Its
    // time also includes starting a process.
    compressionBenchRun(QStringLiteral("bsdcat"), {stream}, dir.path(), dir.filePath(QStringLiteral("ref.bin")));
    const double refStream = timer.restart() / 1000.0;
    if (!OBKCompression::decompressFile(stream, dir.filePath(QStringLiteral("ours.bin")), {}, -1)) {
        std::fprintf(stderr, "decompression failed\n");
        return 1;
    }
    const double ourStream = timer.restart() / 1000.0;
    const long rssStream = compressionBenchPeakKiB();

    const double total = static_cast<double>(megabytes);
    // The stream is one of the 16 files, so its size is read from the result: 8 MiB for the
    // default 128.
    const double streamMiB = static_cast<double>(QFileInfo(dir.filePath(QStringLiteral("ours.bin"))).size()) / (1 << 20);
    // A ratio above 1 means slower than the reference. The throughput counts unpacked data, so 128
    // MiB in 0.5 s is 256 MiB/s.
    std::printf("extract %lld MiB tar.gz: bsdtar %.2f s, ours %.2f s, ratio %.2f (%.0f MiB/s)\n",
                static_cast<long long>(megabytes), refExtract, ourExtract, ourExtract / refExtract, total / ourExtract);
    std::printf("decompress %.0f MiB gzip: bsdcat %.2f s, ours %.2f s, ratio %.2f\n", streamMiB, refStream, ourStream,
                ourStream / refStream);
    std::printf("peak memory: %ld KiB before, %ld KiB after extraction, %ld KiB after decompression\n", rssStart,
                rssExtract, rssStream);
    return 0;
}
