/*
 * Gives parameter tests a scripted vehicle to talk to, and a way to keep the global thread pool
 * occupied. A test starts the peer with a parameter set, then loads it or moves the manual clock;
 * between clock steps the event loop and both directions of the link are worked off until nothing
 * new is sent. What reached the peer is read back from its recorded events. The static helpers
 * build parameter sets and turn one set into either the peer's JSON list or the packed file, so
 * both forms can describe the same vehicle.
 */
#include "ParameterPeer.h"

#include "common/OBKTestHelpers.h"

#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QSemaphore>
#include <QtCore/QSet>
#include <QtCore/QThreadPool>
#include <QtTest/QTest>

#include <algorithm>
#include <utility>

BusyWorkerPool::BusyWorkerPool()
    : _pool(QThreadPool::globalInstance())
    , _maxThreads(_pool->maxThreadCount())
    , _started(std::make_shared<QSemaphore>())
    , _released(std::make_shared<QSemaphore>())
{
    // Every thread of the pool takes one blocker; later work queues behind them.
    for (int i = 0; i < _maxThreads; ++i) {
        // The blocker captures copies of the shared pointers and not the object, which may be
        // destroyed before the blocker has finished.
        _pool->start([started = _started, released = _released] {
            started->release();
            released->acquire();
        });
    }
    // Waits until each blocker holds a thread. If the pool is still working on something else,
    // this lasts until that work is done.
    _started->acquire(_maxThreads);
}

BusyWorkerPool::~BusyWorkerPool()
{
    release();
}

void BusyWorkerPool::release()
{
    // An explicit release() followed by the destructor frees the blockers once; the second call
    // does nothing.
    if (!std::exchange(_releasedOnce, true)) {
        _released->release(_maxThreads);
    }
}

// The new fixture gets a bare pointer to the fixture of `sharing` and takes no ownership of it.
// The vehicle id is set here, ahead of start().
ParameterPeer::ParameterPeer(const ParameterPeer &sharing, int vehicleId)
    : _fixture(std::make_unique<PeerVehicleFixture>(sharing._fixture.get()))
{
    _fixture->setVehicleId(vehicleId);
}

bool ParameterPeer::start(const QJsonObject &params, MAV_AUTOPILOT autopilot, const QJsonObject &peerConfig, MAV_TYPE vehicleType)
{
    QString error;
    QJsonObject config = peerConfig;
    // Replaces any "params" key that `peerConfig` brings along.
    config.insert(QStringLiteral("params"), params);
    if (!_fixture->start(config, &error, false, autopilot, vehicleType)) {
        qWarning() << error;
        return false;
    }
    return true;
}

ParameterManager *ParameterPeer::manager() const
{
    return _fixture->vehicle()->parameterManager();
}

void ParameterPeer::run(qint64 msecs)
{
    // State machines take a few turns of the event loop to move on: whatever was started before
    // the clock moves runs at the time it was started. Requests sent in a step are answered, and
    // the answers handled, before the next one: time on the link costs no clock time.
    // Answers may be handled in later passes of the event loop and send requests of their own:
    // the turns go on until a round sends the peer nothing new.
    const auto settle = [this] {
        // NAMED_VALUE_INT messages are left out of the count, so a round that brings the peer
        // nothing else counts as quiet.
        const auto sentToPeer = [this] {
            return peer().events(QStringLiteral("message")).size()
                - peer().events(QStringLiteral("message"), {{"name", "NAMED_VALUE_INT"}}).size();
        };
        // The bound ends an exchange that never falls quiet: at most 20 rounds of 20 passes for
        // each clock step.
        for (int round = 0; round < 20; ++round) {
            const qsizetype before = sentToPeer();
            for (int turn = 0; turn < 20; ++turn) {
                QCoreApplication::processEvents();
            }
            (void) _fixture->flushToPeer();
            (void) _fixture->flushFromPeer();
            if (sentToPeer() == before) {
                break;
            }
        }
    };
    settle();
    for (qint64 done = 0; done < msecs; done += 100) {
        // The last step is cut to what remains: run(250) advances by 100, 100 and 50, and run(0)
        // only settles.
        _fixture->clock().advance(qMin<qint64>(100, msecs - done));
        settle();
    }
}

// Frames add up from the peer's start, so a test interested in one action compares with the count
// before it. An empty list comes back both when nothing matches and when the flush fails.
QList<QJsonObject> ParameterPeer::framesAtPeer(const QString &name, const QJsonObject &match)
{
    QList<QJsonObject> frames;
    if (!_fixture->flushToPeer()) {
        return frames;
    }
    for (const QJsonObject &event : peer().events(QStringLiteral("message"), {{"name", name}})) {
        const QJsonObject fields = event.value("fields").toObject();
        bool matches = true;
        for (auto it = match.begin(); it != match.end(); ++it) {
            // A field named in `match` but absent from the frame compares as undefined and rules
            // the frame out.
            matches = matches && fields.value(it.key()) == it.value();
        }
        if (matches) {
            frames.append(fields);
        }
    }
    return frames;
}

