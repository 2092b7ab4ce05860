#pragma once

#include "ULogMessageFormat.h"

#include <cstdint>
#include <string>

namespace ULog {

// A data message: its subscription id and payload, valid during the call only.
struct Data
{
    uint16_t msgId = 0;
    const uint8_t *payload = nullptr;
    size_t size = 0;
};

// A parameter or parameter default: "type name" and its value bytes.
struct Parameter
{
    std::string typeName;
    std::string name;
    const uint8_t *value = nullptr;
    size_t size = 0;

    // Throws AccessException when the type is no number or the bytes are too few.
    double asDouble() const;
};

// What the reader calls, synchronously and in file order. Every operation does nothing
// unless overridden. No virtual destructor: handlers are held by shared pointers to their
// own type.
class DataHandlerInterface
{
public:
    virtual void headerComplete() {}
    virtual void error(const std::string &message, bool recoverable) { (void)message; (void)recoverable; }
    virtual void fileHeader(uint64_t timestamp) { (void)timestamp; }
    virtual void messageInfo(const std::string &key, const uint8_t *value, size_t size, bool multi, bool continued)
    {
        (void)key; (void)value; (void)size; (void)multi; (void)continued;
    }
    virtual void messageFormat(const MessageFormat &format) { (void)format; }
    virtual void parameter(const Parameter &parameter) { (void)parameter; }
    virtual void parameterDefault(const Parameter &parameter, uint8_t defaultTypes) { (void)parameter; (void)defaultTypes; }
    virtual void addLoggedMessage(uint8_t multiId, uint16_t msgId, const std::string &messageName)
    {
        (void)multiId; (void)msgId; (void)messageName;
    }
    // level is an ASCII digit '0' to '7'; tag is -1 for untagged messages.
    virtual void logging(char level, int tag, uint64_t timestamp, const std::string &message)
    {
        (void)level; (void)tag; (void)timestamp; (void)message;
    }
    virtual void data(const Data &data) { (void)data; }
    virtual void dropout(uint16_t durationMs) { (void)durationMs; }
    virtual void sync(uint64_t timestamp) { (void)timestamp; }

protected:
    ~DataHandlerInterface() = default;
};

} // namespace ULog
