#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <functional>

namespace AppUpdate {

enum class CheckStatus { Available = 0, NoUpdate = 1, NotInstalled = 2, Failed = 3 };

// What a feed check found; copied back to the manager's thread.
struct CheckResult
{
    CheckStatus status = CheckStatus::Failed;
    QString targetVersion;
    // The full package's file name: the artifact name the policy must list.
    QString fileName;
    QString sha256;
    quint64 size = 0;
    QString notesMarkdown;
    QString notesHtml;
    bool isDowngrade = false;
    QString errorString;
};

struct DownloadResult
{
    bool success = false;
    QString errorString;
    // Where the downloaded package lies, so its owner can check it before the hand-off.
    QString packagePath;
    // Filled by the update manager: the digest of the package at packagePath.
    QString packageSha256;
};

using ProgressCallback = std::function<void(int percent)>;

// The installer framework as the update manager sees it, so the manager can be
// driven by a substitute in tests. checkForUpdates and downloadUpdates run on a
// pool thread, never two at once; the others on the main thread.
class IUpdaterBackend
{
public:
    virtual ~IUpdaterBackend() = default;

    // Whether this installation is managed by the updater.
    virtual bool isAvailable() = 0;
    // An empty channel passes no explicit channel.
    virtual CheckResult checkForUpdates(const QString &feedUrl, const QString &explicitChannel, bool allowDowngrade) = 0;
    virtual DownloadResult downloadUpdates(const QString &targetVersion, const ProgressCallback &progress) = 0;
    virtual bool waitExitThenApplyUpdates(const QString &targetVersion, bool silent, bool restart,
                                          QString *errorOut) = 0;
};

} // namespace AppUpdate
