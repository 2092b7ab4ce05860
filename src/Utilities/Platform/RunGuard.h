#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QString>

#include <memory>

class QLockFile;

// "Main": the program entry's category, shared by main() and its single-instance guard.
OBK_DECLARE_LOGGING_CATEGORY(MainLog)

// Single-instance guard: a lock file named after a key, held for the life of
// the process. A lock left behind by a process that no longer runs is taken over.
class RunGuard
{
public:
    explicit RunGuard(const QString &key);
    ~RunGuard();

    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

    // True when this process holds the lock (already, or taken now without waiting).
    bool tryToRun();
    void release();

    QString lockFilePath() const { return _lockFilePath; }

    // The user's private runtime folder: the lock lives there rather than in the
    // temporary folder every user shares, so nobody else can block or fake it.
    static QString lockDir();

    // "/obk-" + SHA-1 of the key and "_lock" in lower-case hex + ".lock".
    static QString lockFileName(const QString &key);

private:
    QString _lockFilePath;
    std::unique_ptr<QLockFile> _lockFile;
};
