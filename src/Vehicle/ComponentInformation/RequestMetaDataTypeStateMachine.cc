/*
 * Runs one metadata request as a chain of states: ask the vehicle for the file's address, fetch
 * the file, fetch the translation summary, translate, then hand the outcome to the CompInfo. Each
 * step leaves its result in a member that later steps read, so a failed or timed-out step shows as
 * an empty path and the chain goes on. Callbacks fill these members and then complete whichever
 * state is pending. File requests over cache, FTP and HTTP share one routine and one set of
 * members, so only one is current at a time, and a generation number tells its result from that of
 * an abandoned one.
 */
#include "RequestMetaDataTypeStateMachine.h"

#include "CompInfo.h"
#include "ComponentInformationCache.h"
#include "ComponentInformationManager.h"
#include "ComponentInformationTranslation.h"

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "MAVLink/OBKMAVLink.h"
#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Network/OBKCachedFileDownload.h"
#include "Utilities/StateMachine/States/AsyncFunctionState.h"
#include "Utilities/StateMachine/States/ErrorRecoveryState.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"
#include "Utilities/StateMachine/States/SkippableAsyncState.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_component_information.h"
#include "mavlink_msg_component_metadata.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cstring>
#include <limits>
#include <utility>

OBK_LOGGING_CATEGORY(RequestMetaDataTypeStateMachineLog, "ComponentInformation.RequestMetaDataTypeStateMachine")

namespace {

// Limits of the waiting states. Running out of time doesn't fail the whole request: the machine
// cancels the step and moves on. The primary and the fallback file each get the full 30 seconds.
constexpr int kMessageTimeoutMsecs = 5000;
constexpr int kDownloadTimeoutMsecs = 30000;
constexpr int kTranslateTimeoutMsecs = 15000;
// HTTP copies of files without a known CRC, and translation files, are used for three days.
constexpr int kMaxCacheAgeSecs = 259200;
// Bounds how far uriField() reads, so it must not exceed the size of the char arrays passed in.
constexpr int kUriLength = 100;

// A MAVLink text that fills its whole field has no terminating zero, so the length is bounded
// instead of trusting a terminator. A field that starts with a zero byte gives an empty string,
// which isAcceptedUri() refuses.
QString uriField(const char *field)
{
    return QString::fromUtf8(field, qsizetype(strnlen(field, kUriLength)));
}

} // namespace

// The states are built once; request() only resets the members and starts the machine. Reaching
// the final state emits finished, which is passed on as requestComplete().
RequestMetaDataTypeStateMachine::RequestMetaDataTypeStateMachine(ComponentInformationManager *compMgr,
                                                                 QObject *parent)
    : OBKStateMachine(QStringLiteral("RequestMetaDataType"), compMgr->vehicle(), parent)
    , _compMgr(compMgr)
{
    qCDebug(RequestMetaDataTypeStateMachineLog) << Q_FUNC_INFO << this;
    _createStates();
    connect(this, &QStateMachine::finished, this, &RequestMetaDataTypeStateMachine::requestComplete);
}

// The downloads run in objects of the vehicle and of the manager, which don't end with this
// machine, so a running one has to be cancelled here.
RequestMetaDataTypeStateMachine::~RequestMetaDataTypeStateMachine()
{
    qCDebug(RequestMetaDataTypeStateMachineLog) << Q_FUNC_INFO << this;
    _abandonFileRequest();
}

// More than a log label: _requestTranslate() passes this text on as the type name for the
// translation, so the spelling matters.
QString RequestMetaDataTypeStateMachine::typeName(int type)
{
    switch (type) {
    case COMP_METADATA_TYPE_GENERAL:
        return QStringLiteral("COMP_METADATA_TYPE_GENERAL");
    case COMP_METADATA_TYPE_PARAMETER:
        return QStringLiteral("COMP_METADATA_TYPE_PARAMETER");
    case COMP_METADATA_TYPE_COMMANDS:
        return QStringLiteral("COMP_METADATA_TYPE_COMMANDS");
    case COMP_METADATA_TYPE_PERIPHERALS:
        return QStringLiteral("COMP_METADATA_TYPE_PERIPHERALS");
    case COMP_METADATA_TYPE_EVENTS:
        return QStringLiteral("COMP_METADATA_TYPE_EVENTS");
    case COMP_METADATA_TYPE_ACTUATORS:
        return QStringLiteral("COMP_METADATA_TYPE_ACTUATORS");
    default:
        return QStringLiteral("Unknown");
    }
}

QString RequestMetaDataTypeStateMachine::_typeName() const
{
    return _compInfo ? typeName(_compInfo->type) : QStringLiteral("Unknown");
}

