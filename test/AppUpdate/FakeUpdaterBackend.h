/*
 * Answers the update manager's calls from a Script that the test owns, and logs the check,
 * download and apply calls as lines of text for the test to compare. A mutex guards the log, so it
 * can be read while another thread adds to it. The script has no such guard, so change it only
 * when no call is running.
 */
#pragma once

#include "AppUpdate/IUpdaterBackend.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

// A back end that answers what the test scripted and records what it was asked.
class FakeUpdaterBackend final : public AppUpdate::IUpdaterBackend
{
public:
    struct Script
    {
        bool available = true;
        AppUpdate::CheckResult check;
        AppUpdate::DownloadResult download;
        bool applyAccepted = true;

        // A feed offering `version` as `fileName` with `sha256`, whose download lands at `packagePath`.
        static Script offering(const QString &version, const QString &fileName, const QString &sha256,
                               const QString &packagePath)
        {
            Script script;
            script.check.status = AppUpdate::CheckStatus::Available;
            script.check.targetVersion = version;
            script.check.fileName = fileName;
            script.check.sha256 = sha256;
            script.download.success = true;
            script.download.packagePath = packagePath;
            return script;
        }
    };

    // The script is not copied: it must outlive this object, and a change to it shows in the next
    // call.
    explicit FakeUpdaterBackend(Script *script) : _script(script) {}

    bool isAvailable() override { return _script->available; }

    AppUpdate::CheckResult checkForUpdates(const QString &feedUrl, const QString &explicitChannel,
                                           bool allowDowngrade) override
    {
        record(QStringLiteral("check %1 %2 %3").arg(feedUrl, explicitChannel).arg(int(allowDowngrade)));
        return _script->check;
    }

    AppUpdate::DownloadResult downloadUpdates(const QString &targetVersion,
                                              const AppUpdate::ProgressCallback &progress) override
    {
        record(QStringLiteral("download %1").arg(targetVersion));
        // Reports one step of 40 on the caller's thread before returning; no call with 100
        // follows, even on success.
        if (progress) {
            progress(40);
        }
        return _script->download;
    }

    bool waitExitThenApplyUpdates(const QString &targetVersion, bool silent, bool restart, QString *errorOut) override
    {
        // Logged before the answer is chosen, so a refused apply appears in calls() too. Tests
        // compare this text exactly, with the flags as 0 or 1.
        record(QStringLiteral("apply %1 silent=%2 restart=%3").arg(targetVersion).arg(int(silent)).arg(int(restart)));
        if (!_script->applyAccepted && errorOut) {
            *errorOut = QStringLiteral("helper missing");
        }
        return _script->applyAccepted;
    }

    QStringList calls() const
    {
        // Returns a copy made under the lock, so the caller's list does not change as later calls
        // are logged.
        const QMutexLocker lock(&_mutex);
        return _calls;
    }

private:
    void record(const QString &call)
    {
        const QMutexLocker lock(&_mutex);
        _calls << call;
    }

    Script *_script;
    mutable QMutex _mutex;
    QStringList _calls;
};
