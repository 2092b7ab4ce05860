/*
 * Keeps named signing keys in step across three places: the list model and name index in memory,
 * the settings file with names and timestamps, and the vault with the key bytes. New keys come
 * from a pass phrase or hex digits, pass the same name checks and end in _addNewKey, which lists,
 * stores, saves and announces them. Construction reads the manifest and asks the vault for the
 * keys the settings do not hold in clear; the answers arrive one by one in _loadAnswered. A
 * repeating timer copies the signing timestamps of live controllers into the keys and the
 * settings.
 */
#include "MAVLinkSigningKeys.h"

#include "MAVLink/Signing/MAVLinkSigningKey.h"
#include "MAVLink/Signing/SigningChannel.h"
#include "MAVLink/Signing/SigningController.h"
#include "MAVLink/Signing/SigningKeyVault.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFutureWatcher>
#include <QtCore/QMutex>
#include <QtNetwork/QPasswordDigestor>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSettings>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(MAVLinkSigningKeysLog, "MAVLink.SigningKeys")

const char *const MAVLinkSigningKeys::passphraseSalt = "Orbisk.GCS/MAVLink2-signing-salt1";

namespace {
constexpr int storeKeyLength = 32;
// Part of the derivation itself: a different count turns the same pass phrase into a different
// key, so stations with different counts could not verify each other's frames.
constexpr int storePbkdf2Iterations = 600000;
const QString storeSettingsGroup = QStringLiteral("MAVLinkSigningKeys");
// Ordered list of key names. Loading walks this list alone, so a key entry whose name is missing
// here is not found again.
const QString storeManifestKey = QStringLiteral("manifest");

QString storeSubKey(const char *kind, const QString &name)
{
    // "keys" and "alpha" give "keys/alpha". The two-argument arg() replaces both places in one
    // pass, so a name that itself contains "%1" stays as typed.
    return QStringLiteral("%1/%2").arg(QLatin1String(kind), name);
}

void wipeBytes(QByteArray &bytes)
{
    // Zeroes before clear(), which by itself would release the memory with the key still in it.
    if (!bytes.isEmpty()) {
        memset(bytes.data(), 0, size_t(bytes.size()));
    }
    bytes.clear();
}

// Copies 32 bytes without a check of its own, so callers must have compared the size with
// storeKeyLength first.
std::array<uint8_t, storeKeyLength> toKeyArray(const QByteArray &bytes)
{
    std::array<uint8_t, storeKeyLength> key{};
    memcpy(key.data(), bytes.constData(), key.size());
    return key;
}

// Derived key bytes on their way from the worker: wiped wherever the last copy ends, also when
// nobody takes them (the store went away during the derivation).
struct DerivedKey {
    QByteArray bytes;

    DerivedKey() = default;
    explicit DerivedKey(QByteArray derived) : bytes(std::move(derived)) {}
    // Leaves the source empty, so one holder at a time has the bytes and the moved-from object's
    // destructor has nothing to wipe.
    DerivedKey(DerivedKey &&other) noexcept : bytes(std::exchange(other.bytes, {})) {}
    DerivedKey &operator=(DerivedKey &&other) noexcept
    {
        wipeBytes(bytes);
        bytes = std::exchange(other.bytes, {});
        return *this;
    }
    // No copies: QByteArray shares its buffer between copies, and wiping one of them would detach
    // and leave the other's bytes in place.
    DerivedKey(const DerivedKey &) = delete;
    DerivedKey &operator=(const DerivedKey &) = delete;
    ~DerivedKey() { wipeBytes(bytes); }
};

QMutex storeInstanceMutex;
// Turns null by itself when the store is deleted with the application, so a later instance()
// builds a new one instead of returning a dangling pointer.
QPointer<MAVLinkSigningKeys> currentStore;
SigningKeyVault &storeVault()
{
    static SigningKeyVault vault;
    return vault;
}
} // namespace