// The tag is the key in the file cache and the output name of the primary file. CRC 0x1a2b with
// type 1 gives "00001a2b_01_0"; a changed file has another CRC and so gets another key.
QString RequestMetaDataTypeStateMachine::fileTag(quint32 crc, int type)
{
    return QString::asprintf("%08x_%02i_%i", crc, type, 0);
}

bool RequestMetaDataTypeStateMachine::isAcceptedUri(const QString &uri)
{
    return uri.startsWith(QLatin1String("mftp://"), Qt::CaseInsensitive) ||
           uri.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           uri.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

void RequestMetaDataTypeStateMachine::_createStates()
{
    _stateCompMetadata = new AsyncFunctionState(
        QStringLiteral("RequestCompMetadata"), this, [this](AsyncFunctionState *state) { _requestCompInfo(state); },
        kMessageTimeoutMsecs);
    _stateCompInfoDeprecated = new SkippableAsyncState(
        QStringLiteral("RequestCompInfoDeprecated"), this, [this] { return _shouldSkipDeprecatedRequest(); },
        [this](SkippableAsyncState *state) { _requestCompInfoDeprecated(state); }, {}, kMessageTimeoutMsecs);
    auto *metaDataJson = new AsyncFunctionState(
        QStringLiteral("RequestMetaDataJson"), this, [this](AsyncFunctionState *state) { _requestMetaDataJson(state); },
        kDownloadTimeoutMsecs);
    // A path left by the primary step means success, so the fallback is skipped then. A failure, a
    // timeout or a missing address all leave the path empty and lead here.
    auto *metaDataJsonFallback = new SkippableAsyncState(
        QStringLiteral("RequestMetaDataJsonFallback"), this, [this] { return !_metaDataFile.isEmpty(); },
        [this](SkippableAsyncState *state) { _requestMetaDataJsonFallback(state); }, {}, kDownloadTimeoutMsecs);
    // Not skippable: when there is no translation address the step completes itself at once.
    auto *translationJson = new AsyncFunctionState(
        QStringLiteral("RequestTranslationJson"), this,
        [this](AsyncFunctionState *state) { _requestTranslationJson(state); }, kDownloadTimeoutMsecs);
    // An empty summary path covers both a type without a translation address and a summary that
    // could not be fetched.
    auto *translate = new SkippableAsyncState(
        QStringLiteral("RequestTranslate"), this, [this] { return _translationSummaryFile.isEmpty(); },
        [this](SkippableAsyncState *state) { _requestTranslate(state); }, {}, kTranslateTimeoutMsecs);
    ErrorRecoveryState *complete =
        addErrorRecoveryState(QStringLiteral("CompleteRequest"), [this] { return _completeRequest(); });
    OBKFinalState *final = addFinalState();

    // Pairs of a waiting state and its successor. Completion and timeout lead to the same place,
    // so a successor must not assume that the step before it succeeded; it has to look at the
    // members.
    const QList<std::pair<WaitStateBase *, QAbstractState *>> waits = {
        {_stateCompMetadata, _stateCompInfoDeprecated}, {_stateCompInfoDeprecated, metaDataJson},
        {metaDataJson, metaDataJsonFallback},           {metaDataJsonFallback, translationJson},
        {translationJson, translate},                   {translate, complete},
    };
    for (const auto &[state, next] : waits) {
        state->addTransition(state, &OBKAbstractState::advance, next);
        state->addTransition(state, &WaitStateBase::timedOut, next);
        // A state given up on cancels what it started: nothing of it may reach the next one.
        connect(state, &WaitStateBase::timedOut, this, &RequestMetaDataTypeStateMachine::_abandonFileRequest);
    }
    // Skipping has a signal of its own, which the loop above doesn't cover. These targets must
    // match the successors in the table, or a skipped step would continue elsewhere than a
    // completed one.
    _stateCompInfoDeprecated->addTransition(_stateCompInfoDeprecated, &SkippableAsyncState::skipped, metaDataJson);
    metaDataJsonFallback->addTransition(metaDataJsonFallback, &SkippableAsyncState::skipped, translationJson);
    translate->addTransition(translate, &SkippableAsyncState::skipped, complete);
    complete->addTransition(complete, &OBKAbstractState::advance, final);
    setInitialState(_stateCompMetadata);
}

// Call this only while the machine is not running: start() doesn't restart a running
// QStateMachine, yet the resets would wipe what the current request has gathered. The CompInfo is
// only pointed to and must outlive the request. Clearing the three paths matters because later
// states take a non-empty path as success, so an old one would be delivered for the new type.
void RequestMetaDataTypeStateMachine::request(CompInfo *compInfo)
{
    _compInfo = compInfo;
    qCDebug(RequestMetaDataTypeStateMachineLog) << Q_FUNC_INFO << _typeName();
    _metaDataFile.clear();
    _translatedMetaDataFile.clear();
    _translationSummaryFile.clear();
    _pendingAsyncState = nullptr;
    _pendingSkippableState = nullptr;
    _source = None;
    _sourceUri.clear();
    _fallbackUsed = false;
    start();
}

// Returns true when the vehicle should not be asked: there is no primary link, the link is high
// latency, or it replays a log. A link without a configuration counts as an ordinary one. The
// shared pointer keeps the link alive during the checks.
bool RequestMetaDataTypeStateMachine::_skipLinkCheck(const char *noLinkText, const char *linkTypeText) const
{
    const std::shared_ptr<LinkInterface> link = vehicle()->primaryLink();
    if (!link) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << noLinkText << _typeName();
        return true;
    }
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    if ((config && config->highLatency()) || link->isLogReplay()) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << linkTypeText << _typeName();
        return true;
    }
    return false;
}

