#include "FTPManager.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "MAVLink/OBKMAVLink.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_file_transfer_protocol.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <cstring>
#include <limits>
#include <utility>

OBK_LOGGING_CATEGORY(FTPManagerLog, "Vehicle.FTPManager")

using MavlinkFTP::Request;

namespace {

constexpr uint8_t kFtpSenderComponentId = 190;
// The first wait of a download's request while the link's round trip is not known: the waits
// double from it up to FTPManager::kUnknownOverdueMsecs. On a lossy link the connect sequence's
// few timed requests may all be lost or repeated, and such a load paid 100 ms for each lost
// open, the whole clean load over a fast link.
constexpr int kUnknownFirstOverdueMsecs = 25;
// The sends that each wait kUnknownFirstOverdueMsecs before the waits double, as many as on a
// link whose round trip is known: doubled from the fifth, an open lost seven times in a row cost
// 350 ms, five clean parameter files (now 175 ms). A slow link sees eight copies of the open in
// 175 ms: the first answer is taken, and the Reset Sessions at the end closes what the others opened.
constexpr int kUnknownSteadyTries = FTPManager::kSteadyTransferTries;

QString ftpOpName(uint8_t opcode)
{
    return OBKMAVLink::ftpOpcodeToString(opcode);
}

} // namespace

FTPManager::FTPManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _ackTimer(new OBKTimer(this))
{
    _ackTimer->setSingleShot(true);
    _ackTimer->setInterval(kAckTimeoutMsecs);
    (void)connect(_ackTimer, &OBKTimer::timeout, this, &FTPManager::_ackOrNakTimeout);
}

void FTPManager::setAckTimeoutMsecs(int msecs)
{
    _ackTimeoutCeiling = msecs;
    _fixedAckTimeout = true;
    _ackTimer->setInterval(msecs);
}

int FTPManager::ackTimeoutMsecs() const
{
    if (_fixedAckTimeout) {
        return _ackTimeoutCeiling;
    }
    return _roundTrip()->timeoutMsecs(kMinAckTimeoutMsecs, _ackTimeoutCeiling, _ackTimeoutCeiling);
}

LinkRoundTrip *FTPManager::_roundTrip()
{
    return _vehicle ? _vehicle->linkRoundTrip() : &_ownRoundTrip;
}

const LinkRoundTrip *FTPManager::_roundTrip() const
{
    return _vehicle ? _vehicle->linkRoundTrip() : &_ownRoundTrip;
}

void FTPManager::_noteRoundTrip(qint64 sentMsecs)
{
    const qint64 took = OBKClock::nowMsecs() - sentMsecs;
    _noteAnswerTime(took);
    _roundTrip()->addSample(took);
}

void FTPManager::_noteAnswerTime(qint64 took)
{
    qint64 &fastest = _downloadState.fastestAnswerMsecs;
    if (took >= 0 && (fastest < 0 || took < fastest)) {
        fastest = took;
    }
}

int FTPManager::_retryWaitMsecs(int tries) const
{
    // The last try waits the whole time-out before the vehicle is taken for gone: a vehicle
    // busy with a burst of a few hundred packets on a loaded machine may take far longer than
    // its round trip to start answering (tries re-asked at the round trip ran out in 160 ms).
    if (_fixedAckTimeout || tries >= _stepMaxRetries()) {
        return _ackTimeoutCeiling;
    }
    // A download's tries: on a link that loses datagrams (not one that is congested) the copy
    // that follows a lost one is as likely to get through, so the first few each wait only the
    // time-out sized to the link. Doubled from the second, an open lost six times in a row cost
    // 300 to 400 ms, three to four clean parameter files. Past those the waits double, up to an
    // eighth of the ceiling: a link that has gone quiet is not flooded. With sixteen sends, a
    // vehicle that answers far later than its round trip still has the last whole time-out (and
    // any answer in the session starts the tries over).
    if (_stepMaxRetries() == kMaxTransferRetries) {
        const int unknown = qMin(kUnknownOverdueMsecs, _ackTimeoutCeiling);
        // Nothing tells yet how far the vehicle is: the first eight waits are short, and the
        // later ones double up to the unknown link's wait (doubled from the second, an open
        // lost seven times in a row cost 575 ms, six clean parameter files). The first
        // answer tells the round trip (each copy carries its own number), and the waits are
        // sized to it from there on.
        const int doublings = qMax(0, tries - kUnknownSteadyTries + 1);
        const int unknownWait = int(qMin<qint64>(qint64(kUnknownFirstOverdueMsecs) << qMin(doublings, 16), unknown));
        if (!_roundTrip()->known()) {
            return unknownWait;
        }
        const int first = _roundTrip()->timeoutMsecs(kMinOverdueMsecs, _ackTimeoutCeiling, unknown);
        const qint64 longest = qMax(first, _ackTimeoutCeiling / 8);
        const int sized = tries < kSteadyTransferTries
            ? first
            : int(qMin<qint64>(qint64(first) << qMin(tries - kSteadyTransferTries + 1, 16), longest));
        // One answer is no measure: the connect's one timed answer came in a busy moment (59 ms
        // on a link that answers in 3), and each lost open waited 236 ms.
        return _roundTrip()->samples() < kTrustedSamples ? qMin(sized, unknownWait) : sized;
    }
    // The first try is asked again as soon as it is overdue by the round trip. Elsewhere the
    // later tries wait the time-out sized to the link, doubled: a vehicle that answers later
    // than its round trip must not see its four sends run out.
    const int overdue = _roundTrip()->timeoutMsecs(kMinOverdueMsecs, _ackTimeoutCeiling, _ackTimeoutCeiling);
    if (tries == 0) {
        return overdue;
    }
    return int(qMin<qint64>(qint64(ackTimeoutMsecs()) << (tries - 1), _ackTimeoutCeiling));
}

int FTPManager::_stepMaxRetries() const
{
    if (_currentStateIndex < 0 || _currentStateIndex >= _operationStates.size()) {
        return kMaxRetries;
    }
    const AckOrNakFn handler = _operationStates[_currentStateIndex].ackOrNak;
    return handler == &FTPManager::_openFileROAckOrNak || handler == &FTPManager::_burstReadFileAckOrNak
            || handler == &FTPManager::_fillMissingBlocksAckOrNak
        ? kMaxTransferRetries
        : kMaxRetries;
}

int FTPManager::_burstWaitMsecs(int tries) const
{
    // The burst has brought all but the file's last few pieces: they follow the pieces before
    // them at once, so their absence (the last packet and the end lost) shows as soon as they
    // are overdue by the round trip, and they are read like any other gap.
    const DownloadState &state = _downloadState;
    const uint32_t end = _readEnd();
    const uint32_t rest = end > state.expectedOffset ? end - state.expectedOffset : 0;
    if (state.burstBytes != 0 && state.fileSize != 0 && rest <= uint32_t(kTransferWindow) * MavlinkFTP::kMaxDataLength) {
        return _retryWaitMsecs(0);
    }
    if (_fixedAckTimeout || tries >= kMaxTransferRetries) {
        return _ackTimeoutCeiling;
    }
    const int first = ackTimeoutMsecs();
    return int(qMin<qint64>(qint64(first) << qMin(tries, 16), qMax(first, _ackTimeoutCeiling / 4)));
}

void FTPManager::_armAckTimerAt(qint64 dueMsecs)
{
    if (dueMsecs == std::numeric_limits<qint64>::max()) {
        _ackTimer->stop();
    } else {
        _ackTimer->start(int(qBound(qint64(1), dueMsecs - OBKClock::nowMsecs(), qint64(std::numeric_limits<int>::max()))));
    }
}

qint64 FTPManager::_nextOverdueMsecs(const QList<Transfer> &transfers, qint64 notBefore, bool reads) const
{
    qint64 due = std::numeric_limits<qint64>::max();
    for (const Transfer &transfer : transfers) {
        const int wait = reads ? _readWaitMsecs(transfer) : _retryWaitMsecs(transfer.retries);
        due = qMin(due, qMax(transfer.sentMsecs, notBefore) + wait);
    }
    return due;
}

int FTPManager::_readWaitMsecs(const Transfer &read) const
{
    const int wait = _retryWaitMsecs(read.retries);
    if (_fixedAckTimeout) {
        return wait;
    }
    return qMax(wait, qMin(_downloadState.readAnswerMsecs, _ackTimeoutCeiling / 8));
}

bool FTPManager::_windowedStep() const
{
    if (_currentStateIndex < 0 || _currentStateIndex >= _operationStates.size()) {
        return false;
    }
    const AckOrNakFn handler = _operationStates[_currentStateIndex].ackOrNak;
    return handler == &FTPManager::_burstReadFileAckOrNak || handler == &FTPManager::_fillMissingBlocksAckOrNak
        || handler == &FTPManager::_writeFileAckOrNak;
}

int FTPManager::_transferFor(const QList<Transfer> &transfers, uint16_t replySeq, bool *earlierCopy)
{
    for (int i = 0; i < transfers.size(); ++i) {
        if (transfers.at(i).replySeq == replySeq) {
            if (earlierCopy) {
                *earlierCopy = false;
            }
            return i;
        }
    }
    if (earlierCopy) {
        for (int i = 0; i < transfers.size(); ++i) {
            if (transfers.at(i).earlierReplySeq == int(replySeq)) {
                *earlierCopy = true;
                return i;
            }
        }
    }
    return -1;
}

bool FTPManager::isSafeLocalFileName(const QString &fileName)
{
    return !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..")
        && !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'))
        && !fileName.contains(QChar(0));
}

// ---- Engine -------------------------------------------------------------------------------

bool FTPManager::_refuseWhenBusy(const char *what) const
{
    if (_operationStates.isEmpty()) {
        return false;
    }
    qCDebug(FTPManagerLog).noquote() << QStringLiteral("Cannot %1. Already in another operation").arg(QLatin1String(what));
    return true;
}

