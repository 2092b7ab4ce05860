/*
 * Parses version texts and orders them. parseVersion splits a text into three numbers and a list
 * of pre-release identifiers, and compareVersions walks two such results from the most to the
 * least significant part, stopping at the first difference. satisfiesMinVersion builds on both and
 * tests validity itself, because compareVersions does not look at the valid flag.
 */
#include "UpdateVersion.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(UpdateVersionLog, "AppUpdate.UpdateVersion")

namespace AppUpdate {

namespace {

// Accepts ASCII 0 to 9 only, so digits of other scripts, signs and blanks fail, and so does an
// empty text.
bool isDigits(const QString &text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// A base-10 number that fits in 32 bits and is not negative; no sign, no blanks.
bool parseComponent(const QString &text, int &out)
{
    if (!isDigits(text)) {
        return false;
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // All digits can still be too large: 2147483648 fails here, and out keeps its earlier value.
    if (!ok) {
        return false;
    }
    out = value;
    return true;
}

int compareIdentifiers(const QString &a, const QString &b)
{
    bool aNumeric = isDigits(a);
    bool bNumeric = isDigits(b);
    const qulonglong aValue = aNumeric ? a.toULongLong(&aNumeric, 10) : 0;
    const qulonglong bValue = bNumeric ? b.toULongLong(&bNumeric, 10) : 0;
    if (aNumeric && bNumeric) {
        return aValue < bValue ? -1 : (aValue > bValue ? 1 : 0);
    }
    // A numeric identifier sorts below a textual one: 1.0.0-7 comes before 1.0.0-beta.
    if (aNumeric != bNumeric) {
        return aNumeric ? -1 : 1;
    }
    // Text compares by character code, so upper case sorts before lower case: Beta comes before
    // alpha.
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareNumbers(int a, int b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

UpdateVersion parseVersion(const QString &text)
{
    // Starts out invalid and is filled as parsing goes on, so an early return hands back the parts
    // read so far: 1.2.x gives major 1, minor 2 and valid false.
    UpdateVersion version;
    QString rest = text;
    // The build part is cut off before the dash is looked for, because it may hold a dash of its
    // own: 1.2.0+a-b has no pre-release.
    const qsizetype plus = rest.indexOf(QLatin1Char('+'));
    if (plus >= 0) {
        rest.truncate(plus);
    }
    QString core = rest;
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        core = rest.left(dash);
        const QString pre = rest.mid(dash + 1);
        if (pre.isEmpty()) {
            return version;
        }
        version.preRelease = pre.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    }
    // Empty parts are kept so that they are noticed: 1..2 has three parts and fails on the empty
    // one, while 1.2 fails on the count.
    const QStringList parts = core.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 3) {
        return version;
    }
    int *fields[] = {&version.major, &version.minor, &version.patch};
    for (int i = 0; i < 3; ++i) {
        if (!parseComponent(parts.at(i), *fields[i])) {
            return version;
        }
    }
    version.valid = true;
    return version;
}

int compareVersions(const QString &a, const QString &b)
{
    const UpdateVersion va = parseVersion(a);
    const UpdateVersion vb = parseVersion(b);
    if (int c = compareNumbers(va.major, vb.major)) {
        return c;
    }
    if (int c = compareNumbers(va.minor, vb.minor)) {
        return c;
    }
    if (int c = compareNumbers(va.patch, vb.patch)) {
        return c;
    }
    const bool aPre = !va.preRelease.isEmpty();
    const bool bPre = !vb.preRelease.isEmpty();
    // With equal numbers, a pre-release comes before its release: 1.0.0-rc.1 is lower than 1.0.0.
    if (aPre != bPre) {
        return aPre ? -1 : 1;
    }
    const qsizetype shorter = qMin(va.preRelease.size(), vb.preRelease.size());
    for (qsizetype i = 0; i < shorter; ++i) {
        if (int c = compareIdentifiers(va.preRelease.at(i), vb.preRelease.at(i))) {
            return c;
        }
    }
    // All shared identifiers are equal, so the longer list wins: rc is lower than rc.1.
    return compareNumbers(int(va.preRelease.size()), int(vb.preRelease.size()));
}

bool satisfiesMinVersion(const QString &minVersion, const QString &runningVersion)
{
    if (!parseVersion(minVersion).valid || !parseVersion(runningVersion).valid) {
        return true;
    }
    // Pre-releases count here too: 1.2.0-rc.1 does not satisfy a minimum of 1.2.0.
    return compareVersions(runningVersion, minVersion) >= 0;
}

} // namespace AppUpdate
