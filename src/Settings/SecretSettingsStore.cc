/*
 * Keeps secret settings and signing keys in the system's credential store through QtKeychain. A
 * bound fact no longer writes to the settings file: its changes go to the store, and its value is
 * loaded from there or moved out of the file if it still lies there in clear text. Store jobs
 * finish later, so a counter per fact keeps a late load from overwriting a newer value. Raw
 * entries use the same jobs with callbacks, and the signing key vault is wired to them at
 * application startup. Failures from both paths meet in one handler that warns the user once.
 */
#include "SecretSettingsStore.h"

#include "FactSystem/SettingsFact.h"
#include "MAVLink/Signing/MAVLinkSigningKeys.h"
#include "MAVLink/Signing/SigningKeyVault.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaMethod>
#include <QtCore/QPointer>
#include <QtCore/QSettings>

#include <qt6keychain/keychain.h>

OBK_LOGGING_CATEGORY(SecretSettingsStoreLog, "Settings.SecretSettingsStore")

SecretSettingsStore::SecretSettingsStore(QObject *parent)
    : QObject(parent)
{
}

SecretSettingsStore *SecretSettingsStore::instance()
{
    // The application owns the store and deletes it. QPointer then becomes null, so a later call
    // creates a new store and does not return a dangling pointer.
    static QPointer<SecretSettingsStore> store;
    if (!store) {
        store = new SecretSettingsStore(QCoreApplication::instance());
    }
    return store;
}

QString SecretSettingsStore::serviceName()
{
    // Entries are filed under this name; after a change, the ones already saved would no longer be
    // found.
    return QStringLiteral("com.tollmark.orbisk.settings");
}

bool SecretSettingsStore::sessionBusExists()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    // An address in the environment is taken as proof without trying to connect.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The usual place of the bus socket is tried next: with a runtime directory of /run/user/1000
    // this looks for /run/user/1000/bus.
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"));
#else
    // The credential stores of these platforms do not depend on D-Bus, so there is nothing to look
    // for.
    return true;
#endif
}

// Group and name are joined by a slash, so equal names in different groups get separate entries.
// Without a group the name stands alone.
QString SecretSettingsStore::entryKey(const SettingsFact *fact)
{
    return fact->settingsGroup().isEmpty() ? fact->name() : fact->settingsGroup() + QLatin1Char('/') + fact->name();
}

// Returns the fact it was given, so the call can wrap an expression. A null fact or one already
// bound passes through unchanged, which avoids double connections.
SettingsFact *SecretSettingsStore::bind(SettingsFact *fact)
{
    if (!fact || _bound.contains(fact)) {
        return fact;
    }
    _bound.insert(fact);
    // The containers use the fact's address as key. If it stayed behind, a new fact at the same
    // address would be taken as already bound.
    connect(fact, &QObject::destroyed, this, [this, fact]() {
        _bound.remove(fact);
        _saveGeneration.remove(fact);
        _applying.remove(fact);
    });

    // The settings fact writes every change to the settings file: a secret must not go there.
    QObject::disconnect(fact, QMetaMethod::fromSignal(&Fact::rawValueChanged), fact, QMetaMethod());
    connect(fact, &Fact::rawValueChanged, this, [this, fact](const QVariant &value) {
        // A value that was just loaded also triggers this signal; without the test it would be
        // written straight back to the store.
        if (!_applying.contains(fact)) {
            _store(fact, value.toString(), false);
        }
    });

    QSettings settings;
    if (!fact->settingsGroup().isEmpty()) {
        settings.beginGroup(fact->settingsGroup());
    }
    if (settings.contains(fact->name())) {
        const QString clearText = settings.value(fact->name()).toString();
        // An empty value holds no secret to move, so the key is dropped and the normal load
        // follows.
        if (clearText.isEmpty()) {
            _removeFromSettingsFile(fact->settingsGroup(), fact->name());
        } else {
            // Written by an older version or by hand: it becomes the stored secret.
            qCDebug(SecretSettingsStoreLog) << "Moving" << entryKey(fact) << "from the settings file to the credential store";
            // The clear text leaves the file only after the store has confirmed it, so a failed
            // move does not lose the secret. The load is skipped, since it could bring back an
            // older value.
            _store(fact, clearText, true);
            return fact;
        }
    }
    // A hidden setting keeps the value an override file forced on it.
    if (fact->userVisible()) {
        _load(fact);
    }
    return fact;
}