bool FTPManager::_resolveRemotePath(uint8_t fromCompId, const QString &uri, QString *path, uint8_t *compId)
{
    if (!_parseURI(fromCompId, uri, *path, *compId)) {
        qCWarning(FTPManagerLog) << "_parseURI failed";
        return false;
    }
    // A cut path would name another file on the vehicle: a remove could hit its prefix.
    if (path->toUtf8().size() >= MavlinkFTP::kMaxDataLength) {
        qCWarning(FTPManagerLog) << "Remote path too long:" << *path;
        return false;
    }
    return true;
}

bool FTPManager::_startOperation(uint8_t compId, const QList<OperationState> &states)
{
    _targetCompId = compId;
    _operationStates = states;
    _currentStateIndex = -1;
    _advanceState();
    return true;
}

void FTPManager::_replaceStates(const QList<OperationState> &states)
{
    _ackTimer->stop();
    _operationStates = states;
    _currentStateIndex = -1;
    _advanceState();
}

void FTPManager::_advanceState()
{
    _stepRepeats = 0;
    ++_currentStateIndex;
    if (_currentStateIndex < _operationStates.size()) {
        (this->*_operationStates[_currentStateIndex].begin)();
    }
}

void FTPManager::_ackOrNakTimeout()
{
    if (_currentStateIndex < 0 || _currentStateIndex >= _operationStates.size()) {
        return;
    }
    const TimeoutFn timeout = _operationStates[_currentStateIndex].timeout;
    if (timeout) {
        ++_stepRepeats;
        (this->*timeout)();
    }
}

void FTPManager::_endOperation()
{
    _ackTimer->stop();
    _operationStates.clear();
    _currentStateIndex = -1;
}

Request FTPManager::_request(uint8_t opcode, uint8_t session, uint32_t offset)
{
    Request request;
    std::memset(&request, 0, sizeof(request));
    request.hdr.opcode = opcode;
    request.hdr.session = session;
    request.hdr.offset = offset;
    return request;
}

bool FTPManager::_setRequestDataString(Request *request, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() >= MavlinkFTP::kMaxDataLength) {
        return false;
    }
    std::memset(request->data, 0, sizeof(request->data));
    std::memcpy(request->data, utf8.constData(), size_t(utf8.size()));
    request->hdr.size = uint8_t(qstrnlen(reinterpret_cast<const char *>(request->data), uint(utf8.size())));
    return true;
}

void FTPManager::_sendRequest(uint8_t opcode, const QString &path, uint8_t session, uint32_t offset)
{
    Request request = _request(opcode, session, offset);
    (void)_setRequestDataString(&request, path);
    _sendRequestExpectAck(&request);
}

void FTPManager::_prepareWorkerRequest(bool firstRequest, int &retryCount)
{
    if (firstRequest) {
        retryCount = 0;
    } else {
        // The repeat carries the number of the request it repeats.
        _expectedSeqNumber = uint16_t(_expectedSeqNumber - 2);
    }
}

void FTPManager::_emitProgress(uint32_t done, uint32_t total)
{
    if (total != 0) {
        emit commandProgress(float(done) / float(total));
    }
}

void FTPManager::_sendRequestExpectAck(Request *request)
{
    // The timer runs first, so that a request that cannot leave still ends in a time-out.
    _ackTimer->start(_retryWaitMsecs(_stepRepeats));
    _lastSentMsecs = OBKClock::nowMsecs();
    _lastSentRepeat = _stepRepeats > 0;

    const SharedLinkInterfacePtr link = _vehicle ? _vehicle->primaryLink() : nullptr;
    if (!link) {
        qCDebug(FTPManagerLog) << "_sendRequestExpectAck No primary link. Allowing timeout to fail sequence.";
        return;
    }

    request->hdr.seqNumber = uint16_t(_expectedSeqNumber + 1);
    _expectedSeqNumber = uint16_t(_expectedSeqNumber + 2);
    if (_stepRepeats == 0) {
        _stepFirstReplySeq = _expectedSeqNumber;
    }
    qCDebug(FTPManagerLog) << "_sendRequestExpectAck opcode:" << ftpOpName(request->hdr.opcode)
                           << "seqNumber:" << request->hdr.seqNumber;

    mavlink_message_t message{};
    (void)mavlink_msg_file_transfer_protocol_pack_chan(
        uint8_t(MAVLinkProtocol::getSystemId()), kFtpSenderComponentId, link->mavlinkChannel(), &message, 0,
        uint8_t(_vehicle->id()), _targetCompId, reinterpret_cast<const uint8_t *>(request));
    (void)_vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

void FTPManager::_mavlinkMessageReceived(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL || !_vehicle || message.sysid != _vehicle->id()
        || message.compid != _targetCompId || _currentStateIndex == -1) {
        return;
    }

    mavlink_file_transfer_protocol_t data;
    std::memset(&data, 0, sizeof(data));
    mavlink_msg_file_transfer_protocol_decode(&message, &data);
    if (data.target_system != MAVLinkProtocol::getSystemId()) {
        return;
    }

    Request reply;
    static_assert(sizeof(data.payload) == sizeof(Request));
    std::memcpy(&reply, data.payload, sizeof(reply));
    if (reply.hdr.size > MavlinkFTP::kMaxDataLength) {
        qCWarning(FTPManagerLog) << "_mavlinkMessageReceived: hdr.size exceeds data array, discarding." << reply.hdr.size;
        return;
    }

    const uint16_t behind = uint16_t(_expectedSeqNumber - reply.hdr.seqNumber);
    const bool earlierCopy = behind % 2 == 0 && behind <= uint16_t(_expectedSeqNumber - _stepFirstReplySeq);
    if (behind >= 1 && behind <= 32767 && !_windowedStep() && !earlierCopy) {
        qCDebug(FTPManagerLog) << "_mavlinkMessageReceived: Received old packet seqNum expected:actual"
                               << _expectedSeqNumber << reply.hdr.seqNumber << "hdr.opcode:hdr.req_opcode"
                               << ftpOpName(reply.hdr.opcode) << ftpOpName(reply.hdr.req_opcode);
        return;
    }

    qCDebug(FTPManagerLog) << "_mavlinkMessageReceived: hdr.opcode:hdr.req_opcode:seqNumber" << ftpOpName(reply.hdr.opcode)
                           << ftpOpName(reply.hdr.req_opcode) << reply.hdr.seqNumber;
    const AckOrNakFn handler = _operationStates[_currentStateIndex].ackOrNak;
    if (handler) {
        (this->*handler)(&reply);
    }
}

bool FTPManager::_replyMatches(const Request *reply, int opcode, int session, const char *where) const
{
    if (reply->hdr.req_opcode != opcode) {
        qCDebug(FTPManagerLog) << where << ": disregarding reply to" << ftpOpName(reply->hdr.req_opcode);
        return false;
    }
    if (session >= 0 && reply->hdr.session != session) {
        qCDebug(FTPManagerLog) << where << ": Disregarding due to incorrect session id actual:expected"
                               << reply->hdr.session << session;
        return false;
    }
    return true;
}

bool FTPManager::_acceptSingleReply(const Request *reply, uint8_t opcode, const char *where, int session)
{
    if (!_replyMatches(reply, opcode, session, where)) {
        return false;
    }
    // A request sent again because its answer was overdue may still get the first copy's answer.
    const uint16_t behind = uint16_t(_expectedSeqNumber - reply->hdr.seqNumber);
    if (behind % 2 != 0 || behind > uint16_t(_expectedSeqNumber - _stepFirstReplySeq)) {
        qCDebug(FTPManagerLog) << where << ": disregarding reply with incorrect sequence actual:expected"
                               << reply->hdr.seqNumber << _expectedSeqNumber;
        return false;
    }
    if (reply->hdr.opcode != MavlinkFTP::kRspAck && reply->hdr.opcode != MavlinkFTP::kRspNak) {
        // Neither Ack nor Nak: the step keeps waiting on its timer.
        return false;
    }
    _ackTimer->stop();
    // Each copy carries its own number, and the answer names the one it answers: the answer to
    // the last copy measures the link even when earlier copies were lost.
    if (!_lastSentRepeat || reply->hdr.seqNumber == _expectedSeqNumber) {
        _noteRoundTrip(_lastSentMsecs);
    }
    _stepRepeats = 0;
    return true;
}

bool FTPManager::_acceptCleanupReply(const Request *reply, uint8_t opcode, const char *where)
{
    if (!_acceptSingleReply(reply, opcode, where)) {
        return false;
    }
    if (reply->hdr.opcode == MavlinkFTP::kRspNak) {
        qCDebug(FTPManagerLog) << where << ": Nak -" << _nakErrorText(reply);
    }
    return true;
}

bool FTPManager::_acceptStreamingAck(const Request *reply, int opcode, int session, const char *where)
{
    if (!_replyMatches(reply, opcode, session, where)) {
        return false;
    }
    _ackTimer->stop();
    if (reply->hdr.opcode == MavlinkFTP::kRspAck && reply->hdr.seqNumber < _expectedSeqNumber) {
        qCDebug(FTPManagerLog) << where << ": Disregarding Ack due to incorrect sequence actual:expected"
                               << reply->hdr.seqNumber << _expectedSeqNumber;
        _ackTimer->start(ackTimeoutMsecs());
        return false;
    }
    if (reply->hdr.opcode != MavlinkFTP::kRspAck && reply->hdr.opcode != MavlinkFTP::kRspNak) {
        _ackTimer->start(ackTimeoutMsecs());
        return false;
    }
    _stepRepeats = 0;
    return true;
}

QString FTPManager::_nakErrorText(const Request *nak)
{
    const uint8_t code = nak->data[0];
    if (code == MavlinkFTP::kErrFailErrno && nak->hdr.size == 2) {
        return tr("errno %1").arg(uint(nak->data[1]));
    }
    if (code != MavlinkFTP::kErrFailErrno && nak->hdr.size == 1) {
        return OBKMAVLink::ftpErrorToString(code);
    }
    return tr("Invalid Nak format");
}

