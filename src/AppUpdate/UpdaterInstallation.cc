/*
 * Finds and switches a managed installation: a root with install.json, a versions folder holding
 * one folder per version, and a current link to one of them. locate works upwards from a running
 * executable, while atRoot starts from a known root; both load the manifest and return an object
 * with only an error text when that fails. switchTo uses the loaded package id, channel and
 * executable to write the next manifest, so it needs an object that loaded well. The path methods
 * merely join names to the root and check nothing.
 */
#include "UpdaterInstallation.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>

#include <cstdio>
#include <unistd.h>

OBK_LOGGING_CATEGORY(UpdaterInstallationLog, "AppUpdate.UpdaterInstallation")

namespace AppUpdate {

namespace {

// A manifest is a few lines; anything larger is not one.
constexpr qint64 kMaxManifestBytes = 64 * 1024;
// versions/<version>/ sits at most this many folders above the executable.
constexpr int kMaxExecutableDepth = 8;

} // namespace

// Tells whether a name can be one path component that stays inside its parent folder. A zero
// character is refused because it would cut the path short in C calls.
bool UpdaterInstallation::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Walks up until a folder sits directly below versions and the folder above that has install.json.
// For root/versions/1.4.0/bin/app, the first round turns relative into bin/app, and the second
// finds version 1.4.0 and root.
UpdaterInstallation UpdaterInstallation::locate(const QString &executablePath)
{
    UpdaterInstallation installation;
    const QFileInfo executable(executablePath);
    // The canonical path resolves links, so a program started through current is still found below
    // versions. It is empty when the path does not exist; then the loop does not run and the error
    // at the end is returned.
    QDir dir = executable.canonicalPath().isEmpty() ? QDir() : QDir(executable.canonicalPath());
    QString relative = executable.fileName();
    for (int depth = 0; depth < kMaxExecutableDepth && !executable.canonicalPath().isEmpty(); ++depth) {
        const QString versionName = dir.dirName();
        QDir parent = dir;
        if (!parent.cdUp()) {
            break;
        }
        if (parent.dirName() == QLatin1String("versions")) {
            QDir root = parent;
            // A folder that happens to be called versions but has no manifest beside it does not
            // end the search.
            if (root.cdUp() && QFileInfo::exists(root.filePath(QStringLiteral("install.json")))) {
                // Both must be set before _readManifest: the manifest's path is built from _root,
                // and an executable path already set is kept instead of the manifest's.
                installation._root = root.absolutePath();
                installation._executablePath = relative;
                if (!installation._readManifest()) {
                    // The error is saved before the object is replaced, so the caller gets a blank
                    // installation with just the reason.
                    const QString error = installation._errorString;
                    installation = UpdaterInstallation();
                    installation._errorString = error;
                    return installation;
                }
                // The folder the program runs from overrides the manifest's version, which may
                // name another one after a switch.
                installation._version = versionName;
                return installation;
            }
        }
        relative = versionName + QLatin1Char('/') + relative;
        dir = parent;
    }
    installation._errorString = QStringLiteral("%1 is not part of a managed installation").arg(executablePath);
    return installation;
}

UpdaterInstallation UpdaterInstallation::atRoot(const QString &root)
{
    UpdaterInstallation installation;
    installation._root = QDir(root).absolutePath();
    if (!installation._readManifest()) {
        const QString error = installation._errorString;
        installation = UpdaterInstallation();
        installation._errorString = error;
    }
    return installation;
}

bool UpdaterInstallation::_readManifest()
{
    QFile file(manifestPath());
    if (!file.open(QIODevice::ReadOnly)) {
        _errorString = QStringLiteral("cannot read the installation manifest %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // Checked before readAll, so that an oversized file is not loaded.
    if (file.size() > kMaxManifestBytes) {
        _errorString = QStringLiteral("the installation manifest %1 is too large").arg(file.fileName());
        return false;
    }
    // Text that is not valid JSON yields an empty object, so the fields come out empty and the
    // check below rejects it.
    const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    _packageId = manifest.value(QLatin1String("packageId")).toString();
    _version = manifest.value(QLatin1String("version")).toString();
    _channel = manifest.value(QLatin1String("channel")).toString();
    if (_executablePath.isEmpty()) {
        _executablePath = manifest.value(QLatin1String("executable")).toString();
    }
    // The version has to be a plain name because it is used as a folder name. The executable is
    // not required here.
    if (_packageId.isEmpty() || !isPlainName(_version) || _channel.isEmpty()) {
        _errorString = QStringLiteral("the installation manifest %1 lacks its package id, version or channel")
                           .arg(file.fileName());
        return false;
    }
    return true;
}

QString UpdaterInstallation::versionsDir() const
{
    return _root + QStringLiteral("/versions");
}

QString UpdaterInstallation::versionDir(const QString &version) const
{
    return versionsDir() + QLatin1Char('/') + version;
}

QString UpdaterInstallation::currentLink() const
{
    return _root + QStringLiteral("/current");
}

QString UpdaterInstallation::packagesDir() const
{
    return _root + QStringLiteral("/packages");
}

QString UpdaterInstallation::manifestPath() const
{
    return _root + QStringLiteral("/install.json");
}

// Makes an installed version the current one. The object itself is const and does not change:
// _version keeps the value it had.
bool UpdaterInstallation::switchTo(const QString &version, QString *errorOut) const
{
    auto fail = [errorOut](const QString &error) {
        if (errorOut) {
            *errorOut = error;
        }
        return false;
    };
    if (!isPlainName(version) || !QFileInfo(versionDir(version)).isDir()) {
        return fail(QStringLiteral("no installed version %1").arg(version));
    }
    // Only the version is new; the other values come from this object, and install.json is
    // replaced as a whole.
    const QJsonObject manifest{{"packageId", _packageId},
                               {"version", version},
                               {"channel", _channel},
                               {"executable", _executablePath}};
    // The manifest is staged first and committed after the link: the link is the switch.
    QSaveFile file(manifestPath());
    // QSaveFile writes to a temporary file, so install.json keeps its old content until commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(manifest).toJson()) < 0) {
        return fail(QStringLiteral("cannot write the installation manifest: %1").arg(file.errorString()));
    }
    // A new link renamed over the old one: the current link is never missing.
    const QString staging = currentLink() + QStringLiteral(".new");
    // A staging link left by an interrupted switch would make symlink fail, as it does not
    // overwrite.
    QFile::remove(staging);
    // The target is relative to the folder of the link, such as versions/1.4.0, so the link still
    // holds when the whole installation is moved.
    const QByteArray target = QStringLiteral("versions/%1").arg(version).toLocal8Bit();
    if (::symlink(target.constData(), QFile::encodeName(staging).constData()) != 0
        || std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(currentLink()).constData()) != 0) {
        // Either call may have failed, so the staging link may or may not exist; the old current
        // link is still in place, and the staged manifest is dropped to match it.
        QFile::remove(staging);
        file.cancelWriting();
        return fail(QStringLiteral("cannot switch the current link to %1").arg(version));
    }
    if (!file.commit()) {
        return fail(QStringLiteral("cannot write the installation manifest: %1").arg(file.errorString()));
    }
    return true;
}

} // namespace AppUpdate
