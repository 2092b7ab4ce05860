/*
 * Declares the back end that keeps one checked release between calls, as an owned manager handle
 * and a copy of its data. A check has to come before a download or an apply on the same object.
 */
#pragma once

#include "AppUpdate/IUpdaterBackend.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

// Declared only by name, so that code including this header does not need the library's own.
struct vpkc_update_manager_t;

namespace AppUpdate {

// The back end over the updater library's C calls. It knows nothing of the
// signed policy: matching the feed against it is the manager's work.
class UpdaterBackend final : public IUpdaterBackend
{
public:
    UpdaterBackend();
    ~UpdaterBackend() override;

    bool isAvailable() override;
    CheckResult checkForUpdates(const QString &feedUrl, const QString &explicitChannel, bool allowDowngrade) override;
    DownloadResult downloadUpdates(const QString &targetVersion, const ProgressCallback &progress) override;
    bool waitExitThenApplyUpdates(const QString &targetVersion, bool silent, bool restart, QString *errorOut) override;

private:
    struct Asset
    {
        QString packageId;
        QString version;
        QString type;
        QString fileName;
        QString sha1;
        QString sha256;
        quint64 size = 0;
        QString notesMarkdown;
        QString notesHtml;
    };
    struct UpdateInfo
    {
        Asset target;
        // Empty when the library named no base release.
        std::optional<Asset> base;
        QList<Asset> deltas;
        bool isDowngrade = false;
    };
    // Lets unique_ptr free the handle through the library; the body is in the source file, where
    // that call is known.
    struct ManagerDeleter
    {
        void operator()(vpkc_update_manager_t *manager) const;
    };
    using ManagerHandle = std::unique_ptr<vpkc_update_manager_t, ManagerDeleter>;

    ManagerHandle _createManager(const QString &urlOrPath, const QString &explicitChannel, bool allowDowngrade,
                                 bool *notInstalledOut, QString *errorOut);
    void _clear();

    // These three are set together by a check that finds an update and emptied together by _clear.
    ManagerHandle _manager;
    std::optional<UpdateInfo> _info;
    // The target version of _info, which later calls must name exactly.
    QString _checkedVersion;
};

} // namespace AppUpdate
