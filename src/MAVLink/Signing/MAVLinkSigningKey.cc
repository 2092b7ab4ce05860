/*
 * Takes its own copy of a key's name and 32 bytes and zeroes those bytes on destruction; the log
 * lines carry the name, never the bytes.
 */
#include "MAVLinkSigningKey.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(MAVLinkSigningKeyLog, "MAVLink.SigningKey")

MAVLinkSigningKey::MAVLinkSigningKey(const QString &name, const std::array<uint8_t, 32> &key, QObject *parent)
    : QObject(parent), _name(name), _key(key)
{
    qCDebug(MAVLinkSigningKeyLog) << "MAVLinkSigningKey ctor:" << _name;
}

MAVLinkSigningKey::~MAVLinkSigningKey()
{
    _key.fill(0);
    qCDebug(MAVLinkSigningKeyLog) << "MAVLinkSigningKey dtor:" << _name;
}
