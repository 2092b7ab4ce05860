// Flashing 2 MiB into the scripted bootloader (test/peers/bootloader.py) on a socat
// pseudo-terminal: erase, program and CRC verify, with the number of acknowledged exchanges;
// then one board-search pass over a list of sixteen ports, and one 18-channel calibration
// sample. Run by hand: bench_FirmwareFlash.

#include "Comms/OBKSerialPortInfo.h"
#include "Vehicle/VehicleSetup/Bootloader.h"
#include "Vehicle/VehicleSetup/FirmwareImage.h"
#include "Vehicle/VehicleSetup/PX4FirmwareUpgradeThreadWorker.h"
#include "Vehicle/VehicleSetup/RemoteControlCalibrationController.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cstdio>

namespace {

// Three measurements run in sequence on the main thread. For the first, socat joins two
// pseudo-terminals, the scripted bootloader opens one end and Bootloader the other, so each
// process must be ready before the next step starts. The port search then works on a made-up port
// list, and the calibration on samples fed straight into BenchCalibration, so neither needs
// hardware. Failures while preparing or flashing print a message or just return 1, and the later
// measurements are then skipped.
class BenchCalibration : public RemoteControlCalibrationController
{
public:
    BenchCalibration() : RemoteControlCalibrationController(nullptr) {}
    void feed(const QList<int> &values) { _processChannelValues(values); }

protected:
    // Empty overrides, so that the bench neither reads nor changes stored calibration values.
    void _saveStoredCalibrationValues() override {}
    void _readStoredCalibrationValues() override {}
};

bool waitForLine(QProcess &process, const QByteArray &text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray seen;
    while (timer.elapsed() < timeoutMs) {
        // A quiet second is no failure while the process still runs; the loop just waits again.
        // Only a process that has ended, or never started, gives up early. As each wait may take a
        // second, the call can overrun timeoutMs by about that much.
        if (!process.waitForReadyRead(1000) && process.state() == QProcess::NotRunning) {
            return false;
        }
        // Output is collected over all reads because the text may arrive split between two of
        // them.
        seen += process.readAll();
        if (seen.contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString programEnd = dir.filePath(QStringLiteral("ttyBenchB"));
    const QString peerEnd = dir.filePath(QStringLiteral("ttyBenchP"));
    const int flashSize = 2 * 1024 * 1024;

    QProcess socat;
    // socat writes its notices to standard error, while waitForLine reads standard output, so the
    // channels must be merged for the text to be found.
    socat.setProcessChannelMode(QProcess::MergedChannels);
    socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0,link=%1").arg(programEnd),
                                          QStringLiteral("pty,raw,echo=0,link=%1").arg(peerEnd)});
    // socat reports this once both terminals are open, so the links exist before the peer is given
    // one of them.
    if (!waitForLine(socat, "starting data transfer loop", 60000)) {
        std::fprintf(stderr, "socat did not start\n");
        return 1;
    }
    QProcess peer;
    // The -u option turns off Python's output buffering; without it "ready" could sit in the
    // buffer while waitForLine runs into its timeout.
    peer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-u"), QStringLiteral(OBK_TEST_PEERS_DIR "/bootloader.py"), QStringLiteral("--port"),
                                                    peerEnd, QStringLiteral("--rev"), QStringLiteral("5"), QStringLiteral("--board"),
                                                    QStringLiteral("50"), QStringLiteral("--flash"), QString::number(flashSize)});
    if (!waitForLine(peer, "ready", 60000)) {
        std::fprintf(stderr, "bootloader peer did not start\n");
        return 1;
    }

    const QString imagePath = dir.filePath(QStringLiteral("image.bin"));
    {
        QFile file(imagePath);
        QByteArray bytes(flashSize, Qt::Uninitialized);
        // A fixed seed gives the same image in every run, so timings compare like with like.
        QRandomGenerator generator(7);
        for (char &byte : bytes) {
            byte = char(generator.bounded(256));
        }
        // The file is closed at the end of this block, which writes out buffered data before the
        // image is loaded from it.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return 1;
        }
    }
    FirmwareImage image;
    // The 50 is the same number the peer was started with as its --board.
    if (!image.load(imagePath, 50)) {
        return 1;
    }

    Bootloader::setTimeScale(1.0, 0.0);
    Bootloader bootloader(false);
    int exchanges = 0;
    // Counts progress signals, not bytes. With one signal per 64-byte piece, 2 MiB comes to
    // 32,768.
    QObject::connect(&bootloader, &Bootloader::updateProgress, [&exchanges] { ++exchanges; });
    uint32_t version = 0, boardId = 0, flash = 0;
    if (!bootloader.open(programEnd) || !bootloader.getBoardInfo(version, boardId, flash)) {
        std::fprintf(stderr, "%s\n", qPrintable(bootloader.errorString()));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const bool erased = bootloader.eraseFlash();
    // restart() returns the elapsed time and starts again in one call, so the three phases follow
    // each other without a gap.
    const qint64 eraseMs = timer.restart();
    // Each phase runs only if the one before succeeded, so testing verified alone covers all
    // three.
    const bool programmed = erased && bootloader.programImage(&image);
    const qint64 programMs = timer.restart();
    const bool verified = programmed && bootloader.verifyImage(&image);
    const qint64 verifyMs = timer.elapsed();
    if (!verified) {
        std::fprintf(stderr, "flash failed: %s\n", qPrintable(bootloader.errorString()));
        return 1;
    }
    std::printf("flash 2 MiB: erase %lld ms, program %lld ms (%d exchanges of 64 bytes, %.3f ms each), CRC verify %lld ms, total %.1f s\n",
                static_cast<long long>(eraseMs), static_cast<long long>(programMs), exchanges, double(programMs) / exchanges,
                static_cast<long long>(verifyMs), double(eraseMs + programMs + verifyMs) / 1000.0);
    // Comes after the last timing, so the reboot is not part of the total, and before close(),
    // while the port is still open.
    bootloader.reboot();
    bootloader.close();

    // A search pass with a target that is not there: two port listings and the classification.
    QList<OBKSerialPortInfo::PortData> ports;
    for (int i = 0; i < 16; ++i) {
        OBKSerialPortInfo::PortData port;
        port.systemLocation = QStringLiteral("/dev/ttyACM%1").arg(i);
        port.portName = QStringLiteral("ttyACM%1").arg(i);
        // Odd ports carry the autopilot description and even ones the serial adapter's, eight of
        // each.
        port.description = i % 2 ? QStringLiteral("PX4 FMU v5.x") : QStringLiteral("FT231X USB UART");
        ports.append(port);
    }
    // The lambda holds its own copy of the list, so the source does not depend on the local
    // variable.
    OBKSerialPortInfo::setPortDataSource([ports] { return ports; });
    PX4FirmwareUpgradeThreadWorker worker(nullptr);
    // The list holds only ttyACM0 to ttyACM15, so no entry has this name and no pass can end early
    // on a match.
    worker._setTargetPort(QStringLiteral("/dev/ttyUSB9"));
    const int passes = 2000;
    timer.restart();
    for (int i = 0; i < passes; ++i) {
        worker._findBoardOnce();
    }
    std::printf("board-search pass over 16 ports: %.3f ms\n", double(timer.nsecsElapsed()) / 1e6 / passes);

    BenchCalibration calibration;
    QList<int> sample(18, 1500);
    calibration.feed(sample);
    // The first sample and both button presses come before the timer restarts, which keeps their
    // cost out of the figure.
    calibration.nextButtonClicked();
    calibration.nextButtonClicked();
    const int samples = 20000;
    timer.restart();
    for (int i = 0; i < samples; ++i) {
        // Changes one channel per sample, in turn, to a value from 1500 to 1506: sample 20 sets
        // channel 2 to 1506. A channel's next turn is 18 samples later, and 18 is no multiple of
        // 7, so it then gets a different value.
        sample[i % 18] = 1500 + (i % 7);
        calibration.feed(sample);
    }
    std::printf("18-channel calibration sample: %.4f ms\n", double(timer.nsecsElapsed()) / 1e6 / samples);

    // Both children are told to stop first and then waited for, so neither is still running when
    // the QProcess objects and the temporary folder go away.
    peer.kill();
    socat.kill();
    peer.waitForFinished();
    socat.waitForFinished();
    return 0;
}