// Only the general type asks the vehicle for its address; other types go on with the address
// already in their CompInfo. After the request is sent, the state stays open until
// _handleCompMetadataResult() completes it or the time runs out.
void RequestMetaDataTypeStateMachine::_requestCompInfo(AsyncFunctionState *state)
{
    if (_compInfo->type != COMP_METADATA_TYPE_GENERAL ||
        _skipLinkCheck("Skipping component information request due to no primary link",
                       "Skipping component information request due to link type")) {
        state->waitComplete();
        return;
    }
    qCDebug(RequestMetaDataTypeStateMachineLog) << "Requesting component metadata" << _typeName();
    vehicle()->requestMessageCoordinator()->requestMessage(_handleCompMetadataResult, _handle.data(), MAV_COMP_ID_AUTOPILOT1,
                                                           MAVLINK_MSG_ID_COMPONENT_METADATA);
}

void RequestMetaDataTypeStateMachine::_handleCompMetadataResult(void *resultHandlerData, MAV_RESULT result,
                                                                VehicleTypes::RequestMessageResultHandlerFailureCode_t,
                                                                const mavlink_message_t &message)
{
    auto *self = qobject_cast<RequestMetaDataTypeStateMachine *>(CallbackHandle::owner(resultHandlerData));
    // An answer after the wait was given up belongs to no request any more.
    if (!self || !self->_stateCompMetadata->active()) {
        return;
    }
    // A refused request or an unknown scheme leaves the CompInfo untouched, but the state
    // completes all the same. If fileCrcValid is then still false, _shouldSkipDeprecatedRequest()
    // lets the older message be tried.
    if (result == MAV_RESULT_ACCEPTED) {
        mavlink_component_metadata_t metadata{};
        mavlink_msg_component_metadata_decode(&message, &metadata);
        const QString uri = uriField(metadata.uri);
        if (isAcceptedUri(uri)) {
            self->_compInfo->uri = uri;
            self->_compInfo->fileCrc = metadata.file_crc;
            self->_compInfo->fileCrcValid = true;
        } else {
            qCWarning(RequestMetaDataTypeStateMachineLog) << "Ignoring metadata address of unknown scheme" << uri;
        }
    }
    self->_stateCompMetadata->waitComplete();
}

// fileCrcValid doubles as the sign that COMPONENT_METADATA brought a usable address, since its
// handler sets the flag together with the address.
bool RequestMetaDataTypeStateMachine::_shouldSkipDeprecatedRequest() const
{
    if (_compInfo->type != COMP_METADATA_TYPE_GENERAL) {
        return true;
    }
    if (!_compInfo->fileCrcValid) {
        return false;
    }
    qCDebug(RequestMetaDataTypeStateMachineLog) << "COMPONENT_METADATA available, skipping COMPONENT_INFORMATION";
    return true;
}

// A first request that was skipped because of the link also ends up here when fileCrcValid is
// false, so the link has to be checked again before anything is sent.
void RequestMetaDataTypeStateMachine::_requestCompInfoDeprecated(SkippableAsyncState *state)
{
    if (_skipLinkCheck("Skipping deprecated component information request due to no primary link",
                       "Skipping deprecated component information request due to link type")) {
        state->waitComplete();
        return;
    }
    qCDebug(RequestMetaDataTypeStateMachineLog) << "Requesting component information (deprecated)" << _typeName();
    vehicle()->requestMessageCoordinator()->requestMessage(_handleCompInfoResult, _handle.data(), MAV_COMP_ID_AUTOPILOT1,
                                                           MAVLINK_MSG_ID_COMPONENT_INFORMATION);
}