bool FTPManager::_parseURI(uint8_t fromCompId, const QString &uri, QString &parsedURI, uint8_t &compId)
{
    parsedURI = uri;
    compId = fromCompId == 0 ? 1 : fromCompId;

    static const QString scheme = QStringLiteral("mftp://");
    if (parsedURI.startsWith(scheme, Qt::CaseInsensitive)) {
        parsedURI = parsedURI.mid(scheme.size() - 1);
    }
    if (parsedURI.contains(QLatin1String("://"))) {
        qCWarning(FTPManagerLog) << "Incorrect uri scheme or format" << uri;
        return false;
    }

    static const QRegularExpression compAtStart(QStringLiteral("^/??\\[\\;comp\\=(\\d+)\\]"));
    const QRegularExpressionMatch match = compAtStart.match(parsedURI);
    if (!match.hasMatch()) {
        return true;
    }
    bool ok = false;
    const uint number = match.captured(1).toUInt(&ok);
    if (!ok) {
        qCWarning(FTPManagerLog) << "Incorrect format for component id" << uri;
        return false;
    }
    compId = uint8_t(number);
    qCDebug(FTPManagerLog) << "Found compId in MAVLink FTP URI: " << compId;
    static const QRegularExpression compPart(QStringLiteral("\\[\\;comp\\=\\d+\\]"));
    parsedURI.remove(compPart);
    return true;
}

// ---- Steps --------------------------------------------------------------------------------

const FTPManager::OperationState FTPManager::kOpenFileRO = {
    &FTPManager::_openFileROBegin, &FTPManager::_openFileROAckOrNak, &FTPManager::_openFileROTimeout};
const FTPManager::OperationState FTPManager::kBurstReadFile = {
    &FTPManager::_burstReadFileBegin, &FTPManager::_burstReadFileAckOrNak, &FTPManager::_burstReadFileTimeout};
const FTPManager::OperationState FTPManager::kFillMissingBlocks = {
    &FTPManager::_fillMissingBlocksBegin, &FTPManager::_fillMissingBlocksAckOrNak,
    &FTPManager::_fillMissingBlocksTimeout};
const FTPManager::OperationState FTPManager::kResetSessions = {
    &FTPManager::_resetSessionsBegin, &FTPManager::_resetSessionsAckOrNak, &FTPManager::_resetSessionsTimeout};
const FTPManager::OperationState FTPManager::kTerminateSession = {
    &FTPManager::_terminateSessionBegin, &FTPManager::_terminateSessionAckOrNak,
    &FTPManager::_terminateSessionTimeout};
const FTPManager::OperationState FTPManager::kCreateFile = {
    &FTPManager::_createFileBegin, &FTPManager::_createFileAckOrNak, &FTPManager::_createFileTimeout};
const FTPManager::OperationState FTPManager::kWriteFile = {
    &FTPManager::_writeFileBegin, &FTPManager::_writeFileAckOrNak, &FTPManager::_writeFileTimeout};
const FTPManager::OperationState FTPManager::kTerminateUploadSession = {
    &FTPManager::_terminateUploadSessionBegin, &FTPManager::_terminateUploadSessionAckOrNak,
    &FTPManager::_terminateUploadSessionTimeout};
const FTPManager::OperationState FTPManager::kRemovePartialUpload = {
    &FTPManager::_removePartialUploadBegin, &FTPManager::_removePartialUploadAckOrNak,
    &FTPManager::_removePartialUploadTimeout};
const FTPManager::OperationState FTPManager::kListDirectory = {
    &FTPManager::_listDirectoryBegin, &FTPManager::_listDirectoryAckOrNak, &FTPManager::_listDirectoryTimeout};

const FTPManager::PathRemoval FTPManager::kFileRemoval = {
    "delete file",
    MavlinkFTP::kCmdRemoveFile,
    &FTPManager::_deleteState,
    {&FTPManager::_deleteFileBegin, &FTPManager::_deleteFileAckOrNak, &FTPManager::_deleteFileTimeout},
    &FTPManager::_deleteCompleteNoError,
    "_deleteFileAckOrNak",
    QT_TRANSLATE_NOOP("FTPManager", "Delete failed"),
    &FTPManager::deleteComplete,
};
const FTPManager::PathRemoval FTPManager::kDirectoryRemoval = {
    "remove directory",
    MavlinkFTP::kCmdRemoveDirectory,
    &FTPManager::_removeDirectoryState,
    {&FTPManager::_removeDirectoryBegin, &FTPManager::_removeDirectoryAckOrNak,
     &FTPManager::_removeDirectoryTimeout},
    &FTPManager::_removeDirectoryCompleteNoError,
    "_removeDirectoryAckOrNak",
    QT_TRANSLATE_NOOP("FTPManager", "Remove directory failed"),
    &FTPManager::removeDirectoryComplete,
};

// ---- Download -----------------------------------------------------------------------------

void FTPManager::_resetDownloadState()
{
    _downloadState.sessionId = 0;
    _downloadState.sessionOpen = false;
    _downloadState.vehicleEnd = std::numeric_limits<uint32_t>::max();
    _downloadState.openResets = 0;
    _downloadState.expectedOffset = 0;
    _downloadState.bytesWritten = 0;
    _downloadState.retryCount = 0;
    _downloadState.fileSize = 0;
    _downloadState.fullPathOnVehicle.clear();
    _downloadState.fileName.clear();
    _downloadState.pendingErrorMsg.clear();
    _downloadState.missingData.clear();
    _downloadState.reads.clear();
    _downloadState.burstBytes = 0;
    _downloadState.burstActivityMsecs = 0;
    _downloadState.readActivityMsecs = 0;
    _downloadState.readCopySentMsecs.clear();
    _downloadState.readAnswerMsecs = 0;
    _downloadState.fastestAnswerMsecs = -1;
    _downloadState.file.close();
}

bool FTPManager::download(uint8_t fromCompId, const QString &fromURI, const QString &toDir, const QString &fileName,
                          bool checkSize)
{
    qCDebug(FTPManagerLog) << "Download fromCompId:" << fromCompId << "fromURI:" << fromURI << "toDir:" << toDir
                           << "fileName:" << fileName;
    if (_refuseWhenBusy("download")) {
        return false;
    }

    _resetDownloadState();
    _downloadState.toDir.setPath(toDir);
    _downloadState.checkSize = checkSize;

    QString path;
    uint8_t compId = 1;
    if (!_resolveRemotePath(fromCompId, fromURI, &path, &compId)) {
        return false;
    }

    QString name = fileName;
    if (name.isEmpty()) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        name = slash < 0 ? path : path.mid(slash + 1);
    }
    // Other services pass names taken from the vehicle: the file must stay inside the folder.
    const QString folder = QDir::cleanPath(QDir(toDir).absolutePath());
    const QString target = QDir::cleanPath(QDir(folder).absoluteFilePath(name));
    if (!isSafeLocalFileName(name) || QFileInfo(target).absolutePath() != folder) {
        qCWarning(FTPManagerLog) << "Cannot download. Unsafe local file name" << name;
        return false;
    }

    _downloadState.fullPathOnVehicle = path;
    _downloadState.fileName = name;
    return _startOperation(compId, {kOpenFileRO, kBurstReadFile, kFillMissingBlocks, kResetSessions,
                                    {&FTPManager::_downloadCompleteNoError}});
}

void FTPManager::_openFileROBegin()
{
    _sendRequest(MavlinkFTP::kCmdOpenFileRO, _downloadState.fullPathOnVehicle);
}

void FTPManager::_openFileROAckOrNak(const Request *ackOrNak)
{
    if (!_acceptSingleReply(ackOrNak, MavlinkFTP::kCmdOpenFileRO, "_openFileROAckOrNak")) {
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspNak) {
        const uint8_t code = ackOrNak->data[0];
        if ((code == MavlinkFTP::kErrFail || code == MavlinkFTP::kErrNoSessionsAvailable) && ackOrNak->hdr.size == 1
            && _downloadState.openResets < kMaxOpenResets) {
            // The vehicle still holds a session, most likely ours: an earlier open whose Ack was
            // lost, or an earlier download's. Its sessions are reset and the open sent again.
            ++_downloadState.openResets;
            qCDebug(FTPManagerLog) << "_openFileROAckOrNak: open refused (" << _nakErrorText(ackOrNak)
                                   << "), sessions reset before the open is sent again:" << _downloadState.openResets;
            _downloadState.retryCount = 0;
            _replaceStates({kResetSessions, kOpenFileRO, kBurstReadFile, kFillMissingBlocks, kResetSessions,
                            {&FTPManager::_downloadCompleteNoError}});
            return;
        }
        _downloadComplete(tr("Download failed") + QStringLiteral(": ") + _nakErrorText(ackOrNak));
        return;
    }
    if (ackOrNak->hdr.size != sizeof(uint32_t)) {
        qCDebug(FTPManagerLog) << "_openFileROAckOrNak: Ack ack->hdr.size != sizeof(uint32_t)";
        _downloadComplete(tr("Download failed"));
        return;
    }
    _downloadState.retryCount = 0;
    _downloadState.sessionId = ackOrNak->hdr.session;
    _downloadState.sessionOpen = true;
    std::memcpy(&_downloadState.fileSize, ackOrNak->data, sizeof(uint32_t));
    _downloadState.expectedOffset = 0;
    _downloadState.file.setFileName(_downloadState.toDir.absoluteFilePath(_downloadState.fileName));
    if (!_downloadState.file.open(QFile::WriteOnly | QFile::Truncate)) {
        qCDebug(FTPManagerLog) << "_openFileROAckOrNak: Ack _downloadState.file open failed"
                               << _downloadState.file.errorString();
        // The vehicle holds a session for this file now: close it before failing.
        _downloadFailed(tr("Download failed"));
        return;
    }
    _advanceState();
}

void FTPManager::_openFileROTimeout()
{
    // Sent again with a fresh number. A session opened for a request whose Ack was lost is
    // closed by the Reset Sessions at the end.
    if (++_downloadState.retryCount <= kMaxTransferRetries) {
        _openFileROBegin();
    } else {
        _downloadComplete(tr("Download failed"));
    }
}

