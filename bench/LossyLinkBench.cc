// Transfers over a link that loses datagrams, against the same transfers over a clean link in the
// same run: the scripted vehicle (node, test/peers/vehicle.js) drops a share of what it sends and
// of what it receives and duplicates a few, from seeds that differ from load to load. Reports:
//   - a 60 KB file over MAVLink FTP, medians, its burst paced as a vehicle sends one (four
//     packets every 4 ms; a vehicle simulation over UDP loopback took 150 ms from the request to
//     a parameter file of 1,368 parameters, 60 to 90 packets, 1.7 to 2.5 ms a packet), and
//     unpaced: the scripted vehicle then writes the whole burst in one go, about 50 us a packet,
//     while each read still costs a round trip through both processes (about 1-2 ms here), a
//     far wider gap than any vehicle's;
//   - whole parameter loads of 1,368 parameters (Copter's offline set, topped up from Plane's),
//     many of them, for each vehicle kind: a PX4 vehicle (the _HASH_CHECK with no cache, then the
//     list; one parameter comes into use while the list streams, so the count grows once) and an
//     ArduPilot vehicle (the packed parameter file over MAVLink FTP, its burst at a vehicle's
//     pace, served as ArduPilot serves it: one session, the end told short of the size
//     announced; its single reads from a short queue at its pace, should the list be used).
//     How many completed, and the median, the 95th percentile and the slowest load as ratios
//     to the median clean load of the same kind, run before every tenth lossy load; for
//     the slowest loads, where their time went;
//   - the parameter file from its arrival to parametersReady (the parse, the facts and their
//     metadata), and from the request, over the clean link.
// Each vehicle first makes the requests its connect sequence makes before any transfer, over the
// same link, and so knows the link's round trip as it would in the program.
//
//   bench_LossyLink [loads] [loss] [px4|ardupilot]
//
// `loads` lossy loads per vehicle kind (default 200); the FTP rows take a twentieth as many runs.
// Naming a kind runs only its loads. OBK_BENCH_LOSSY_LOG=1 prints the program's log of the
// slowest loads, with times. OBK_BENCH_LOSSY_SEED (default 1000), mixed with each load's index,
// seeds its loss: runs side by side with other seeds lose other frames.

#include "common/PeerLink.h"

#include "Settings/SettingsManager.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/LinkRoundTrip.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_autopilot_version.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

struct Param
{
    QString name;
    int mavType = 6;
    QString value;
};

QList<Param> ardupilotParams(int count)
{
    QList<Param> params;
    QSet<QString> names;
    for (const char *vehicle : {"Copter", "Plane"}) {
        QFile file(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/%1.OfflineEditing.params")
                       .arg(QLatin1String(vehicle)));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            return {};
        }
        while (!file.atEnd() && params.size() < count) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const QStringList columns = line.split(QLatin1Char('\t'));
            if (line.startsWith(QLatin1Char('#')) || columns.size() != 5 || names.contains(columns.at(2))) {
                continue;
            }
            names.insert(columns.at(2));
            params.append({columns.at(2), columns.at(4).toInt(), columns.at(3)});
        }
    }
    std::sort(params.begin(), params.end(), [](const Param &a, const Param &b) { return a.name < b.name; });
    return params;
}

// The packed parameter file, names sorted and sharing their prefixes, as ArduPilot writes it.
QByteArray packed(const QList<Param> &params)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << quint16(0x671C) << quint16(params.size()) << quint16(params.size());
    QByteArray previous;
    for (const Param &param : params) {
        const QByteArray name = param.name.toUtf8();
        int common = 0;
        while (common < previous.size() && common < name.size() - 1 && common < 15 && previous[common] == name[common]) {
            ++common;
        }
        const int ptype = param.mavType == 2 ? 1 : param.mavType == 4 ? 2 : param.mavType == 6 ? 3 : 4;
        stream << quint8(ptype) << quint8(((name.size() - common - 1) << 4) | common);
        stream.writeRawData(name.constData() + common, int(name.size() - common));
        if (ptype == 1) {
            stream << qint8(param.value.toInt());
        } else if (ptype == 2) {
            stream << qint16(param.value.toInt());
        } else if (ptype == 3) {
            stream << qint32(param.value.toInt());
        } else {
            stream << param.value.toFloat();
        }
        previous = name;
    }
    return bytes;
}

