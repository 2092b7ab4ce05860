#pragma once

#include <cstdint>

// The receiver's port as the provider thread sees it.
class GPSTransport
{
public:
    virtual ~GPSTransport() = default;

    // Bytes read, 0 on time-out, -1 on an error or once stopping.
    virtual int read(uint8_t *buffer, int length, int timeoutMs) = 0;
    // length, or -1.
    virtual int write(const uint8_t *data, int length) = 0;
    virtual bool setBaudrate(int baudrate) = 0;
};