void FTPManager::_sendBurst(int tries)
{
    DownloadState &state = _downloadState;
    state.burstBytes = 0;
    state.burstTries = tries;
    state.probeReplySeqs.clear();
    state.probeAnswered = false;
    Request request = _request(MavlinkFTP::kCmdBurstReadFile, state.sessionId, state.expectedOffset);
    request.hdr.size = MavlinkFTP::kMaxDataLength;
    _sendRequestExpectAck(&request);
    state.burstFirstSeq = _expectedSeqNumber;
    state.burstNextSeq = _expectedSeqNumber;
    state.burstActivityMsecs = _lastSentMsecs;
    // The burst's packets count on from the request's number. Reads asked for while it streams
    // take numbers past all of them: a vehicle that takes a request carrying the number of its
    // last reply for a repeat would send that packet again instead of the piece.
    // Without a size, the burst may run long.
    const uint32_t rest = state.fileSize > state.expectedOffset ? state.fileSize - state.expectedOffset : 0;
    const uint32_t span = state.fileSize == 0 ? 16384 : qMin<uint32_t>(rest / MavlinkFTP::kMaxDataLength + 2, 16384);
    _expectedSeqNumber = uint16_t(_expectedSeqNumber + span);
    _armDownloadTimer();
}

bool FTPManager::_writeDownloadData(const Request *reply, int size)
{
    const qint64 length = size < 0 ? qint64(reply->hdr.size) : qMin<qint64>(size, reply->hdr.size);
    // Packets mostly follow each other: a seek only where one does not, so that writes stay
    // buffered instead of costing a flush per packet.
    QFile &file = _downloadState.file;
    if ((file.pos() != qint64(reply->hdr.offset) && !file.seek(reply->hdr.offset))
        || file.write(reinterpret_cast<const char *>(reply->data), length) != length) {
        _downloadFailed(tr("Download failed: Error saving file"));
        return false;
    }
    _downloadState.bytesWritten += uint32_t(length);
    return true;
}

void FTPManager::_burstReadFileAckOrNak(const Request *ackOrNak)
{
    if (ackOrNak->hdr.req_opcode == MavlinkFTP::kCmdReadFile) {
        if (_burstProbeReply(ackOrNak)) {
            return;
        }
        // A gap asked for while the burst streams.
        if (_readReply(ackOrNak)) {
            _sendGapReads();
            _armDownloadTimer();
        }
        return;
    }
    DownloadState &state = _downloadState;
    if (!_replyMatches(ackOrNak, MavlinkFTP::kCmdBurstReadFile, state.sessionId, "_burstReadFileAckOrNak")
        || (ackOrNak->hdr.opcode != MavlinkFTP::kRspAck && ackOrNak->hdr.opcode != MavlinkFTP::kRspNak)) {
        return;
    }
    // Packets of an earlier burst still carry data, but only the current one's end ends it.
    // Whatever burst it belongs to, the vehicle is busy sending it: reads wait behind it.
    state.burstActivityMsecs = OBKClock::nowMsecs();
    _renewReadTries();
    // (A vehicle may send more packets than the size it announced: they count on past the span.)
    const bool current = uint16_t(ackOrNak->hdr.seqNumber - state.burstFirstSeq) < 32768;
    const bool inOrder = ackOrNak->hdr.seqNumber == state.burstNextSeq;
    if (current && uint16_t(ackOrNak->hdr.seqNumber - state.burstNextSeq) < 32768) {
        state.burstNextSeq = uint16_t(ackOrNak->hdr.seqNumber + 1);
    }

    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspNak) {
        if (!current) {
            // ArduPilot marks the packet that reaches the end as the burst's last, and its EOF
            // Nak (with the end's offset) follows: by then a burst at the end has been asked for,
            // whose refusal need not be waited for.
            if (ackOrNak->data[0] == MavlinkFTP::kErrEOF && ackOrNak->hdr.offset != 0
                && ackOrNak->hdr.offset == state.expectedOffset && state.burstBytes == 0) {
                _noteVehicleEnd(state.expectedOffset);
                _endBurst(false);
            }
            return;
        }
        if (ackOrNak->data[0] != MavlinkFTP::kErrEOF) {
            qCDebug(FTPManagerLog) << "_burstReadFileAckOrNak: Nak -" << _nakErrorText(ackOrNak);
            _downloadRefused(ackOrNak);
        } else if (inOrder) {
            // Nothing was lost before the end: the file ends here.
            _noteVehicleEnd(state.expectedOffset);
            _endBurst(false);
        } else if (state.fileSize != 0) {
            // Packets before the end were lost: with the size known, the tail is filled in
            // together with the other gaps. The Nak's offset (where a vehicle puts it) says where
            // the file ends, short of an announced size that was only an upper bound: fill-in
            // reads past it are refused.
            if (ackOrNak->hdr.offset > state.expectedOffset && ackOrNak->hdr.offset <= state.fileSize) {
                _noteVehicleEnd(ackOrNak->hdr.offset);
            }
            _endBurst(true);
        } else {
            _sendBurst(0);
        }
        return;
    }

    const uint32_t offset = ackOrNak->hdr.offset;
    if (offset < state.expectedOffset) {
        // A packet of an earlier burst: it may bring a gap a read waits for.
        const int index = _readForBurstPacket(ackOrNak);
        if (index >= 0) {
            qCDebug(FTPManagerLog) << "_burstReadFileAckOrNak: earlier packet answers the read at" << offset;
            if (_takeReadData(state.reads.takeAt(index), ackOrNak)) {
                _sendGapReads();
                _armDownloadTimer();
            }
            return;
        }
        qCDebug(FTPManagerLog) << "_burstReadFileAckOrNak: offset already received:expected" << offset
                               << state.expectedOffset;
        return;
    }
    // Data past the announced end would grow a huge sparse file and as many gap reads: the
    // packet counts as received, its data is dropped, and it ends the burst when it says so.
    const quint64 end = quint64(offset) + ackOrNak->hdr.size;
    if (state.fileSize != 0 && end > state.fileSize) {
        qCDebug(FTPManagerLog) << "_burstReadFileAckOrNak: data beyond the file size, dropped" << offset;
        if (ackOrNak->hdr.burstComplete && current) {
            _endBurst(false);
        } else {
            _armDownloadTimer();
        }
        return;
    }
    // Without a size nothing bounds a gap, and a piece at 0xFFFFFF00 would make a 4 GiB file:
    // only the piece that follows is taken, and offsets never pass 32 bits. After a burst whose
    // end brought nothing usable, the burst is asked again from the last piece taken.
    if (state.fileSize == 0 && (offset != state.expectedOffset || end > std::numeric_limits<uint32_t>::max())) {
        qCDebug(FTPManagerLog) << "_burstReadFileAckOrNak: data that does not follow, dropped" << offset
                               << state.expectedOffset;
        if (!ackOrNak->hdr.burstComplete || !current) {
            _armDownloadTimer();
        } else if (state.burstBytes != 0) {
            _sendBurst(0);
        } else if (state.burstTries + 1 > kMaxTransferRetries) {
            _downloadFailed(tr("Download failed"));
        } else {
            _sendBurst(state.burstTries + 1);
        }
        return;
    }
    if (offset > state.expectedOffset) {
        state.missingData.append({state.expectedOffset, offset - state.expectedOffset});
    }
    if (!_writeDownloadData(ackOrNak)) {
        return;
    }
    state.burstBytes += ackOrNak->hdr.size;
    state.expectedOffset = uint32_t(end);
    _emitProgress(state.bytesWritten, state.fileSize);
    if (state.fileSize != 0 && end >= _readEnd()) {
        // The last byte is in: the end-of-file reply (which may be lost) is not waited for.
        _endBurst(false);
        return;
    }
    // A gap is asked for as soon as a later packet shows it, before the next burst: the vehicle
    // answers once the packets it is sending are out.
    _sendGapReads();
    if (ackOrNak->hdr.burstComplete && current) {
        _sendBurst(0);
    } else {
        _armDownloadTimer();
    }
}

void FTPManager::_sendBurstProbe()
{
    DownloadState &state = _downloadState;
    Request request = _request(MavlinkFTP::kCmdReadFile, state.sessionId, state.expectedOffset);
    request.hdr.size = MavlinkFTP::kMaxDataLength;
    _sendRequestExpectAck(&request);
    state.probeReplySeqs.append(_expectedSeqNumber);
    state.probeSentMsecs = _lastSentMsecs;
}

qint64 FTPManager::_vehicleActivityMsecs() const
{
    return qMax(_downloadState.burstActivityMsecs, _downloadState.readActivityMsecs);
}

bool FTPManager::_burstProbeDue() const
{
    const DownloadState &state = _downloadState;
    return !state.probeAnswered && state.probeReplySeqs.size() < kBurstProbes && state.burstBytes == 0
        && state.expectedOffset < qMin(state.fileSize, _readEnd());
}

qint64 FTPManager::_burstProbeDueMsecs() const
{
    const DownloadState &state = _downloadState;
    const qint64 wait = _retryWaitMsecs(int(state.probeReplySeqs.size()));
    return state.probeReplySeqs.isEmpty() ? state.burstActivityMsecs + wait : state.probeSentMsecs + wait;
}

