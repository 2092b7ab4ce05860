// Transfers over a link that loses datagrams, against the same transfers over a clean link in the
// same run: the scripted vehicle (node, test/peers/vehicle.js) drops a share of what it sends and
// of what it receives and duplicates a few, from fixed seeds. Reports, as medians of the runs:
//   - a 60 KB file over MAVLink FTP, its burst paced as a vehicle sends one (four packets every
//     4 ms; a vehicle simulation over UDP loopback took 150 ms from the request to a parameter
//     file of 1,368 parameters, 60 to 90 packets, 1.7 to 2.5 ms a packet), and unpaced: the scripted vehicle then writes
//     the whole burst in one go, about 50 us a packet, while each read still costs a round trip
//     through both processes (about 1-2 ms here), a far wider gap than any vehicle's;
//   - the parameter list of 1,368 ArduPilot parameters (Copter's offline set, topped up from
//     Plane's) over the parameter protocol;
//   - the same parameters as the packed parameter file of an ArduPilot vehicle, from the file's
//     arrival to parametersReady (the parse, the facts and their metadata), and from the request.
// Each vehicle first makes the requests its connect sequence makes before any transfer, over the
// same link, and so knows the link's round trip as it would in the program.
//
//   bench_LossyLink [runs] [loss]

#include "common/PeerLink.h"

#include "Settings/SettingsManager.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_autopilot_version.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <algorithm>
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

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const double loss = argc > 2 ? atof(argv[2]) : 0.2;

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
    // Paced as a vehicle on a real link sends its list: an unpaced burst only measures UDP losses.
    const QJsonObject peerConfig{{"heartbeatMs", 0},
                                 {"autopilotVersion", QJsonObject{{"capabilities", "57356"}}},
                                 {"ftp", QJsonObject{{"root", remote.path()}}},
                                 {"params", QJsonObject{{"list", list}, {"pace", QJsonObject{{"batch", 10}, {"ms", 1}}}}}};
    PeerLink peer;
    if (!peer.start(peerConfig)) {
        return 1;
    }
    LinkInterface *link = peer.link();
    const auto setLoss = [&peer](double probability, int seed) {
        const auto rule = [probability](int ruleSeed) {
            return probability > 0 ? QJsonValue(QJsonObject{{"probability", probability}, {"seed", ruleSeed}})
                                   : QJsonValue();
        };
        const auto duplicate = [probability](int ruleSeed) {
            return probability > 0 ? QJsonValue(QJsonObject{{"probability", 0.05}, {"seed", ruleSeed}}) : QJsonValue();
        };
        const QJsonObject command{{"do", "set"}, {"loss", rule(seed)}, {"lossIn", rule(seed + 1)},
                                  {"duplicate", duplicate(seed + 2)}, {"duplicateIn", duplicate(seed + 3)}};
        peer.command(command);
        // The peer reads its commands between datagrams: a moment for it to take this one.
        QElapsedTimer settle;
        settle.start();
        (void) spin([&settle] { return settle.elapsed() > 100; }, 200);
    };

    // The burst unpaced, then at a vehicle's pace.
    const QJsonValue burstPaces[2] = {QJsonValue::Null, QJsonObject{{"batch", 4}, {"ms", 4}}};
    std::vector<double> ftpMs[2][2];
    std::vector<double> listMs[2];
    std::vector<double> fileReadyMs;
    std::vector<double> fileTotalMs;
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        for (const int lossy : {0, 1}) {
            setLoss(lossy ? loss : 0, 100 + run * 17);

            // File transfer, on a vehicle of its own: it knows of the link only what its connect
            // requests taught it.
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
                    ++failures;
                    std::printf("run %d%s%s: FTP download failed: %s\n", run, lossy ? " (lossy)" : "",
                                paced ? "" : " (unpaced)", qPrintable(error));
                }
            }
            // The parameter file below is timed as before, unpaced.
            peer.command(QJsonObject{{"do", "ftp"}, {"burstPace", QJsonValue::Null}});

            // The list, as a vehicle without the parameter file.
            {
                Vehicle vehicle(link, 1, 1, MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
                connectLikeTheProgram(vehicle);
                ParameterManager *manager = vehicle.parameterManager();
                QElapsedTimer wall;
                wall.start();
                manager->refreshAllParameters();
                spin([manager] { return manager->parametersReady(); }, 120000);
                if (manager->parametersReady() && !manager->missingParameters()
                    && manager->parameterNames(1).size() == params.size()) {
                    listMs[lossy].push_back(wall.nsecsElapsed() / 1e6);
                } else {
                    ++failures;
                    std::printf("run %d%s: list download failed: ready %d, missing %d, %d of %d parameters\n", run,
                                lossy ? " (lossy)" : "", int(manager->parametersReady()),
                                int(manager->missingParameters()), int(manager->parameterNames(1).size()),
                                int(params.size()));
                }
            }

            // The parameter file, clean runs only: the time it takes to become facts.
            if (!lossy) {
                Vehicle vehicle(link, 1, 1, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
                connectLikeTheProgram(vehicle);
                ParameterManager *manager = vehicle.parameterManager();
                QElapsedTimer wall;
                double received = -1;
                QObject::connect(vehicle.ftpManager(), &FTPManager::downloadComplete,
                                 [&](const QString &, const QString &) { received = wall.nsecsElapsed() / 1e6; });
                wall.start();
                manager->refreshAllParameters();
                spin([manager] { return manager->parametersReady(); }, 120000);
                const double total = wall.nsecsElapsed() / 1e6;
                if (manager->parametersReady() && received >= 0 && manager->parameterNames(1).size() == params.size()) {
                    fileReadyMs.push_back(total - received);
                    fileTotalMs.push_back(total);
                } else {
                    ++failures;
                    std::printf("run %d: parameter file failed: ready %d, file received %d, %d of %d parameters\n", run,
                                int(manager->parametersReady()), int(received >= 0),
                                int(manager->parameterNames(1).size()), int(params.size()));
                }
            }
        }
    }

    const double listClean = median(listMs[0]);
    const double listLossy = median(listMs[1]);
    std::printf("%d runs, loss %.0f %% both ways, duplication 5 %% both ways, %d failed transfers\n", runs, loss * 100,
                failures);
    for (const int paced : {0, 1}) {
        const double clean = median(ftpMs[paced][0]);
        const double lossy = median(ftpMs[paced][1]);
        std::printf("FTP 60 KB, %s clean %8.1f ms, lossy %8.1f ms, x%.2f%s\n",
                    paced ? "paced:   " : "unpaced: ", clean, lossy, clean > 0 ? lossy / clean : 0.0,
                    paced ? " (goal under 2)" : "");
    }
    std::printf("list of %d params:  clean %8.1f ms, lossy %8.1f ms, x%.2f (goal under 2)\n", int(params.size()),
                listClean, listLossy, listClean > 0 ? listLossy / listClean : 0.0);
    std::printf("param file of %d:   %.1f ms from the file to ready (goal under 100), %.1f ms from the request\n",
                int(params.size()), median(fileReadyMs), median(fileTotalMs));
    return failures == 0 ? 0 : 2;
}
