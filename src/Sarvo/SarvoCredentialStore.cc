/*
 * Each request goes to SecretSettingsStore while that store is usable and otherwise to a token
 * held in memory, and its result comes back as a signal. A missing session bus or the first failed
 * answer moves the object to memory, and nothing moves it back. Both paths end in the same
 * signals, so a listener need not know which one answered.
 */
#include "SarvoCredentialStore.h"

#include "SarvoOperationLog.h"

#include "Settings/SecretSettingsStore.h"

#include <QtCore/QPointer>

namespace {

const QString kStoreEvent = QStringLiteral("credentialStore.storeToken");
const QString kLoadEvent = QStringLiteral("credentialStore.loadToken");
const QString kDeleteEvent = QStringLiteral("credentialStore.deleteToken");
// The status of a load that found no entry.
constexpr int kEntryNotFound = 1;

} // namespace

SarvoCredentialStore::SarvoCredentialStore(QObject *parent)
    : QObject(parent)
{
}

void SarvoCredentialStore::storeToken(const QString &token)
{
    if (!_persistentStorageAvailable || !_storeReachable()) {
        _memoryToken = token;
        _completeFromMemory(Operation::Store);
        return;
    }
    // The answer can arrive after this object is gone, so the callback holds a QPointer and tests
    // it before touching a member.
    const QPointer<SarvoCredentialStore> self(this);
    SecretSettingsStore::instance()->storeEntry(kEntry, token.toUtf8(), [self, token](bool stored) {
        if (!self) {
            return;
        }
        // The captured token is still at hand here, so a failed write ends as a store in memory
        // and is reported through the same signal.
        if (!stored) {
            self->_switchToMemory();
            self->_memoryToken = token;
            self->_completeFromMemory(Operation::Store);
            return;
        }
        logSarvoOperation(kStoreEvent, true, 0);
        emit self->tokenStored(true);
    });
}

void SarvoCredentialStore::loadToken()
{
    if (!_persistentStorageAvailable || !_storeReachable()) {
        _completeFromMemory(Operation::Load);
        return;
    }
    const QPointer<SarvoCredentialStore> self(this);
    SecretSettingsStore::instance()->loadEntry(kEntry, [self](bool answered, const QByteArray &bytes) {
        if (!self) {
            return;
        }
        // A token kept by the store is not copied to _memoryToken, so this load answers an empty
        // token unless another call has fallen back to memory meanwhile.
        if (!answered) {
            self->_switchToMemory();
            self->_completeFromMemory(Operation::Load);
            return;
        }
        // No bytes still count as a completed load: it is logged with status 1 and emitted as an
        // empty token.
        logSarvoOperation(kLoadEvent, true, bytes.isEmpty() ? kEntryNotFound : 0);
        emit self->tokenLoaded(QString::fromUtf8(bytes));
    });
}

void SarvoCredentialStore::deleteToken()
{
    // Cleared before the path is chosen, so _memoryToken is empty whichever way the delete goes.
    _memoryToken.clear();
    if (!_persistentStorageAvailable || !_storeReachable()) {
        _completeFromMemory(Operation::Delete);
        return;
    }
    const QPointer<SarvoCredentialStore> self(this);
    SecretSettingsStore::instance()->removeEntry(kEntry, [self](bool removed) {
        if (!self) {
            return;
        }
        if (!removed) {
            self->_switchToMemory();
            self->_completeFromMemory(Operation::Delete);
            return;
        }
        logSarvoOperation(kDeleteEvent, true, 0);
        emit self->tokenDeleted(true);
    });
}

bool SarvoCredentialStore::_storeReachable()
{
    // Without a session bus there is no store to ask (and asking would start a bus).
    if (!SecretSettingsStore::sessionBusExists()) {
        _switchToMemory();
        return false;
    }
    return true;
}

void SarvoCredentialStore::_switchToMemory()
{
    // Several requests can be under way and fail one after another; the test lets only the first
    // of them notify.
    if (_persistentStorageAvailable) {
        _persistentStorageAvailable = false;
        emit persistentStorageAvailableChanged();
    }
}

void SarvoCredentialStore::_completeFromMemory(Operation operation)
{
    // Never inside the caller's call; a load answers the token as it is now.
    const QString token = _memoryToken;
    // The token was copied above, so a load followed at once by a delete still answers the old
    // token. With this object as context, Qt drops the queued call if the object is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this, operation, token] {
            switch (operation) {
            case Operation::Store:
                logSarvoOperation(kStoreEvent, true, 0);
                emit tokenStored(true);
                break;
            case Operation::Load:
                logSarvoOperation(kLoadEvent, true, 0);
                emit tokenLoaded(token);
                break;
            case Operation::Delete:
                logSarvoOperation(kDeleteEvent, true, 0);
                emit tokenDeleted(true);
                break;
            }
        },
        Qt::QueuedConnection);
}