bool FTPManager::_burstProbeReply(const Request *reply)
{
    DownloadState &state = _downloadState;
    if (!state.probeReplySeqs.contains(reply->hdr.seqNumber)
        || !_replyMatches(reply, MavlinkFTP::kCmdReadFile, state.sessionId, "_burstProbeReply")) {
        return false;
    }
    state.probeReplySeqs.removeOne(reply->hdr.seqNumber);
    if (std::exchange(state.probeAnswered, true)) {
        // Another probe's answer came first: this one brings nothing new.
        _armDownloadTimer();
        return true;
    }
    _renewReadTries();
    if (reply->hdr.opcode == MavlinkFTP::kRspNak && reply->data[0] == MavlinkFTP::kErrEOF && state.burstBytes == 0) {
        // Nothing at the burst's first piece: the file ends there, short of the size announced
        // (the burst's own EOF Nak was lost).
        _noteVehicleEnd(state.expectedOffset);
        _endBurst(false);
        return true;
    }
    // The vehicle answers in order: with nothing of the burst before this answer, the burst
    // request was lost. The piece is kept and the rest asked for again now. Once any of the
    // burst came, the burst brings the piece itself.
    const quint64 end = quint64(reply->hdr.offset) + reply->hdr.size;
    if (state.burstBytes != 0 || reply->hdr.opcode != MavlinkFTP::kRspAck || reply->hdr.offset != state.expectedOffset
        || reply->hdr.size == 0 || end > state.fileSize) {
        _armDownloadTimer();
        return true;
    }
    qCDebug(FTPManagerLog) << "_burstProbeReply: burst request lost, asked again at" << end;
    if (!_writeDownloadData(reply)) {
        return true;
    }
    state.expectedOffset = uint32_t(end);
    _emitProgress(state.bytesWritten, state.fileSize);
    if (end >= _readEnd()) {
        _endBurst(false);
    } else {
        _sendBurst(0);
    }
    return true;
}

void FTPManager::_endBurst(bool tailMissing)
{
    // Up to the size announced: the pieces are read whole even where the vehicle has told the
    // end before it (ArduPilot refuses a read of fewer than 239 bytes with errno 22), and none
    // starts past that end.
    DownloadState &state = _downloadState;
    if (tailMissing && state.fileSize != 0 && state.expectedOffset < _readEnd()) {
        state.missingData.append({state.expectedOffset, state.fileSize - state.expectedOffset});
        state.expectedOffset = state.fileSize;
    }
    _advanceState();
}

uint32_t FTPManager::_readEnd() const
{
    const uint32_t announced = _downloadState.fileSize == 0 ? std::numeric_limits<uint32_t>::max() : _downloadState.fileSize;
    return qMin(announced, _downloadState.vehicleEnd);
}

void FTPManager::_noteVehicleEnd(uint32_t end)
{
    DownloadState &state = _downloadState;
    if (end >= state.vehicleEnd) {
        return;
    }
    qCDebug(FTPManagerLog) << "_noteVehicleEnd: the file ends at" << end << "of an announced" << state.fileSize;
    state.vehicleEnd = end;
    // Reads in flight past it are answered with a refusal, taken as the end as well. A gap that
    // starts before it is read whole: its answer stops at the end.
    state.missingData.removeIf([end](const MissingData &gap) { return gap.offset >= end; });
}

void FTPManager::_downloadTimeout()
{
    DownloadState &state = _downloadState;
    const qint64 now = OBKClock::nowMsecs();
    const bool bursting = _operationStates[_currentStateIndex].ackOrNak == &FTPManager::_burstReadFileAckOrNak;
    if (bursting && _burstProbeDue() && now >= _burstProbeDueMsecs()
        && now < state.burstActivityMsecs + _burstWaitMsecs(state.burstTries)) {
        _sendBurstProbe();
    } else if (bursting && now >= state.burstActivityMsecs + _burstWaitMsecs(state.burstTries)) {
        // The burst went quiet: its last packets, its end or the request itself were lost. A
        // short rest of the file is read like any other gap; a long one takes a new burst.
        const uint32_t end = _readEnd();
        const uint32_t rest = end > state.expectedOffset ? end - state.expectedOffset : 0;
        if (state.fileSize != 0 && state.bytesWritten != 0 && rest <= uint32_t(kTransferWindow) * MavlinkFTP::kMaxDataLength) {
            // The reads in flight are looked at by the next step.
            _endBurst(true);
            return;
        }
        if (state.burstBytes != 0) {
            _sendBurst(0);
        } else {
            const int tries = state.burstTries + 1;
            if (tries > kMaxTransferRetries) {
                _downloadFailed(tr("Download failed"));
                return;
            }
            _sendBurst(tries);
        }
    }

    // Every read past its wait is asked for again, oldest first.
    QList<uint16_t> overdue;
    for (const Transfer &read : std::as_const(state.reads)) {
        if (now >= qMax(read.sentMsecs, _vehicleActivityMsecs()) + _readWaitMsecs(read)) {
            overdue.append(read.replySeq);
        }
    }
    for (const uint16_t seq : std::as_const(overdue)) {
        const int index = _transferFor(state.reads, seq);
        if (index >= 0 && !_resendRead(index, true)) {
            return;
        }
    }
    _armDownloadTimer();
}

void FTPManager::_armDownloadTimer()
{
    const DownloadState &state = _downloadState;
    qint64 due = _nextOverdueMsecs(state.reads, _vehicleActivityMsecs(), true);
    if (_operationStates[_currentStateIndex].ackOrNak == &FTPManager::_burstReadFileAckOrNak) {
        due = qMin(due, state.burstActivityMsecs + _burstWaitMsecs(state.burstTries));
        if (_burstProbeDue()) {
            due = qMin(due, _burstProbeDueMsecs());
        }
    }
    _armAckTimerAt(due);
}

void FTPManager::_sendGapReads()
{
    const uint32_t end = _readEnd();
    while (_downloadState.reads.size() < kTransferWindow && !_downloadState.missingData.isEmpty()) {
        MissingData &gap = _downloadState.missingData.first();
        if (gap.offset >= end) {
            // Past where the vehicle said the file ends: it would only refuse the read.
            _downloadState.missingData.removeFirst();
            continue;
        }
        const MissingData piece{gap.offset, qMin<uint32_t>(gap.cBytesMissing, MavlinkFTP::kMaxDataLength),
                                gap.afterShortAnswer};
        gap.afterShortAnswer = false;
        gap.offset += piece.cBytesMissing;
        gap.cBytesMissing -= piece.cBytesMissing;
        if (gap.cBytesMissing == 0) {
            _downloadState.missingData.removeFirst();
        }
        _sendRead(piece);
    }
}

void FTPManager::_fillMissingBlocksWorker()
{
    // Keep the window full: each reply makes room for the next piece.
    _sendGapReads();
    if (!_downloadState.reads.isEmpty()) {
        _armDownloadTimer();
        return;
    }
    if (_downloadState.checkSize && _downloadState.bytesWritten != _downloadState.fileSize) {
        qCDebug(FTPManagerLog) << "_fillMissingBlocksWorker: no missing blocks but file still incomplete - bytesWritten:fileSize"
                               << _downloadState.bytesWritten << _downloadState.fileSize;
        _downloadFailed(tr("Download failed"));
    } else {
        _advanceState();
    }
}

void FTPManager::_sendRead(const MissingData &piece, int retries, int earlierReplySeq)
{
    Request request = _request(MavlinkFTP::kCmdReadFile, _downloadState.sessionId, piece.offset);
    // A whole packet, whatever the piece: ArduPilot refuses a read of fewer than 239 bytes
    // (errno 22) anywhere in its parameter file, and the size it announces lies past the file's
    // end. The vehicle answers with what the file holds; only the piece is taken of it.
    request.hdr.size = MavlinkFTP::kMaxDataLength;
    _sendRequestExpectAck(&request);
    // A read asked for while a burst streams waits its turn behind the burst, and one sent behind
    // other reads behind them: only a read with nothing ahead of it measures the link. A copy sent
    // again does too, when the answer names it (one to an earlier copy is not taken): reads are
    // mostly asked for during the burst or again, and one slow sample once kept every wait of a
    // download at 75 ms on a link that answered in 2.
    const bool bursting = _operationStates[_currentStateIndex].ackOrNak == &FTPManager::_burstReadFileAckOrNak;
    const bool alone = _downloadState.reads.isEmpty();
    _downloadState.reads.append({_expectedSeqNumber, earlierReplySeq, piece.offset, piece.cBytesMissing, retries,
                                 _lastSentMsecs, !bursting && alone, piece.afterShortAnswer});
    // Answers to reads sent while a burst streams wait behind it: they tell nothing of how long
    // a read takes once the burst is out.
    if (!bursting) {
        QHash<uint16_t, qint64> &sent = _downloadState.readCopySentMsecs;
        if (sent.size() >= 4096) {
            sent.clear();
        }
        sent.insert(_expectedSeqNumber, _lastSentMsecs);
    }
}

bool FTPManager::_resendRead(int index, bool countTry)
{
    const Transfer read = _downloadState.reads.takeAt(index);
    const int retries = read.retries + (countTry ? 1 : 0);
    if (retries > kMaxTransferRetries) {
        qCDebug(FTPManagerLog) << "_fillMissingBlocks: retries exceeded at offset" << read.offset;
        _downloadFailed(tr("Download failed"));
        return false;
    }
    qCDebug(FTPManagerLog) << "_fillMissingBlocks: read again at offset" << read.offset << "retry" << retries;
    _sendRead({read.offset, read.size, read.afterShortAnswer}, retries, read.replySeq);
    return true;
}

void FTPManager::_renewReadTries()
{
    for (Transfer &read : _downloadState.reads) {
        read.retries = 0;
    }
}

