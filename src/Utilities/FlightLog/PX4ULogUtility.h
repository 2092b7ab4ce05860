#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <string>

namespace ULog {
class TypedDataView;
}

// Hands every record of one named message of a ULog held in memory to a callback.
namespace PX4ULogUtility {

using MessageCallback = std::function<bool(const ULog::TypedDataView &record)>;

// False with "Could not parse ULog" or "Could not parse ULog header" in errorMessage; on success
// errorMessage holds the recoverable problems, joined by ", ".
bool parseMessages(const uint8_t *data, qint64 length, const std::string &messageName,
                   const MessageCallback &callback, QString &errorMessage);

} // namespace PX4ULogUtility