MAVLinkSigningKeys::MAVLinkSigningKeys(QObject *parent)
    : QObject(parent)
    , _keys(new QmlObjectListModel(this))
    , _flushTimer(new OBKTimer(this))
    , _clipboardWipeTimer(new OBKTimer(this))
{
    _clipboardWipeTimer->setSingleShot(true);
    (void)connect(_clipboardWipeTimer, &OBKTimer::timeout, this, &MAVLinkSigningKeys::_wipeClipboard);
    qCDebug(MAVLinkSigningKeysLog) << "MAVLinkSigningKeys ctor";
    // Calls the vault's load function straight away, which is why a vault installed after the
    // first instance() comes too late for these keys.
    _load();
    _flushTimer->setInterval(flushIntervalMs);
    (void)connect(_flushTimer, &OBKTimer::timeout, this, &MAVLinkSigningKeys::_flushTimestamps);
    _flushTimer->start();
    // Flushes at quit as well as in the destructor. Doing both is harmless, because
    // _saveTimestamps takes only values higher than the ones it has.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        (void)connect(app, &QCoreApplication::aboutToQuit, this, &MAVLinkSigningKeys::_flushTimestamps);
    }
}

MAVLinkSigningKeys::~MAVLinkSigningKeys()
{
    // The key objects are still alive here: they belong to _keys, a child that ~QObject deletes
    // after this body has run.
    _flushTimestamps();
    qCDebug(MAVLinkSigningKeysLog) << "MAVLinkSigningKeys dtor";
}

MAVLinkSigningKeys *MAVLinkSigningKeys::instance()
{
    // Keeps two threads that ask at the same moment from each creating a store.
    QMutexLocker locker(&storeInstanceMutex);
    if (!currentStore) {
        currentStore = new MAVLinkSigningKeys(QCoreApplication::instance());
    }
    return currentStore;
}

void MAVLinkSigningKeys::setVault(const SigningKeyVault &vault)
{
    storeVault() = vault;
}

QString MAVLinkSigningKeys::vaultEntry(const QString &name)
{
    // For "alpha" this is "MAVLinkSigningKeys/keys/alpha", the same path a clear key has in the
    // settings. Changing the format would cut off the keys already stored.
    return storeSettingsGroup + QLatin1Char('/') + storeSubKey("keys", name);
}

QByteArray MAVLinkSigningKeys::deriveKey(const QString &passphrase)
{
    QByteArray password = passphrase.toUtf8();
    QByteArray derived = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password,
                                                            QByteArray(passphraseSalt), storePbkdf2Iterations, storeKeyLength);
    wipeBytes(password);
    // wipeBytes also empties the array, so a result of the wrong length is returned empty and
    // _addNewKey then refuses it by its size.
    if (derived.size() != storeKeyLength) {
        wipeBytes(derived);
    }
    return derived;
}

bool MAVLinkSigningKeys::_validatePassphrase(const QString &passphrase)
{
    // Counts UTF-16 units rather than bytes: 7 are refused, 8 pass.
    if (passphrase.size() < minPassphraseLength) {
        qCWarning(MAVLinkSigningKeysLog) << "Passphrase must be at least" << minPassphraseLength << "characters";
        return false;
    }
    return true;
}

bool MAVLinkSigningKeys::addKey(const QString &name, const QString &passphrase)
{
    // Both checks come before the derivation, so a bad name or a full list is refused without
    // paying for 600000 iterations.
    if (!_validatePassphrase(passphrase) || !_validateNewKey(name)) {
        return false;
    }
    QByteArray derived = deriveKey(passphrase);
    return _addNewKey(name, derived);
}

bool MAVLinkSigningKeys::addKeyInBackground(const QString &name, const QString &passphrase)
{
    if (_deriving) {
        qCWarning(MAVLinkSigningKeysLog) << "A key is already being derived";
        return false;
    }
    if (!_validatePassphrase(passphrase) || !_validateNewKey(name)) {
        return false;
    }
    // The watcher goes with the store: a result that comes later reaches no one.
    auto *watcher = new QFutureWatcher<DerivedKey>(this);
    (void)connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, name] {
        QFuture<DerivedKey> future = watcher->future();
        // DerivedKey cannot be copied, so the result is moved out of the future. If the name is
        // refused below, the destructor of this local wipes the bytes.
        DerivedKey derived = future.takeResult();
        watcher->deleteLater();
        // The name may have been taken (or the list filled) while the key was derived.
        const bool added = _validateNewKey(name) && _addNewKey(name, derived.bytes);
        // Cleared before the signal goes out, so a handler of addKeyFinished can start the next
        // key at once.
        _setDeriving(false);
        emit addKeyFinished(name, added);
    });
    // The flag is set and the signal connected before the future is handed over, so even a very
    // quick derivation finds both in place.
    _setDeriving(true);
    // The worker gets its own copy of the pass phrase and calls a static function, so it touches
    // no member of the store.
    watcher->setFuture(QtConcurrent::run([passphrase] { return DerivedKey(deriveKey(passphrase)); }));
    return true;
}

