#include "SarvoPermissions.h"

#include "SarvoOperationLog.h"

#include <QtCore/QJsonArray>

#include <algorithm>

namespace {

// As a script engine tests a value: present, not null, not false, not 0, not "".
bool truthy(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null: return false;
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: return value.toDouble() != 0;
    case QJsonValue::String: return !value.toString().isEmpty();
    default: return true;
    }
}

} // namespace

SarvoPermissions SarvoPermissions::fromUserRecord(const QJsonObject &record)
{
    SarvoPermissions result;
    if (record.isEmpty()) {
        return result;
    }
    result.isSuperAdmin = record.value(QStringLiteral("is_super_admin")).toBool(false);
    const QJsonValue role = record.value(QStringLiteral("role"));
    if (!role.isUndefined() && !role.isNull()) {
        result.role = role.isString() ? role.toString() : QString();
    } else {
        result.role = record.value(QStringLiteral("is_admin")).toBool(false) ? QStringLiteral("admin") : QStringLiteral("viewer");
    }
    if (result.role != QLatin1String("admin") && result.role != QLatin1String("pilot")) {
        result.role = QStringLiteral("viewer");
    }
    const bool admin = result.role == QLatin1String("admin");
    const QJsonValue capabilities = record.value(QStringLiteral("capabilities"));
    if (capabilities.isArray()) {
        for (const QJsonValue &capability : capabilities.toArray()) {
            if (capability.isString()) {
                result.permissions.insert(capability.toString());
            }
        }
    } else {
        result.permissions.insert(QStringLiteral("terminal:view"));
        if (result.isSuperAdmin || admin || result.role == QLatin1String("pilot")) {
            result.permissions.insert(QStringLiteral("terminal:operate"));
        }
        if (result.isSuperAdmin || admin) {
            result.permissions.insert(QStringLiteral("org:manage"));
        }
    }
    const QJsonValue original = record.value(QStringLiteral("original_organization"));
    result.isGuestAdmin = !result.isSuperAdmin && admin && truthy(original)
        && sarvoJsonToText(record.value(QStringLiteral("organization"))) != sarvoJsonToText(original);
    return result;
}

QStringList SarvoPermissions::sorted() const
{
    QStringList list(permissions.cbegin(), permissions.cend());
    std::sort(list.begin(), list.end());
    return list;
}
