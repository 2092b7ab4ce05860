#include "ULogReader.h"

#include "ULogDataHandlerInterface.h"
#include "ULogMessageFormat.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QByteArrayView>

#include <algorithm>
#include <cstring>

OBK_LOGGING_CATEGORY(ULogReaderLog, "Utilities.ULogReader")

namespace ULog {

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kMessageHeaderSize = 3;
constexpr uint8_t kMagic[] = {'U', 'L', 'o', 'g', 0x01, 0x12, 0x35};
constexpr uint8_t kSyncMagic[] = {0x2F, 0x73, 0x13, 0x20, 0x25, 0x0C, 0xBB, 0x12};
// A message header read while looking for the stream again must claim less than this.
constexpr uint16_t kPlausibleSize = 10000;
constexpr size_t kFlagBitsSize = 40;

template <typename T>
T readLe(const uint8_t *p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

bool knownType(uint8_t type)
{
    return std::memchr("FDIMPQARSOLCB", type, 13) != nullptr && type != 0;
}

// Sync and dropout messages have one size only.
bool sizeFitsType(uint8_t type, size_t size)
{
    switch (type) {
    case 'S': return size == sizeof(kSyncMagic);
    case 'O': return size == 2;
    default: return true;
    }
}

std::string text(const uint8_t *p, size_t size)
{
    return std::string(reinterpret_cast<const char *>(p), size);
}

// "type name" keys of information and parameter messages.
bool splitKey(const std::string &key, std::string &type, std::string &name)
{
    const size_t space = key.find(' ');
    if (space == std::string::npos || space == 0) {
        return false;
    }
    type = key.substr(0, space);
    name = key.substr(space + 1);
    return true;
}

} // namespace

double Parameter::asDouble() const
{
    const auto need = [this](size_t bytes) {
        if (!value || size < bytes) {
            throw AccessException("Unexpected data type size");
        }
    };
    if (typeName == "float") { need(4); return readLe<float>(value); }
    if (typeName == "double") { need(8); return readLe<double>(value); }
    if (typeName == "int32_t") { need(4); return readLe<int32_t>(value); }
    if (typeName == "uint32_t") { need(4); return readLe<uint32_t>(value); }
    if (typeName == "int8_t") { need(1); return readLe<int8_t>(value); }
    if (typeName == "uint8_t" || typeName == "bool") { need(1); return readLe<uint8_t>(value); }
    if (typeName == "int16_t") { need(2); return readLe<int16_t>(value); }
    if (typeName == "uint16_t") { need(2); return readLe<uint16_t>(value); }
    if (typeName == "int64_t") { need(8); return static_cast<double>(readLe<int64_t>(value)); }
    if (typeName == "uint64_t") { need(8); return static_cast<double>(readLe<uint64_t>(value)); }
    throw AccessException("Assign strings and non-string types");
}

Reader::Reader(std::shared_ptr<DataHandlerInterface> handler)
    : _handler(std::move(handler))
{
}

void Reader::readChunk(const uint8_t *data, int length)
{
    if (_state == State::Invalid || !data || length <= 0) {
        return;
    }
    size_t size = static_cast<size_t>(length);
    if (_state == State::Magic) {
        const size_t used = _readMagic(data, size);
        if (_state == State::Invalid) {
            return;
        }
        data += used;
        size -= used;
    }
    if (_partial.empty()) {
        const size_t used = _consume(data, size);
        if (_state != State::Invalid) {
            _partial.assign(data + used, data + size);
        }
        return;
    }
    _partial.insert(_partial.end(), data, data + size);
    const size_t used = _consume(_partial.data(), _partial.size());
    if (_state == State::Invalid) {
        _partial.clear();
        _partial.shrink_to_fit();
        return;
    }
    _partial.erase(_partial.begin(), _partial.begin() + static_cast<std::ptrdiff_t>(used));
}

size_t Reader::_readMagic(const uint8_t *data, size_t length)
{
    if (length < kHeaderSize) {
        _fatal("Not enough data to read file magic");
        return 0;
    }
    if (std::memcmp(data, kMagic, sizeof(kMagic)) != 0) {
        _fatal("Invalid file format (incorrect header bytes)");
        return 0;
    }
    _state = State::FlagBits;
    _handler->fileHeader(readLe<uint64_t>(data + 8));
    return kHeaderSize;
}

bool Reader::_plausibleHeader(const uint8_t *p) const
{
    return readLe<uint16_t>(p) < kPlausibleSize && knownType(p[2]);
}

size_t Reader::_consume(const uint8_t *data, size_t length)
{
    size_t pos = 0;
    while (_state != State::Invalid && pos + kMessageHeaderSize <= length) {
        const uint8_t *header = data + pos;
        if (_resyncing) {
            if (!_plausibleAt(data, pos, length)) {
                ++pos;
                continue;
            }
            _resyncing = false;
        }
        const size_t size = readLe<uint16_t>(header);
        const uint8_t type = header[2];
        // A type the format does not have, or a size its type cannot have, is damage: the size is
        // no guide to the next message (skipping by it once lost half a flight), so the search
        // for the next message starts at the byte after the damaged one.
        if (!knownType(type) || !sizeFitsType(type, size)) {
            _corruption();
            ++pos;
            continue;
        }
        // A data message's size is checked before its bytes are waited for: an overstated size at
        // the end of a file, or one that reaches over good messages, is damage found at once.
        if (type == 'D' && _state == State::Data && size >= 2 && pos + kMessageHeaderSize + 2 <= length) {
            try {
                _checkDataSize(readLe<uint16_t>(header + kMessageHeaderSize), size - 2);
            } catch (const ParsingException &) {
                _corruption();
                ++pos;
                continue;
            }
        }
        if (pos + kMessageHeaderSize + size > length) {
            break;
        }
        try {
            _handleMessage(type, header + kMessageHeaderSize, size);
        } catch (const ParsingException &) {
            _corruption();
            ++pos;
            continue;
        }
        pos += kMessageHeaderSize + size;
    }
    return pos;
}

// A header found while looking for the stream again is taken when it could be a message of this
// log: its own fields plausible, a data message of a known topic with that topic's size, and the
// next header plausible too where the bytes reach it. A single test of the header alone took
// bytes inside a damaged message for messages and fed them on.
bool Reader::_plausibleAt(const uint8_t *data, size_t pos, size_t length)
{
    const uint8_t *header = data + pos;
    if (!_plausibleHeader(header)) {
        return false;
    }
    const size_t size = readLe<uint16_t>(header);
    if (header[2] == 'D') {
        if (size < 2 || pos + kMessageHeaderSize + 2 > length) {
            return size >= 2;
        }
        const uint16_t msgId = readLe<uint16_t>(header + kMessageHeaderSize);
        if (_dataSizes.find(msgId) == _dataSizes.end()) {
            return false;
        }
        try {
            _checkDataSize(msgId, size - 2);
        } catch (const ParsingException &) {
            return false;
        }
    }
    const size_t next = pos + kMessageHeaderSize + size;
    return next + kMessageHeaderSize > length || _plausibleHeader(data + next);
}

// Where the file ends, a message is taken only when the rest of the bytes bear it out: it ends
// with them, or another plausible header follows it. A log cut short ends inside its last
// message, whose bytes must not pass for messages.
bool Reader::_wholeMessageAt(const uint8_t *data, size_t pos, size_t length)
{
    if (pos + kMessageHeaderSize > length || !_plausibleAt(data, pos, length)) {
        return false;
    }
    const size_t next = pos + kMessageHeaderSize + readLe<uint16_t>(data + pos);
    return next == length || (next + kMessageHeaderSize <= length && _plausibleHeader(data + next));
}

void Reader::finish()
{
    std::vector<uint8_t> rest;
    rest.swap(_partial);
    if (_state != State::FlagBits && _state != State::Definitions && _state != State::Data) {
        return;
    }
    // The bytes held back begin with a message the file does not hold whole: either the log was
    // cut there, or its size is damaged and claims more than is left, in which case the messages
    // after it are read.
    size_t pos = 0;
    while (_state != State::Invalid && pos < rest.size()) {
        size_t next = pos + 1;
        while (next + kMessageHeaderSize <= rest.size() && !_wholeMessageAt(rest.data(), next, rest.size())) {
            ++next;
        }
        if (next + kMessageHeaderSize > rest.size()) {
            break;
        }
        _corruption();
        pos = next + _consume(rest.data() + next, rest.size() - next);
    }
}

void Reader::_checkDataSize(uint16_t msgId, size_t payloadSize)
{
    const auto it = _dataSizes.find(msgId);
    if (it == _dataSizes.end()) {
        return;
    }
    DataSize &expected = it->second;
    if (!expected.known) {
        expected.known = true;
        const auto format = _formats.find(expected.formatName);
        if (format != _formats.end()) {
            try {
                format->second->resolveDefinition(_formats);
                int padding = 0;
                for (const auto &field : format->second->fields()) {
                    padding = field->name.rfind("_padding", 0) == 0 ? padding + field->size() : 0;
                }
                expected.max = format->second->size();
                expected.min = expected.max - padding;
            } catch (const ParsingException &) {
                // The handler meets the same definition and reports it; sizes stay unchecked.
            }
        }
    }
    if (expected.min >= 0
        && (payloadSize < static_cast<size_t>(expected.min) || payloadSize > static_cast<size_t>(expected.max))) {
        throw ParsingException("Data message size does not match its format");
    }
}

void Reader::_corruption()
{
    _reportCorruption();
    _resyncing = true;
}

void Reader::_reportCorruption()
{
    if (!_corruptionReported) {
        _corruptionReported = true;
        _handler->error(corruptionMessage(), true);
    }
}

void Reader::_fatal(const char *message)
{
    _state = State::Invalid;
    _handler->error(message, false);
}

void Reader::_handleFlagBits(const uint8_t *payload, size_t size)
{
    if (size < kFlagBitsSize) {
        _fatal("Not enough data to read file flags");
        return;
    }
    const uint8_t *incompat = payload + 8;
    bool unknown = (incompat[0] & ~0x01u) != 0;
    for (int i = 1; i < 8; ++i) {
        unknown = unknown || incompat[i] != 0;
    }
    if (unknown) {
        _fatal("Unknown incompatible flag set: cannot parse the log");
        return;
    }
    if (incompat[0] & 0x01u) {
        _handler->error("File contains appended offsets - this is not supported", true);
    }
}

void Reader::_handleMessage(uint8_t type, const uint8_t *p, size_t size)
{
    if (_state == State::FlagBits) {
        _state = State::Definitions;
        if (type == 'B') {
            _handleFlagBits(p, size);
            return;
        }
    }
    if (_state == State::Definitions && (type == 'A' || type == 'L' || type == 'C')) {
        _state = State::Data;
        try {
            _handler->headerComplete();
        } catch (const ParsingException &) {
            _corruption();
            _resyncing = false;
        }
    }
    switch (type) {
    case 'F': {
        // A definition is text: bytes that are not are damage, yet the rest of it may still read.
        if (!QByteArrayView(p, static_cast<qsizetype>(size)).isValidUtf8()) {
            _reportCorruption();
        }
        const std::string definition = text(p, size);
        MessageFormat format = MessageFormat::fromDefinition(definition);
        _formats[format.name()] = std::make_shared<MessageFormat>(MessageFormat::fromDefinition(definition));
        _handler->messageFormat(std::move(format));
        break;
    }
    case 'I':
    case 'M': {
        const size_t skip = type == 'M' ? 1 : 0;
        if (size < skip + 1 || size < skip + 1 + p[skip]) {
            throw ParsingException("Invalid information message");
        }
        const size_t keyLength = p[skip];
        const std::string key = text(p + skip + 1, keyLength);
        const size_t at = skip + 1 + keyLength;
        _handler->messageInfo(key, p + at, size - at, type == 'M', type == 'M' && p[0] != 0);
        break;
    }
    case 'P':
    case 'Q': {
        const size_t skip = type == 'Q' ? 1 : 0;
        if (size < skip + 1 || size < skip + 1 + p[skip]) {
            throw ParsingException("Invalid parameter message");
        }
        const size_t keyLength = p[skip];
        Parameter parameter;
        if (!splitKey(text(p + skip + 1, keyLength), parameter.typeName, parameter.name)) {
            throw ParsingException("Invalid parameter message");
        }
        const size_t at = skip + 1 + keyLength;
        parameter.value = p + at;
        parameter.size = size - at;
        if (type == 'P') {
            _handler->parameter(parameter);
        } else {
            _handler->parameterDefault(parameter, p[0]);
        }
        break;
    }
    case 'A':
        if (size < 3) {
            throw ParsingException("Invalid subscription message");
        }
        _dataSizes[readLe<uint16_t>(p + 1)] = DataSize{text(p + 3, size - 3)};
        // Writers define a format before subscribing to it: the topic's records cannot be read.
        if (_formats.find(text(p + 3, size - 3)) == _formats.end()) {
            _reportCorruption();
        }
        _handler->addLoggedMessage(p[0], readLe<uint16_t>(p + 1), text(p + 3, size - 3));
        break;
    case 'D':
        if (size < 2) {
            throw ParsingException("Invalid data message");
        }
        if (_state == State::Data) {
            _handler->data(Data{readLe<uint16_t>(p), p + 2, size - 2});
        }
        break;
    case 'L':
    case 'C': {
        const size_t tagSize = type == 'C' ? 2 : 0;
        if (size < 9 + tagSize) {
            throw ParsingException("Invalid logging message");
        }
        const char level = (p[0] >= '0' && p[0] <= '7') ? static_cast<char>(p[0]) : '7';
        const int tag = type == 'C' ? readLe<uint16_t>(p + 1) : -1;
        const size_t at = 1 + tagSize + 8;
        std::string message = text(p + at, size - at);
        // Writers pad with NUL bytes.
        message.erase(std::find(message.begin(), message.end(), '\0'), message.end());
        _handler->logging(level, tag, readLe<uint64_t>(p + 1 + tagSize), message);
        break;
    }
    case 'S':
        if (size < sizeof(kSyncMagic) || std::memcmp(p, kSyncMagic, sizeof(kSyncMagic)) != 0) {
            throw ParsingException("Invalid sync message");
        }
        _handler->sync(0);
        break;
    case 'O':
        if (size < 2) {
            throw ParsingException("Invalid dropout message");
        }
        _handler->dropout(readLe<uint16_t>(p));
        break;
    default:
        // 'R', 'B' again and types of later format versions carry nothing the handlers use.
        break;
    }
}

} // namespace ULog
