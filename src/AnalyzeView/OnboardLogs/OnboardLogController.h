#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <memory>

class OBKOnboardLogEntry;
class OBKTimer;
class QmlObjectListModel;
class Vehicle;
struct OnboardLogDownloadData;

// The logs stored on the active vehicle: listed, downloaded and erased over the MAVLink log
// messages. Downloads go straight into their final files; lost pieces are asked for again.
class OnboardLogController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *model READ model CONSTANT)
    Q_PROPERTY(bool requestingList READ requestingList NOTIFY requestingListChanged)
    Q_PROPERTY(bool downloadingLogs READ downloadingLogs NOTIFY downloadingLogsChanged)
    Q_PROPERTY(bool allLogsSelected READ allLogsSelected NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending WRITE setSortAscending NOTIFY sortAscendingChanged)
    Q_PROPERTY(bool compressLogs READ compressLogs WRITE setCompressLogs NOTIFY compressLogsChanged)
    Q_PROPERTY(bool compressing READ compressing NOTIFY compressingChanged)
    Q_PROPERTY(float compressionProgress READ compressionProgress NOTIFY compressionProgressChanged)
    Q_PROPERTY(QString transport READ transport NOTIFY transportChanged)
    Q_PROPERTY(QString listNotice READ listNotice NOTIFY listNoticeChanged)

public:
    // Without a useful LOG_ENTRY or LOG_DATA for this long a listing or download gives up.
    static constexpr int kGiveUpMsecs = 10000;
    // More logs than an operator goes through in a list, and than an autopilot keeps: a vehicle
    // claiming the protocol's 65,535 had the page make a row for each. The newest are listed.
    static constexpr int kMaxListedLogs = 1000;

    explicit OnboardLogController(QObject *parent = nullptr);
    ~OnboardLogController() override;

    QmlObjectListModel *model() const { return _model; }
    bool requestingList() const { return _requestingList; }
    bool downloadingLogs() const { return _downloadingLogs; }
    bool allLogsSelected() const;
    int selectedCount() const;
    bool sortAscending() const { return _sortAscending; }
    void setSortAscending(bool ascending);
    bool compressLogs() const { return _compressLogs; }
    void setCompressLogs(bool compress);
    bool compressing() const { return false; }
    float compressionProgress() const { return 0; }
    // "ftp" while the list and downloads go over MAVLink FTP, else "messages".
    QString transport() const { return _transport; }
    // What the page tells of the listing beyond its rows (more logs than it lists); empty if nothing.
    QString listNotice() const { return _listNotice; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void download(const QString &path = QString());
    Q_INVOKABLE void eraseAll();
    Q_INVOKABLE void eraseSelected();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void selectAll(bool select);
    Q_INVOKABLE void toggleSortByDate();
    Q_INVOKABLE bool compressLogFile(const QString &path);
    Q_INVOKABLE void cancelCompression() {}

signals:
    void requestingListChanged();
    void downloadingLogsChanged();
    void transportChanged();
    void listNoticeChanged();
    void selectionChanged();
    void compressLogsChanged();
    void sortAscendingChanged();
    void compressingChanged();
    void compressionProgressChanged();
    void compressionComplete(const QString &outputPath, const QString &error);

public slots:
    void _setActiveVehicle(Vehicle *vehicle);
    void _logEntry(uint32_t time_utc, uint32_t size, uint16_t id, uint16_t num_logs, uint16_t last_log_num);
    void _logData(uint32_t ofs, uint16_t id, uint8_t count, const uint8_t *data);
    void _processDownload();
    void _ftpListDirComplete(const QStringList &dirList, const QString &errorMsg);
    void _ftpDownloadComplete(const QString &file, const QString &errorMsg);
    void _ftpDownloadProgress(float value);
    void _ftpDeleteComplete(const QString &file, const QString &errorMsg);

private:
    enum class Request { List, Data, Erase, End };

    bool _send(Request request, uint16_t start = 0, uint16_t end = 0, uint32_t ofs = 0, uint32_t count = 0);
    void _requestLogList(uint32_t start, uint32_t end);
    void _requestLogData(uint16_t id, uint32_t ofs, uint32_t count, int retryCount);
    void _findMissingEntries();
    void _requestMissingData();
    void _downloadNextSelected();
    bool _prepareLogDownload();
    void _updateTransferStatus();
    void _dropDownloadData(bool removeFile);
    void _giveUp();
    void _setRequestingList(bool requesting);
    void _setDownloadingLogs(bool downloading);
    void _clearSelection(bool canceled);
    OBKOnboardLogEntry *_nextSelectedEntry() const;
    OBKOnboardLogEntry *_entry(int index) const;
    void _sortEntries();
    void _heardUseful();
    void _setTransport(const QString &transport);
    void _setListNotice(const QString &notice);
    bool _ftpAvailable() const;
    void _ftpListRoot();
    void _ftpListNextSubdir();
    int _ftpAddEntries(const QStringList &dirList, const QString &subdir);
    void _ftpListingFinished();
    void _ftpFallbackToMessages();
    void _ftpDownloadToDirectory(const QString &directory);
    void _ftpDownloadEntry(OBKOnboardLogEntry *entry);
    void _ftpDownloadQueueNext();
    void _ftpDeleteNext();
    void _ftpReset();

    enum class FtpWalk { Idle, Root, Subdirs };

    QmlObjectListModel *_model = nullptr;
    OBKTimer *_timer = nullptr;
    bool _requestingList = false;
    bool _downloadingLogs = false;
    int _logIdOffset = 0;
    // The message transport's listing: the vehicle's index of the first row, and how many rows
    // have their entry.
    int _firstListedIndex = 0;
    int _receivedEntries = 0;
    QString _listNotice;
    int _retries = 0;
    qint64 _lastUsefulMsecs = 0;
    std::unique_ptr<OnboardLogDownloadData> _downloadData;
    QString _downloadPath;
    QPointer<Vehicle> _vehicle;
    QList<QMetaObject::Connection> _vehicleConnections;
    bool _compressLogs = false;
    bool _sortAscending = false;

    QString _transport = QStringLiteral("messages");
    FtpWalk _ftpWalk = FtpWalk::Idle;
    QString _ftpRoot;
    bool _ftpRootFallbackTried = false;
    QStringList _ftpSubdirs;
    uint _ftpEntryCounter = 0;
    bool _ftpListFull = false;
    QList<QPointer<OBKOnboardLogEntry>> _ftpDownloadQueue;
    QList<QPointer<OBKOnboardLogEntry>> _ftpEraseQueue;
    bool _ftpErasing = false;
    QPointer<OBKOnboardLogEntry> _ftpCurrent;
    QString _ftpDownloadDir;
    bool _ftpDownloadError = false;
    qint64 _ftpProgressMsecs = 0;
    quint64 _ftpLastBytes = 0;
    double _ftpRate = 0;
    // A failed walk or a batch with errors: the log messages until the vehicle changes.
    bool _ftpFailed = false;
};
