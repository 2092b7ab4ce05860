/*
 * Builds a fresh key list on each call, the configured key first and then the test keys last set.
 * A mutex guards the shared test list, so the two functions may run on different threads.
 */
#include "UpdateTrustedKeys.h"

#include "AppUpdate/UpdateKeyConfig.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QMutex>

OBK_LOGGING_CATEGORY(UpdateTrustedKeysLog, "AppUpdate.UpdateTrustedKeys")

namespace AppUpdate {

namespace {

QMutex &testKeysMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<TrustedKey> &testKeys()
{
    static QList<TrustedKey> keys;
    return keys;
}

} // namespace

QList<TrustedKey> trustedKeys()
{
    QList<TrustedKey> keys{{QStringLiteral(OBK_UPDATE_KEY_ID), QStringLiteral(OBK_UPDATE_PUBLIC_KEY)}};
    const QMutexLocker lock(&testKeysMutex());
    keys << testKeys();
    return keys;
}

void setTestTrustedKeys(const QList<TrustedKey> &keys)
{
    const QMutexLocker lock(&testKeysMutex());
    // Replaces the earlier test keys rather than adding to them; an empty list removes them.
    testKeys() = keys;
}

} // namespace AppUpdate
