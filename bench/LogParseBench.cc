// Speed and memory of reading flight logs into the log model. The inputs are the shared sample
// logs repeated to about the asked size, each copy's times shifted past the one before. Goals:
// a 100 MB DataFlash log and a 100 MB ULog each parsed in under 3 s on one core, with a peak
// memory of at most three times the file; fieldSamplesFiltered over 1 million points at 1000 px
// in under 5 ms.
//
//   taskset -c 2 bench_LogParse [megabytes]

#include "AnalyzeView/LogViewer/APMDataFlash/DataFlashParser.h"
#include "AnalyzeView/LogViewer/LogFileParser.h"
#include "AnalyzeView/LogViewer/PX4ULog/ULogParser.h"
#include "Utilities/FlightLog/APMDataFlashUtility.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The peak of this process image: the rusage figure would carry the parent's over the exec.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                return line.mid(6).trimmed().split(' ').first().toLong();
            }
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Copies of the log up to the size, each with its TimeUS columns moved on by the log's span.
QByteArray bigDataFlash(const QByteArray &log, qint64 bytes)
{
    QMap<uint8_t, APMDataFlashUtility::MessageFormat> formats;
    APMDataFlashUtility::parseFormatMessages(log.constData(), log.size(), formats);
    QList<std::pair<qsizetype, int>> stamps; // offset of a TimeUS column at the start of a payload
    qsizetype end = 0;
    APMDataFlashUtility::iterateMessages(log.constData(), log.size(), formats,
        [&](uint8_t, const char *payload, int length, const APMDataFlashUtility::MessageFormat &format) {
            if (!format.columns.isEmpty() && format.columns.first() == QLatin1String("TimeUS")
                && format.format.startsWith(QLatin1Char('Q'))) {
                stamps.append({payload - log.constData(), 0});
            }
            end = payload - log.constData() + length;
            return true;
        }, {});
    const QByteArray whole = log.left(end);
    const quint64 shift = 10ull * 60 * 1000000;
    QByteArray out;
    out.reserve(bytes + whole.size());
    for (quint64 copy = 0; out.size() < bytes; ++copy) {
        QByteArray next = whole;
        for (const auto &[at, unused] : stamps) {
            char *p = next.data() + at;
            qToLittleEndian(qFromLittleEndian<quint64>(p) + copy * shift, p);
        }
        out += next;
    }
    return out;
}

// The definitions once, then the data section again and again with its timestamps moved on.
QByteArray bigULog(const QByteArray &log, qint64 bytes)
{
    std::set<uint16_t> stamped;
    std::set<std::string> stampedFormats;
    qsizetype pos = 16;
    qsizetype dataStart = -1;
    QList<std::pair<qsizetype, int>> stamps; // offset, width of the payload head to skip
    while (pos + 3 <= log.size()) {
        const uint16_t size = qFromLittleEndian<uint16_t>(log.constData() + pos);
        const char type = log.at(pos + 2);
        const char *p = log.constData() + pos + 3;
        if (pos + 3 + size > log.size()) {
            break;
        }
        if (type == 'F') {
            const std::string def(p, size);
            const size_t colon = def.find(':');
            if (colon != std::string::npos && def.compare(colon + 1, 19, "uint64_t timestamp;") == 0) {
                stampedFormats.insert(def.substr(0, colon));
            }
        } else if (type == 'A' && size >= 3) {
            if (stampedFormats.count(std::string(p + 3, size - 3))) {
                stamped.insert(qFromLittleEndian<uint16_t>(p + 1));
            }
        } else if (type == 'D' && size >= 10 && stamped.count(qFromLittleEndian<uint16_t>(p))) {
            stamps.append({pos + 3 + 2, 0});
        } else if ((type == 'L') && size >= 9) {
            stamps.append({pos + 3 + 1, 0});
        }
        if (dataStart < 0 && (type == 'A' || type == 'L' || type == 'C')) {
            dataStart = pos;
        }
        pos += 3 + size;
    }
    const QByteArray head = log.left(dataStart);
    const QByteArray body = log.mid(dataStart, pos - dataStart);
    const quint64 shift = 30ull * 60 * 1000000;
    QByteArray out = head;
    out.reserve(bytes + body.size());
    for (quint64 copy = 0; out.size() < bytes; ++copy) {
        QByteArray next = body;
        for (const auto &[at, unused] : stamps) {
            char *p = next.data() + (at - dataStart);
            qToLittleEndian(qFromLittleEndian<quint64>(p) + copy * shift, p);
        }
        out += next;
    }
    return out;
}

