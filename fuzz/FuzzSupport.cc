/*
 * Gives a fuzz process its private home folder and Qt application, and holds the helpers targets
 * use to build and read inputs. libFuzzer's hook and the driver both go through initialise(),
 * which creates the folder; tempPath() depends on it and works only afterwards. Reader moves a
 * single cursor over bytes it does not own, so the input must outlive it. Broken expectations end
 * in fail(), which aborts the process.
 */
#include "FuzzSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Null until initialise() fills it and again once the exit handler has reset it.
std::unique_ptr<QTemporaryDir> &tempDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// Millions of refused inputs each log a warning: printing them would cost more than parsing.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    OBKFuzz::initialise(argc, argv);
    return 0;
}

namespace OBKFuzz {

void initialise(int *argc, char ***argv)
{
    // The existing application object doubles as the mark that set-up is done, so a second call
    // changes nothing.
    if (QCoreApplication::instance()) {
        return;
    }
    // Settings and caches the code under test may touch stay inside the run's own folder.
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/obkfuzz-XXXXXX"));
    if (!dir->isValid()) {
        fail("cannot create a temporary folder");
    }
    const QByteArray home = QFile::encodeName(dir->path());
    // Set before the application object exists, so nothing created later sees the user's real
    // folders.
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("LC_ALL", "C.UTF-8");
    tempDir() = std::move(dir);
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("OBK_FUZZ_VERBOSE")) {
        qInstallMessageHandler(quietMessages);
    }
    // Never destroyed: at exit Qt's SQL module is torn down before a static application would be.
    (void)new QCoreApplication(*argc, *argv);
    // Removes the folder on a normal exit. abort() skips exit handlers, so after a failed run the
    // folder stays.
    std::atexit([] { tempDir().reset(); });
}

QString tempPath(const QString &name)
{
    return tempDir()->filePath(name);
}

QByteArray autopilotDataFile(const QString &relativePath)
{
    QFile file(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/") + relativePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ulogHeader()
{
    QByteArray log("ULog\x01\x12\x35\x01", 8);
    log.append(8, '\0');
    return log;
}

void appendULogMessage(QByteArray &log, char type, const QByteArray &payload)
{
    char head[3];
    // The size counts the payload without these three bytes and must fit 16 bits: 300 bytes give
    // 2c 01.
    qToLittleEndian(uint16_t(payload.size()), head);
    head[2] = type;
    log.append(head, 3).append(payload);
}

uint8_t Reader::byte()
{
    // Past the end this gives 0 and leaves the cursor alone, so _used never exceeds _size and
    // remaining() cannot wrap.
    return atEnd() ? 0 : _data[_used++];
}

uint16_t Reader::word()
{
    // Read in its own statement because the operands of | have no fixed order. A lone last byte
    // 0x34 gives 0x0034.
    const uint16_t low = byte();
    return uint16_t(low | (uint16_t(byte()) << 8));
}

QByteArray Reader::bytes(size_t count)
{
    count = std::min(count, remaining());
    QByteArray out(reinterpret_cast<const char *>(_data + _used), qsizetype(count));
    _used += count;
    return out;
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

} // namespace OBKFuzz