bool FTPManager::_readReply(const Request *ackOrNak)
{
    if (!_replyMatches(ackOrNak, MavlinkFTP::kCmdReadFile, _downloadState.sessionId, "_readReply")) {
        return true;
    }
    // Even an answer no read waits for any more (its piece already in) shows the vehicle is there.
    _renewReadTries();
    const qint64 now = OBKClock::nowMsecs();
    _downloadState.readActivityMsecs = now;
    if (ackOrNak->hdr.opcode != MavlinkFTP::kRspAck && ackOrNak->hdr.opcode != MavlinkFTP::kRspNak) {
        qCDebug(FTPManagerLog) << "_readReply: neither Ack nor Nak, seqNumber" << ackOrNak->hdr.seqNumber;
        return true;
    }
    bool earlierCopy = false;
    int index = _transferFor(_downloadState.reads, ackOrNak->hdr.seqNumber, &earlierCopy);
    if (index < 0) {
        // A vehicle slowed down answers after the next copies went out: the answer to any copy
        // is as good as the answer to the last, so a read is not sent on and on chasing its own
        // answers. A piece already in was answered before: its later answers are dropped.
        index = _readForPiece(ackOrNak);
        earlierCopy = true;
        if (index < 0) {
            qCDebug(FTPManagerLog) << "_readReply: no read waits for seqNumber" << ackOrNak->hdr.seqNumber << "offset"
                                   << ackOrNak->hdr.offset;
            return true;
        }
        qCDebug(FTPManagerLog) << "_readReply: answer to an earlier copy of the read at" << ackOrNak->hdr.offset;
    }
    const auto copySent = _downloadState.readCopySentMsecs.constFind(ackOrNak->hdr.seqNumber);
    if (copySent != _downloadState.readCopySentMsecs.constEnd()) {
        // An answer to an earlier copy shows the read was sent again too soon: reads wait at least
        // that long from then on. Answers to the last copy let the wait come down again.
        const int took = int(qMin<qint64>(now - copySent.value(), std::numeric_limits<int>::max()));
        _noteAnswerTime(took);
        int &answerMsecs = _downloadState.readAnswerMsecs;
        answerMsecs = earlierCopy ? qMax(answerMsecs, took) : (answerMsecs + qMin(answerMsecs, took)) / 2;
    }
    const Transfer read = _downloadState.reads.takeAt(index);
    if (read.timed && !earlierCopy) {
        _noteRoundTrip(read.sentMsecs);
    }
    // The vehicle answers in order: reads sent before this one and still unanswered were lost
    // on the way, or their answers were. They are asked for again now, not after a time-out.
    // (An answer to a repeated read's earlier copy says nothing of the reads sent since.)
    if (!earlierCopy) {
        for (int earlier = 0; earlier < index; ++earlier) {
            if (!_resendRead(0, false)) {
                return false;
            }
        }
    }

    const auto dropPast = [this, &read] {
        // The file ends before this piece: nothing at or past it is read.
        const auto past = [&read](const auto &entry) { return entry.offset >= read.offset; };
        _downloadState.missingData.removeIf(past);
        _downloadState.reads.removeIf(past);
    };
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspNak) {
        // A read of the rest of a piece answered short starts where the file ends: ArduPilot
        // refuses one that asks for fewer than 239 bytes there with errno 22 rather than EOF.
        const bool endOfFile = ackOrNak->data[0] == MavlinkFTP::kErrEOF
            || (ackOrNak->data[0] == MavlinkFTP::kErrFailErrno && (read.afterShortAnswer || read.offset >= _readEnd()));
        if (!endOfFile) {
            qCDebug(FTPManagerLog) << "_readReply: Nak -" << _nakErrorText(ackOrNak);
            _downloadRefused(ackOrNak);
            return false;
        }
        dropPast();
        _noteVehicleEnd(read.offset);
        return true;
    }

    const quint64 end = quint64(ackOrNak->hdr.offset) + ackOrNak->hdr.size;
    const bool beyondEnd = _downloadState.fileSize != 0 && end > _downloadState.fileSize;
    if (ackOrNak->hdr.offset != read.offset || beyondEnd) {
        qCDebug(FTPManagerLog) << "_readReply: offset mismatch" << ackOrNak->hdr.offset << read.offset;
        _downloadState.reads.prepend(read);
        return _resendRead(0, true);
    }
    if (ackOrNak->hdr.size == 0) {
        // An empty piece is the end of the file, as an EOF Nak would say.
        dropPast();
        return true;
    }
    return _takeReadData(read, ackOrNak);
}

int FTPManager::_readForPiece(const Request *reply) const
{
    const bool nak = reply->hdr.opcode == MavlinkFTP::kRspNak;
    if (nak && reply->hdr.offset == 0) {
        // ArduPilot's Naks to reads all carry offset 0: one to a read past the end, sent before
        // the end was known, would pass for the answer to a read of the file's first piece.
        return -1;
    }
    for (int i = 0; i < _downloadState.reads.size(); ++i) {
        const Transfer &read = _downloadState.reads.at(i);
        if (read.offset == reply->hdr.offset && (nak || reply->hdr.size != 0)) {
            return i;
        }
    }
    return -1;
}

bool FTPManager::_takeReadData(const Transfer &read, const Request *reply)
{
    // The answer may run past the piece (a read asks for a whole packet): what follows is
    // another piece's, in already or read on its own.
    if (!_writeDownloadData(reply, int(read.size))) {
        return false;
    }
    if (reply->hdr.size < read.size) {
        _downloadState.missingData.prepend({read.offset + reply->hdr.size, read.size - reply->hdr.size, true});
    }
    _emitProgress(_downloadState.bytesWritten, _downloadState.fileSize);
    return true;
}

int FTPManager::_readForBurstPacket(const Request *reply) const
{
    const quint64 end = quint64(reply->hdr.offset) + reply->hdr.size;
    if (reply->hdr.opcode != MavlinkFTP::kRspAck || reply->hdr.session != _downloadState.sessionId
        || (_downloadState.fileSize != 0 && end > _downloadState.fileSize)) {
        return -1;
    }
    return _readForPiece(reply);
}

void FTPManager::_fillMissingBlocksAckOrNak(const Request *ackOrNak)
{
    if (ackOrNak->hdr.req_opcode == MavlinkFTP::kCmdBurstReadFile && ackOrNak->hdr.session == _downloadState.sessionId) {
        // The rest of a burst asked for twice: the vehicle answers the reads once it is out. A
        // packet of it may bring a piece a read waits for.
        _downloadState.burstActivityMsecs = OBKClock::nowMsecs();
        _renewReadTries();
        const int index = _readForBurstPacket(ackOrNak);
        if (index >= 0) {
            qCDebug(FTPManagerLog) << "_fillMissingBlocksAckOrNak: burst packet answers the read at" << ackOrNak->hdr.offset;
            if (_takeReadData(_downloadState.reads.takeAt(index), ackOrNak)) {
                _fillMissingBlocksWorker();
            }
        }
        return;
    }
    if (ackOrNak->hdr.req_opcode != MavlinkFTP::kCmdReadFile) {
        qCDebug(FTPManagerLog) << "_fillMissingBlocksAckOrNak: disregarding reply to" << ftpOpName(ackOrNak->hdr.req_opcode);
        return;
    }
    if (_readReply(ackOrNak)) {
        _fillMissingBlocksWorker();
    }
}

void FTPManager::_resetSessionsBegin()
{
    _sendRequest(MavlinkFTP::kCmdResetSessions);
    // After a download the file is whole: the reset only tidies up (it is not sent again), and a
    // lost one must not hold the file back. It waits a few times the quickest answer this
    // download had, within the time-out sized to the link: that estimate carries every slow
    // answer of the connect and of this download, and a lost reset once waited 190 ms of it on a
    // link that answered in 2. With the round trip unknown (the open answered only to an earlier
    // copy), it waited a whole second before it was bounded.
    if (_downloadState.file.isOpen() && !_fixedAckTimeout) {
        const LinkRoundTrip *roundTrip = _roundTrip();
        qint64 wait = roundTrip->known() ? roundTrip->timeoutMsecs(kMinOverdueMsecs, _ackTimeoutCeiling, _ackTimeoutCeiling)
                                         : qMin(kUnknownOverdueMsecs, _ackTimeoutCeiling);
        if (_downloadState.fastestAnswerMsecs >= 0) {
            wait = qMin(wait, qMax<qint64>(kMinOverdueMsecs, kResetAnswerMultiple * _downloadState.fastestAnswerMsecs));
        }
        _ackTimer->start(int(wait));
    }
}

void FTPManager::_resetSessionsAckOrNak(const Request *ackOrNak)
{
    if (_acceptCleanupReply(ackOrNak, MavlinkFTP::kCmdResetSessions, "_resetSessionsAckOrNak")) {
        _advanceState();
    }
}

void FTPManager::_resetSessionsTimeout()
{
    _advanceState();
}

void FTPManager::_terminateSessionBegin()
{
    _sendRequest(MavlinkFTP::kCmdTerminateSession, {}, _downloadState.sessionId);
}

void FTPManager::_terminateSessionAckOrNak(const Request *ackOrNak)
{
    if (_acceptCleanupReply(ackOrNak, MavlinkFTP::kCmdTerminateSession, "_terminateSessionAckOrNak")) {
        _advanceState();
    }
}

void FTPManager::_terminateSessionTimeout()
{
    if (++_downloadState.retryCount <= kMaxRetries) {
        _terminateSessionBegin();
    } else {
        _downloadComplete(tr("Download failed"));
    }
}

void FTPManager::_downloadCompletePendingError()
{
    const QString errorMsg = _downloadState.pendingErrorMsg;
    _downloadState.pendingErrorMsg.clear();
    _downloadComplete(errorMsg);
}

void FTPManager::_downloadComplete(const QString &errorMsgIn)
{
    QString errorMsg = errorMsgIn;
    const QString file = _downloadState.toDir.absoluteFilePath(_downloadState.fileName);
    _endOperation();
    if (_downloadState.file.isOpen()) {
        // The last packets may still wait in the write buffer: a disk that refuses them now
        // fails the download rather than leaving a short file reported as complete.
        if (errorMsg.isEmpty() && !_downloadState.file.flush()) {
            errorMsg = tr("Download failed: Error saving file");
        }
        _downloadState.file.close();
        if (!errorMsg.isEmpty()) {
            (void)_downloadState.file.remove();
        }
    }
    qCDebug(FTPManagerLog) << "_downloadComplete" << file << errorMsg;
    emit downloadComplete(file, errorMsg);
}

void FTPManager::_closeDownloadSession(BeginFn complete)
{
    _downloadState.retryCount = 0;
    _replaceStates({kTerminateSession, {complete}});
}

void FTPManager::_downloadFailed(const QString &errorMsg)
{
    if (!_downloadState.sessionOpen) {
        _downloadComplete(errorMsg);
        return;
    }
    _downloadState.pendingErrorMsg = errorMsg;
    _closeDownloadSession(&FTPManager::_downloadCompletePendingError);
}

