#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <memory>

class QLockFile;
class QTemporaryDir;

// A real ArduPilot or PX4 vehicle in software-in-the-loop (run-sitl.sh or run-px4.sh of the folder
// OBK_SITL_DIR names, in the environment or else at build time) for the tests and benchmarks that
// need the autopilot's own behaviour. It sends MAVLink 2 to a UDP port on 127.0.0.1 that the caller
// has bound, and answers whoever sends from there. Each vehicle runs on an instance number whose
// ports are free and that a lock file holds for this object, so parallel tests and other
// developers' vehicles never share one. The vehicle ends with this object (or with this process).
//
// ArduPilot: the script and the vehicle run in a process group of their own; `extraArgs` go to
// run-sitl.sh ("--sysid", "3"). PX4: run-px4.sh starts the vehicle in a session of its own and
// returns once PX4's start-up script has run; `extraArgs` are NAME=value pairs for its environment
// ("PX4_PARAM_SIM_GPS_USED=0", "PX4_HOME_LAT=47.39"). A PX4 vehicle's system id is its instance
// plus one (its start-up script sets it over any override); systemId() tells which.
class SitlVehicle : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Copter, Plane, Rover, Px4Quad, Px4Hex, Px4Plane, Px4Vtol, Px4Tailsitter, Px4Rover };

    static bool isPx4(Kind kind) { return kind >= Kind::Px4Quad; }

    explicit SitlVehicle(QObject *parent = nullptr);
    // Ends the vehicle's process group.
    ~SitlVehicle() override;

    // Starts a vehicle of that kind sending to 127.0.0.1:udpPort (see above for `extraArgs`).
    // Returns once the script has started the vehicle; an ArduPilot vehicle's first HEARTBEAT
    // follows one to three seconds later, a PX4 vehicle answers at once. False with the reason in
    // *error: xz or the binaries missing, no free instance, or the script ended.
    bool start(Kind kind, quint16 udpPort, QString *error, const QStringList &extraArgs = {});
    // Ends the vehicle now (as the destructor does).
    void stop();

    bool isRunning() const;
    int instance() const { return _instance; }
    // The system id the vehicle sends as (known once started).
    int systemId() const { return _systemId; }
    // ArduPilot: the script's process id, which is also its process group's. PX4: the vehicle's.
    qint64 processId() const;
    // The script's and the vehicle's output so far, for a failing test to show.
    QByteArray output() const;

    // The instance numbers tried, first to last: OBK_SITL_INSTANCES ("first-last") or a default
    // range kept apart from those used by hand.
    static std::pair<int, int> instanceRange();
    // True when the ports of that instance can be bound now (ArduPilot: SERIAL0-2 over TCP, the RC
    // input over UDP; PX4: its local MAVLink ports over UDP, and PX4's own instance lock free).
    static bool instancePortsFree(int instance, bool px4 = false);

signals:
    // ArduPilot: the script ended (the vehicle with it), with the script's exit code.
    void ended(int exitCode);

private:
    bool _claimInstance(bool px4, QString *error);
    bool _startPx4(Kind kind, quint16 udpPort, QString *error, const QStringList &extraArgs);
    void _readOutput();

    QProcess _process;
    // PX4 only: a watcher that ends the vehicle should this process die without stopping it.
    QProcess _guard;
    qint64 _px4Pid = 0;
    QString _px4Log;
    std::unique_ptr<QTemporaryDir> _px4RunDir;
    std::unique_ptr<QLockFile> _lock;
    int _instance = -1;
    int _systemId = 0;
    QByteArray _output;
};
Q_DECLARE_METATYPE(SitlVehicle::Kind)
