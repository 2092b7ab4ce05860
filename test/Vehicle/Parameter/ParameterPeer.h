#pragma once

#include "Vehicle/PeerVehicleFixture.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>

class ParameterManager;
class QSemaphore;
class QThreadPool;

// Keeps the worker pool that background reads use busy from construction until release() or
// destruction: work handed to it meanwhile waits, as on a machine whose workers are all taken.
// Work that a thread waits for is then run by that thread itself, which a test can see.
class BusyWorkerPool
{
public:
    BusyWorkerPool();
    ~BusyWorkerPool();
    BusyWorkerPool(const BusyWorkerPool &) = delete;
    BusyWorkerPool &operator=(const BusyWorkerPool &) = delete;

    void release();

private:
    QThreadPool *_pool = nullptr;
    int _maxThreads = 0;
    // Shared with the blockers, which may still be leaving acquire() when this is gone.
    std::shared_ptr<QSemaphore> _started;
    std::shared_ptr<QSemaphore> _released;
    bool _releasedOnce = false;
};

// The scripted vehicle serving parameters over UDP to a vehicle on the manual clock.
class ParameterPeer
{
public:
    ParameterPeer() = default;
    // Another vehicle, of system `vehicleId`, on the link manager of `sharing`.
    ParameterPeer(const ParameterPeer &sharing, int vehicleId);

    // `params` is the peer's "params" configuration; `peerConfig` adds other keys.
    bool start(const QJsonObject &params, MAV_AUTOPILOT autopilot = MAV_AUTOPILOT_GENERIC,
               const QJsonObject &peerConfig = {}, MAV_TYPE vehicleType = MAV_TYPE_QUADROTOR);

    PeerVehicleFixture &fixture() { return *_fixture; }
    ScriptedVehicle &peer() { return _fixture->peer(); }
    ParameterManager *manager() const;

    // Advances the clock in 100 ms steps; after each, what was sent is answered and handled.
    void run(qint64 msecs);
    // The fields of every frame of that name the peer received so far, after a flush.
    QList<QJsonObject> framesAtPeer(const QString &name, const QJsonObject &match = {});
    // Waits for the peer to have sent its full list and for all of it to be dispatched.
    bool listArrived(int lists = 1);
    // Asks for the full list and returns once the manager has all of it. A list sent all at once
    // can lose datagrams on a busy machine; those are asked for again as the clock moves on.
    bool loadAll();

    // Changes the peer's parameter set-up and returns once it has taken effect.
    bool setUpPeer(const QJsonObject &params);

    // "P00".."Pnn", INT32 values 100 + index.
    static QJsonArray intParams(int count);

    // One parameter as a vehicle holds it: name, MAV_PARAM_TYPE (2 INT8, 4 INT16, 6 INT32,
    // 9 REAL32) and value.
    struct Param
    {
        QString name;
        int mavType = 6;
        QVariant value;
    };
    // The first `count` parameters (by name) of ArduPilot's Copter set of the autopilot data, with
    // the names of its Plane set that Copter lacks after them; empty when the data is missing.
    static QList<Param> ardupilotParams(int count);
    // The packed parameter file of `params` (sorted by name), as ArduPilot lays it out; a
    // parameter named in `defaults` carries that default.
    static QByteArray packedParamFile(QList<Param> params, const QHash<QString, QVariant> &defaults = {});
    // The same parameters as the scripted vehicle's "list".
    static QJsonArray asList(const QList<Param> &params);

private:
    std::unique_ptr<PeerVehicleFixture> _fixture = std::make_unique<PeerVehicleFixture>();
};
