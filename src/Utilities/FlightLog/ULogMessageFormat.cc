/*
 * Turns the text of a ULog format definition into typed fields, works out where each lies in a
 * message, and reads numbers from payload bytes at those positions. The order matters:
 * fromDefinition leaves the offsets at -1, resolveDefinition then links nested formats and sets
 * offsets and total size, and values can be read only after that. TypedDataView looks a field up
 * by name and hands out a Value, which copies the field's layout but only points at the payload,
 * so the payload must outlive both. Bad definitions and unresolved fields raise ParsingException;
 * missing fields, wrong types and short payloads raise AccessException.
 */
#include "ULogMessageFormat.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <cstring>

OBK_LOGGING_CATEGORY(ULogMessageFormatLog, "Utilities.ULogMessageFormat")

namespace ULog {

namespace {

// Nesting deeper than any real log uses; a format that contains itself stops here.
constexpr int kMaxNesting = 16;
// A message's size is two bytes: a format larger than this can never be filled.
constexpr int64_t kMaxFormatSize = UINT16_MAX;

// Strips spaces only, not tabs or other whitespace. Text made of nothing but spaces becomes empty,
// which lets fromDefinition skip it.
std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A name missing from the table is taken for a nested format, so a misspelt type is not rejected
// here: it fails later, when resolveDefinition finds no format of that name.
BasicType basicTypeOf(const std::string &name)
{
    static const std::map<std::string, BasicType> types{
        {"int8_t", BasicType::Int8},     {"uint8_t", BasicType::UInt8},   {"int16_t", BasicType::Int16},
        {"uint16_t", BasicType::UInt16}, {"int32_t", BasicType::Int32},   {"uint32_t", BasicType::UInt32},
        {"int64_t", BasicType::Int64},   {"uint64_t", BasicType::UInt64}, {"float", BasicType::Float},
        {"double", BasicType::Double},   {"bool", BasicType::Bool},       {"char", BasicType::Char}};
    const auto it = types.find(name);
    return it == types.end() ? BasicType::Nested : it->second;
}

// Copies the bytes because a field may start at any address, and reading through a cast pointer
// needs alignment. The bytes are taken in the host's order, and the caller must already know that
// sizeof(T) of them exist, which Value::_element checks.
template <typename T>
T readAs(const uint8_t *p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

} // namespace

// A nested field counts as 0 bytes until it is linked to a resolved format; _element refuses to
// read elements of size 0.
int Field::elementSize() const
{
    switch (type) {
    case BasicType::Int8: case BasicType::UInt8: case BasicType::Bool: case BasicType::Char: return 1;
    case BasicType::Int16: case BasicType::UInt16: return 2;
    case BasicType::Int32: case BasicType::UInt32: case BasicType::Float: return 4;
    case BasicType::Int64: case BasicType::UInt64: case BasicType::Double: return 8;
    case BasicType::Nested: return nested ? nested->size() : 0;
    }
    return 0;
}

// Splits at the first colon, then at semicolons: "pos:uint64_t t;float[3] v;" gives the name pos,
// a field t with arrayLength -1 and a field v with arrayLength 3. Nested type names are not looked
// up yet, so a format may be parsed before the ones it uses.
MessageFormat MessageFormat::fromDefinition(const std::string &definition)
{
    const size_t colon = definition.find(':');
    if (colon == std::string::npos || colon == 0) {
        throw ParsingException("Invalid message format");
    }
    MessageFormat format;
    format._name = definition.substr(0, colon);
    size_t pos = colon + 1;
    while (pos < definition.size()) {
        size_t end = definition.find(';', pos);
        if (end == std::string::npos) {
            end = definition.size();
        }
        const std::string item = trimmed(definition.substr(pos, end - pos));
        pos = end + 1;
        if (item.empty()) {
            continue;
        }
        const size_t space = item.find(' ');
        if (space == std::string::npos) {
            throw ParsingException("Invalid field definition");
        }
        // Copies of a MessageFormat share these Field objects, so offsets set through one copy
        // show in the others, while _size and _resolved belong to each copy.
        auto field = std::make_shared<Field>();
        std::string type = item.substr(0, space);
        field->name = trimmed(item.substr(space + 1));
        const size_t bracket = type.find('[');
        if (bracket != std::string::npos) {
            const size_t close = type.find(']', bracket);
            if (close == std::string::npos) {
                throw ParsingException("Invalid field definition");
            }
            const std::string count = type.substr(bracket + 1, close - bracket - 1);
            // At most five digits keep the value to 99999, so std::stoi cannot overflow. A length
            // of 0 passes: the field takes no bytes, and reading a number from it throws.
            if (count.empty() || count.size() > 5 || count.find_first_not_of("0123456789") != std::string::npos) {
                throw ParsingException("Invalid array length");
            }
            field->arrayLength = std::stoi(count);
            type = type.substr(0, bracket);
        }
        field->typeName = type;
        field->type = basicTypeOf(type);
        format._fields.push_back(std::move(field));
    }
    return format;
}

// Searches in definition order, so of two fields with the same name the first is found.
std::shared_ptr<Field> MessageFormat::findField(const std::string &name) const
{
    for (const auto &field : _fields) {
        if (field->name == name) {
            return field;
        }
    }
    return nullptr;
}

std::shared_ptr<Field> MessageFormat::field(const std::string &name) const
{
    auto found = findField(name);
    if (!found) {
        throw AccessException("Field not found: " + name);
    }
    return found;
}

// Each field starts where the one before it ended, without alignment gaps: uint64_t t and float[3]
// v get offsets 0 and 8, and the size is 20. If this throws, earlier fields may already have
// offsets, but _resolved stays false and the next call starts over.
void MessageFormat::resolveDefinition(const std::map<std::string, std::shared_ptr<MessageFormat>> &formats, int depth)
{
    // A format used by many fields is worked out once: walking it again for every use took time
    // that grew as the uses to the power of the nesting depth.
    if (_resolved) {
        return;
    }
    // A format that contains itself never reaches the line that sets _resolved, so this check ends
    // the recursion, at depth 17.
    if (depth > kMaxNesting) {
        throw ParsingException("Message format nesting too deep: " + _name);
    }
    int64_t offset = 0;
    for (const auto &field : _fields) {
        if (field->type == BasicType::Nested) {
            const auto it = formats.find(field->typeName);
            if (it == formats.end() || !it->second) {
                throw ParsingException("Message format not found: " + field->typeName);
            }
            // Must come before elementSize is called below: the nested format's size reads 0 until
            // it is resolved.
            it->second->resolveDefinition(formats, depth + 1);
            field->nested = it->second;
        }
        // Needs 64 bits: 99999 elements of a 65535-byte nested format come to about 6.5 billion.
        const int64_t size = static_cast<int64_t>(field->elementSize()) * (field->isArray() ? field->arrayLength : 1);
        // No message carries more: nested arrays could otherwise add up past what an int holds.
        if (offset + size > kMaxFormatSize) {
            throw ParsingException("Message format too large: " + _name);
        }
        field->offset = static_cast<int>(offset);
        offset += size;
    }
    _size = static_cast<int>(offset);
    _resolved = true;
}

// The resolved check comes first because an offset of -1 would become a huge size_t. Bounds are
// tested against the actual payload, which may be shorter than its format: a float at offset 16
// needs 20 bytes.
const uint8_t *Value::_element(int index) const
{
    if (!_resolved) {
        throw ParsingException("Field definition not resolved");
    }
    const size_t element = static_cast<size_t>(_elementSize);
    const size_t at = static_cast<size_t>(_offset) + static_cast<size_t>(index) * element;
    if (element == 0 || at + element > _size) {
        throw AccessException("Unexpected data type size");
    }
    return _data + at;
}

// For an array this reads the first element. Integers of 64 bits may be rounded once they pass
// 2^53.
double Value::asDouble() const
{
    if (_arrayLength == 0) {
        throw AccessException("Cannot convert empty vector to non-vector type");
    }
    const uint8_t *p = _element(0);
    switch (_type) {
    case BasicType::Int8: return readAs<int8_t>(p);
    case BasicType::UInt8: return readAs<uint8_t>(p);
    case BasicType::Int16: return readAs<int16_t>(p);
    case BasicType::UInt16: return readAs<uint16_t>(p);
    case BasicType::Int32: return readAs<int32_t>(p);
    case BasicType::UInt32: return readAs<uint32_t>(p);
    case BasicType::Int64: return static_cast<double>(readAs<int64_t>(p));
    case BasicType::UInt64: return static_cast<double>(readAs<uint64_t>(p));
    case BasicType::Float: return readAs<float>(p);
    case BasicType::Double: return readAs<double>(p);
    case BasicType::Bool: return readAs<uint8_t>(p) != 0 ? 1.0 : 0.0;
    case BasicType::Char: throw AccessException("Assign strings and non-string types");
    case BasicType::Nested: break;
    }
    throw AccessException("Cannot convert a nested type to a number");
}

// Negative integers wrap, so an int8_t of -1 becomes UINT64_MAX, while negative floating-point
// values give 0. A bool gives its raw byte, where asDouble gives 0 or 1.
uint64_t Value::asUInt64() const
{
    if (_arrayLength == 0) {
        throw AccessException("Cannot convert empty vector to non-vector type");
    }
    const uint8_t *p = _element(0);
    switch (_type) {
    case BasicType::Int8: return static_cast<uint64_t>(readAs<int8_t>(p));
    case BasicType::UInt8: case BasicType::Bool: return readAs<uint8_t>(p);
    case BasicType::Int16: return static_cast<uint64_t>(readAs<int16_t>(p));
    case BasicType::UInt16: return readAs<uint16_t>(p);
    case BasicType::Int32: return static_cast<uint64_t>(readAs<int32_t>(p));
    case BasicType::UInt32: return readAs<uint32_t>(p);
    case BasicType::Int64: return static_cast<uint64_t>(readAs<int64_t>(p));
    case BasicType::UInt64: return readAs<uint64_t>(p);
    case BasicType::Float: case BasicType::Double: {
        const double value = _type == BasicType::Float ? readAs<float>(p) : readAs<double>(p);
        // Outside the target's range the conversion is undefined: clamp instead.
        if (!(value > 0.0)) {
            // NaN fails the comparison as well, so it ends here with zero and the negatives.
            return 0;
        }
        // As a double the literal rounds to 2^64, so every value that reaches the cast fits.
        return value >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(value);
    }
    case BasicType::Char: throw AccessException("Assign strings and non-string types");
    case BasicType::Nested: break;
    }
    throw AccessException("Cannot convert a nested type to a number");
}

Value Value::operator[](int index) const
{
    if (_arrayLength < 0) {
        throw AccessException("Cannot access field of non-array type");
    }
    if (index < 0 || index >= _arrayLength) {
        throw AccessException("Index out of bounds");
    }
    Value element = *this;
    element._offset = _offset + index * _elementSize;
    // With -1 the element reads as a single value, and indexing it again throws.
    element._arrayLength = -1;
    return element;
}

bool TypedDataView::hasField(const std::string &name) const
{
    const auto field = _format.findField(name);
    return field && field->resolved();
}

Value TypedDataView::at(const std::string &name) const
{
    return at(*_format.field(name));
}

// Nothing checks that the field belongs to _format: its own offset is applied to this payload.
Value TypedDataView::at(const Field &field) const
{
    if (!field.resolved()) {
        throw ParsingException("Field definition not resolved");
    }
    return Value(field, _data, _size);
}

} // namespace ULog
