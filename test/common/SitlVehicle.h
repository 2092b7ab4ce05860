#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <memory>

class QLockFile;

// A real ArduPilot vehicle in software-in-the-loop (run-sitl.sh of the folder OBK_SITL_DIR names,
// in the environment or else at build time) for the tests and
// benchmarks that need the autopilot's own behaviour. Its SERIAL0 sends MAVLink 2 to a UDP port on
// 127.0.0.1 that the caller has bound, and answers whoever sends from there. Each vehicle runs on
// an instance number whose ports are free and that a lock file holds for this object, so parallel
// tests and other developers' vehicles never share one. The script and the vehicle run in a process
// group of their own, ended with this object (or with this process).
class SitlVehicle : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Copter, Plane, Rover };

    explicit SitlVehicle(QObject *parent = nullptr);
    // Ends the vehicle's process group.
    ~SitlVehicle() override;

    // Starts a vehicle of that kind sending to 127.0.0.1:udpPort; `extraArgs` go to the script
    // (e.g. "--sysid", "3"). Returns once the script has started the vehicle; its first HEARTBEAT
    // follows one to three seconds later. False with the reason in *error: xz or the binaries
    // missing, no free instance, or the script ended.
    bool start(Kind kind, quint16 udpPort, QString *error, const QStringList &extraArgs = {});
    // Ends the vehicle now (as the destructor does).
    void stop();

    bool isRunning() const { return _process.state() != QProcess::NotRunning; }
    int instance() const { return _instance; }
    // The script's process id, which is also its process group's.
    qint64 processId() const { return _process.processId(); }
    // The script's and the vehicle's output so far, for a failing test to show.
    QByteArray output() const { return _output; }

    // The instance numbers tried, first to last: OBK_SITL_INSTANCES ("first-last") or a default
    // range kept apart from those used by hand.
    static std::pair<int, int> instanceRange();
    // True when the ports of that instance can be bound now (SERIAL0-2 over TCP, the RC input
    // over UDP).
    static bool instancePortsFree(int instance);

signals:
    // The script ended (the vehicle with it), with the script's exit code.
    void ended(int exitCode);

private:
    bool _claimInstance(QString *error);
    void _readOutput();

    QProcess _process;
    std::unique_ptr<QLockFile> _lock;
    int _instance = -1;
    QByteArray _output;
};