void RequestMetaDataTypeStateMachine::_handleCompInfoResult(void *resultHandlerData, MAV_RESULT result,
                                                            VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                            const mavlink_message_t &message)
{
    auto *self = qobject_cast<RequestMetaDataTypeStateMachine *>(CallbackHandle::owner(resultHandlerData));
    if (!self || !self->_stateCompInfoDeprecated->active()) {
        return;
    }
    // The failure code only selects the log text. Whatever the reason, the CompInfo keeps its
    // values and the state completes below; with an empty address the file steps then end without
    // a download.
    if (result != MAV_RESULT_ACCEPTED) {
        switch (failureCode) {
        case VehicleTypes::RequestMessageFailureCommandError:
            qCDebug(RequestMetaDataTypeStateMachineLog) << "MAV_CMD_REQUEST_MESSAGE COMPONENT_INFORMATION error:"
                                                        << OBKMAVLink::mavResultToString(result) << self->_typeName();
            break;
        case VehicleTypes::RequestMessageFailureCommandNotAcked:
            qCDebug(RequestMetaDataTypeStateMachineLog)
                << "MAV_CMD_REQUEST_MESSAGE COMPONENT_INFORMATION no response from vehicle" << self->_typeName();
            break;
        case VehicleTypes::RequestMessageFailureMessageNotReceived:
            qCDebug(RequestMetaDataTypeStateMachineLog)
                << "MAV_CMD_REQUEST_MESSAGE COMPONENT_INFORMATION message not received" << self->_typeName();
            break;
        default:
            break;
        }
    } else {
        mavlink_component_information_t info{};
        mavlink_msg_component_information_decode(&message, &info);
        const QString uri = uriField(info.general_metadata_uri);
        if (isAcceptedUri(uri)) {
            // The same three fields that COMPONENT_METADATA fills, so the later steps needn't know
            // which message answered.
            self->_compInfo->uri = uri;
            self->_compInfo->fileCrc = info.general_metadata_file_crc;
            self->_compInfo->fileCrcValid = true;
        } else {
            qCWarning(RequestMetaDataTypeStateMachineLog) << "Ignoring metadata address of unknown scheme" << uri;
        }
    }
    self->_stateCompInfoDeprecated->waitComplete();
}

void RequestMetaDataTypeStateMachine::_requestMetaDataJson(AsyncFunctionState *state)
{
    const QString tag = fileTag(_compInfo->fileCrc, _compInfo->type);
    // Kept apart from _fileCrcValid, which the translation summary request overwrites with false.
    // _completeRequest() needs to know whether the metadata file itself had a CRC.
    _metaDataCrcValid = _compInfo->fileCrcValid;
    qCDebug(RequestMetaDataTypeStateMachineLog) << _typeName() << ": requesting metadata (primary) from"
                                                << _compInfo->uri;
    // The pending state must be set before _requestFile(), which can complete it before returning,
    // for instance on a cache hit.
    _pendingAsyncState = state;
    _pendingSkippableState = nullptr;
    _requestFile(tag, _compInfo->fileCrcValid, _compInfo->uri, &_metaDataFile, true, tag);
}

// Takes the same path as the primary request, but with the fallback address and CRC. The output
// name gets a suffix because equal CRCs give equal tags, and the two files would otherwise share
// one name in the work folder.
void RequestMetaDataTypeStateMachine::_requestMetaDataJsonFallback(SkippableAsyncState *state)
{
    qCDebug(RequestMetaDataTypeStateMachineLog) << _typeName() << ": primary failed, requesting metadata (fallback) from"
                                                << _compInfo->uriFallback;
    _fallbackUsed = true;
    const QString tag = fileTag(_compInfo->fileCrcFallback, _compInfo->type);
    _metaDataCrcValid = _compInfo->fileCrcFallbackValid;
    _pendingAsyncState = nullptr;
    _pendingSkippableState = state;
    _requestFile(tag, _compInfo->fileCrcFallbackValid, _compInfo->uriFallback, &_metaDataFile, true,
                 tag + QStringLiteral("_fallback"));
}

// Passes setsSource as false, so that _source and _sourceUri go on describing the metadata file in
// the final log text instead of the summary.
void RequestMetaDataTypeStateMachine::_requestTranslationJson(AsyncFunctionState *state)
{
    if (_compInfo->translationUri.isEmpty()) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << "No translation URI for" << _typeName();
        state->waitComplete();
        return;
    }
    _pendingAsyncState = state;
    _pendingSkippableState = nullptr;
    // The summary never enters the cache; it still gets a file of its own when it comes compressed.
    _requestFile(QString(), false, _compInfo->translationUri, &_translationSummaryFile, false,
                 QStringLiteral("translation_summary_%1.json").arg(_compInfo->type));
}

