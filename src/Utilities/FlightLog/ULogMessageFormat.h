#pragma once

#include "ULogException.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ULog {

class MessageFormat;

enum class BasicType : uint8_t { Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float, Double, Bool, Char, Nested };

// One field of a message format: "type[n] name".
struct Field
{
    std::string typeName;
    BasicType type = BasicType::Nested;
    int arrayLength = -1; // -1: not an array
    int offset = -1;      // -1: not resolved yet
    std::string name;
    std::shared_ptr<MessageFormat> nested;

    bool isArray() const { return arrayLength >= 0; }
    bool resolved() const { return offset >= 0 && (type != BasicType::Nested || nested); }
    int elementSize() const;
    int size() const { return elementSize() * (isArray() ? arrayLength : 1); }
};

// A format definition: "name:type field;type field;...".
class MessageFormat
{
public:
    // Throws ParsingException when the text is no format.
    static MessageFormat fromDefinition(const std::string &definition);

    const std::string &name() const { return _name; }
    const std::vector<std::shared_ptr<Field>> &fields() const { return _fields; }
    // Throws AccessException "Field not found: <name>".
    std::shared_ptr<Field> field(const std::string &name) const;
    std::shared_ptr<Field> findField(const std::string &name) const;
    // Gives the fields their offsets and links nested formats, once; throws ParsingException
    // "Message format not found: <type>", or when the format nests too deep or is larger than
    // a message can be.
    void resolveDefinition(const std::map<std::string, std::shared_ptr<MessageFormat>> &formats, int depth = 0);
    // Size in bytes once resolved.
    int size() const { return _size; }

private:
    std::string _name;
    std::vector<std::shared_ptr<Field>> _fields;
    int _size = 0;
    bool _resolved = false;
};

// Reads the basic types out of a field's bytes.
class Value
{
public:
    Value(const Field &field, const uint8_t *data, size_t size)
        : _type(field.type), _resolved(field.resolved()), _arrayLength(field.arrayLength), _offset(field.offset),
          _elementSize(field.elementSize()), _data(data), _size(size)
    {
    }

    double asDouble() const;
    uint64_t asUInt64() const;
    // Element of an array field.
    Value operator[](int index) const;

private:
    const uint8_t *_element(int index) const;

    BasicType _type;
    bool _resolved;
    int _arrayLength;
    int _offset;
    int _elementSize;
    const uint8_t *_data;
    size_t _size;
};

// A payload seen through its format; valid while the payload lives.
class TypedDataView
{
public:
    TypedDataView(const uint8_t *data, size_t size, const MessageFormat &format) : _data(data), _size(size), _format(format) {}

    // Counts only resolved fields.
    bool hasField(const std::string &name) const;
    // Throws AccessException when missing, ParsingException when unresolved.
    Value at(const std::string &name) const;
    Value at(const Field &field) const;
    const MessageFormat &format() const { return _format; }

private:
    const uint8_t *_data;
    size_t _size;
    const MessageFormat &_format;
};

} // namespace ULog