void SecretSettingsStore::_load(SettingsFact *fact)
{
    const QString key = entryKey(fact);
    if (!sessionBusExists()) {
        _answerWithoutBus(key, &SecretSettingsStore::secretLoaded);
        return;
    }
    // A fact that was never saved has generation 0. If the user enters a value while the load
    // runs, _store raises it to 1 and the loaded text is dropped.
    const quint64 generation = _saveGeneration.value(fact);
    auto *job = new QKeychain::ReadPasswordJob(serviceName(), this);
    job->setKey(key);
    // With the fallback on, QtKeychain could keep the secret unencrypted in a settings file when
    // no store is found.
    job->setInsecureFallback(false);
    // The fact may be destroyed before the job finishes; the pointer is then null and the loaded
    // value is ignored.
    const QPointer<SettingsFact> target(fact);
    connect(job, &QKeychain::Job::finished, this, [this, job, target, key, generation]() {
        switch (job->error()) {
        case QKeychain::NoError:
            // A value saved while the load was on its way is newer than the stored one.
            if (target && _saveGeneration.value(target) == generation) {
                // The mark must surround the call, because the change handler runs inside it.
                _applying.insert(target);
                target->containerSetRawValue(job->textData());
                _applying.remove(target);
            }
            emit secretLoaded(key, true);
            break;
        // Having no entry yet is a normal state and counts as success; the fact keeps the value it
        // has.
        case QKeychain::EntryNotFound:
            emit secretLoaded(key, true);
            break;
        default:
            _storeFailed(key, job->errorString());
            emit secretLoaded(key, false);
            break;
        }
    });
    job->start();
}

void SecretSettingsStore::_store(SettingsFact *fact, const QString &value, bool removeFromSettingsFile)
{
    // Raised before the check for the bus, so a load still running is outdated even when this save
    // cannot be carried out.
    ++_saveGeneration[fact];
    const QString key = entryKey(fact);
    // Group, name and key are copied because the fact may be gone when the job finishes.
    const QString settingsGroup = fact->settingsGroup();
    const QString name = fact->name();
    if (!sessionBusExists()) {
        _answerWithoutBus(key, &SecretSettingsStore::secretStored);
        return;
    }

    QKeychain::Job *job = nullptr;
    // An empty value deletes the entry, so clearing a password leaves nothing behind in the store.
    if (value.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(serviceName(), this);
    } else {
        auto *writeJob = new QKeychain::WritePasswordJob(serviceName(), this);
        writeJob->setTextData(value);
        job = writeJob;
    }
    job->setKey(key);
    job->setInsecureFallback(false);
    const bool deleting = value.isEmpty();
    connect(job, &QKeychain::Job::finished, this,
            [this, job, key, settingsGroup, name, deleting, removeFromSettingsFile]() {
                const QKeychain::Error error = job->error();
                // Deleting an entry that does not exist has reached its goal and counts as
                // success.
                const bool success = error == QKeychain::NoError || (deleting && error == QKeychain::EntryNotFound);
                if (success) {
                    if (removeFromSettingsFile) {
                        _removeFromSettingsFile(settingsGroup, name);
                    }
                } else {
                    _storeFailed(key, job->errorString());
                }
                emit secretStored(key, success);
            });
    job->start();
}

// Logs every failure with the key and the reason but never the value. The availability signal and
// the message to the user come once, so a series of failing jobs does not flood the user.
void SecretSettingsStore::_storeFailed(const QString &key, const QString &reason)
{
    qCWarning(SecretSettingsStoreLog) << "The credential store did not answer for" << key
                                      << "- the value lasts for this run only and is not written to the settings file:"
                                      << reason;
    if (_available) {
        _available = false;
        emit availableChanged(false);
    }
    if (!_userWarned) {
        _userWarned = true;
        showAppMessage(tr("No secure credential store answered. Access tokens and passwords cannot be loaded or "
                          "saved: what you enter now lasts only until the program closes. They are never written "
                          "to the settings file in clear text."));
    }
}

void SecretSettingsStore::_answerWithoutBus(const QString &key,
                                            void (SecretSettingsStore::*answer)(const QString &, bool))
{
    // Later, as the store's own answer would come: callers bind first, then listen.
    QMetaObject::invokeMethod(
        this,
        [this, key, answer]() {
            _storeFailed(key, QStringLiteral("no D-Bus session bus"));
            // Emits whichever signal the caller passed, secretLoaded or secretStored, through the
            // member pointer.
            emit(this->*answer)(key, false);
        },
        Qt::QueuedConnection);
}