void FTPManager::_downloadRefused(const Request *nak)
{
    // The vehicle holds no such session: a Terminate Session for it would only be waited out, up
    // to four sends and a second, before the load could fall back or try again.
    if (nak->data[0] == MavlinkFTP::kErrInvalidSession) {
        _downloadState.sessionOpen = false;
    }
    _downloadFailed(tr("Download failed"));
}

void FTPManager::cancelDownload()
{
    if (_downloadState.fileSize == 0 || !_downloadState.file.isOpen()) {
        return;
    }
    _closeDownloadSession(&FTPManager::_downloadCompleteAborted);
}

// ---- Upload -------------------------------------------------------------------------------

void FTPManager::_resetUploadState()
{
    _uploadState.sessionId = 0;
    _uploadState.bytesWritten = 0;
    _uploadState.fileSize = 0;
    _uploadState.lastChunkSize = 0;
    _uploadState.nextOffset = 0;
    _uploadState.writes.clear();
    _uploadState.file.close();
    _uploadState.fullPathOnVehicle.clear();
    _uploadState.localFilePath.clear();
    _uploadState.retryCount = 0;
    _uploadState.cancelled = false;
    _uploadState.pendingErrorMsg.clear();
}

bool FTPManager::upload(uint8_t toCompId, const QString &toURI, const QString &fromFile)
{
    qCDebug(FTPManagerLog) << "upload fromFile:" << fromFile << "toURI:" << toURI << "toCompId:" << toCompId;
    if (_refuseWhenBusy("upload")) {
        return false;
    }
    const QFileInfo info(fromFile);
    if (!info.exists() || !info.isFile()) {
        qCWarning(FTPManagerLog) << "Cannot upload. Source file missing" << fromFile;
        return false;
    }
    if (info.size() >= 4294967296LL) {
        qCWarning(FTPManagerLog) << "Cannot upload. File too large" << fromFile << info.size();
        return false;
    }

    _resetUploadState();
    _uploadState.localFilePath = fromFile;
    _uploadState.file.setFileName(fromFile);
    if (!_uploadState.file.open(QFile::ReadOnly)) {
        qCWarning(FTPManagerLog) << "Cannot upload. Failed to open file" << fromFile << _uploadState.file.errorString();
        _resetUploadState();
        return false;
    }
    _uploadState.fileSize = uint32_t(_uploadState.file.size());

    QString path;
    uint8_t compId = 1;
    if (!_resolveRemotePath(toCompId, toURI, &path, &compId)) {
        _resetUploadState();
        return false;
    }
    _uploadState.fullPathOnVehicle = path;
    return _startOperation(compId, {kCreateFile, kWriteFile, kResetSessions, {&FTPManager::_uploadCompleteState}});
}

void FTPManager::_createFileBegin()
{
    _sendRequest(MavlinkFTP::kCmdCreateFile, _uploadState.fullPathOnVehicle);
}

void FTPManager::_createFileAckOrNak(const Request *ackOrNak)
{
    if (!_acceptSingleReply(ackOrNak, MavlinkFTP::kCmdCreateFile, "_createFileAckOrNak")) {
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspNak) {
        const QString error =
            tr("Upload failed for: %1 - error: %2").arg(_uploadState.fullPathOnVehicle, _nakErrorText(ackOrNak));
        if (_uploadState.retryCount == 0) {
            _uploadComplete(error);
        } else {
            // A repeat refused (the file exists) may be refused because of the first, whose Ack
            // was lost: that file and its session go too.
            _uploadState.pendingErrorMsg = error;
            _cleanUpUpload(kResetSessions);
        }
        return;
    }
    _uploadState.retryCount = 0;
    _uploadState.sessionId = ackOrNak->hdr.session;
    _advanceState();
}

void FTPManager::_createFileTimeout()
{
    if (++_uploadState.retryCount <= kMaxRetries) {
        _createFileBegin();
        return;
    }
    // The vehicle may have made the file and a session whose Ack was lost. The session's id is
    // not known, so every session is reset before the emptied target is removed.
    _uploadState.pendingErrorMsg = tr("Upload failed for: %1 - no response from vehicle").arg(_uploadState.fullPathOnVehicle);
    _cleanUpUpload(kResetSessions);
}

void FTPManager::_writeFileWorker(bool firstRequest)
{
    if (!_uploadState.file.isOpen()) {
        _uploadFailed(tr("Upload failed for: %1 - file not open").arg(_uploadState.fullPathOnVehicle));
        return;
    }
    if (firstRequest) {
        _uploadState.writes.clear();
        _uploadState.nextOffset = _uploadState.bytesWritten;
    }
    while (_uploadState.writes.size() < kTransferWindow && _uploadState.nextOffset < _uploadState.fileSize) {
        const uint32_t chunk =
            qMin<uint32_t>(_uploadState.fileSize - _uploadState.nextOffset, MavlinkFTP::kMaxDataLength);
        if (!_sendWrite(_uploadState.nextOffset, chunk, 0)) {
            return;
        }
        _uploadState.nextOffset += chunk;
    }
    if (_uploadState.writes.isEmpty()) {
        _advanceState();
    } else {
        _armUploadTimer();
    }
}

void FTPManager::_armUploadTimer()
{
    const qint64 due = _nextOverdueMsecs(_uploadState.writes, 0);
    _armAckTimerAt(due);
}

bool FTPManager::_sendWrite(uint32_t offset, uint32_t size, int retries, int earlierReplySeq)
{
    Request request = _request(MavlinkFTP::kCmdWriteFile, _uploadState.sessionId, offset);
    if (!_uploadState.file.seek(offset)
        || _uploadState.file.read(reinterpret_cast<char *>(request.data), size) != qint64(size)) {
        _uploadFailed(tr("Upload failed for: %1 - error reading file").arg(_uploadState.fullPathOnVehicle));
        return false;
    }
    request.hdr.size = uint8_t(size);
    _uploadState.lastChunkSize = size;
    _sendRequestExpectAck(&request);
    _uploadState.writes.append(
        {_expectedSeqNumber, earlierReplySeq, offset, size, retries, _lastSentMsecs, earlierReplySeq < 0});
    return true;
}

bool FTPManager::_resendWrite(int index, bool countTry)
{
    const Transfer write = _uploadState.writes.takeAt(index);
    const int retries = write.retries + (countTry ? 1 : 0);
    if (retries > kMaxRetries) {
        _uploadFailed(tr("Upload failed for: %1 - no response from vehicle").arg(_uploadState.fullPathOnVehicle));
        return false;
    }
    qCDebug(FTPManagerLog) << "_writeFile: write again at offset" << write.offset << "retry" << retries;
    return _sendWrite(write.offset, write.size, retries, write.replySeq);
}

void FTPManager::_writeFileAckOrNak(const Request *ackOrNak)
{
    if (!_replyMatches(ackOrNak, MavlinkFTP::kCmdWriteFile, _uploadState.sessionId, "_writeFileAckOrNak")) {
        return;
    }
    bool earlierCopy = false;
    const int index = _transferFor(_uploadState.writes, ackOrNak->hdr.seqNumber, &earlierCopy);
    if (index < 0 || (ackOrNak->hdr.opcode != MavlinkFTP::kRspAck && ackOrNak->hdr.opcode != MavlinkFTP::kRspNak)) {
        qCDebug(FTPManagerLog) << "_writeFileAckOrNak: Disregarding Ack due to incorrect sequence" << ackOrNak->hdr.seqNumber;
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspNak) {
        _uploadFailed(tr("Upload failed for: %1 - error: %2").arg(_uploadState.fullPathOnVehicle, _nakErrorText(ackOrNak)));
        return;
    }
    if (ackOrNak->hdr.size != 0) {
        qCDebug(FTPManagerLog) << "_writeFileAckOrNak: unexpected ack size expected:actual 0" << ackOrNak->hdr.size;
    }
    const Transfer write = _uploadState.writes.takeAt(index);
    if (write.timed) {
        _noteRoundTrip(write.sentMsecs);
    }
    // Acks come in order: writes sent before this one and not acknowledged were lost. (An ack
    // of a repeated write's first copy says nothing of the writes sent since.)
    if (!earlierCopy) {
        for (int earlier = 0; earlier < index; ++earlier) {
            if (!_resendWrite(0, false)) {
                return;
            }
        }
    }
    _uploadState.bytesWritten += write.size;
    _uploadState.lastChunkSize = 0;
    _emitProgress(_uploadState.bytesWritten, _uploadState.fileSize);
    _writeFileWorker(false);
}

void FTPManager::_writeFileTimeout()
{
    // Every write past its wait is sent again, oldest first.
    const qint64 now = OBKClock::nowMsecs();
    QList<uint16_t> overdue;
    for (const Transfer &write : std::as_const(_uploadState.writes)) {
        if (now >= write.sentMsecs + _retryWaitMsecs(write.retries)) {
            overdue.append(write.replySeq);
        }
    }
    for (const uint16_t seq : std::as_const(overdue)) {
        const int index = _transferFor(_uploadState.writes, seq);
        if (index >= 0 && !_resendWrite(index, true)) {
            return;
        }
    }
    _armUploadTimer();
}

void FTPManager::_cleanUpUpload(const OperationState &closeSession)
{
    // A partial file must not stay on the vehicle under the real name: close the session,
    // remove the file, then report.
    _uploadState.retryCount = 0;
    _replaceStates({closeSession, kRemovePartialUpload, {&FTPManager::_uploadCompleteState}});
}

void FTPManager::_uploadFailed(const QString &errorMsg)
{
    _uploadState.pendingErrorMsg = errorMsg;
    _cleanUpUpload(kTerminateUploadSession);
}

void FTPManager::_terminateUploadSessionBegin()
{
    if (_uploadState.sessionId == 0) {
        qCWarning(FTPManagerLog) << "_terminateUploadSessionBegin: No session to terminate";
        _advanceState();
        return;
    }
    _sendRequest(MavlinkFTP::kCmdTerminateSession, {}, _uploadState.sessionId);
}

