#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace AppUpdate {

// major.minor.patch[-pre.release][+build], ordered by Semantic Versioning
// precedence; build metadata is never compared.
struct UpdateVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    QStringList preRelease;
    bool valid = false;
};

UpdateVersion parseVersion(const QString &text);
// -1, 0 or 1; texts that do not parse compare by whatever was parsed of them.
int compareVersions(const QString &a, const QString &b);
// An unparsable minimum or running version counts as satisfied.
bool satisfiesMinVersion(const QString &minVersion, const QString &runningVersion);

} // namespace AppUpdate