void MAVLinkSigningKeys::_setDeriving(bool deriving)
{
    if (_deriving != deriving) {
        _deriving = deriving;
        emit derivingChanged();
    }
}

bool MAVLinkSigningKeys::addRawKey(const QString &name, const QString &hexKey)
{
    if (hexKey.isEmpty()) {
        qCWarning(MAVLinkSigningKeysLog) << "Hex key must not be empty";
        return false;
    }
    if (!_validateNewKey(name)) {
        return false;
    }
    QByteArray latin = hexKey.toLatin1();
    // fromHex skips characters that are not hex digits, so the length is checked on the decoded
    // bytes: 64 digits separated by spaces still give 32.
    QByteArray decoded = QByteArray::fromHex(latin);
    wipeBytes(latin);
    if (decoded.size() != storeKeyLength) {
        qCWarning(MAVLinkSigningKeysLog) << "Raw key must be exactly 32 bytes (64 hex chars), got" << decoded.size();
        wipeBytes(decoded);
        return false;
    }
    return _addNewKey(name, decoded);
}

// Common end of every way to add a key. The caller must have passed _validateNewKey, which is not
// repeated here; the bytes are wiped on both paths.
bool MAVLinkSigningKeys::_addNewKey(const QString &name, QByteArray &bytes)
{
    if (bytes.size() != storeKeyLength) {
        wipeBytes(bytes);
        return false;
    }
    std::array<uint8_t, storeKeyLength> key = toKeyArray(bytes);
    wipeBytes(bytes);
    // Has to precede _save, which builds the manifest from the listed keys. The false below means
    // that there is no clear copy in the settings to remove.
    _addKey(name, key);
    _storeInVault(name, key, false);
    key.fill(0);
    _save();
    emit keysChanged();
    return true;
}

QString MAVLinkSigningKeys::generateRandomHexKey() const
{
    // 32 / 4 = 8 words of 32 bits, which become 64 hex digits. system() draws from the operating
    // system's generator; the key is only returned, and addRawKey is what stores it.
    quint32 words[storeKeyLength / 4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

void MAVLinkSigningKeys::removeKey(const QString &name)
{
    MAVLinkSigningKey *key = _index.take(name);
    if (!key) {
        return;
    }
    (void)_keys->removeAt(_keys->indexOf(key));
    // Deleted from the event loop, because a QML handler further up the call chain may still hold
    // the pointer.
    key->deleteLater();
    // _save compares the old manifest with the remaining names and so deletes the settings and
    // vault entries of the key just taken out.
    _save();
    emit keysChanged();
}

void MAVLinkSigningKeys::removeAllKeys()
{
    if (_keys->count() == 0) {
        return;
    }
    // The index holds bare pointers to the objects deleted next, so it is emptied first.
    _index.clear();
    _keys->clearAndDeleteContents();
    _save();
    emit keysChanged();
}

bool MAVLinkSigningKeys::isKeyInUse(const QString &name) const
{
    for (auto it = _keyUsers.cbegin(); it != _keyUsers.cend(); ++it) {
        // Each user is asked for its current key name at this moment; nothing is cached. An empty
        // function is skipped, since calling one throws.
        if (it.value() && it.value()() == name) {
            return true;
        }
    }
    return false;
}

QString MAVLinkSigningKeys::keyHexByName(const QString &name) const
{
    const MAVLinkSigningKey *key = _index.value(name);
    if (!key) {
        return QString();
    }
    QByteArray raw(reinterpret_cast<const char *>(key->key().data()), storeKeyLength);
    QByteArray hex = raw.toHex();
    const QString result = QString::fromLatin1(hex);
    wipeBytes(raw);
    wipeBytes(hex);
    return result;
}

bool MAVLinkSigningKeys::copyKeyToClipboard(const QString &name)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    QString hex = keyHexByName(name);
    // Without a GUI application there is no clipboard, and an unknown name gives an empty hex
    // string.
    if (!app || hex.isEmpty()) {
        return false;
    }
    QGuiApplication::clipboard()->setText(hex);
    _clipboardDigest = QCryptographicHash::hash(hex.toLatin1(), QCryptographicHash::Sha256);
    hex.fill(QLatin1Char('0'));
    _clipboardWipeTimer->start(clipboardWipeMs);
    return true;
}

void MAVLinkSigningKeys::_wipeClipboard()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Whatever the operator copied since is theirs.
    if (QCryptographicHash::hash(clipboard->text().toLatin1(), QCryptographicHash::Sha256) == _clipboardDigest) {
        clipboard->clear();
    }
    _clipboardDigest.clear();
}