// What the connect sequence does before any transfer: a few requests answered by command acks
// (AUTOPILOT_VERSION, the mode list, component information), from which the vehicle learns the
// link's round trip. The sequence itself is stopped: its parameter step would run alongside.
void connectLikeTheProgram(Vehicle &vehicle)
{
    delete vehicle.initialConnectStateMachine();
    for (int request = 0; request < 3; ++request) {
        bool answered = false;
        const QMetaObject::Connection connection = QObject::connect(
            &vehicle, &Vehicle::mavCommandResult, [&answered](int, int, int command, int, int) {
                answered = answered || command == MAV_CMD_REQUEST_MESSAGE;
            });
        vehicle.mavCommandQueue()->sendCommand(1, MAV_CMD_REQUEST_MESSAGE, false, float(MAVLINK_MSG_ID_AUTOPILOT_VERSION));
        spin([&answered] { return answered; }, 10000);
        QObject::disconnect(connection);
    }
}

// The peer's loss generator (xorshift) started from a small seed draws its first numbers small:
// at seed 1000 the first frame each way was lost in two loads of three. splitmix64's finaliser
// gives every load and rule an unrelated start, and each load honest loss from its first frame.
quint32 scrambledSeed(quint64 value)
{
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    value ^= value >> 31;
    return quint32(value) | 1u;
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto rank = size_t(std::ceil(share * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// What the program said about the load, with the time of each line: the parameter manager's and
// the file transfer client's debug lines. Only the slowest loads' are printed.
struct LoadLog
{
    QElapsedTimer clock;
    QStringList lines;
    bool recording = false;
};
LoadLog *currentLog = nullptr;
QtMessageHandler defaultHandler = nullptr;

void recordLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QLatin1String category(context.category ? context.category : "");
    if (currentLog && currentLog->recording
        && (category == QLatin1String("FactSystem.ParameterManager") || category == QLatin1String("Vehicle.FTPManager")
            || category == QLatin1String("Vehicle.LinkRoundTrip"))) {
        currentLog->lines.append(QStringLiteral("%1 ms  %2").arg(currentLog->clock.nsecsElapsed() / 1e6, 8, 'f', 1).arg(message));
        return;
    }
    if (type != QtDebugMsg && defaultHandler) {
        defaultHandler(type, context, message);
    }
}

// What the peer was asked during the load, by request.
struct PeerTally
{
    std::map<QString, int> requests;
    QStringList firsts;
};

enum class Kind { PX4, ArduPilot };

struct Load
{
    bool complete = false;
    double ms = 0;
    QString outcome;
    QStringList log;
    QString tally;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of its own: two runs at once (or another program's) would share the parameter
    // cache folder and find each other's cache mid-write.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int loads = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const double loss = argc > 2 ? atof(argv[2]) : 0.2;
    const QString onlyKind = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const int ftpRuns = onlyKind.isEmpty() ? std::max(3, loads / 20) : 0;

    const QList<Param> params = ardupilotParams(1368);
    QTemporaryDir remote;
    QTemporaryDir local;
    QDir(remote.path()).mkpath(QStringLiteral("@PARAM"));
    {
        QFile pck(QDir(remote.path()).filePath(QStringLiteral("@PARAM/param.pck?withdefaults=1")));
        QFile big(QDir(remote.path()).filePath(QStringLiteral("file.bin")));
        if (params.size() != 1368 || !pck.open(QFile::WriteOnly) || !big.open(QFile::WriteOnly)) {
            std::fprintf(stderr, "no parameter set or no temporary folder\n");
            return 1;
        }
        pck.write(packed(params));
        QByteArray bytes(60 * 1024, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        big.write(bytes);
    }
    QJsonArray list;
    for (const Param &param : params) {
        list.append(QJsonObject{{"name", param.name}, {"value", param.value.toDouble()}, {"type", param.mavType}});
    }

    SettingsManager::instance()->init();
    QLoggingCategory::setFilterRules(QStringLiteral("FactSystem.ParameterManager.debug=true\nVehicle.FTPManager.debug=true\nVehicle.LinkRoundTrip.debug=true"));
    defaultHandler = qInstallMessageHandler(recordLine);

    // Paced as a vehicle on a real link sends its list: an unpaced burst only measures UDP losses.
    const QJsonObject peerConfig{{"heartbeatMs", 0},
                                 {"autopilotVersion", QJsonObject{{"capabilities", "57356"}}},
                                 {"ftp", QJsonObject{{"root", remote.path()}}},
                                 {"params", QJsonObject{{"list", list}, {"hash", true}, {"pace", QJsonObject{{"batch", 10}, {"ms", 1}}}}}};
    PeerTally tally;
    QElapsedTimer loadClock;
    int paramsSet = 0;
    int lossSet = 0;
    int listsSent = 0;
    PeerLink peer;
    const bool started = peer.start(peerConfig, [&](const QJsonObject &report) {
        const QString event = report.value("event").toString();
        if (event == QLatin1String("paramsSet")) {
            ++paramsSet;
        } else if (event == QLatin1String("set")) {
            ++lossSet;
        } else if (event == QLatin1String("paramListSent")) {
            ++listsSent;
        } else if (event == QLatin1String("message") || event == QLatin1String("lostIn")) {
            QString name = report.value("name").toString();
            if (name == QLatin1String("FILE_TRANSFER_PROTOCOL")) {
                const QJsonArray payload = report.value("fields").toObject().value("payload").toArray();
                name = QStringLiteral("FTP opcode %1").arg(payload.size() > 3 ? payload.at(3).toInt() : -1);
            } else if (!name.startsWith(QLatin1String("PARAM_"))) {
                return;
            }
            if (event == QLatin1String("lostIn")) {
                name += QLatin1String(" (lost)");
            }
            if (tally.requests[name]++ == 0) {
                tally.firsts.append(QStringLiteral("%1 at %2 ms").arg(name).arg(loadClock.elapsed()));
            }
        }
    });
    if (!started) {
        return 1;
    }
    LinkInterface *link = peer.link();
    const auto waitFor = [](int &counter, int before) { (void) spin([&counter, before] { return counter > before; }, 5000); };
    const auto setLoss = [&](double probability, int seed) {
        const auto rule = [probability, seed](double share, int which) {
            const quint32 ruleSeed = scrambledSeed((quint64(quint32(seed)) << 2) | quint64(which));
            return probability > 0 ? QJsonValue(QJsonObject{{"probability", share}, {"seed", double(ruleSeed)}}) : QJsonValue();
        };
        const int before = lossSet;
        peer.command(QJsonObject{{"do", "set"}, {"loss", rule(probability, 0)}, {"lossIn", rule(probability, 1)},
                                 {"duplicate", rule(0.05, 2)}, {"duplicateIn", rule(0.05, 3)}});
        waitFor(lossSet, before);
    };
    const auto setUpParams = [&](const QJsonObject &setUp) {
        QJsonObject command = setUp;
        command.insert("do", "params");
        const int before = paramsSet;
        peer.command(command);
        waitFor(paramsSet, before);
    };

    // ---- FTP, 60 KB ----
    const QJsonValue burstPaces[2] = {QJsonValue::Null, QJsonObject{{"batch", 4}, {"ms", 4}}};
    std::vector<double> ftpMs[2][2];
    int ftpFailures = 0;
    for (int run = 0; run < ftpRuns; ++run) {
        for (const int lossy : {0, 1}) {
            setLoss(lossy ? loss : 0, 100 + run * 17);
            for (const int paced : {0, 1}) {
                peer.command(QJsonObject{{"do", "ftp"}, {"burstPace", burstPaces[paced]}});
                Vehicle vehicle(link, 1, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
                connectLikeTheProgram(vehicle);
                QString error = QStringLiteral("none");
                bool finished = false;
                QObject::connect(vehicle.ftpManager(), &FTPManager::downloadComplete,
                                 [&](const QString &, const QString &message) {
                                     error = message;
                                     finished = true;
                                 });
                QElapsedTimer wall;
                wall.start();
                if (vehicle.ftpManager()->download(1, QStringLiteral("/file.bin"), local.path(), QStringLiteral("f.bin"))) {
                    spin([&finished] { return finished; }, 120000);
                }
                if (error.isEmpty()) {
                    ftpMs[paced][lossy].push_back(wall.nsecsElapsed() / 1e6);
                } else {
                    ++ftpFailures;
                    std::printf("run %d%s%s: FTP download failed: %s\n", run, lossy ? " (lossy)" : "",
                                paced ? "" : " (unpaced)", qPrintable(error));
                }
            }
        }
    }
    peer.command(QJsonObject{{"do", "ftp"}, {"burstPace", burstPaces[1]}});

    // ---- Whole parameter loads ----
    // PX4: one parameter comes into use while the list streams, before the point the list has
    // reached, so that the count grows and the indices after it move up by one.
    const QJsonObject countChange{{"afterSent", int(params.size() * 2 / 5)},
                                  {"index", int(params.size() / 10)},
                                  {"param", QJsonObject{{"name", "BENCH_NEW_PARAM"}, {"value", 7}, {"type", 6}}}};
    std::vector<double> fileReadyMs;
    std::vector<double> fileTotalMs;
    const auto loadOnce = [&](Kind kind, bool record, bool timed = true) {
        Load load;
        if (kind == Kind::PX4) {
            setUpParams({{"countChange", countChange}});
            // No cache: every load is a download.
            QDir(ParameterManager::parameterCacheDir()).removeRecursively();
        }
        Vehicle vehicle(link, 1, 1, kind == Kind::PX4 ? MAV_AUTOPILOT_PX4 : MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
        connectLikeTheProgram(vehicle);
        ParameterManager *manager = vehicle.parameterManager();
        LoadLog log;
        log.recording = record;
        currentLog = &log;
        double received = -1;
        QString ftpError;
        QObject::connect(vehicle.ftpManager(), &FTPManager::downloadComplete, [&](const QString &, const QString &error) {
            received = log.clock.nsecsElapsed() / 1e6;
            ftpError = error;
        });
        tally = {};
        const int listsBefore = listsSent;
        loadClock.start();
        log.clock.start();
        if (record) {
            const LinkRoundTrip *roundTrip = vehicle.linkRoundTrip();
            log.lines.append(QStringLiteral("    0.0 ms  link round trip from the connect requests: %1")
                                 .arg(roundTrip->known() ? QStringLiteral("%1 ms, variation %2 ms, %3 samples")
                                                               .arg(roundTrip->smoothedMsecs(), 0, 'f', 1)
                                                               .arg(roundTrip->variationMsecs(), 0, 'f', 1)
                                                               .arg(roundTrip->samples())
                                                         : QStringLiteral("not known")));
        }
        manager->refreshAllParameters();
        spin([manager] { return manager->parametersReady() || manager->parameterLoadFailed(); }, 120000);
        load.ms = log.clock.nsecsElapsed() / 1e6;
        // The peer's last reports of this load. A load may be whole while a list asked for twice
        // still streams: the next vehicle would take the rest for its own load.
        (void) spin([] { return false; }, 20);
        const auto asked = tally.requests.find(QStringLiteral("PARAM_REQUEST_LIST"));
        const int listsAsked = asked == tally.requests.end() ? 0 : asked->second;
        (void) spin([&] { return listsSent - listsBefore >= listsAsked; }, 5000);
        currentLog = nullptr;
        const int expected = int(params.size()) + (kind == Kind::PX4 ? 1 : 0);
        const int names = int(manager->parameterNames(1).size());
        load.complete = manager->parametersReady() && !manager->missingParameters() && names == expected;
        load.outcome = QStringLiteral("ready %1, missing %2, %3 of %4 parameters")
                           .arg(manager->parametersReady())
                           .arg(manager->missingParameters())
                           .arg(names)
                           .arg(expected);
        if (kind == Kind::ArduPilot) {
            load.outcome += received < 0 ? QStringLiteral(", no file")
                                         : QStringLiteral(", file ended at %1 ms%2").arg(received, 0, 'f', 1)
                                               .arg(ftpError.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(ftpError));
            if (load.complete && received >= 0 && ftpError.isEmpty() && !record && timed) {
                fileReadyMs.push_back(load.ms - received);
                fileTotalMs.push_back(load.ms);
            }
        }
        QStringList counts;
        for (const auto &[name, count] : tally.requests) {
            counts.append(QStringLiteral("%1 x%2").arg(name).arg(count));
        }
        load.tally = counts.join(QStringLiteral(", ")) + QStringLiteral("; first: ") + tally.firsts.join(QStringLiteral(", "));
        load.log = log.lines;
        return load;
    };

    const bool printLogs = qEnvironmentVariableIntValue("OBK_BENCH_LOSSY_LOG") > 0;
    const auto printLog = [printLogs](const Load &load) {
        if (printLogs) {
            for (const QString &line : load.log) {
                std::printf("      %s\n", qPrintable(line));
            }
        }
    };
    const int firstSeed = qEnvironmentVariableIsSet("OBK_BENCH_LOSSY_SEED") ? qEnvironmentVariableIntValue("OBK_BENCH_LOSSY_SEED") : 1000;
    int failures = ftpFailures;
    struct Row
    {
        const char *title;
        const char *name;
        Kind kind;
    };
    const Row rows[] = {{"PX4 (hash check, list, count grows once)", "px4", Kind::PX4},
                        {"ArduPilot (parameter file over FTP)", "ardupilot", Kind::ArduPilot}};
    QStringList summaries;
    for (const Row &row : rows) {
        if (!onlyKind.isEmpty() && onlyKind != QLatin1String(row.name)) {
            continue;
        }
        setLoss(0, 0);
        // An ArduPilot vehicle's own servers: one file transfer session, the file's end told
        // short of the size announced, single reads from a short queue at its pace, and one list
        // at a time.
        const bool ardupilot = row.kind == Kind::ArduPilot;
        peer.command(QJsonObject{{"do", "ftp"}, {"ardupilot", ardupilot}});
        setUpParams({{"readQueue", ardupilot ? QJsonValue(QJsonObject{{"size", 30}, {"batch", 5}, {"ms", 100}}) : QJsonValue()},
                     {"oneList", ardupilot}});
        // The first vehicle of a kind reads the autopilot's parameter metadata: not timed.
        (void) loadOnce(row.kind, false, false);
        std::vector<double> clean;
        std::vector<std::pair<double, Load>> lossy;
        int complete = 0;
        for (int i = 0; i < loads; ++i) {
            if (i % 10 == 0) {
                setLoss(0, 0);
                // Recorded only when logs are printed: a failed load's log shows why.
                const Load load = loadOnce(row.kind, printLogs);
                if (load.complete) {
                    clean.push_back(load.ms);
                } else {
                    ++failures;
                    std::printf("%s, clean load %d failed: %s\n", row.title, i / 10, qPrintable(load.outcome));
                    printLog(load);
                }
            }
            setLoss(loss, firstSeed + i * 17);
            Load load = loadOnce(row.kind, true);
            if (load.complete) {
                ++complete;
            } else {
                ++failures;
                std::printf("%s, lossy load %d failed: %s\n", row.title, i, qPrintable(load.outcome));
                printLog(load);
            }
            lossy.emplace_back(load.ms, std::move(load));
        }
        const double cleanMs = median(clean);
        std::vector<double> ratios;
        for (const auto &entry : lossy) {
            ratios.push_back(cleanMs > 0 ? entry.first / cleanMs : 0.0);
        }
        std::sort(lossy.begin(), lossy.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        std::printf("\n%s: the three slowest lossy loads\n", row.title);
        for (size_t i = 0; i < std::min<size_t>(3, lossy.size()); ++i) {
            const Load &load = lossy[i].second;
            std::printf("  %.1f ms (x%.2f): %s\n    requests at the vehicle: %s\n", load.ms, cleanMs > 0 ? load.ms / cleanMs : 0.0,
                        qPrintable(load.outcome), qPrintable(load.tally));
            printLog(load);
        }
        summaries.append(QStringLiteral("%1: %2 of %3 complete at %4 % loss + 5 % duplication; clean %5 ms (median of %6); "
                                        "median x%7, 95th percentile x%8, slowest x%9 (goals: all complete, slowest under 3)")
                             .arg(QLatin1String(row.title))
                             .arg(complete)
                             .arg(loads)
                             .arg(loss * 100, 0, 'f', 0)
                             .arg(cleanMs, 0, 'f', 1)
                             .arg(clean.size())
                             .arg(median(ratios), 0, 'f', 2)
                             .arg(percentile(ratios, 0.95), 0, 'f', 2)
                             .arg(ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end()), 0, 'f', 2));
    }

    std::printf("\n%d FTP runs, %d lossy parameter loads per vehicle kind, %d failed\n", ftpRuns, loads, failures);
    for (const int paced : {0, 1}) {
        const double clean = median(ftpMs[paced][0]);
        const double lossy = median(ftpMs[paced][1]);
        std::printf("FTP 60 KB, %s clean %8.1f ms, lossy %8.1f ms, x%.2f%s\n", paced ? "paced:   " : "unpaced: ", clean, lossy,
                    clean > 0 ? lossy / clean : 0.0, paced ? " (goal under 2)" : "");
    }
    for (const QString &summary : std::as_const(summaries)) {
        std::printf("%s\n", qPrintable(summary));
    }
    std::printf("param file of %d:   %.1f ms from the file to ready (goal under 100), %.1f ms from the request\n",
                int(params.size()), median(fileReadyMs), median(fileTotalMs));
    return failures == 0 ? 0 : 2;
}
