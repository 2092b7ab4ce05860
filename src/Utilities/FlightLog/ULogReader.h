#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ULog {

class DataHandlerInterface;
class MessageFormat;

// Reader of the published ULog file format. Takes a file in consecutive pieces of any size
// and calls the handler from within readChunk, in file order.
class Reader
{
public:
    explicit Reader(std::shared_ptr<DataHandlerInterface> handler);

    void readChunk(const uint8_t *data, int length);
    // The file has no more bytes: what a damaged size held back waiting for them is read now.
    void finish();

    // The recoverable error by which the reader reports damage it passed over, once per file.
    static const char *corruptionMessage() { return "Message corruption detected"; }

private:
    enum class State { Magic, FlagBits, Definitions, Data, Invalid };

    // Handles whole messages at the start of the bytes; returns how many bytes it used.
    size_t _consume(const uint8_t *data, size_t length);
    size_t _readMagic(const uint8_t *data, size_t length);
    void _handleMessage(uint8_t type, const uint8_t *payload, size_t size);
    void _handleFlagBits(const uint8_t *payload, size_t size);
    // Reports damage and looks for the next plausible message from the byte after the damaged one.
    void _corruption();
    // Reports damage in a message that is still read.
    void _reportCorruption();
    void _fatal(const char *message);
    bool _plausibleHeader(const uint8_t *p) const;
    bool _plausibleAt(const uint8_t *data, size_t pos, size_t length);
    // A message at pos that is plausible and ends within the bytes.
    bool _wholeMessageAt(const uint8_t *data, size_t pos, size_t length);
    // Throws ParsingException when a data message's size cannot be that of its topic's format.
    void _checkDataSize(uint16_t msgId, size_t payloadSize);

    // What a topic's data messages may measure: its format's size, less the padding at its end,
    // which writers leave out. Unknown (-1) while the format cannot be worked out.
    struct DataSize
    {
        std::string formatName;
        bool known = false;
        int min = -1;
        int max = -1;
    };

    std::shared_ptr<DataHandlerInterface> _handler;
    State _state = State::Magic;
    bool _corruptionReported = false;
    bool _resyncing = false;
    // The reader's own copies of the formats and subscriptions: the sizes they give are how a
    // damaged data message is told from a good one.
    std::map<std::string, std::shared_ptr<MessageFormat>> _formats;
    std::unordered_map<uint16_t, DataSize> _dataSizes;
    // The part of a message that a piece ended in, kept for the next piece.
    std::vector<uint8_t> _partial;
};

} // namespace ULog
