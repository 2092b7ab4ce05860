#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

// The environment of a program started by a benchmark: its own home, settings, caches and
// temporary files under `home`, drawn off screen, and no map tile leaving the machine.
inline QProcessEnvironment programHomeEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : {"/.config", "/.local/share", "/.cache", "/runtime", "/tmp"}) {
        QDir().mkpath(home + QLatin1String(sub));
    }
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Tiles from a port nobody listens on: nothing leaves the machine.
    env.insert(QStringLiteral("OBK_MAP_ORIGINS"), QStringLiteral("tiles=http://127.0.0.1:9"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    return env;
}