void RequestMetaDataTypeStateMachine::_requestTranslate(SkippableAsyncState *state)
{
    ComponentInformationTranslation *translation = _compMgr->translation();
    _pendingAsyncState = nullptr;
    _pendingSkippableState = state;
    // The translation object belongs to the manager, so the connection lasts for this step only.
    // While it exists, _abandonFileRequest() also takes it as the sign that a translation is
    // running and must be cancelled.
    _translationConnection = connect(translation, &ComponentInformationTranslation::downloadComplete, this,
                                     &RequestMetaDataTypeStateMachine::_downloadAndTranslationComplete);
    // When this returns false no downloadComplete() follows, so the state has to be completed here
    // or it would wait for its timeout.
    if (!translation->downloadAndTranslate(_translationSummaryFile, _metaDataFile, kMaxCacheAgeSecs, _typeName())) {
        disconnect(_translationConnection);
        qCDebug(RequestMetaDataTypeStateMachineLog) << "downloadAndTranslate() failed";
        state->waitComplete();
    }
}

void RequestMetaDataTypeStateMachine::_downloadAndTranslationComplete(const QString &translatedJsonTempFile,
                                                                      const QString &errorMsg)
{
    disconnect(_translationConnection);
    // On failure the request isn't lost: if this path is empty, _completeRequest() uses the
    // untranslated file. That choice depends on the path alone, not on the error text.
    _translatedMetaDataFile = translatedJsonTempFile;
    if (!errorMsg.isEmpty()) {
        qCWarning(RequestMetaDataTypeStateMachineLog) << "Metadata translation failed:" << errorMsg;
    }
    _completePending();
}

// Each step that sets one of the two pointers clears the other, so at most one state is completed.
// With both null, as after request(), nothing happens.
void RequestMetaDataTypeStateMachine::_completePending()
{
    if (_pendingAsyncState) {
        _pendingAsyncState->waitComplete();
    } else if (_pendingSkippableState) {
        _pendingSkippableState->waitComplete();
    }
}

// Every way out either completes the pending state at once (no usable address, cache hit, download
// not started) or leaves that to a download callback. `target` points to a member of this machine
// and is written only on success.
void RequestMetaDataTypeStateMachine::_requestFile(const QString &tag, bool crcValid, const QString &fileUri,
                                                   QString *target, bool setsSource, const QString &outputName)
{
    // Raising the number first makes callbacks of earlier requests stale before any shared _file
    // member changes.
    const quint64 generation = ++_fileGeneration;
    _fileTag = tag;
    _fileCrcValid = crcValid;
    _fileTarget = target;
    _fileOutputName = outputName;
    // Later states judge success by this path, so a failed request must leave it empty.
    target->clear();

    // An empty primary address also ends the fallback and translation requests, whatever their own
    // address is.
    if (_compInfo->uri.isEmpty() || fileUri.isEmpty() || !isAcceptedUri(fileUri)) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << _typeName() << ": metadata not available, skipping download";
        _completePending();
        return;
    }

    // Without a valid CRC the tag doesn't identify the content, so the cache is neither read here
    // nor filled in _downloadCompleteJsonWorker().
    if (crcValid) {
        const QString cached = _compMgr->fileCache()->access(tag);
        if (!cached.isEmpty()) {
            qCDebug(RequestMetaDataTypeStateMachineLog) << "Using cached file" << cached;
            if (setsSource) {
                _source = Cache;
                _sourceUri = fileUri;
            }
            *target = cached;
            _completePending();
            return;
        }
        qCDebug(RequestMetaDataTypeStateMachineLog) << _typeName() << ": not found in cache, downloading";
    } else {
        qCDebug(RequestMetaDataTypeStateMachineLog) << _typeName() << ": CRC not available, cache bypassed";
    }
    qCDebug(RequestMetaDataTypeStateMachineLog) << "Downloading json" << fileUri;

    if (fileUri.startsWith(QLatin1String("mftp://"), Qt::CaseInsensitive)) {
        // Set before the outcome is known, so that the failure text in _completeRequest() can name
        // the address tried last.
        if (setsSource) {
            _source = Ftp;
            _sourceUri = fileUri;
        }
        // The state stays pending, so the time spent waiting here counts against its timeout.
        // There is room for one deferred request only; a newer one replaces an older one, whose
        // number is stale by then anyway.
        if (_ftpClosing) {
            qCDebug(RequestMetaDataTypeStateMachineLog) << "Waiting for the abandoned FTP download to close";
            _deferredFtpGeneration = generation;
            _deferredFtpUri = fileUri;
            return;
        }
        _startFtpDownload(generation, fileUri);
        return;
    }

    if (setsSource) {
        _source = Http;
        _sourceUri = fileUri;
    }
    OBKCachedFileDownload *download = _compMgr->cachedFileDownload();
    // Connected before download() is called, since the result may arrive during the call. The
    // captured number ties that result to this request.
    _httpConnection = connect(download, &OBKCachedFileDownload::finished, this,
                              [this, generation](bool success, const QString &localFile, const QString &errorMsg,
                                                 bool fromCache) {
                                  qCDebug(RequestMetaDataTypeStateMachineLog)
                                      << "_httpDownloadComplete success:localFile:errorMsg:fromCache" << success
                                      << localFile << errorMsg << fromCache;
                                  _httpDownloadComplete(generation, success, localFile, errorMsg);
                              });
    // A copy in the disk cache may finish the download before the call returns.
    _httpRunning = true;
    _downloadStartMsecs = OBKClock::nowMsecs();
    // With a known CRC the allowed age is 0 instead of three days: the CRC names one exact file,
    // and a copy kept earlier for the same address may be a different one.
    if (!download->download(fileUri, crcValid ? 0 : kMaxCacheAgeSecs)) {
        _httpRunning = false;
        qCWarning(RequestMetaDataTypeStateMachineLog) << "OBKCachedFileDownload::download returned failure";
        disconnect(_httpConnection);
        _completePending();
    }
}

