#pragma once

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <array>
#include <functional>
#include <optional>

class MAVLinkSigningKey;
class OBKTimer;
class QmlObjectListModel;
class SigningController;
struct SigningKeyVault;

// The program's named MAVLink 2 signing keys. Key bytes live in the credential store (see
// SigningKeyVault); the settings file keeps only the names ("manifest") and, per key, the
// highest signing timestamp any link used, so a later run never signs below it.
class MAVLinkSigningKeys : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *keys READ keys CONSTANT)
    Q_PROPERTY(int keyUsageRevision READ keyUsageRevision NOTIFY keyUsageChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool deriving READ deriving NOTIFY derivingChanged)

public:
    static MAVLinkSigningKeys *instance();
    ~MAVLinkSigningKeys() override;

    // Installed once at start-up, before the first instance() (settings layer).
    static void setVault(const SigningKeyVault &vault);
    static constexpr int maxKeys = 64;
    static constexpr int minPassphraseLength = 8;
    static constexpr int flushIntervalMs = 5000;
    static constexpr int detectionBackoffMs = 2000;
    // Fixed in every installation: the same pass phrase gives the same key everywhere.
    static const char *const passphraseSalt;

    Q_INVOKABLE bool addKey(const QString &name, const QString &passphrase);
    // addKey without holding up the caller's thread: the derivation (over a second) runs on a
    // worker. False at once for what addKey refuses before deriving, and while another key is
    // being derived; otherwise `deriving` stays true until addKeyFinished(name, added).
    Q_INVOKABLE bool addKeyInBackground(const QString &name, const QString &passphrase);
    Q_INVOKABLE bool addRawKey(const QString &name, const QString &hexKey);
    Q_INVOKABLE QString generateRandomHexKey() const;
    Q_INVOKABLE void removeKey(const QString &name);
    Q_INVOKABLE void removeAllKeys();
    Q_INVOKABLE bool isKeyInUse(const QString &name) const;
    Q_INVOKABLE QString keyHexByName(const QString &name) const;
    // Export: the key's hex on the clipboard, wiped 30 s later if the clipboard still holds it
    // (one wipe timer, restarted by each export).
    Q_INVOKABLE bool copyKeyToClipboard(const QString &name);
    static constexpr int clipboardWipeMs = 30000;

    QmlObjectListModel *keys() const { return _keys; }
    int keyUsageRevision() const { return _keyUsageRevision; }
    // True while stored keys are still being read from the credential store.
    bool loading() const { return _loadsOutstanding > 0; }
    bool deriving() const { return _deriving; }

    std::optional<std::array<uint8_t, 32>> keyBytes(const QString &name) const;
    uint64_t keyTimestamp(const QString &name) const;
    QStringList keyNames() const;
    // Recognises the key of a signed frame on a link that does not sign yet.
    QString tryDetectKey(SigningController *controller, const mavlink_message_t &message);

    // Whoever shows a key as in use (a vehicle's signing face) registers here; the query is
    // dropped with the object.
    void addKeyUser(QObject *user, std::function<QString()> keyName);
    void removeKeyUser(QObject *user);
    void noteKeyUsageChanged();

    // The PBKDF2-SHA256 derivation of a pass phrase; empty unless exactly 32 bytes came out.
    static QByteArray deriveKey(const QString &passphrase);
    static QString vaultEntry(const QString &name);

signals:
    void keysChanged();
    void keyUsageChanged();
    void loadingChanged();
    void derivingChanged();
    void addKeyFinished(const QString &name, bool added);

private slots:
    void _flushTimestamps();
    void _wipeClipboard();

private:
    explicit MAVLinkSigningKeys(QObject *parent);

    static bool _validatePassphrase(const QString &passphrase);
    bool _validateNewKey(const QString &name) const;
    void _setDeriving(bool deriving);
    MAVLinkSigningKey *_addKey(const QString &name, const std::array<uint8_t, 32> &key, int index = -1);
    bool _addNewKey(const QString &name, QByteArray &bytes);
    void _load();
    void _loadAnswered(const QString &name, bool answered, QByteArray bytes);
    void _save();
    void _saveTimestamps(const QHash<QString, uint64_t> &timestamps);
    void _storeInVault(const QString &name, const std::array<uint8_t, 32> &key, bool removeClearText);

    QmlObjectListModel *_keys = nullptr;
    QHash<QString, MAVLinkSigningKey *> _index;
    int _keyUsageRevision = 0;
    OBKTimer *_flushTimer = nullptr;
    OBKTimer *_clipboardWipeTimer = nullptr;
    // A digest of what the last export put on the clipboard: the key itself is not kept.
    QByteArray _clipboardDigest;
    // Names of the manifest whose bytes are still on their way from (or never came back from)
    // the credential store: they stay in the manifest.
    QStringList _manifestOrder;
    QSet<QString> _notLoaded;
    int _loadsOutstanding = 0;
    bool _deriving = false;
    QHash<QObject *, std::function<QString()>> _keyUsers;
};
