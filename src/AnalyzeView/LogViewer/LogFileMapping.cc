/*
 * Opens and maps a whole file in the constructor, leaving either the mapped bytes or a translated
 * reason, never an exception. The progress wrapper turns a reader's reported fraction into a byte
 * offset and lets the system drop the pages behind it. The destructor undoes both steps, the
 * mapping first.
 */
#include "LogFileMapping.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

OBK_LOGGING_CATEGORY(LogFileMappingLog, "AnalyzeView.LogFileMapping")

const LogFileMapping::Texts LogFileMapping::logFileParserTexts{
    "LogFileParser", QT_TRANSLATE_NOOP("LogFileParser", "Failed to open file"),
    QT_TRANSLATE_NOOP("LogFileParser", "File is empty"), QT_TRANSLATE_NOOP("LogFileParser", "Failed to memory-map file")};

LogFileMapping::LogFileMapping(const QString &filePath, const Texts &texts)
    : _file(filePath)
{
    // Each failing step returns with _data still null, so the destructor then just closes the
    // file.
    if (!_file.open(QIODevice::ReadOnly)) {
        _error = QCoreApplication::translate(texts.context, texts.openFailed);
        return;
    }
    _size = _file.size();
    if (_size <= 0) {
        _error = QCoreApplication::translate(texts.context, texts.empty);
        return;
    }
    _data = _file.map(0, _size);
    if (!_data) {
        _error = QCoreApplication::translate(texts.context, texts.mapFailed);
    }
}

LogFileMapping::~LogFileMapping()
{
    if (_data) {
        _file.unmap(_data);
    }
    _file.close();
}

std::function<void(float)> LogFileMapping::releasingBehind(const std::function<void(float)> &progress) const
{
    // The returned function captures this, so the mapping must outlive it.
    return [this, progress](float done) {
        // Short of the reported place by a margin: a float fraction of a large file is coarse.
        constexpr qint64 kMargin = 1 << 20;
        _releaseBefore(static_cast<qint64>(static_cast<double>(done) * static_cast<double>(_size)) - kMargin);
        if (progress) {
            progress(done);
        }
    };
}

void LogFileMapping::_releaseBefore(qint64 offset) const
{
#ifdef Q_OS_LINUX
    static const qint64 page = sysconf(_SC_PAGESIZE);
    // madvise wants a page-aligned start, and _released stays a multiple of the page size.
    if (!_data || page <= 0 || reinterpret_cast<quintptr>(_data) % static_cast<quintptr>(page) != 0) {
        return;
    }
    // In steps of some megabytes: each call costs the system a flush of the address cache.
    constexpr qint64 kStep = 8 << 20;
    // Rounded down to whole pages: with 4096-byte pages, offset 10000000 gives 9998336. The margin
    // makes early offsets negative; they fail the step test below.
    const qint64 end = std::min(offset, _size) / page * page;
    if (end >= _released + kStep) {
        (void)madvise(_data + _released, static_cast<size_t>(end - _released), MADV_DONTNEED);
        _released = end;
    }
#else
    Q_UNUSED(offset);
#endif
}
