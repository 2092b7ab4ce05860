#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>

#include <cstring>
#include <memory>

// One field's samples of a parsed log. The times are shared with the other fields of the same
// message and the values are kept in the width the log wrote them in: a point per sample (16
// bytes) held a large log several times over. Points are made when asked for, with the very
// values the readers used to store.
class LogSeries
{
public:
    // How a stored value turns into the value shown. The scaled kinds are the DataFlash ones
    // ('c' and 'C' hundredths, 'e' and 'E' hundredths, 'L' degrees times 10^7, 'g' half floats).
    enum class Kind : quint8 {
        Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float, Double, Bool, Half,
        Int16Hundredths, UInt16Hundredths, Int32Hundredths, UInt32Hundredths, Int32Degrees
    };

    // Bytes in memory, grown without the copy-and-double a vector does (realloc moves large
    // blocks by remapping them), so a column never needs twice its size while it grows.
    class Column
    {
    public:
        Column() = default;
        ~Column();
        Column(Column &&other) noexcept;
        Column &operator=(Column &&other) noexcept;
        Column(const Column &) = delete;
        Column &operator=(const Column &) = delete;

        void reserve(size_t bytes);
        void append(const void *value, int width)
        {
            if (_size + static_cast<size_t>(width) > _capacity) {
                _grow(_size + static_cast<size_t>(width));
            }
            // Fixed widths: the copy is then a single move, not a call.
            switch (width) {
            case 1: std::memcpy(_data + _size, value, 1); break;
            case 2: std::memcpy(_data + _size, value, 2); break;
            case 4: std::memcpy(_data + _size, value, 4); break;
            case 8: std::memcpy(_data + _size, value, 8); break;
            default: std::memcpy(_data + _size, value, static_cast<size_t>(width)); break;
            }
            _size += static_cast<size_t>(width);
        }
        void appendDouble(double value) { append(&value, sizeof(value)); }
        // Gives back what was reserved and never used.
        void shrink();
        const char *data() const { return _data; }
        size_t size() const { return _size; }

    private:
        void _grow(size_t needed);

        char *_data = nullptr;
        size_t _size = 0;
        size_t _capacity = 0;
    };

    LogSeries() = default;
    // count samples: times from the first'th double of times, values from the start of values.
    LogSeries(std::shared_ptr<const Column> times, qsizetype first, qsizetype count, std::shared_ptr<const Column> values,
              Kind kind);

    static constexpr int width(Kind kind)
    {
        constexpr quint8 widths[] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 1, 2, 2, 2, 4, 4, 4};
        static_assert(sizeof(widths) == static_cast<size_t>(Kind::Int32Degrees) + 1);
        return widths[static_cast<quint8>(kind)];
    }
    static double decode(const char *p, Kind kind);

    qsizetype size() const { return _count; }
    bool isEmpty() const { return _count == 0; }
    const double *times() const { return _times; }
    double time(qsizetype i) const { return _times[i]; }
    double value(qsizetype i) const { return decode(_values + i * _width, _kind); }
    QPointF at(qsizetype i) const { return QPointF(time(i), value(i)); }
    QPointF first() const { return at(0); }
    QPointF last() const { return at(_count - 1); }
    QList<QPointF> points() const;

    // First sample at or after t, and first after t (the times are in the log's order).
    qsizetype lowerBound(double t) const;
    qsizetype upperBound(double t) const;

private:
    static double _halfValue(quint16 half);

    std::shared_ptr<const Column> _timeStore;
    std::shared_ptr<const Column> _valueStore;
    const double *_times = nullptr;
    const char *_values = nullptr;
    qsizetype _count = 0;
    int _width = 8;
    Kind _kind = Kind::Double;
};

inline double LogSeries::decode(const char *p, Kind kind)
{
    const auto read = [p](auto value) {
        std::memcpy(&value, p, sizeof(value));
        return value;
    };
    switch (kind) {
    case Kind::Int8: return read(qint8());
    case Kind::UInt8: return read(quint8());
    case Kind::Int16: return read(qint16());
    case Kind::UInt16: return read(quint16());
    case Kind::Int32: return read(qint32());
    case Kind::UInt32: return read(quint32());
    case Kind::Int64: return static_cast<double>(read(qint64()));
    case Kind::UInt64: return static_cast<double>(read(quint64()));
    case Kind::Float: return static_cast<double>(read(float()));
    case Kind::Double: return read(double());
    case Kind::Bool: return read(quint8()) != 0 ? 1.0 : 0.0;
    case Kind::Half: return _halfValue(read(quint16()));
    case Kind::Int16Hundredths: return read(qint16()) / 100.0;
    case Kind::UInt16Hundredths: return read(quint16()) / 100.0;
    case Kind::Int32Hundredths: return read(qint32()) / 100.0;
    case Kind::UInt32Hundredths: return read(quint32()) / 100.0;
    case Kind::Int32Degrees: return read(qint32()) / 1e7;
    }
    return 0.0;
}