std::optional<std::array<uint8_t, 32>> MAVLinkSigningKeys::keyBytes(const QString &name) const
{
    const MAVLinkSigningKey *key = _index.value(name);
    if (!key) {
        return std::nullopt;
    }
    // The caller gets a copy of its own, which stays valid when the key is removed later.
    return key->key();
}

uint64_t MAVLinkSigningKeys::keyTimestamp(const QString &name) const
{
    const MAVLinkSigningKey *key = _index.value(name);
    // 0 stands both for an unknown name and for a key without a recorded timestamp.
    return key ? key->timestamp() : 0;
}

QStringList MAVLinkSigningKeys::keyNames() const
{
    QStringList names;
    for (int i = 0; i < _keys->count(); ++i) {
        names.append(_keys->value<MAVLinkSigningKey *>(i)->name());
    }
    return names;
}

QString MAVLinkSigningKeys::tryDetectKey(SigningController *controller, const mavlink_message_t &message)
{
    for (int i = 0; i < _keys->count(); ++i) {
        const MAVLinkSigningKey *key = _keys->value<MAVLinkSigningKey *>(i);
        const std::array<uint8_t, 6> signature = SigningChannel::computeSignature(key->key().data(), message);
        // The MAVLink 2 signature block has 13 bytes: link id (1), timestamp (6), then the 6
        // signature bytes compared here, hence offset 1 + 6 = 7.
        if (memcmp(signature.data(), &message.signature[7], signature.size()) != 0) {
            continue;
        }
        const QByteArrayView bytes(key->key().data(), storeKeyLength);
        // A matching key that the controller does not install is passed over, and the search goes
        // on with the next one.
        if (controller->installDetectedKey(bytes, key->name())) {
            controller->setDetectionBackoff(0);
            qCDebug(MAVLinkSigningKeysLog) << "Auto-detected signing key" << key->name();
            return key->name();
        }
    }
    // Reached when no key was installed. Such a search computes one signature per listed key, up
    // to 64, so the controller is given a pause of 2000 ms.
    controller->setDetectionBackoff(detectionBackoffMs);
    return QString();
}

void MAVLinkSigningKeys::addKeyUser(QObject *user, std::function<QString()> keyName)
{
    // Registering the same object again replaces its query. On destruction the pointer serves only
    // as a hash key and is not dereferenced.
    _keyUsers.insert(user, std::move(keyName));
    (void)connect(user, &QObject::destroyed, this, [this, user] { removeKeyUser(user); });
    noteKeyUsageChanged();
}

void MAVLinkSigningKeys::removeKeyUser(QObject *user)
{
    // An object removed by hand and destroyed later comes here twice; the second time nothing is
    // found and no signal is sent.
    if (_keyUsers.remove(user) > 0) {
        noteKeyUsageChanged();
    }
}

void MAVLinkSigningKeys::noteKeyUsageChanged()
{
    // isKeyInUse is a method without a notify signal, so a QML binding that also reads this number
    // is evaluated again when it changes.
    ++_keyUsageRevision;
    emit keyUsageChanged();
}

bool MAVLinkSigningKeys::_validateNewKey(const QString &name) const
{
    if (name.isEmpty()) {
        qCWarning(MAVLinkSigningKeysLog) << "Key name must not be empty";
        return false;
    }
    if (_keys->count() >= maxKeys) {
        qCWarning(MAVLinkSigningKeysLog) << "Maximum key count reached:" << maxKeys;
        return false;
    }
    // A name still awaited from the vault counts as taken, because a new key under it would be
    // stored in the same vault entry.
    if (_index.contains(name) || _notLoaded.contains(name)) {
        qCWarning(MAVLinkSigningKeysLog) << "Key with name already exists:" << name;
        return false;
    }
    return true;
}

