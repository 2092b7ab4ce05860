/*
 * Drives a Node.js peer as a child process: the configuration goes in as a JSON argument, commands
 * as JSON lines on its standard input, and its reports come back as JSON lines on its standard
 * output. _readEvents() stores each report and then emits eventReceived, which wakes a waiting
 * waitForEvent(). That call marks the event it returns as taken, so the next wait for the same
 * name finds a later one, while events() lists them all.
 */
#include "common/ScriptedVehicle.h"

#include "common/OBKTestHelpers.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>

ScriptedVehicle::ScriptedVehicle(QObject *parent)
    : QObject(parent)
{
    (void) connect(&_process, &QProcess::readyReadStandardOutput, this, &ScriptedVehicle::_readEvents);
}

ScriptedVehicle::~ScriptedVehicle()
{
    if (_process.state() == QProcess::NotRunning) {
        return;
    }
    // Closing stdin ends the peer; kill it when it does not go.
    _process.closeWriteChannel();
    if (!_process.waitForFinished(3000)) {
        _process.kill();
        (void) _process.waitForFinished(3000);
    }
}

bool ScriptedVehicle::start(const QJsonObject &config, QString *error)
{
    const QString peers = OBKTest::peersDir();
    if (!QFileInfo::exists(peers + QStringLiteral("/node_modules/node-mavlink"))) {
        *error = QStringLiteral("node-mavlink is not installed in %1 (run scripts/setup.sh)").arg(peers);
        return false;
    }
    _process.setWorkingDirectory(peers);
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    _process.start(QStringLiteral("node"), {QDir(peers).filePath(_script),
                                            QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
    // Node takes long to start on a loaded machine: the bound is generous and the wait ends
    // with the peer's first report, which carries the port the system gave it.
    const QDeadlineTimer deadline(OBKTest::peerStartMs);
    if (!_process.waitForStarted(OBKTest::peerStartMs)) {
        *error = QStringLiteral("node did not start: %1").arg(_process.errorString());
        return false;
    }
    // Gets what the start left of the shared deadline, and at least 1 ms, so both waits together
    // stay close to one peerStartMs.
    const QJsonObject listening = waitForEvent(QStringLiteral("listening"), {}, int(qMax<qint64>(1, deadline.remainingTime())));
    if (listening.isEmpty()) {
        *error = QStringLiteral("the vehicle did not listen: %1").arg(QString::fromUtf8(_process.readAllStandardError()));
        return false;
    }
    _port = quint16(listening.value(QStringLiteral("port")).toInt());
    for (const QJsonValue &link : listening.value(QStringLiteral("links")).toArray()) {
        _linkPorts.append(link.toObject().value(QStringLiteral("port")).toInt());
    }
    return true;
}

void ScriptedVehicle::command(const QJsonObject &command)
{
    // Compact JSON contains no line breaks, so the newline marks the end of the command.
    _process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
}

void ScriptedVehicle::_readEvents()
{
    // A line that has arrived only in part stays in the process's buffer until its rest comes.
    while (_process.canReadLine()) {
        const QJsonObject event = QJsonDocument::fromJson(_process.readLine()).object();
        // Output that is not a JSON object parses to an empty one and is not recorded.
        if (event.isEmpty()) {
            continue;
        }
        _events.append(event);
        // _taken runs parallel to _events by index, so both grow before the signal lets anyone
        // look.
        _taken.append(false);
        emit eventReceived(event);
    }
}

// The event may have more fields than match asks for: {"id": 3} accepts a report with id 3 and a
// port, but not one with id "3" or without an id. An empty match compares the name alone.
bool ScriptedVehicle::_matches(const QJsonObject &event, const QString &name, const QJsonObject &match)
{
    if (event.value(QStringLiteral("event")).toString() != name) {
        return false;
    }
    for (auto it = match.begin(); it != match.end(); ++it) {
        if (event.value(it.key()) != it.value()) {
            return false;
        }
    }
    return true;
}

QJsonObject ScriptedVehicle::waitForEvent(const QString &event, const QJsonObject &match, int timeoutMs)
{
    return waitForEvent([&](const QJsonObject &candidate) { return _matches(candidate, event, match); }, timeoutMs);
}

QJsonObject ScriptedVehicle::waitForEvent(const std::function<bool(const QJsonObject &)> &accept, int timeoutMs)
{
    QSignalSpy spy(this, &ScriptedVehicle::eventReceived);
    QDeadlineTimer deadline(timeoutMs);
    // Only the events that came since the last look: the peer reports every frame it receives, and
    // looking at all of them again for each new one made a 10,000-item upload quadratic.
    qsizetype looked = 0;
    for (;;) {
        // Starts from the first event on each call, so one that came before the wait, or that an
        // earlier wait passed over, can still be returned.
        for (; looked < _events.size(); ++looked) {
            if (!_taken.at(looked) && accept(_events.at(looked))) {
                _taken[looked] = true;
                return _events.at(looked);
            }
        }
        // Checked only after the scan: an event already recorded is returned even with a timeout
        // of 0 or after the process has ended.
        if (deadline.hasExpired() || _process.state() == QProcess::NotRunning) {
            return {};
        }
        (void) spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

void ScriptedVehicle::kill()
{
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        (void) _process.waitForFinished(5000);
    }
}

// Ignores the taken marks and sets none, so the result does not depend on earlier waits. It does
// not wait either: reports not yet read from the process are absent.
QList<QJsonObject> ScriptedVehicle::events(const QString &event, const QJsonObject &match) const
{
    QList<QJsonObject> found;
    for (const QJsonObject &candidate : _events) {
        if (_matches(candidate, event, match)) {
            found.append(candidate);
        }
    }
    return found;
}
