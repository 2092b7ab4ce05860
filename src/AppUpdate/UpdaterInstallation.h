#pragma once

#include <QtCore/QString>

namespace AppUpdate {

// A managed installation of the program:
//   <root>/install.json         manifest: package id, version, channel
//   <root>/versions/<version>/  one installed tree per version, side by side
//   <root>/current              link to the running version's folder
//   <root>/packages/            downloaded packages
// The program runs as <root>/versions/<version>/<executable path>.
class UpdaterInstallation
{
public:
    // The installation the executable at `executablePath` belongs to; invalid when there is none.
    static UpdaterInstallation locate(const QString &executablePath);
    static UpdaterInstallation atRoot(const QString &root);

    bool isValid() const { return !_root.isEmpty(); }
    QString errorString() const { return _errorString; }

    QString root() const { return _root; }
    QString packageId() const { return _packageId; }
    QString version() const { return _version; }
    QString channel() const { return _channel; }
    // The executable's path inside a version folder ("bin/orbisk").
    QString executablePath() const { return _executablePath; }

    QString versionsDir() const;
    QString versionDir(const QString &version) const;
    QString currentLink() const;
    QString packagesDir() const;
    QString manifestPath() const;

    // Writes the manifest for `version` and points the current link at its folder,
    // each replaced atomically.
    bool switchTo(const QString &version, QString *errorOut) const;

    // A name that may become one path component: no separators, no "." or "..".
    static bool isPlainName(const QString &name);

private:
    bool _readManifest();

    QString _root;
    QString _packageId;
    QString _version;
    QString _channel;
    QString _executablePath;
    QString _errorString;
};

} // namespace AppUpdate
