#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Vehicle/StateMachine/CallbackHandle.h"
#include "Vehicle/VehicleTypes.h"

#include <QtCore/QMetaObject>
#include <QtCore/QString>

OBK_DECLARE_LOGGING_CATEGORY(RequestMetaDataTypeStateMachineLog)

class AsyncFunctionState;
class CompInfo;
class ComponentInformationManager;
class SkippableAsyncState;
class WaitStateBase;

// Fetches one metadata type of one component: the general file's address from the vehicle, the
// file itself (primary, then fallback; from the file cache when its CRC is known), its
// translation, and hands the result to the holder. Always ends with requestComplete().
class RequestMetaDataTypeStateMachine : public OBKStateMachine
{
    Q_OBJECT

public:
    enum MetadataSource { None, Cache, Ftp, Http };

    RequestMetaDataTypeStateMachine(ComponentInformationManager *compMgr, QObject *parent = nullptr);
    ~RequestMetaDataTypeStateMachine() override;

    void request(CompInfo *compInfo);

    static QString typeName(int type);
    // "%08x_%02i_%i" of the CRC, the type and 0.
    static QString fileTag(quint32 crc, int type);
    // Only these schemes name a metadata file; anything else counts as no address.
    static bool isAcceptedUri(const QString &uri);

    static constexpr int kSlowDownloadMinSecs = 10;
    static constexpr double kSlowDownloadMaxTotalSecs = 40.0;

signals:
    void requestComplete();

private slots:
    void _ftpDownloadProgress(float progress);

private:
    friend class ComponentInformationRequestTest;

    QString _typeName() const;
    void _createStates();
    void _requestCompInfo(AsyncFunctionState *state);
    bool _shouldSkipDeprecatedRequest() const;
    void _requestCompInfoDeprecated(SkippableAsyncState *state);
    void _requestMetaDataJson(AsyncFunctionState *state);
    void _requestMetaDataJsonFallback(SkippableAsyncState *state);
    void _requestTranslationJson(AsyncFunctionState *state);
    void _requestTranslate(SkippableAsyncState *state);
    bool _completeRequest();
    bool _skipLinkCheck(const char *noLinkText, const char *linkTypeText) const;

    static void _handleCompMetadataResult(void *resultHandlerData, MAV_RESULT result,
                                          VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                          const mavlink_message_t &message);
    static void _handleCompInfoResult(void *resultHandlerData, MAV_RESULT result,
                                      VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                      const mavlink_message_t &message);

    // A file request, numbered: a result that carries another number belongs to a request that
    // was given up and is dropped.
    void _requestFile(const QString &fileTag, bool crcValid, const QString &fileUri, QString *target, bool setsSource,
                      const QString &outputName);
    void _startFtpDownload(quint64 generation, const QString &fileUri);
    void _ftpDownloadComplete(quint64 generation, const QString &file, const QString &errorMsg);
    void _ftpClosedAfterAbandon();
    void _httpDownloadComplete(quint64 generation, bool success, const QString &localFile, const QString &errorMsg);
    void _downloadAndTranslationComplete(const QString &translatedJsonTempFile, const QString &errorMsg);
    QString _downloadCompleteJsonWorker(const QString &file);
    void _completePending();
    // Gives up the file request in progress: its download is cancelled and its result dropped.
    void _abandonFileRequest();
    void _disconnectDownloads();
    bool _isOwnFile(const QString &path) const;
    void _removeOwnFile(const QString &path) const;

    ComponentInformationManager *_compMgr = nullptr;
    CompInfo *_compInfo = nullptr;
    QString _metaDataFile;
    QString _translatedMetaDataFile;
    QString _translationSummaryFile;
    bool _metaDataCrcValid = false;

    QString *_fileTarget = nullptr;
    QString _fileTag;
    QString _fileOutputName;
    bool _fileCrcValid = false;
    quint64 _fileGeneration = 0;
    bool _ftpRunning = false;
    bool _httpRunning = false;
    qint64 _downloadStartMsecs = 0;
    QMetaObject::Connection _ftpCompleteConnection;
    QMetaObject::Connection _ftpProgressConnection;
    QMetaObject::Connection _httpConnection;
    QMetaObject::Connection _translationConnection;
    // A download given up on keeps the FTP manager busy until the vehicle has closed its session:
    // an FTP request made meanwhile starts once that is done.
    bool _ftpClosing = false;
    QMetaObject::Connection _ftpClosedConnection;
    quint64 _deferredFtpGeneration = 0;
    QString _deferredFtpUri;

    MetadataSource _source = None;
    QString _sourceUri;
    bool _fallbackUsed = false;
    AsyncFunctionState *_pendingAsyncState = nullptr;
    SkippableAsyncState *_pendingSkippableState = nullptr;
    AsyncFunctionState *_stateCompMetadata = nullptr;
    SkippableAsyncState *_stateCompInfoDeprecated = nullptr;
    // Handle of this machine for the message-request handlers, which may run after it is gone.
    CallbackHandle _handle{this};
};
