#pragma once

// Text in MAVLink char fields. A char field has a fixed length and the codec sends and receives
// every byte of it, since some messages carry binary values there (PARAM_EXT_* values). Text in
// a field ends at its first NUL, or at the end of the field when it fills it. These helpers take
// the field's length from its type, so neither side reads or writes past the field.

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace MAVLinkText {

// The text of a field: up to its first NUL, or the whole field.
inline QString read(const char *field, size_t size)
{
    return QString::fromUtf8(field, qsizetype(qstrnlen(field, uint(size))));
}

template <size_t N>
QString read(const char (&field)[N])
{
    return read(field, N);
}

// Fills a field with text, the rest zero; text longer than the field is cut at its length (a
// text that fills the field has no NUL). Pass the filled field to a pack function, which takes
// the whole field.
template <size_t N>
void write(char (&field)[N], QByteArrayView text)
{
    const size_t length = std::min(N, size_t(text.size()));
    if (length > 0) {
        memcpy(field, text.data(), length);
    }
    memset(field + length, 0, N - length);
}

} // namespace MAVLinkText