bool ParameterPeer::listArrived(int lists)
{
    for (int i = 0; i < lists; ++i) {
        if (peer().waitForEvent(QStringLiteral("paramListSent")).isEmpty()) {
            return false;
        }
    }
    return _fixture->flushFromPeer();
}

bool ParameterPeer::loadAll()
{
    manager()->refreshAllParameters();
    // Either the whole list went out, or none of it was needed (a cached set whose hash matched).
    const bool answered = QTest::qWaitFor(
        [this] { return manager()->parametersReady() || !peer().events(QStringLiteral("paramListSent")).isEmpty(); },
        OBKTest::peerStartMs);
    if (!answered || !_fixture->flushFromPeer()) {
        return false;
    }
    const int retryMs = manager()->intervals().waitingParamMs;
    // Each round moves the clock by the manager's own waiting time, which lets it ask again for
    // what is missing; after five rounds the load counts as failed.
    for (int round = 0; round < 5 && !manager()->parametersReady(); ++round) {
        run(retryMs);
        if (!_fixture->flushToPeer() || !_fixture->flushFromPeer()) {
            return false;
        }
    }
    return manager()->parametersReady();
}

bool ParameterPeer::setUpPeer(const QJsonObject &params)
{
    QJsonObject command = params;
    command.insert("do", "params");
    peer().command(command);
    return !peer().waitForEvent(QStringLiteral("paramsSet")).isEmpty();
}

QJsonArray ParameterPeer::intParams(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        // The index is padded to two digits: 3 gives P03 with value 103. From 100 on the names
        // have three digits, and sorting by name no longer follows the index.
        list.append(QJsonObject{{"name", QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0'))}, {"value", 100 + i}, {"type", 6}});
    }
    return list;
}

QList<ParameterPeer::Param> ParameterPeer::ardupilotParams(int count)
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
            // The Copter file is read first, so a name found in both files keeps Copter's value
            // and type.
            if (line.startsWith(QLatin1Char('#')) || columns.size() != 5 || names.contains(columns.at(2))) {
                continue;
            }
            Param param{columns.at(2), columns.at(4).toInt(), {}};
            param.value = param.mavType == 9 ? QVariant(columns.at(3).toFloat()) : QVariant(columns.at(3).toInt());
            names.insert(param.name);
            params.append(param);
        }
    }
    // Sorts both sets together, so names taken from the Plane file end up among Copter's. Fewer
    // than `count` come back when the files run out.
    std::sort(params.begin(), params.end(), [](const Param &a, const Param &b) { return a.name < b.name; });
    return params;
}

QByteArray ParameterPeer::packedParamFile(QList<Param> params, const QHash<QString, QVariant> &defaults)
{
    // Each name is stored as its difference from the one before, so sorting puts names with a
    // common beginning next to each other. `params` is a copy; the caller's order stays.
    std::sort(params.begin(), params.end(), [](const Param &a, const Param &b) { return a.name < b.name; });
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // Without this the stream would write each float as an eight-byte double.
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << quint16(0x671C) << quint16(params.size()) << quint16(params.size());
    QByteArray previous;
    for (const Param &param : params) {
        const QByteArray name = param.name.toUtf8();
        int common = 0;
        // At least one character is left over, so the length less one below cannot turn negative,
        // and 15 is the most the low four bits can hold.
        while (common < previous.size() && common < name.size() - 1 && common < 15 && previous[common] == name[common]) {
            ++common;
        }
        // Any type other than INT8, INT16 and INT32 is written as a float.
        const int ptype = param.mavType == 2 ? 1 : param.mavType == 4 ? 2 : param.mavType == 6 ? 3 : 4;
        const auto defaultValue = defaults.constFind(param.name);
        const bool withDefault = defaultValue != defaults.constEnd();
        // After ACRO_BAL_PITCH, the name ACRO_BAL_ROLL shares 9 characters and has 4 left: the
        // second byte is (4 - 1) << 4 | 9, or 0x39, and only ROLL follows. An INT32 with a default
        // has 0x13 as its first byte.
        stream << quint8(ptype | (withDefault ? 0x10 : 0)) << quint8(((name.size() - common - 1) << 4) | common);
        // Written raw, because streaming a QByteArray would put a 32-bit length in front.
        stream.writeRawData(name.constData() + common, int(name.size() - common));
        // A default follows its value directly, in the same width.
        for (const QVariant &value : withDefault ? QVariantList{param.value, *defaultValue} : QVariantList{param.value}) {
            switch (ptype) {
            case 1:
                stream << qint8(value.toInt());
                break;
            case 2:
                stream << qint16(value.toInt());
                break;
            case 3:
                stream << qint32(value.toInt());
                break;
            default:
                stream << value.toFloat();
            }
        }
        previous = name;
    }
    return bytes;
}

QJsonArray ParameterPeer::asList(const QList<Param> &params)
{
    QJsonArray list;
    for (const Param &param : params) {
        list.append(QJsonObject{{"name", param.name}, {"value", param.value.toDouble()}, {"type", param.mavType}});
    }
    return list;
}