MAVLinkSigningKey *MAVLinkSigningKeys::_addKey(const QString &name, const std::array<uint8_t, 32> &key, int index)
{
    auto *object = new MAVLinkSigningKey(name, key, _keys);
    // The default index of -1 appends; _loadAnswered passes a position to restore the order.
    _keys->insert(index < 0 ? _keys->count() : index, object);
    _index.insert(name, object);
    return object;
}

void MAVLinkSigningKeys::_storeInVault(const QString &name, const std::array<uint8_t, 32> &key, bool removeClearText)
{
    const SigningKeyVault &vault = storeVault();
    if (!vault.store) {
        return;
    }
    QByteArray bytes(reinterpret_cast<const char *>(key.data()), storeKeyLength);
    // The callback captures the name and the flag by value and not the store, so it can still run
    // after the store has gone.
    vault.store(vaultEntry(name), bytes, [name, removeClearText](bool stored) {
        // A key the store refused lasts for this run; a clear key of an older file then stays
        // where it was rather than being lost.
        if (stored && removeClearText) {
            QSettings settings;
            settings.beginGroup(storeSettingsGroup);
            settings.remove(storeSubKey("keys", name));
        }
    });
    wipeBytes(bytes);
}

void MAVLinkSigningKeys::_load()
{
    _keys->clearAndDeleteContents();
    _index.clear();
    _notLoaded.clear();

    QSettings settings;
    settings.beginGroup(storeSettingsGroup);
    _manifestOrder = settings.value(storeManifestKey).toStringList();
    const SigningKeyVault &vault = storeVault();
    QStringList toLoad;
    for (const QString &name : std::as_const(_manifestOrder)) {
        if (name.isEmpty()) {
            continue;
        }
        QByteArray bytes = settings.value(storeSubKey("keys", name)).toByteArray();
        if (bytes.isEmpty()) {
            // The usual case: the settings hold only the name and the bytes are in the vault.
            // Requests are collected here and sent after the loop, when the settings group is
            // closed.
            if (vault.load) {
                toLoad.append(name);
                _notLoaded.insert(name);
            }
            continue;
        }
        // An older file kept the key in clear: it moves to the credential store.
        if (bytes.size() == storeKeyLength) {
            std::array<uint8_t, storeKeyLength> key = toKeyArray(bytes);
            MAVLinkSigningKey *object = _addKey(name, key);
            object->setTimestamp(settings.value(storeSubKey("timestamps", name)).toULongLong());
            qCDebug(MAVLinkSigningKeysLog) << "Moving key" << name << "from the settings file to the credential store";
            _storeInVault(name, key, true);
            key.fill(0);
        } else {
            qCWarning(MAVLinkSigningKeysLog) << "Skipping malformed key entry:" << name;
        }
        wipeBytes(bytes);
    }
    settings.endGroup();

    // Set to the full count before the first request, so an answer given inside the load call
    // cannot bring it to zero early.
    _loadsOutstanding = int(toLoad.size());
    for (const QString &name : std::as_const(toLoad)) {
        vault.load(vaultEntry(name), [this, guard = QPointer<MAVLinkSigningKeys>(this), name](bool answered,
                                                                                          const QByteArray &bytes) {
            if (guard) {
                _loadAnswered(name, answered, bytes);
            }
        });
    }
}