// User and system time of this process: on a shared machine the wall time also counts others' turns.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void run(const char *what, const QString &path, const std::function<LogParseResult(const QString &)> &parse)
{
    const long before = peakKb();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const LogParseResult result = parse(path);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    const double mb = QFile(path).size() / (1024.0 * 1024.0);
    std::printf("%-10s %7.1f MB  %6.2f s, cpu %.2f s (goal < 3 s)  ok %d  series %lld  peak %.2f x file (goal <= 3; %ld MB before)\n",
                what, mb, seconds, cpu, result.ok, static_cast<long long>(result.series.size()),
                peakKb() / 1024.0 / mb, before / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--parse") == 0) {
        const QString path = QString::fromLocal8Bit(argv[3]);
        if (std::strcmp(argv[2], "ulog") == 0) {
            run("ULog", path, [](const QString &file) { return ULogParser::parseFile(file, {}, nullptr); });
        } else {
            run("DataFlash", path, [](const QString &file) { return DataFlashParser::parseFile(file, {}, nullptr); });
        }
        return 0;
    }
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 100;
    const QString samples = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/");
    const QByteArray dataflash = readFile(samples + "ardupilot-dataflash/copter-4.7-sitl-flight.bin");
    const QByteArray ulog = readFile(samples + "px4-ulog/sample_log_small.ulg");
    if (dataflash.isEmpty() || ulog.isEmpty()) {
        std::fprintf(stderr, "sample logs not found\n");
        return 1;
    }
    QTemporaryDir dir;
    const auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        (void)file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    const QString binPath = write("big.bin", bigDataFlash(dataflash, megabytes * 1024 * 1024));
    const QString ulgPath = write("big.ulg", bigULog(ulog, megabytes * 1024 * 1024));
    // Each parse in a process of its own: the peak is then the parse's, not that of making the inputs.
    for (const auto &[kind, path] : {std::pair{"ulog", ulgPath}, std::pair{"dataflash", binPath}}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--parse"), QLatin1String(kind), path});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "%s parse failed\n", kind);
            return 1;
        }
    }

    // One series of a million points, reduced for a chart 1000 pixels wide.
    QByteArray series;
    series += QByteArray::fromHex("a3958080" "59") + QByteArray("FMT\0", 4) + QByteArray("BBnNZ").leftJustified(16, '\0')
              + QByteArray("Type,Length,Name,Format,Columns").leftJustified(64, '\0');
    series += QByteArray::fromHex("a395800a0f") + QByteArray("VAL\0", 4) + QByteArray("Qi").leftJustified(16, '\0')
              + QByteArray("TimeUS,V").leftJustified(64, '\0');
    for (int i = 0; i < 1000000; ++i) {
        char record[15] = {char(0xA3), char(0x95), 10};
        qToLittleEndian<quint64>(quint64(i) * 1000, record + 3);
        qToLittleEndian<qint32>(i % 977, record + 11);
        series.append(record, 15);
    }
    LogFileParser parser;
    if (!parser.parseFile(write("series.bin", series))) {
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const int rounds = 20;
    qsizetype points = 0;
    for (int i = 0; i < rounds; ++i) {
        points += parser.fieldSamplesFiltered(QStringLiteral("VAL.V"), 0.0, 1000.0, 1000).size();
    }
    std::printf("fieldSamplesFiltered 1M points at 1000 px: %.2f ms per call (goal < 5 ms), %lld points\n",
                timer.nsecsElapsed() / 1e6 / rounds, static_cast<long long>(points / rounds));
    return 0;
}
