/*
 * Answers lookups about the metadata's basic types from one small table, by exact name or by
 * enumerator; whatever has no row comes out as Invalid, zero bytes and unsigned.
 */
#include "EventDefinitions.h"


namespace events::parser {

namespace {

struct BaseTypeInfo
{
    const char *name;
    BaseType type;
    int size;
    bool isSigned;
};

// Sizes are bytes without padding: a uint16_t followed by a uint32_t takes 2 + 4 = 6.
constexpr BaseTypeInfo kBaseTypes[] = {
    {"uint8_t", BaseType::UInt8, 1, false},   {"int8_t", BaseType::Int8, 1, true},
    {"uint16_t", BaseType::UInt16, 2, false}, {"int16_t", BaseType::Int16, 2, true},
    {"uint32_t", BaseType::UInt32, 4, false}, {"int32_t", BaseType::Int32, 4, true},
    {"uint64_t", BaseType::UInt64, 8, false}, {"int64_t", BaseType::Int64, 8, true},
    {"float", BaseType::Float, 4, true},
};

const BaseTypeInfo *infoOf(BaseType type)
{
    for (const BaseTypeInfo &info : kBaseTypes) {
        if (info.type == type) {
            return &info;
        }
    }
    // Reached for Invalid, which has no row, so callers must test for null.
    return nullptr;
}

} // namespace

BaseType baseTypeFromString(const std::string &text)
{
    for (const BaseTypeInfo &info : kBaseTypes) {
        if (text == info.name) {
            return info.type;
        }
    }
    // The metadata reader relies on Invalid to tell an enumeration's name from a basic type.
    return BaseType::Invalid;
}

int baseTypeSize(BaseType type)
{
    const BaseTypeInfo *info = infoOf(type);
    return info ? info->size : 0;
}

bool isSignedType(BaseType type)
{
    const BaseTypeInfo *info = infoOf(type);
    return info && info->isSigned;
}

} // namespace events::parser