void MAVLinkSigningKeys::_loadAnswered(const QString &name, bool answered, QByteArray bytes)
{
    // Without an answer the name stays in _notLoaded and _save keeps it listed. An answer with no
    // bytes adds no key, and the next _save drops the name.
    if (answered) {
        _notLoaded.remove(name);
    }
    if (answered && !bytes.isEmpty() && !_index.contains(name)) {
        if (bytes.size() == storeKeyLength) {
            // Keys keep the manifest's order whatever order the store answers in.
            int position = 0;
            // With manifest A, B, C and C already listed, A stops at position 0; B then passes A
            // (0 < 1), stops at C (2) and goes in at 1. A listed key that is not in the manifest
            // also stops the scan.
            const int manifestIndex = int(_manifestOrder.indexOf(name));
            while (position < _keys->count()
                   && _manifestOrder.indexOf(_keys->value<MAVLinkSigningKey *>(position)->name()) < manifestIndex
                   && _manifestOrder.indexOf(_keys->value<MAVLinkSigningKey *>(position)->name()) >= 0) {
                ++position;
            }
            MAVLinkSigningKey *object = _addKey(name, toKeyArray(bytes), position);
            QSettings settings;
            settings.beginGroup(storeSettingsGroup);
            object->setTimestamp(settings.value(storeSubKey("timestamps", name)).toULongLong());
            emit keysChanged();
        } else {
            qCWarning(MAVLinkSigningKeysLog) << "Skipping malformed key entry:" << name;
        }
    }
    wipeBytes(bytes);
    // Failed, empty and malformed answers count too; otherwise loading would stay true.
    if (--_loadsOutstanding == 0) {
        emit loadingChanged();
    }
}

void MAVLinkSigningKeys::_save()
{
    QSettings settings;
    settings.beginGroup(storeSettingsGroup);
    // Read back from the settings to learn which names have gone since the last save. From A, B to
    // A, the entries of B are deleted in the settings and the vault.
    const QStringList oldManifest = settings.value(storeManifestKey).toStringList();
    QStringList names = keyNames();
    // Keys the credential store has not handed back stay listed: they are not lost.
    for (const QString &name : std::as_const(_manifestOrder)) {
        if (_notLoaded.contains(name) && !names.contains(name)) {
            names.append(name);
        }
    }
    const SigningKeyVault &vault = storeVault();
    for (const QString &name : oldManifest) {
        if (!names.contains(name)) {
            settings.remove(storeSubKey("keys", name));
            settings.remove(storeSubKey("timestamps", name));
            if (vault.remove) {
                vault.remove(vaultEntry(name));
            }
        }
    }
    settings.setValue(storeManifestKey, names);
    // Answers still to come are placed by the order just written.
    _manifestOrder = names;
    settings.endGroup();
    settings.sync();
}

void MAVLinkSigningKeys::_flushTimestamps()
{
    QHash<QString, uint64_t> timestamps;
    for (const QPointer<SigningController> &controller : SigningController::liveControllers()) {
        uint64_t timestamp = 0;
        QString name;
        if (controller && controller->signingSnapshot(timestamp, name) && !name.isEmpty() && timestamp != 0) {
            // Several links may sign with one key, and the highest value wins: 100 and 140 give
            // 140. A name not seen yet starts from 0.
            timestamps[name] = std::max(timestamps.value(name), timestamp);
        }
    }
    _saveTimestamps(timestamps);
}

void MAVLinkSigningKeys::_saveTimestamps(const QHash<QString, uint64_t> &timestamps)
{
    if (timestamps.isEmpty()) {
        return;
    }
    QSettings settings;
    settings.beginGroup(storeSettingsGroup);
    bool written = false;
    for (auto it = timestamps.cbegin(); it != timestamps.cend(); ++it) {
        MAVLinkSigningKey *key = _index.value(it.key());
        // Timestamps only rise: with 140 recorded, 120 and 140 are both ignored. A key removed in
        // the meantime is no longer in the index and is skipped.
        if (key && it.value() > key->timestamp()) {
            key->setTimestamp(it.value());
            settings.setValue(storeSubKey("timestamps", it.key()), quint64(it.value()));
            written = true;
        }
    }
    settings.endGroup();
    // This runs every 5 seconds, so the file is synced only when a value has changed.
    if (written) {
        settings.sync();
    }
}

// QML reads the store through the global object and lists its keys; it creates neither.
static void obkRegisterSigningKeyQmlTypes()
{
    qmlRegisterAnonymousType<MAVLinkSigningKeys>("OBK", 1);
    qmlRegisterUncreatableType<MAVLinkSigningKey>("OBK", 1, 0, "MAVLinkSigningKey",
                                                  QStringLiteral("Keys are made by the key store"));
}
// Runs the registration while the QCoreApplication is being constructed, so the types are known
// before QML is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterSigningKeyQmlTypes)
