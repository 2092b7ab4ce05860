// Cost of loading the built-in parameter metadata from the program's own
// compressed resources (decompression included), of the first lookup of a
// parameter, and the memory the loaded metadata keeps. Baselines measured in
// the same run: reading and parsing the same JSON without the reader, and one
// lookup of a name already looked up.

#include "FirmwarePlugin/APM/APMParameterMetaData.h"
#include "FirmwarePlugin/PX4/PX4ParameterMetaData.h"
#include "Utilities/FileSystem/OBKFileHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace ParameterMetaDataBench {

constexpr int Rounds = 5;
const QString Px4File = QStringLiteral(":/FirmwarePlugin/PX4/PX4ParameterFactMetaData.json");
const QString CopterFile = QStringLiteral(":/FirmwarePlugin/APM/APMParameterFactMetaData.Copter.4.8.json");

// Resident set size now, in KiB.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

double bestMs(const std::function<void()> &work)
{
    double best = 1e12;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

template <typename Reader>
void loadOnce(const QString &path)
{
    Reader reader;
    reader.loadParameterFactMetaDataFile(path);
    if (!reader.loaded()) {
        std::fprintf(stderr, "failed to load %s\n", qPrintable(path));
        std::exit(1);
    }
}

void parseOnly(const QString &path)
{
    (void)QJsonDocument::fromJson(OBKFileHelper::readFile(path)).object();
}

} // namespace ParameterMetaDataBench

int main(int argc, char *argv[])
{
    using namespace ParameterMetaDataBench;
    QCoreApplication app(argc, argv);

    // Memory kept by both loaded readers with every parameter looked up, measured
    // first so that nothing freed earlier is reused.
    QStringList copterNames;
    for (const QJsonValue &group : QJsonDocument::fromJson(OBKFileHelper::readFile(CopterFile)).object()) {
        const QJsonObject members = group.toObject();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            if (it.value().isObject()) {
                copterNames.append(it.key());
            }
        }
    }
    const long before = residentKiB();
    {
        auto px4 = std::make_unique<PX4ParameterMetaData>();
        px4->loadParameterFactMetaDataFile(Px4File);
        auto apm = std::make_unique<APMParameterMetaData>();
        apm->loadParameterFactMetaDataFile(CopterFile);
        for (const QString &name : std::as_const(copterNames)) {
            (void)apm->getMetaDataForFact(name, FactMetaData::valueTypeFloat);
        }
        const long after = residentKiB();
        std::printf("%-40s %9.1f MB  (goal < 30 MB)   from %.1f MB\n", "RSS growth, PX4 + Copter 4.8",
                    (after - before) / 1024.0, before / 1024.0);
    }

    const double px4Parse = bestMs([] { parseOnly(Px4File); });
    const double px4Load = bestMs([] { loadOnce<PX4ParameterMetaData>(Px4File); });
    std::printf("%-40s %9.1f ms  (goal < 150 ms)  %5.2fx read+parse %.1f ms\n", "PX4 load", px4Load,
                px4Load / px4Parse, px4Parse);

    const double copterParse = bestMs([] { parseOnly(CopterFile); });
    const double copterLoad = bestMs([] { loadOnce<APMParameterMetaData>(CopterFile); });
    std::printf("%-40s %9.1f ms  (goal < 300 ms)  %5.2fx read+parse %.1f ms\n", "Copter 4.8 load", copterLoad,
                copterLoad / copterParse, copterParse);

    // First lookups build the metadata; later ones find it. Average over distinct names.
    APMParameterMetaData copter;
    copter.loadParameterFactMetaDataFile(CopterFile);
    const QStringList names = copterNames;
    QElapsedTimer timer;
    double slowestUs = 0;
    qint64 totalNs = 0;
    for (const QString &name : names) {
        timer.start();
        (void)copter.getMetaDataForFact(name, FactMetaData::valueTypeFloat);
        const qint64 ns = timer.nsecsElapsed();
        totalNs += ns;
        slowestUs = std::max(slowestUs, ns / 1e3);
    }
    const double firstUs = totalNs / 1e3 / names.size();
    timer.start();
    for (const QString &name : names) {
        (void)copter.getMetaDataForFact(name, FactMetaData::valueTypeFloat);
    }
    const double againUs = timer.nsecsElapsed() / 1e3 / names.size();
    std::printf("%-40s %9.2f us  (goal < 50 us)   %5.0fx a repeated lookup %.3f us (%lld names, slowest %.1f us)\n",
                "first lookup, average", firstUs, firstUs / againUs, againUs, static_cast<long long>(names.size()),
                slowestUs);

    return 0;
}