void FTPManager::_terminateUploadSessionAckOrNak(const Request *ackOrNak)
{
    // After a Nak the session is gone either way; the partial file is still removed.
    if (_acceptCleanupReply(ackOrNak, MavlinkFTP::kCmdTerminateSession, "_terminateUploadSessionAckOrNak")) {
        _uploadState.retryCount = 0;
        _advanceState();
    }
}

void FTPManager::_terminateUploadSessionTimeout()
{
    _retryCleanupStep(&FTPManager::_terminateUploadSessionBegin);
}

void FTPManager::_removePartialUploadBegin()
{
    _sendRequest(MavlinkFTP::kCmdRemoveFile, _uploadState.fullPathOnVehicle);
}

void FTPManager::_removePartialUploadAckOrNak(const Request *ackOrNak)
{
    if (_acceptCleanupReply(ackOrNak, MavlinkFTP::kCmdRemoveFile, "_removePartialUploadAckOrNak")) {
        _advanceState();
    }
}

void FTPManager::_removePartialUploadTimeout()
{
    _retryCleanupStep(&FTPManager::_removePartialUploadBegin);
}

void FTPManager::_retryCleanupStep(BeginFn resend)
{
    if (++_uploadState.retryCount <= kMaxRetries) {
        (this->*resend)();
    } else {
        _uploadState.retryCount = 0;
        _advanceState();
    }
}

void FTPManager::_uploadCompleteState()
{
    if (!_uploadState.pendingErrorMsg.isEmpty()) {
        _uploadComplete(_uploadState.pendingErrorMsg);
    } else if (_uploadState.cancelled) {
        _uploadComplete(tr("Aborted for: %1").arg(_uploadState.fullPathOnVehicle));
    } else {
        _uploadComplete(QString());
    }
}

void FTPManager::_uploadComplete(const QString &errorMsgIn)
{
    // The text may be the upload's own pending error, which the reset below clears.
    const QString errorMsg = errorMsgIn;
    const QString path = _uploadState.fullPathOnVehicle;
    qCDebug(FTPManagerLog) << "_uploadComplete" << path << errorMsg;
    _endOperation();
    _resetUploadState();
    emit uploadComplete(path, errorMsg);
}

void FTPManager::cancelUpload()
{
    if (!_uploadState.file.isOpen()) {
        return;
    }
    _uploadState.cancelled = true;
    if (_uploadState.sessionId == 0) {
        _uploadComplete(tr("Aborted"));
        return;
    }
    _cleanUpUpload(kTerminateUploadSession);
}

// ---- Listing ------------------------------------------------------------------------------

void FTPManager::_resetListDirectoryState()
{
    _listDirectoryState.offset = 0;
    _listDirectoryState.fullPathOnVehicle.clear();
    _listDirectoryState.entries.clear();
    _listDirectoryState.retryCount = 0;
    _listDirectoryState.listOpcode = MavlinkFTP::kCmdListDirectory;
    _listDirectoryState.fallbackNotDefinitive = false;
}

bool FTPManager::listDirectory(uint8_t fromCompId, const QString &fromURI)
{
    qCDebug(FTPManagerLog) << "list directory fromURI:" << fromURI << "fromCompId:" << fromCompId;
    if (_refuseWhenBusy("list directory")) {
        return false;
    }
    _resetListDirectoryState();
    _listDirectoryState.listOpcode =
        _listWithTimeSupport == 2 ? MavlinkFTP::kCmdListDirectory : MavlinkFTP::kCmdListDirectoryWithTime;
    QString path;
    uint8_t compId = 1;
    if (!_resolveRemotePath(fromCompId, fromURI, &path, &compId)) {
        return false;
    }
    _listDirectoryState.fullPathOnVehicle = path;
    return _startOperation(compId, {kListDirectory, {&FTPManager::_listDirectoryCompleteNoError}});
}

void FTPManager::_listDirectoryWorker(bool firstRequest)
{
    _prepareWorkerRequest(firstRequest, _listDirectoryState.retryCount);
    _sendRequest(uint8_t(_listDirectoryState.listOpcode), _listDirectoryState.fullPathOnVehicle,
                     _downloadState.sessionId, _listDirectoryState.offset);
}

void FTPManager::_listDirectoryAckOrNak(const Request *ackOrNak)
{
    if (!_acceptStreamingAck(ackOrNak, _listDirectoryState.listOpcode, -1, "_listDirectoryAckOrNak")) {
        return;
    }
    const bool timed = _listDirectoryState.listOpcode == MavlinkFTP::kCmdListDirectoryWithTime;

    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspAck) {
        if (timed) {
            _listWithTimeSupport = 1;
        }
        const char *data = reinterpret_cast<const char *>(ackOrNak->data);
        uint position = 0;
        while (position < ackOrNak->hdr.size) {
            const uint length = qstrnlen(data + position, ackOrNak->hdr.size - position);
            _listDirectoryState.entries.append(QString::fromUtf8(data + position, qsizetype(length)));
            ++_listDirectoryState.offset;
            position += length + 1;
        }
        _expectedSeqNumber = ackOrNak->hdr.seqNumber;
        _listDirectoryWorker(true);
        return;
    }

    const uint8_t error = ackOrNak->data[0];
    if (error == MavlinkFTP::kErrEOF) {
        if (ackOrNak->hdr.seqNumber == _expectedSeqNumber) {
            if (timed) {
                _listWithTimeSupport = 1;
            }
            _advanceState();
        } else {
            _ackTimer->start(ackTimeoutMsecs());
        }
        return;
    }

    const bool unknownCommand = error == MavlinkFTP::kErrUnknownCommand;
    if (timed && (unknownCommand || (_listWithTimeSupport != 1 && _listDirectoryState.offset == 0))) {
        qCDebug(FTPManagerLog) << "_listDirectoryAckOrNak: kCmdListDirectoryWithTime rejected with"
                               << OBKMAVLink::ftpErrorToString(error)
                               << "- falling back to kCmdListDirectory. Definitive:" << unknownCommand;
        _listWithTimeSupport = 2;
        _listDirectoryState.fallbackNotDefinitive = !unknownCommand;
        _listDirectoryState.listOpcode = MavlinkFTP::kCmdListDirectory;
        _listDirectoryState.offset = 0;
        _listDirectoryState.entries.clear();
        _expectedSeqNumber = ackOrNak->hdr.seqNumber;
        _listDirectoryWorker(true);
        return;
    }
    if (_listDirectoryState.fallbackNotDefinitive) {
        _listWithTimeSupport = 0;
    }
    _listDirectoryComplete(tr("List directory failed") + QStringLiteral(": ") + _nakErrorText(ackOrNak));
}

void FTPManager::_listDirectoryTimeout()
{
    if (++_listDirectoryState.retryCount <= kMaxRetries) {
        _listDirectoryWorker(false);
    } else {
        _listDirectoryComplete(tr("List directory failed: no response from vehicle"));
    }
}

void FTPManager::_listDirectoryComplete(const QString &errorMsg)
{
    qCDebug(FTPManagerLog) << "_listDirectoryComplete" << errorMsg;
    _endOperation();
    const QStringList result = errorMsg.isEmpty() ? _listDirectoryState.entries : QStringList();
    _resetListDirectoryState();
    emit listDirectoryComplete(result, errorMsg);
}

void FTPManager::cancelListDirectory()
{
    if (!_listDirectoryState.fullPathOnVehicle.isEmpty() && !_operationStates.isEmpty()) {
        _listDirectoryComplete(QStringLiteral("Aborted"));
    }
}

// ---- File deletion and directory removal ------------------------------------------------

bool FTPManager::deleteFile(uint8_t fromCompId, const QString &fromURI)
{
    return _startPathRemoval(kFileRemoval, fromCompId, fromURI);
}

bool FTPManager::removeDirectory(uint8_t fromCompId, const QString &fromURI)
{
    return _startPathRemoval(kDirectoryRemoval, fromCompId, fromURI);
}

bool FTPManager::_startPathRemoval(const PathRemoval &removal, uint8_t fromCompId, const QString &fromURI)
{
    qCDebug(FTPManagerLog) << removal.what << "fromURI:" << fromURI << "fromCompId:" << fromCompId;
    if (_refuseWhenBusy(removal.what)) {
        return false;
    }
    PathState &state = this->*removal.state;
    state = {};
    QString path;
    uint8_t compId = 1;
    if (!_resolveRemotePath(fromCompId, fromURI, &path, &compId)) {
        return false;
    }
    state.fullPathOnVehicle = path;
    return _startOperation(compId, {removal.step, {removal.completeNoError}});
}

void FTPManager::_pathRemovalBegin(const PathRemoval &removal)
{
    _sendRequest(removal.opcode, (this->*removal.state).fullPathOnVehicle);
}

void FTPManager::_pathRemovalAckOrNak(const PathRemoval &removal, const Request *ackOrNak)
{
    if (!_acceptSingleReply(ackOrNak, removal.opcode, removal.ackOrNakName)) {
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspNak) {
        _pathRemovalComplete(removal, tr(removal.failedText) + QStringLiteral(": ") + _nakErrorText(ackOrNak));
    } else {
        _advanceState();
    }
}

void FTPManager::_pathRemovalTimeout(const PathRemoval &removal)
{
    if (++(this->*removal.state).retryCount <= kMaxRetries) {
        _pathRemovalBegin(removal);
    } else {
        _pathRemovalComplete(removal, tr(removal.failedText));
    }
}

void FTPManager::_pathRemovalComplete(const PathRemoval &removal, const QString &errorMsg)
{
    PathState &state = this->*removal.state;
    const QString path = state.fullPathOnVehicle;
    _endOperation();
    state = {};
    emit(this->*removal.completeSignal)(path, errorMsg);
}

void FTPManager::cancelDelete()
{
    if (!_deleteState.fullPathOnVehicle.isEmpty()) {
        _deleteComplete(QStringLiteral("Aborted"));
    }
}