void RequestMetaDataTypeStateMachine::_startFtpDownload(quint64 generation, const QString &fileUri)
{
    FTPManager *ftp = vehicle()->ftpManager();
    // The vehicle names the file: only its plain name is used, inside the manager's own folder.
    QString remotePath;
    quint8 compId = MAV_COMP_ID_AUTOPILOT1;
    (void) FTPManager::_parseURI(MAV_COMP_ID_AUTOPILOT1, fileUri, remotePath, compId);
    // Drops the directories the vehicle gave: "/a/b/general.json" becomes "general.json". If the
    // rest isn't usable as a local name, a fixed one takes its place. The name affects only the
    // local copy, as download() gets the full address.
    QString localName = QFileInfo(remotePath).fileName();
    if (!FTPManager::isSafeLocalFileName(localName)) {
        localName = QStringLiteral("metadata");
    }
    _ftpCompleteConnection = connect(ftp, &FTPManager::downloadComplete, this,
                                     [this, generation](const QString &file, const QString &errorMsg) {
                                         _ftpDownloadComplete(generation, file, errorMsg);
                                     });
    const QString ftpDirectory = _compMgr->ftpDirectory();
    // An empty folder name counts as a failed start, the same as a refusal by the FTP manager; the
    // state is then completed below with an empty target.
    if (!ftpDirectory.isEmpty() && ftp->download(MAV_COMP_ID_AUTOPILOT1, fileUri, ftpDirectory, localName, true)) {
        _ftpRunning = true;
        // Taken before the progress signal is connected, because _ftpDownloadProgress() measures
        // the elapsed time from here.
        _downloadStartMsecs = OBKClock::nowMsecs();
        _ftpProgressConnection = connect(ftp, &FTPManager::commandProgress, this,
                                         &RequestMetaDataTypeStateMachine::_ftpDownloadProgress);
    } else {
        qCWarning(RequestMetaDataTypeStateMachineLog) << "FTPManager::download returned failure";
        disconnect(_ftpCompleteConnection);
        _completePending();
    }
}

void RequestMetaDataTypeStateMachine::_ftpClosedAfterAbandon()
{
    disconnect(_ftpClosedConnection);
    _ftpClosing = false;
    // Taking the values out and resetting them in one step means a deferred request starts at most
    // once. If request 7 was deferred and then timed out, _abandonFileRequest() has raised the
    // number to 8, and 7 is dropped.
    const quint64 generation = std::exchange(_deferredFtpGeneration, 0);
    const QString uri = std::exchange(_deferredFtpUri, QString());
    // A request given up while it waited has a stale number and is not started.
    if (!uri.isEmpty() && generation == _fileGeneration) {
        _startFtpDownload(generation, uri);
    }
}

