/*
 * Holds the storage behind a field's samples and the read-only view laid over it. A Column owns
 * one realloc'd block that is filled by appending and trimmed by shrink(); a LogSeries then shares
 * two const columns, one of times and one of values, and caches raw pointers into them. A column
 * must therefore not grow once a series uses it, as realloc may move the block.
 */
#include "LogSeries.h"

#include "Utilities/FlightLog/APMDataFlashUtility.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

OBK_LOGGING_CATEGORY(LogSeriesLog, "AnalyzeView.LogSeries")

LogSeries::Column::~Column()
{
    std::free(_data);
}

LogSeries::Column::Column(Column &&other) noexcept
    : _data(std::exchange(other._data, nullptr))
    , _size(std::exchange(other._size, 0))
    , _capacity(std::exchange(other._capacity, 0))
{
}

LogSeries::Column &LogSeries::Column::operator=(Column &&other) noexcept
{
    // Moving a column onto itself would otherwise free the block before it is taken over.
    if (this != &other) {
        std::free(_data);
        _data = std::exchange(other._data, nullptr);
        _size = std::exchange(other._size, 0);
        _capacity = std::exchange(other._capacity, 0);
    }
    return *this;
}

void LogSeries::Column::reserve(size_t bytes)
{
    if (bytes <= _capacity) {
        return;
    }
    void *grown = std::realloc(_data, bytes);
    // On failure realloc leaves the old block valid and still owned, so the column keeps its bytes
    // when this throws.
    if (!grown) {
        throw std::bad_alloc();
    }
    _data = static_cast<char *>(grown);
    _capacity = bytes;
#ifdef Q_OS_LINUX
    // A large column is filled front to back at once: in huge pages it takes one fault where it
    // took hundreds (a fault costs much more under a hypervisor).
    constexpr size_t kHuge = 2 << 20;
    if (bytes >= 4 * kHuge) {
        static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        // madvise takes only a page-aligned address, so the start is rounded down to its page. The
        // result is ignored because the call is a mere hint.
        const uintptr_t start = reinterpret_cast<uintptr_t>(_data) / page * page;
        (void)madvise(reinterpret_cast<void *>(start), reinterpret_cast<uintptr_t>(_data) + bytes - start, MADV_HUGEPAGE);
    }
#endif
}

void LogSeries::Column::_grow(size_t needed)
{
    // Half as much again, at least 256 bytes: a first append of 8 bytes reserves 256, and needing
    // 264 then reserves 384.
    reserve(std::max({needed, _capacity + _capacity / 2, size_t(256)}));
}

void LogSeries::Column::shrink()
{
    if (_size == _capacity) {
        return;
    }
    if (_size == 0) {
        std::free(_data);
        _data = nullptr;
        _capacity = 0;
        return;
    }
    // If this realloc fails the larger block simply stays in use.
    if (void *shrunk = std::realloc(_data, _size)) {
        _data = static_cast<char *>(shrunk);
        _capacity = _size;
    }
}

LogSeries::LogSeries(std::shared_ptr<const Column> times, qsizetype first, qsizetype count,
                     std::shared_ptr<const Column> values, Kind kind)
    : _timeStore(std::move(times))
    , _valueStore(std::move(values))
    , _count(count)
    , _width(width(kind))
    , _kind(kind)
{
    Q_ASSERT(first >= 0 && count >= 0);
    Q_ASSERT(!_timeStore || static_cast<size_t>(first + count) * sizeof(double) <= _timeStore->size());
    Q_ASSERT(!_valueStore || static_cast<size_t>(count * _width) <= _valueStore->size());
    if (_timeStore) {
        _times = reinterpret_cast<const double *>(_timeStore->data()) + first;
    }
    if (_valueStore) {
        _values = _valueStore->data();
    }
    // With either column absent the series counts as empty, so loops over size() never reach a
    // null pointer.
    if (!_times || !_values) {
        _count = 0;
    }
}

double LogSeries::_halfValue(quint16 half)
{
    return APMDataFlashUtility::halfToDouble(half);
}

QList<QPointF> LogSeries::points() const
{
    QList<QPointF> list;
    list.reserve(_count);
    for (qsizetype i = 0; i < _count; ++i) {
        list.append(at(i));
    }
    return list;
}

qsizetype LogSeries::lowerBound(double t) const
{
    // Binary search, so the times must not decrease. For times 1, 2, 2, 3 and t = 2 this gives 1
    // and upperBound() gives 3; past the last sample both give size().
    return std::lower_bound(_times, _times + _count, t) - _times;
}

qsizetype LogSeries::upperBound(double t) const
{
    return std::upper_bound(_times, _times + _count, t) - _times;
}
