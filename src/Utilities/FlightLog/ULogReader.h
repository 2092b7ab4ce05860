#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ULog {

class DataHandlerInterface;

// Reader of the published ULog file format. Takes a file in consecutive pieces of any size
// and calls the handler from within readChunk, in file order.
class Reader
{
public:
    explicit Reader(std::shared_ptr<DataHandlerInterface> handler);

    void readChunk(const uint8_t *data, int length);

private:
    enum class State { Magic, FlagBits, Definitions, Data, Invalid };

    // Handles whole messages at the start of the bytes; returns how many bytes it used.
    size_t _consume(const uint8_t *data, size_t length);
    size_t _readMagic(const uint8_t *data, size_t length);
    void _handleMessage(uint8_t type, const uint8_t *payload, size_t size);
    void _handleFlagBits(const uint8_t *payload, size_t size);
    void _corruption();
    void _fatal(const char *message);
    bool _plausibleHeader(const uint8_t *p) const;

    std::shared_ptr<DataHandlerInterface> _handler;
    State _state = State::Magic;
    bool _corruptionReported = false;
    bool _resyncing = false;
    // The part of a message that a piece ended in, kept for the next piece.
    std::vector<uint8_t> _partial;
};

} // namespace ULog
