#pragma once

#include <QtCore/QList>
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

public:
    // Without a useful LOG_ENTRY or LOG_DATA for this long a listing or download gives up.
    static constexpr int kGiveUpMsecs = 10000;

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
    QString transport() const { return QStringLiteral("messages"); }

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

    QmlObjectListModel *_model = nullptr;
    OBKTimer *_timer = nullptr;
    bool _requestingList = false;
    bool _downloadingLogs = false;
    int _logIdOffset = 0;
    int _retries = 0;
    qint64 _lastUsefulMsecs = 0;
    std::unique_ptr<OnboardLogDownloadData> _downloadData;
    QString _downloadPath;
    QPointer<Vehicle> _vehicle;
    QList<QMetaObject::Connection> _vehicleConnections;
    bool _compressLogs = false;
    bool _sortAscending = false;
};
