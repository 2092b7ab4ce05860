#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <functional>

class SettingsFact;

// Keeps secret settings (map-service tokens, the NTRIP password) in the operating
// system's credential store instead of the settings file. A bound fact is loaded
// from the store when it is bound and saved there at every change; its value never
// goes to the settings file. A clear-text value an older settings file still holds
// is moved into the store and removed from the file once the store has it. When no
// store answers, the value lives for this run only and the user is told once;
// nothing falls back to clear text. With no D-Bus session bus there is no store:
// asking the keychain libraries anyway makes them launch a bus of their own,
// which outlives the program.
class SecretSettingsStore : public QObject
{
    Q_OBJECT

public:
    // One per process, owned by the application object.
    static SecretSettingsStore *instance();

    // Takes over the fact's storage; binding a fact again changes nothing.
    SettingsFact *bind(SettingsFact *fact);

    // False once the credential store failed to answer during this run.
    bool available() const { return _available; }

    // Named entries of bytes (signing keys): `done` answers later on this object's thread;
    // false when no store answered (the caller keeps the value for this run, never in clear).
    void storeEntry(const QString &key, const QByteArray &bytes, std::function<void(bool stored)> done);
    // `answered` false when no store answered; a missing entry answers with empty bytes.
    void loadEntry(const QString &key, std::function<void(bool answered, const QByteArray &bytes)> done);
    // `done`, when given, answers true once the entry is gone (or was never there), false when
    // no store answered.
    void removeEntry(const QString &key, std::function<void(bool removed)> done = {});

    // Whether a D-Bus session bus is there to reach the store through (always
    // true where the store is not reached over D-Bus).
    static bool sessionBusExists();

    // Service name of the program's entries in the credential store.
    static QString serviceName();
    // The entry name of a setting: its settings group and name.
    static QString entryKey(const SettingsFact *fact);

signals:
    void secretLoaded(const QString &key, bool success);
    void secretStored(const QString &key, bool success);
    void availableChanged(bool available);

private:
    explicit SecretSettingsStore(QObject *parent);

    void _load(SettingsFact *fact);
    void _store(SettingsFact *fact, const QString &value, bool removeFromSettingsFile);
    void _storeFailed(const QString &key, const QString &reason);
    void _answerWithoutBus(const QString &key, void (SecretSettingsStore::*answer)(const QString &, bool));
    static void _removeFromSettingsFile(const QString &settingsGroup, const QString &name);

    QSet<SettingsFact *> _bound;
    // Bumped at every save, so that a load answered after a newer save is dropped.
    QHash<SettingsFact *, quint64> _saveGeneration;
    // Facts whose loaded value is being applied: not saved back.
    QSet<SettingsFact *> _applying;
    bool _available = true;
    bool _userWarned = false;
};