void RequestMetaDataTypeStateMachine::_ftpDownloadComplete(quint64 generation, const QString &file,
                                                           const QString &errorMsg)
{
    qCDebug(RequestMetaDataTypeStateMachineLog) << "_ftpDownloadComplete fileName:errorMsg" << file << errorMsg;
    if (generation != _fileGeneration) {
        // A late result of a request that was given up: its file must not fill another request.
        if (errorMsg.isEmpty()) {
            _removeOwnFile(file);
        }
        return;
    }
    // Connections and flag are cleared before _completePending() lets the machine go on. A flag
    // left set would make a later _abandonFileRequest() cancel an FTP transfer that isn't this
    // machine's.
    disconnect(_ftpCompleteConnection);
    disconnect(_ftpProgressConnection);
    _ftpRunning = false;
    // A failure leaves the target empty, as _requestFile() cleared it, and for the primary file
    // that brings in the fallback.
    if (!errorMsg.isEmpty()) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << _typeName() << ": FTP download failed:" << errorMsg;
    } else if (_fileTarget) {
        *_fileTarget = _downloadCompleteJsonWorker(file);
    }
    _completePending();
}

void RequestMetaDataTypeStateMachine::_httpDownloadComplete(quint64 generation, bool success, const QString &localFile,
                                                            const QString &errorMsg)
{
    if (generation != _fileGeneration) {
        return;
    }
    // The downloader is shared and emits finished for later downloads too, so this request must
    // stop listening once it has its result.
    disconnect(_httpConnection);
    _httpRunning = false;
    if (success && errorMsg.isEmpty() && _fileTarget) {
        *_fileTarget = _downloadCompleteJsonWorker(localFile);
    } else {
        qCDebug(RequestMetaDataTypeStateMachineLog) << _typeName() << ": HTTP download failed:" << errorMsg;
    }
    _completePending();
}

// Turns a downloaded file into one in the work folder, unpacked if needed, and returns its path,
// or the path in the file cache when the CRC is known. An empty return means failure and is stored
// in the target as such.
QString RequestMetaDataTypeStateMachine::_downloadCompleteJsonWorker(const QString &file)
{
    const QString work = _compMgr->workDirectory();
    if (work.isEmpty()) {
        return QString();
    }
    const QString outputPath = QDir(work).filePath(_fileOutputName);
    QString result = OBKCompression::decompressFile(file, outputPath);
    if (result.isEmpty()) {
        qCWarning(RequestMetaDataTypeStateMachineLog) << "Inflate of compressed json failed" << _fileTag;
        return result;
    }
    if (!_isOwnFile(result)) {
        // The downloader keeps its own copy; ours lives in the work folder so that only our
        // files are ever moved or deleted.
        QFile::remove(outputPath);
        // QFile::copy() never overwrites, so without the removal before it a file left under this
        // name would make the copy fail.
        if (!QFile::copy(result, outputPath)) {
            qCWarning(RequestMetaDataTypeStateMachineLog) << "Copy of downloaded json failed" << _fileTag;
            return QString();
        }
        result = outputPath;
    }
    // From here on the path returned by the cache counts, not the one in the work folder. Without
    // a CRC the file stays where it is until _completeRequest() removes it.
    if (_fileCrcValid) {
        result = _compMgr->fileCache()->insert(_fileTag, result);
    }
    return result;
}

// Estimates the total time from the share done so far. After 12 s, a progress of 0.2 means about
// 60 s and the download is cancelled; 0.4 means about 30 s and it goes on. Seconds are whole, so
// 10.9 s still counts as 10 and isn't judged. From half way on, a download is never cut short.
void RequestMetaDataTypeStateMachine::_ftpDownloadProgress(float progress)
{
    const qint64 elapsedSecs = (OBKClock::nowMsecs() - _downloadStartMsecs) / 1000;
    if (elapsedSecs <= kSlowDownloadMinSecs || progress >= 0.5f) {
        return;
    }
    // No progress at all gives infinity instead of a division by zero, which always exceeds the
    // limit.
    const double totalSecs = progress > 0.0f ? double(elapsedSecs) / double(progress)
                                             : std::numeric_limits<double>::infinity();
    if (totalSecs > kSlowDownloadMaxTotalSecs) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << "Slow download, aborting. Total time (s):" << totalSecs;
        // Unlike _abandonFileRequest(), this keeps the number and the connections, so the end of
        // the cancelled transfer still reaches _ftpDownloadComplete() as the result of the current
        // request.
        vehicle()->ftpManager()->cancelDownload();
    }
}

// Disconnecting an empty or already dropped connection does no harm, so this can be called at any
// time. _ftpClosedConnection is left out because it must survive until the FTP manager is free
// again.
void RequestMetaDataTypeStateMachine::_disconnectDownloads()
{
    disconnect(_ftpCompleteConnection);
    disconnect(_ftpProgressConnection);
    disconnect(_httpConnection);
}

