/*
 * Exposes the state of a single download as Qt properties, whose change signals let bindings
 * follow a run. A true return from one of the download slots means only that the run has started;
 * its outcome arrives through finished. The query methods read the disk cache directly and can be
 * called while idle or during a run. The private setters pair each state field with its signal, so
 * state should be changed through them.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

class OBKFileDownload;
class QDateTime;
class QNetworkDiskCache;

// A file download through an HTTP disk cache: a file fetched once is served
// again without the network, refreshed when its last successful use is older
// than the caller's maximum age, and still served from the cache when the
// refresh fails.
class OBKCachedFileDownload : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(QString localPath READ localPath NOTIFY localPathChanged)
    Q_PROPERTY(bool fromCache READ fromCache NOTIFY fromCacheChanged)
    Q_PROPERTY(QString cacheDirectory READ cacheDirectory WRITE setCacheDirectory NOTIFY cacheDirectoryChanged)
    Q_PROPERTY(qlonglong maxCacheSize READ maxCacheSize WRITE setMaxCacheSize NOTIFY maxCacheSizeChanged)
    Q_PROPERTY(qlonglong cacheSize READ cacheSize NOTIFY cacheSizeChanged)

public:
    explicit OBKCachedFileDownload(const QString &cacheDirectory, QObject *parent = nullptr);
    OBKCachedFileDownload();
    ~OBKCachedFileDownload() override;

    double progress() const { return _progress; }
    bool running() const { return _running; }
    QString errorString() const { return _errorString; }
    QUrl url() const { return _url; }
    QString localPath() const { return _localPath; }
    bool fromCache() const { return _fromCache; }
    QString cacheDirectory() const;
    qlonglong maxCacheSize() const;
    qlonglong cacheSize() const;

    void setCacheDirectory(const QString &directory);
    void setMaxCacheSize(qlonglong bytes);

    Q_INVOKABLE bool isCached(const QString &url, int maxAgeSec) const;
    Q_INVOKABLE bool isCached(const QString &url) const { return isCached(url, 0); }
    // Returns a fresh temporary copy at each call, or an empty string on failure. Nothing in this
    // class deletes the copy, so the caller should.
    Q_INVOKABLE QString cachedPath(const QString &url) const;
    Q_INVOKABLE int cacheAge(const QString &url) const;

public slots:
    bool download(const QString &url, int maxCacheAgeSec);
    bool downloadPreferCache(const QString &url);
    bool downloadNoCache(const QString &url);
    void cancel();
    void clearCache();
    bool removeFromCache(const QString &url);

signals:
    void progressChanged(double progress);
    void runningChanged(bool running);
    void errorStringChanged(const QString &errorString);
    void urlChanged(const QUrl &url);
    void localPathChanged(const QString &localPath);
    void fromCacheChanged(bool fromCache);
    void cacheDirectoryChanged(const QString &directory);
    void maxCacheSizeChanged(qlonglong bytes);
    void cacheSizeChanged(qlonglong bytes);
    // On success errorMessage is empty; on failure or cancel localPath is empty.
    void finished(bool success, const QString &localPath, const QString &errorMessage, bool fromCache);
    void downloadProgress(qlonglong bytesReceived, qlonglong totalBytes);

private slots:
    void _onDownloadFinished(bool success, const QString &localPath, const QString &errorMessage);
    void _onDownloadProgress(qlonglong bytesReceived, qlonglong totalBytes);

private:
    enum class _StartMode { NetworkOnly, PreferCache, Default };

    void _connectDownload();
    void _initCache(const QString &directory);
    bool _beginRun(const QString &url, bool needsCache);
    bool _startDownload(const QString &url, _StartMode mode);
    QDateTime _cacheTimestamp(const QString &url) const;
    void _setRunning(bool running);
    void _setFromCache(bool fromCache);
    void _setProgress(double progress);
    void _setErrorString(const QString &errorString);

    // Both objects are created in either constructor as children of this one, so neither pointer
    // is null. Attaching the cache moves its ownership to the downloader's access manager.
    OBKFileDownload *_download = nullptr;
    QNetworkDiskCache *_diskCache = nullptr;
    // Parsed form of the last accepted URL; it stays readable after the run.
    QUrl _url;
    // Path from the last successful run; a failed or cancelled one does not clear it.
    QString _localPath;
    QString _errorString;
    // The caller's string, kept for the fallback pass and for finding the entry to stamp. It is
    // cleared before finished is emitted.
    QString _currentUrl;
    // Fraction of the expected bytes, reset to 0.0 at the start of each pass.
    double _progress = 0.0;
    bool _running = false;
    bool _fromCache = false;
    bool _fallbackTried = false;
    bool _fallbackAllowed = false;
    // True from cancel() until the inner downloader's report is swallowed or the next run begins.
    bool _cancelled = false;
};