void SecretSettingsStore::_removeFromSettingsFile(const QString &settingsGroup, const QString &name)
{
    QSettings settings;
    // Without a group the key lies at the top level, and beginGroup is skipped to match the way
    // bind looked it up.
    if (!settingsGroup.isEmpty()) {
        settings.beginGroup(settingsGroup);
    }
    settings.remove(name);
}

// Stores raw bytes under a key chosen by the caller, without a fact or generation counter. The
// callback is called without a test, so it must not be empty.
void SecretSettingsStore::storeEntry(const QString &key, const QByteArray &bytes, std::function<void(bool)> done)
{
    if (!sessionBusExists()) {
        // Queued, so the callback does not run before this method has returned, just as with a
        // real job.
        QMetaObject::invokeMethod(
            this,
            [this, key, done]() {
                _storeFailed(key, QStringLiteral("no D-Bus session bus"));
                done(false);
            },
            Qt::QueuedConnection);
        return;
    }
    auto *job = new QKeychain::WritePasswordJob(serviceName(), this);
    job->setBinaryData(bytes);
    job->setKey(key);
    job->setInsecureFallback(false);
    connect(job, &QKeychain::Job::finished, this, [this, job, key, done]() {
        const bool success = job->error() == QKeychain::NoError;
        if (!success) {
            _storeFailed(key, job->errorString());
        }
        done(success);
    });
    job->start();
}

// The callback can tell three cases apart: true with bytes for a found entry, true with no bytes
// for a missing one, and false when the store failed.
void SecretSettingsStore::loadEntry(const QString &key, std::function<void(bool, const QByteArray &)> done)
{
    if (!sessionBusExists()) {
        QMetaObject::invokeMethod(
            this,
            [this, key, done]() {
                _storeFailed(key, QStringLiteral("no D-Bus session bus"));
                done(false, QByteArray());
            },
            Qt::QueuedConnection);
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(serviceName(), this);
    job->setKey(key);
    job->setInsecureFallback(false);
    connect(job, &QKeychain::Job::finished, this, [this, job, key, done]() {
        switch (job->error()) {
        case QKeychain::NoError: {
            QByteArray bytes = job->binaryData();
            done(true, bytes);
            bytes.fill(0);
            break;
        }
        case QKeychain::EntryNotFound:
            done(true, QByteArray());
            break;
        default:
            _storeFailed(key, job->errorString());
            done(false, QByteArray());
            break;
        }
    });
    job->start();
}

void SecretSettingsStore::removeEntry(const QString &key, std::function<void(bool)> done)
{
    if (!sessionBusExists()) {
        // The callback is optional here. Without one, a missing bus ends the call silently and no
        // failure is recorded.
        if (done) {
            QMetaObject::invokeMethod(
                this,
                [this, key, done]() {
                    _storeFailed(key, QStringLiteral("no D-Bus session bus"));
                    done(false);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    auto *job = new QKeychain::DeletePasswordJob(serviceName(), this);
    job->setKey(key);
    job->setInsecureFallback(false);
    if (done) {
        connect(job, &QKeychain::Job::finished, this, [this, job, key, done]() {
            // A missing entry counts as removed, so removing the same key twice succeeds both
            // times.
            const bool removed = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
            if (!removed) {
                _storeFailed(key, job->errorString());
            }
            done(removed);
        });
    }
    job->start();
}

// Signing keys live in the credential store: the key store below reaches it through these calls.
static void obkInstallSigningKeyVault()
{
    SigningKeyVault vault;
    // The lambdas ask for the instance on each call and do not keep a pointer, so the store is
    // created when first needed.
    vault.store = [](const QString &entry, const QByteArray &bytes, std::function<void(bool)> done) {
        SecretSettingsStore::instance()->storeEntry(entry, bytes, std::move(done));
    };
    vault.load = [](const QString &entry, std::function<void(bool, const QByteArray &)> done) {
        SecretSettingsStore::instance()->loadEntry(entry, std::move(done));
    };
    // No callback is passed, so a failed removal of a signing key goes unreported.
    vault.remove = [](const QString &entry) { SecretSettingsStore::instance()->removeEntry(entry); };
    MAVLinkSigningKeys::setVault(vault);
}
// Qt runs the function while the QCoreApplication is being constructed. It only registers the
// vault and does not touch the credential store yet.
Q_COREAPP_STARTUP_FUNCTION(obkInstallSigningKeyVault)
