#pragma once

#include "common/OBKTestHelpers.h"

#include <QtCore/QProcess>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>

// rtklib's str2str as a real NTRIP caster: a base station writes its RTCM frames to the input
// port; the caster serves them as mountpoint "TEST" to the user "user" with the password "pass".
// Header-only: the NTRIP tests share it.
class RtklibCaster
{
public:
    ~RtklibCaster() { stop(); }

    // Starts the caster, on free ports the first time and on the same ports again after stop(),
    // as a restarted caster does; false with the reason in *error.
    bool start(QString *error)
    {
        if (!_inputPort) {
            _inputPort = freePort();
            _casterPort = freePort();
        }
        if (!_inputPort || !_casterPort) {
            *error = QStringLiteral("no free port");
            return false;
        }
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(QStringLiteral("str2str"),
                       {QStringLiteral("-in"), QStringLiteral("tcpsvr://:%1").arg(_inputPort), QStringLiteral("-out"),
                        QStringLiteral("ntripc://user:pass@:%1/TEST:Zurich;RTCM 3.2;1005(1);2;GPS;NET;CHE;47.37;8.54;0;0;"
                                       "sNTRIP;none;B;N;9600;")
                            .arg(_casterPort)});
        if (!_process.waitForStarted(OBKTest::peerStartMs)) {
            *error = QStringLiteral("str2str did not start (rtklib: scripts/setup.sh)");
            return false;
        }
        const bool listening = QTest::qWaitFor([&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, _casterPort);
            return probe.waitForConnected(200) || _process.state() == QProcess::NotRunning;
        }, OBKTest::peerStartMs);
        if (!listening || _process.state() == QProcess::NotRunning) {
            *error = QStringLiteral("str2str is not listening: ") + QString::fromLocal8Bit(_process.readAll());
            return false;
        }
        return true;
    }

    // Ends the caster at once, as a crash or a restart does.
    void stop()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            (void) _process.waitForFinished(5000);
        }
    }

    quint16 inputPort() const { return _inputPort; }
    quint16 casterPort() const { return _casterPort; }

private:
    static quint16 freePort()
    {
        QTcpServer server;
        return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
    }

    QProcess _process;
    quint16 _inputPort = 0;
    quint16 _casterPort = 0;
};