void RequestMetaDataTypeStateMachine::_abandonFileRequest()
{
    // The number is raised and the connections are dropped before anything is cancelled, so a
    // signal emitted during cancelling can't complete a state. The new number also makes a
    // deferred FTP request stale. With nothing running, this is all that happens.
    ++_fileGeneration;
    _disconnectDownloads();
    if (_ftpRunning) {
        _ftpRunning = false;
        // The vehicle is checked because this also runs from the destructor.
        if (Vehicle *v = vehicle(); v && v->ftpManager()) {
            FTPManager *ftp = v->ftpManager();
            ftp->cancelDownload();
            // If the manager is already free after the cancel, there is nothing to wait for. The
            // flag check keeps a second connection from being made while one is still waiting.
            if (ftp->busy() && !_ftpClosing) {
                // Its end (after the vehicle closed the session, or the manager gave up on that)
                // is the late result of the download given up: it only frees the manager. The
                // next request starts from the event loop, outside this emission.
                _ftpClosing = true;
                _ftpClosedConnection = connect(ftp, &FTPManager::downloadComplete, this,
                                               &RequestMetaDataTypeStateMachine::_ftpClosedAfterAbandon,
                                               Qt::QueuedConnection);
            }
        }
    }
    // Cancels only a download started here, as the downloader is shared through the manager.
    if (_httpRunning) {
        _httpRunning = false;
        _compMgr->cachedFileDownload()->cancel();
    }
    if (_translationConnection) {
        disconnect(_translationConnection);
        _compMgr->translation()->cancel();
    }
}

// Compares cleaned absolute paths, so "/w/../x" doesn't pass as lying in "/w". The slash at the
// end of the root matters too: without it "/work2/a.json" would match "/work".
bool RequestMetaDataTypeStateMachine::_isOwnFile(const QString &path) const
{
    if (path.isEmpty()) {
        return false;
    }
    const QString work = _compMgr->workDirectory();
    // An empty name must be refused, since QDir would take it as the current directory and files
    // there would count as ours.
    if (work.isEmpty()) {
        return false;
    }
    const QString root = QDir::cleanPath(QDir(work).absolutePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root);
}

// Callers may pass an empty path or one outside the work folder; such a path is left alone.
void RequestMetaDataTypeStateMachine::_removeOwnFile(const QString &path) const
{
    if (_isOwnFile(path)) {
        QFile::remove(path);
    }
}

// Prefers the translated file. When neither the primary nor the fallback gave a file, setJson()
// still gets called, with an empty path.
bool RequestMetaDataTypeStateMachine::_completeRequest()
{
    if (!_translatedMetaDataFile.isEmpty()) {
        _compInfo->setJson(_translatedMetaDataFile);
        // Deleted as soon as setJson() returns, so setJson() must be finished with the file by
        // then.
        _removeOwnFile(_translatedMetaDataFile);
    } else {
        _compInfo->setJson(_metaDataFile);
    }

    // A file with a known CRC was handed to the file cache and stays for later requests. One
    // without a CRC was never cached and has no further use here.
    if (!_metaDataCrcValid) {
        _removeOwnFile(_metaDataFile);
        _removeOwnFile(_translationSummaryFile);
    }

    if (_metaDataFile.isEmpty()) {
        // _sourceUri is empty when no download was attempted and no cached file was used; the
        // primary address is shown instead.
        const QString text = QStringLiteral("%1 : failed to load metadata (primary and fallback) %2")
                                 .arg(_typeName(), _sourceUri.isEmpty() ? _compInfo->uri : _sourceUri);
        if (vehicle()->firmwareType() == MAV_AUTOPILOT_ARDUPILOTMEGA) {
            qCDebug(RequestMetaDataTypeStateMachineLog).noquote() << text;
        } else {
            qCWarning(RequestMetaDataTypeStateMachineLog).noquote() << text;
        }
    } else {
        QString sourceText;
        switch (_source) {
        case None:
            sourceText = QStringLiteral("not available");
            break;
        case Cache:
            sourceText = QStringLiteral("loaded from cache");
            break;
        case Ftp:
            sourceText = QStringLiteral("downloaded via FTP");
            break;
        case Http:
            sourceText = QStringLiteral("downloaded via HTTP");
            break;
        }
        qCDebug(RequestMetaDataTypeStateMachineLog).noquote()
            << _typeName() << ":" << sourceText << (_fallbackUsed ? "(fallback)" : "(primary)")
            << (_translatedMetaDataFile.isEmpty() ? "" : "(translated)") << _sourceUri;
    }
    // True even without a file: the request counts as finished, and the machine goes on to its
    // final state.
    return true;
}
