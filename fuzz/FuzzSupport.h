#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// What every fuzz target shares, whether libFuzzer or the project's mutation driver runs it.
// A target defines LLVMFuzzerTestOneInput and OBKFuzz::seeds(); the process gets a Qt core
// application, a private HOME and silenced Qt messages before the first input.
namespace OBKFuzz {

// The inputs a run starts from: made by the target, plus files read from the autopilot data
// folder when it is there.
std::vector<QByteArray> seeds();

// Sets up the process once; called by libFuzzer through LLVMFuzzerInitialize and by the driver.
void initialise(int *argc, char ***argv);

// A path in the run's private temporary folder.
QString tempPath(const QString &name);

// A file beneath the autopilot data folder, empty when it cannot be read.
QByteArray autopilotDataFile(const QString &relativePath);

// A ULog file: the header of a log started at time 0, then messages appended one by one, each
// with its size and type first.
QByteArray ulogHeader();
void appendULogMessage(QByteArray &log, char type, const QByteArray &payload);

// Little-endian reads that never reach past the input.
class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : _data(data), _size(size) {}
    bool atEnd() const { return _used >= _size; }
    size_t remaining() const { return _size - _used; }
    uint8_t byte();
    uint16_t word();
    QByteArray bytes(size_t count);
    QByteArray rest() { return bytes(remaining()); }

private:
    const uint8_t *_data;
    size_t _size;
    size_t _used = 0;
};

// Ends the process loudly: a broken promise of the code under test that no sanitizer sees.
[[noreturn]] void fail(const char *what);

} // namespace OBKFuzz
