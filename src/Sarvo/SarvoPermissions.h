#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

// What the signed-in user may do, from the user record the sign-in keeps ("role",
// "capabilities", "is_admin", "is_super_admin", "organization", "original_organization").
// An empty record gives no role and no permission.
struct SarvoPermissions
{
    QString role;
    QSet<QString> permissions;
    bool isSuperAdmin = false;
    bool isGuestAdmin = false;

    static SarvoPermissions fromUserRecord(const QJsonObject &record);

    QStringList sorted() const;
    bool has(const QString &alias) const { return permissions.contains(alias); }
    bool canView() const { return has(QStringLiteral("terminal:view")); }
    bool canOperate() const { return has(QStringLiteral("terminal:operate")); }
    bool canManageOrg() const { return has(QStringLiteral("org:manage")); }
    bool canManageOwnOrg() const { return canManageOrg() && !isGuestAdmin; }
    bool operator==(const SarvoPermissions &other) const = default;
};
