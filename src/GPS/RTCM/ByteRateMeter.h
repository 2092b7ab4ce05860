#pragma once

#include <QtCore/QtGlobal>

// Bytes per second over windows of at least one second, on the program's clock.
class ByteRateMeter
{
public:
    ByteRateMeter();

    void addBytes(qint64 count);
    // Totals and rate to zero, a new window from now.
    void reset();

    quint64 totalBytes() const { return _totalBytes; }
    double rate() const { return _rate; }
    // True only after the call that closed a window.
    bool updated() const { return _updated; }

    static constexpr qint64 kWindowMsecs = 1000;

private:
    qint64 _windowStart = 0;
    quint64 _totalBytes = 0;
    quint64 _windowBytes = 0;
    double _rate = 0.0;
    bool _updated = false;
};
