#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

// Where signing-key bytes are kept: the operating system's credential store, reached through
// the settings layer, which installs these calls at start-up. Each answer may come later, on
// the main thread. Without a vault keys last for the run only: never the settings file.
struct SigningKeyVault {
    std::function<void(const QString &entry, const QByteArray &bytes, std::function<void(bool stored)> done)> store;
    std::function<void(const QString &entry, std::function<void(bool answered, const QByteArray &bytes)> done)> load;
    std::function<void(const QString &entry)> remove;
};
