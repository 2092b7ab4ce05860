// The remote-operations client's hot paths: replacing the tower list (1,000 towers), one presence
// event on it, redacting a log line, and recomputing the 32-channel vector from one raw frame
// of a controller read as a HID device (scripted behind the SDL adapter), with the signals a
// controller at rest causes. Prints medians of rounds. Run pinned (taskset -c N).
//
//   bench_SarvoClient [rounds]

#include "Joystick/Joystick.h"
#include "Joystick/SDLCompat.h"
#include "Sarvo/SarvoChannelMap.h"
#include "Sarvo/SarvoHidInput.h"
#include "Sarvo/SarvoLog.h"
#include "Sarvo/SarvoTerminalModel.h"

#include "common/BenchHome.h"
#include "common/BenchTiming.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <cstdio>
#include <cstdlib>

namespace {

// X and Y of 0..255, then eight buttons, in a game pad's application collection.
const QByteArray kGamepad = QByteArray::fromHex("05010905a10109300931150026ff007508950281020509190129082501750195088102c0");

// Every call succeeds and read() hands over no bytes, so no report comes from the device itself.
// The frames measured are the signals main emits.
class OnePad : public sdl3::HidScript
{
public:
    bool init() override { return true; }
    void exit() override {}
    // The two filter arguments are ignored: the same single device is listed whatever ids are
    // asked for. Its ids are the pair PadIdentity reports.
    QList<sdl3::HidDeviceInfo> enumerate(uint16_t, uint16_t) override { return {{"/dev/hidraw0", 0x1209, 0x4F54, QString(), 1, 5}}; }
    bool open(const QByteArray &) override { return true; }
    void close(const QByteArray &) override {}
    int read(const QByteArray &, uint8_t *, size_t) override { return 0; }
    QByteArray reportDescriptor(const QByteArray &) override { return kGamepad; }
};

// Stands for the controller: its identity is all the map reads before HID takes over.
class PadIdentity : public Joystick
{
public:
    // Two axes and eight buttons, as in the report descriptor kGamepad.
    PadIdentity() : Joystick(QStringLiteral("Pad"), 2, 8, 0) {}
    QString guid() const override { return QStringLiteral("bench-pad"); }
    quint16 vendorId() const override { return 0x1209; }
    quint16 productId() const override { return 0x4F54; }

protected:
    bool _open() override { return true; }
    void _close() override {}
    bool _update() override { return true; }
    bool _getButton(int) const override { return false; }
    int _getAxis(int) const override { return 0; }
    bool _getHat(int, int) const override { return false; }
};

// Ids run from T0 to T(count - 1), the even ones online. The presence events in main name T500, so
// the list needs more than 500 towers to hold it; there it starts online.
QJsonArray towers(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{"_id", QStringLiteral("M%1").arg(i)}, {"id", QStringLiteral("T%1").arg(i)},
                                {"name", QStringLiteral("Tower %1").arg(i)}, {"is_online", i % 2 == 0},
                                {"software_version", "2.4.1"}, {"teams", QJsonArray{"team1", "team2"}}});
    }
    return list;
}

} // namespace

// The goals are only printed, never enforced: the exit code is 1 only if redaction returns nothing
// or the pad is not read through HID.
int main(int argc, char *argv[])
{
    BenchHome home;
    QCoreApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("bench_SarvoClient"));
    // Text that is not a number becomes 0 in atoi and is raised to one round, so median() always
    // has a value.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;

    SarvoTerminalModel model;
    const QJsonArray list = towers(1000);
    std::vector<double> resets;
    std::vector<double> events;
    // Each round sets the full list again, so an event does not build on the one before. Even
    // rounds send a disconnect with the id nested under "tower", odd ones a "towers:new" with it
    // at the top; a single round times only the disconnect.
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        model.setTowers(list);
        resets.push_back(msecs(timer));
        const QString event = round % 2 ? QStringLiteral("towers:new") : QStringLiteral("towers:disconnect");
        const QJsonObject payload = round % 2 ? QJsonObject{{"tower_id", "T500"}}
                                              : QJsonObject{{"tower", QJsonObject{{"tower_id", "T500"}}}};
        // Restarted here so that building the event and its payload is not counted.
        timer.restart();
        model.applyPresenceEvent(event, {payload});
        events.push_back(msecs(timer));
    }
    std::printf("towers reset (1,000): %.3f ms (goal < 5 ms)\n", median(resets));
    std::printf("presence event: %.4f ms (goal < 1 ms)\n", median(events));

    const QString line = QStringLiteral(R"({"operation":"video.url","towerId":"T1","url":"rtsp://app.example.net:8554/T1?vt=abcdef0123456789","headers":{"app-token":"tok-0123456789","Cookie":"sid=1"}})");
    std::vector<double> redactions;
    constexpr int kLines = 10000;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Summing the sizes and testing the sum keeps the results in use.
        qsizetype total = 0;
        for (int i = 0; i < kLines; ++i) {
            total += SarvoLog::redact(line).size();
        }
        // Milliseconds a round to microseconds a line: 50 ms for 10,000 lines is 5 us.
        redactions.push_back(msecs(timer) * 1000.0 / kLines);
        if (total == 0) {
            return 1;
        }
    }
    std::printf("redaction: %.2f us a line (goal < 10 us)\n", median(redactions));

    OnePad pad;
    // The script must be in place before setActiveJoystick, after which the map is expected to use
    // HID. The pad and identity are declared before the map, so they outlive it.
    sdl3::SetHidScript(&pad);
    PadIdentity identity;
    SarvoChannelMap map;
    map.setActiveJoystick(&identity);
    if (!map.usingHid()) {
        std::fprintf(stderr, "the scripted pad was not read through HID\n");
        return 1;
    }
    // Button 0 is the one the frames below press, so they work a toggled channel as well as the
    // axes.
    map.setChannelConfig(3, {SarvoChannelMap::Button, 0, false, SarvoChannelMap::Toggle});
    SarvoHidInput *reader = map.findChild<SarvoHidInput *>();
    int changes = 0;
    QObject::connect(&map, &SarvoChannelMap::channelVectorChanged, [&changes] { ++changes; });
    std::vector<double> frames;
    constexpr int kFrames = 10000;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kFrames; ++i) {
            // Sweeps the axis in steps of 37 from -32768, wrapping at i = 1772 (65564 % 65535 =
            // 29, giving -32739), so successive frames always differ.
            const float x = float((i * 37) % 65535 - 32768);
            emit reader->rawInputChanged({x, -x}, {i % 7 == 0, false, false, false, false, false, false, false});
        }
        frames.push_back(msecs(timer) * 1000.0 / kFrames);
    }
    std::printf("channel vector: %.2f us a frame (goal < 20 us)\n", median(frames));
    // The timed frames were counted too. Their last one had x = 9520, so the first frame at rest
    // is a real change and the 9,999 after it repeat it.
    changes = 0;
    for (int i = 0; i < kFrames; ++i) {
        emit reader->rawInputChanged({0.0f, 0.0f}, QList<bool>(8, false));
    }
    std::printf("signals at rest over %d frames: %d (goal 1: the first frame only)\n", kFrames, changes);
    // The map lets go of the joystick while the script is still installed; only then is the script
    // removed.
    map.setActiveJoystick(nullptr);
    sdl3::SetHidScript(nullptr);
    return 0;
}
