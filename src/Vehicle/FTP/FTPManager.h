#pragma once

#include "Vehicle/FTP/MavlinkFTP.h"
#include "Vehicle/LinkRoundTrip.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <limits>

typedef struct __mavlink_message mavlink_message_t;

class OBKTimer;
class Vehicle;

// The MAVLink file transfer client of one vehicle: one operation at a time (download, upload,
// listing, file deletion, directory removal), each run as a list of states that send a request
// and wait for its Ack or Nak on the ack timer. Replies come from the vehicle's dispatch.
class FTPManager : public QObject
{
    Q_OBJECT

public:
    explicit FTPManager(Vehicle *vehicle, QObject *parent = nullptr);

    // The time-out before the link's round trip is known, and its ceiling after.
    static constexpr int kAckTimeoutMsecs = 1000;
    // The lowest time-out sized to the link: a scheduling hiccup on a fast link is no loss.
    static constexpr int kMinAckTimeoutMsecs = 40;
    // The lowest wait before an unanswered request is sent again: the first try is re-asked once
    // overdue by the link's round trip, the next ones of a download after twice the wait before
    // (up to a share of the time-out), those of other requests after the time-out sized to the
    // link (doubled at each try), and the last waits the whole time-out (the ceiling:
    // kAckTimeoutMsecs unless fixed otherwise).
    static constexpr int kMinOverdueMsecs = 4;
    static constexpr int kMaxRetries = 3;
    // A download's requests (the open, the burst, each read) are sent up to sixteen times while
    // the vehicle says nothing in between: at a fifth of the datagrams lost both ways, seven
    // sends in a row went unanswered about once in 1,300, and a download has a few requests that
    // stand alone (its open, its first burst, its last read); sixteen, about once in ten million.
    // The first kSteadyTransferTries sends each wait the link's time-out, the next ones twice as
    // long each up to an eighth of the ceiling (a quarter for a burst), so a lost request costs
    // one round trip's wait and a vehicle gone quiet is still given up after one and a half to
    // four seconds.
    static constexpr int kMaxTransferRetries = 15;
    // Eight sends in a row go unanswered about once in 3,500 at that loss.
    static constexpr int kSteadyTransferTries = 8;
    // The first wait of a download's request while the link's round trip is not known yet: a
    // second open or burst request costs the vehicle nothing, a second of waiting costs the load.
    static constexpr int kUnknownOverdueMsecs = 100;
    // A round trip estimate of fewer samples sizes a download's waits only as far as the waits of
    // an unknown link would go.
    static constexpr int kTrustedSamples = 2;
    // Reads and writes in flight at once while pieces are filled in or written. ArduPilot queues
    // only a few file transfer requests and drops the rest, so the window stays small.
    static constexpr int kTransferWindow = 4;
    // The Reset Sessions that ends a download waits this many times the download's quickest answer.
    static constexpr int kResetAnswerMultiple = 4;
    // Probes of one burst request at most: a vehicle that queues only a few requests is not
    // flooded by reads while it is merely slow to start the burst.
    static constexpr int kBurstProbes = 4;
    // Open File RO refused because the vehicle still holds a session (ArduPilot has one, and
    // refuses an open while it is in use): its sessions are reset and the open sent again, this
    // many times at most. A session is left open by an open whose Ack was lost and sent again, or
    // by a download whose Terminate Session was lost; a reset lost too costs one more round.
    static constexpr int kMaxOpenResets = 8;

    bool download(uint8_t fromCompId, const QString &fromURI, const QString &toDir, const QString &fileName = {},
                  bool checkSize = true);
    bool upload(uint8_t toCompId, const QString &toURI, const QString &fromFile);
    bool listDirectory(uint8_t fromCompId, const QString &fromURI);
    bool deleteFile(uint8_t fromCompId, const QString &fromURI);
    bool removeDirectory(uint8_t fromCompId, const QString &fromURI);

    void cancelDownload();
    void cancelUpload();
    void cancelListDirectory();
    void cancelDelete();

    bool busy() const { return !_operationStates.isEmpty(); }
    // Fixes the ack time-out (on the program's clock) instead of sizing it to the link.
    void setAckTimeoutMsecs(int msecs);
    // The time-out the next request gets: from the link's measured round trip (the vehicle's,
    // learned also from its commands), within the bounds above.
    int ackTimeoutMsecs() const;

    // Whether a name the vehicle gave may become a file in a local folder: never empty, ".",
    // "..", nor holding a path separator or NUL.
    static bool isSafeLocalFileName(const QString &fileName);

    void _mavlinkMessageReceived(const mavlink_message_t &message);

    // Parses a remote path or "mftp://[;comp=N]path" address into the path and its component.
    static bool _parseURI(uint8_t fromCompId, const QString &uri, QString &parsedURI, uint8_t &compId);
    // Puts a path into a request; false when it does not fit (239 bytes or more).
    static bool _setRequestDataString(MavlinkFTP::Request *request, const QString &text);
    static QString _nakErrorText(const MavlinkFTP::Request *nak);

signals:
    void downloadComplete(const QString &file, const QString &errorMsg);
    void uploadComplete(const QString &file, const QString &errorMsg);
    void listDirectoryComplete(const QStringList &dirList, const QString &errorMsg);
    void deleteComplete(const QString &file, const QString &errorMsg);
    void removeDirectoryComplete(const QString &path, const QString &errorMsg);
    void commandProgress(float value);

private:
    friend class FTPManagerTest;
    friend class FTPTransferLossTest;

    using BeginFn = void (FTPManager::*)();
    using AckOrNakFn = void (FTPManager::*)(const MavlinkFTP::Request *);
    using TimeoutFn = void (FTPManager::*)();

    struct OperationState
    {
        BeginFn begin = nullptr;
        AckOrNakFn ackOrNak = nullptr;
        TimeoutFn timeout = nullptr;
    };

    struct MissingData
    {
        uint32_t offset = 0;
        uint32_t cBytesMissing = 0;
        // The rest of a piece whose read was answered short: it may lie past the file's end.
        bool afterShortAnswer = false;
    };

    // A read or write in flight, known by the sequence number its reply must carry (or that of
    // the copy it repeats, when the first copy was only late).
    struct Transfer
    {
        uint16_t replySeq = 0;
        int earlierReplySeq = -1;
        uint32_t offset = 0;
        uint32_t size = 0;
        // Time-outs so far: they set the wait before the next copy and end the transfer past the
        // limit. A read's start over whenever anything comes from the vehicle in the download's
        // session: only a vehicle gone quiet ends a download.
        int retries = 0;
        qint64 sentMsecs = 0;
        // Whether its answer measures the round trip: nothing ahead of it, and not queued behind a burst.
        bool timed = false;
        // A read of the rest of a piece answered short (MissingData::afterShortAnswer).
        bool afterShortAnswer = false;
    };

    struct DownloadState
    {
        uint8_t sessionId = 0;
        // Whether the vehicle holds a session for this download: ArduPilot numbers its one
        // session 0, so the number alone does not tell.
        bool sessionOpen = false;
        // Where the vehicle said the file ends (an EOF Nak, in a burst or to a read), below the
        // size it announced: ArduPilot announces an upper bound for the files it makes up (16,416
        // bytes for a parameter file of 15,090), and a read past the end is refused. None yet: max.
        uint32_t vehicleEnd = std::numeric_limits<uint32_t>::max();
        // Open File RO refusals answered by a reset so far.
        int openResets = 0;
        uint32_t expectedOffset = 0;
        uint32_t bytesWritten = 0;
        QList<MissingData> missingData;
        QList<Transfer> reads;
        // Data bytes the current burst has brought so far.
        uint32_t burstBytes = 0;
        // The current burst: the number its first packet carries, the next one expected, its
        // tries, and when it was asked for or the vehicle last sent a burst packet.
        uint16_t burstFirstSeq = 0;
        uint16_t burstNextSeq = 0;
        int burstTries = 0;
        qint64 burstActivityMsecs = 0;
        // When the vehicle last answered a read: reads in flight wait their turn behind the
        // ones it is answering, so they count as overdue only once it has been quiet that long.
        qint64 readActivityMsecs = 0;
        // When each copy of a read sent while filling in left (by the number its reply carries),
        // and how long reads were seen to take where a read was sent again before its answer
        // came: a vehicle slowed down answers after the next copy went out, and reads are not
        // sent again sooner.
        QHash<uint16_t, qint64> readCopySentMsecs;
        int readAnswerMsecs = 0;
        // The quickest answer of this download so far (-1: none): the reset that ends it waits a
        // few times that, not a round trip estimate that slow answers earlier on may have inflated.
        qint64 fastestAnswerMsecs = -1;
        // The reads sent at the burst's first piece while the burst is overdue by the round trip
        // with nothing yet come of it (the numbers their replies carry), and when the last left.
        // A probe lost as well is sent again once overdue: a lost burst request once waited the
        // burst's whole wait, 40 then 80 ms, each time its single probe was lost too.
        QList<uint16_t> probeReplySeqs;
        qint64 probeSentMsecs = 0;
        // An answer to a probe came: this burst request has had its probes.
        bool probeAnswered = false;
        QString fullPathOnVehicle;
        QDir toDir;
        QString fileName;
        uint32_t fileSize = 0;
        QFile file;
        int retryCount = 0;
        bool checkSize = true;
        QString pendingErrorMsg;
    };

    struct UploadState
    {
        uint8_t sessionId = 0;
        uint32_t bytesWritten = 0;
        uint32_t fileSize = 0;
        uint32_t lastChunkSize = 0;
        // Bytes handed out to writes so far, and the writes sent and not yet acknowledged.
        uint32_t nextOffset = 0;
        QList<Transfer> writes;
        QFile file;
        QString fullPathOnVehicle;
        QString localFilePath;
        int retryCount = 0;
        bool cancelled = false;
        QString pendingErrorMsg;
    };

    struct ListDirectoryState
    {
        uint32_t offset = 0;
        QString fullPathOnVehicle;
        QStringList entries;
        int retryCount = 0;
        int listOpcode = MavlinkFTP::kCmdListDirectory;
        bool fallbackNotDefinitive = false;
    };

    struct PathState
    {
        QString fullPathOnVehicle;
        int retryCount = 0;
    };

    // File deletion and directory removal differ only in these.
    struct PathRemoval
    {
        const char *what;
        uint8_t opcode;
        PathState FTPManager::*state;
        OperationState step;
        BeginFn completeNoError;
        const char *ackOrNakName;
        const char *failedText;
        void (FTPManager::*completeSignal)(const QString &, const QString &);
    };

    // The steps of the operations: each sends one request and handles its reply and time-out.
    static const OperationState kOpenFileRO;
    static const OperationState kBurstReadFile;
    static const OperationState kFillMissingBlocks;
    static const OperationState kResetSessions;
    static const OperationState kTerminateSession;
    static const OperationState kCreateFile;
    static const OperationState kWriteFile;
    static const OperationState kTerminateUploadSession;
    static const OperationState kRemovePartialUpload;
    static const OperationState kListDirectory;
    static const PathRemoval kFileRemoval;
    static const PathRemoval kDirectoryRemoval;

    bool _refuseWhenBusy(const char *what) const;
    // The remote path and component of an address; false when refused (bad address, or a path
    // that would have to be cut).
    static bool _resolveRemotePath(uint8_t fromCompId, const QString &uri, QString *path, uint8_t *compId);
    bool _startOperation(uint8_t compId, const QList<OperationState> &states);
    void _replaceStates(const QList<OperationState> &states);
    void _advanceState();
    void _ackOrNakTimeout();
    void _endOperation();
    void _sendRequestExpectAck(MavlinkFTP::Request *request);
    void _noteRoundTrip(qint64 sentMsecs);
    // Keeps the quickest answer of the download running.
    void _noteAnswerTime(qint64 took);
    LinkRoundTrip *_roundTrip();
    const LinkRoundTrip *_roundTrip() const;
    // Whether the running step keeps several requests in flight (their replies may be older
    // than the last request sent).
    bool _windowedStep() const;
    // The in-flight transfer a reply answers; -1 when none (a late copy or a stranger).
    // `*earlierCopy` tells whether it answers the copy an overdue transfer repeated.
    static int _transferFor(const QList<Transfer> &transfers, uint16_t replySeq, bool *earlierCopy = nullptr);
    // How long a request waits for its answer before it is sent again: overdue by the link's
    // round trip at the first try; then, in a download, the same for the first
    // kSteadyTransferTries and twice as long at each try after them, and elsewhere the time-out
    // sized to the link, doubled at each counted try; the last try waits the whole time-out.
    int _retryWaitMsecs(int tries) const;
    // The retry limit of the running step: kMaxTransferRetries for a download's steps.
    int _stepMaxRetries() const;
    // How long a burst may stay quiet before its rest is asked for again: the whole time-out
    // sized to the link, doubled at each try. A vehicle writing a few hundred packets at once,
    // or a receiver reading them as a batch, holds the first one back far longer than a round
    // trip, and a burst asked for again needlessly costs the whole burst once more. Once only
    // the file's last few pieces are missing, the round trip: they are then read as gaps.
    int _burstWaitMsecs(int tries) const;
    // When the first transfer in `transfers` becomes overdue, none before `notBefore` + its wait
    // (`reads`: a download's reads, each at its read's wait).
    qint64 _nextOverdueMsecs(const QList<Transfer> &transfers, qint64 notBefore, bool reads = false) const;
    // Starts the ack timer to fire at `dueMsecs` on the program's clock; stops it for never.
    void _armAckTimerAt(qint64 dueMsecs);
    // A request with the header set and the data zeroed.
    static MavlinkFTP::Request _request(uint8_t opcode, uint8_t session, uint32_t offset = 0);
    void _sendRequest(uint8_t opcode, const QString &path = {}, uint8_t session = 0, uint32_t offset = 0);
    // A worker's first request starts its retries; a repeat takes the number of the request it repeats.
    void _prepareWorkerRequest(bool firstRequest, int &retryCount);
    void _emitProgress(uint32_t done, uint32_t total);
    // `session` -1 takes a reply of any session.
    bool _replyMatches(const MavlinkFTP::Request *reply, int opcode, int session, const char *where) const;
    bool _acceptSingleReply(const MavlinkFTP::Request *reply, uint8_t opcode, const char *where, int session = -1);
    // A single reply to a step whose Ack and Nak both let the operation go on.
    bool _acceptCleanupReply(const MavlinkFTP::Request *reply, uint8_t opcode, const char *where);
    bool _acceptStreamingAck(const MavlinkFTP::Request *reply, int opcode, int session, const char *where);

    // Download
    void _openFileROBegin();
    void _openFileROAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _openFileROTimeout();
    void _burstReadFileBegin() { _sendBurst(0); }
    void _sendBurst(int tries);
    void _burstReadFileAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _burstReadFileTimeout() { _downloadTimeout(); }
    void _fillMissingBlocksBegin() { _fillMissingBlocksWorker(); }
    void _fillMissingBlocksWorker();
    void _fillMissingBlocksAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _fillMissingBlocksTimeout() { _downloadTimeout(); }
    // Burst and reads: what is overdue is asked for again, what went quiet ends.
    void _downloadTimeout();
    // Asks for known gaps while fewer than the window's reads are in flight.
    void _sendGapReads();
    // A burst overdue by the round trip with nothing come of it: a read of its first piece, which
    // the vehicle answers after the burst's packets, or at once when the burst request was lost.
    void _sendBurstProbe();
    bool _burstProbeDue() const;
    // When the next probe of the current burst request is due (only while one is).
    qint64 _burstProbeDueMsecs() const;
    // When the vehicle last sent anything of the download (a burst packet or a read's answer).
    qint64 _vehicleActivityMsecs() const;
    // The reply to that read; true when it was one (handled).
    bool _burstProbeReply(const MavlinkFTP::Request *reply);
    // A reply to a read, during the burst or after it; false when it ended the download. A reply
    // to any copy of a read answers it: one whose number matches no read in flight (a copy older
    // than the last two) is taken by its offset and size.
    bool _readReply(const MavlinkFTP::Request *reply);
    // The read in flight whose piece `reply` (an Ack with data, or a Nak) holds; -1 when none.
    int _readForPiece(const MavlinkFTP::Request *reply) const;
    // The read in flight whose piece a burst packet of the download's session brings (a late
    // packet of an earlier burst answers it as well as the read's own answer); -1 when none.
    int _readForBurstPacket(const MavlinkFTP::Request *reply) const;
    // Writes the data of `reply` for `read` (taken out of the reads in flight); what it lacks of
    // the read's piece is missing again. False when the download ended.
    bool _takeReadData(const Transfer &read, const MavlinkFTP::Request *reply);
    // How long a read waits before it is sent again: its try's wait, and no less than a read
    // sent again too soon was seen to take (within an eighth of the ceiling).
    int _readWaitMsecs(const Transfer &read) const;
    // The timer set to the next moment something of the download is overdue.
    void _armDownloadTimer();
    // Sends a read of `piece`, carrying `retries` over from earlier tries.
    void _sendRead(const MissingData &piece, int retries = 0, int earlierReplySeq = -1);
    // Sends the read at `index` again; false (and the download failed) past the retry limit.
    // Only a time-out counts a try: a read found lost by a later answer is simply sent again.
    bool _resendRead(int index, bool countTry);
    // The vehicle answered in the download's session (any reply, even a late or repeated one):
    // the reads in flight start their tries over, and are asked again at the link's pace.
    void _renewReadTries();
    // The burst is over: what is still missing up to the announced size is filled in.
    void _endBurst(bool tailMissing);
    // Where reading ends: the announced size (when there is one) or where the vehicle said the
    // file ends, whichever comes first; max when neither is known.
    uint32_t _readEnd() const;
    // The vehicle said the file ends at `end`: nothing at or past it is read.
    void _noteVehicleEnd(uint32_t end);
    // Writes the first `size` bytes of the reply's data (all of it by default).
    bool _writeDownloadData(const MavlinkFTP::Request *reply, int size = -1);
    void _resetSessionsBegin();
    void _resetSessionsAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _resetSessionsTimeout();
    void _terminateSessionBegin();
    void _terminateSessionAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _terminateSessionTimeout();
    void _downloadCompleteNoError() { _downloadComplete(QString()); }
    void _downloadCompleteAborted() { _downloadComplete(QStringLiteral("Aborted")); }
    void _downloadCompletePendingError();
    void _downloadComplete(const QString &errorMsg);
    void _downloadFailed(const QString &errorMsg);
    // A Nak other than the end of the file to a burst or a read.
    void _downloadRefused(const MavlinkFTP::Request *nak);
    // Terminate Session, then `complete`.
    void _closeDownloadSession(BeginFn complete);
    void _resetDownloadState();

    // Upload
    void _createFileBegin();
    void _createFileAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _createFileTimeout();
    void _writeFileBegin() { _writeFileWorker(true); }
    void _writeFileWorker(bool firstRequest);
    void _writeFileAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _writeFileTimeout();
    bool _sendWrite(uint32_t offset, uint32_t size, int retries, int earlierReplySeq = -1);
    bool _resendWrite(int index, bool countTry);
    void _armUploadTimer();
    void _terminateUploadSessionBegin();
    void _terminateUploadSessionAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _terminateUploadSessionTimeout();
    void _removePartialUploadBegin();
    void _removePartialUploadAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _removePartialUploadTimeout();
    // A cleanup step unanswered: sent again up to the retry limit, then passed over.
    void _retryCleanupStep(BeginFn resend);
    // `closeSession`, then Remove File of the target, then the upload's end.
    void _cleanUpUpload(const OperationState &closeSession);
    void _uploadCompleteState();
    void _uploadComplete(const QString &errorMsg);
    void _uploadFailed(const QString &errorMsg);
    void _resetUploadState();

    // Listing
    void _listDirectoryBegin() { _listDirectoryWorker(true); }
    void _listDirectoryWorker(bool firstRequest);
    void _listDirectoryAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _listDirectoryTimeout();
    void _listDirectoryCompleteNoError() { _listDirectoryComplete(QString()); }
    void _listDirectoryComplete(const QString &errorMsg);
    void _resetListDirectoryState();

    // File deletion and directory removal
    bool _startPathRemoval(const PathRemoval &removal, uint8_t fromCompId, const QString &fromURI);
    void _pathRemovalBegin(const PathRemoval &removal);
    void _pathRemovalAckOrNak(const PathRemoval &removal, const MavlinkFTP::Request *ackOrNak);
    void _pathRemovalTimeout(const PathRemoval &removal);
    void _pathRemovalComplete(const PathRemoval &removal, const QString &errorMsg);
    void _deleteFileBegin() { _pathRemovalBegin(kFileRemoval); }
    void _deleteFileAckOrNak(const MavlinkFTP::Request *ackOrNak) { _pathRemovalAckOrNak(kFileRemoval, ackOrNak); }
    void _deleteFileTimeout() { _pathRemovalTimeout(kFileRemoval); }
    void _deleteCompleteNoError() { _deleteComplete(QString()); }
    void _deleteComplete(const QString &errorMsg) { _pathRemovalComplete(kFileRemoval, errorMsg); }
    void _removeDirectoryBegin() { _pathRemovalBegin(kDirectoryRemoval); }
    void _removeDirectoryAckOrNak(const MavlinkFTP::Request *ackOrNak) { _pathRemovalAckOrNak(kDirectoryRemoval, ackOrNak); }
    void _removeDirectoryTimeout() { _pathRemovalTimeout(kDirectoryRemoval); }
    void _removeDirectoryCompleteNoError() { _removeDirectoryComplete(QString()); }
    void _removeDirectoryComplete(const QString &errorMsg) { _pathRemovalComplete(kDirectoryRemoval, errorMsg); }

    Vehicle *_vehicle = nullptr;
    uint8_t _targetCompId = 1;
    QList<OperationState> _operationStates;
    int _currentStateIndex = -1;
    uint16_t _expectedSeqNumber = 0;
    int _listWithTimeSupport = 0;
    OBKTimer *_ackTimer = nullptr;
    int _ackTimeoutCeiling = kAckTimeoutMsecs;
    bool _fixedAckTimeout = false;
    qint64 _lastSentMsecs = 0;
    // Whether the last single request repeated one that went unanswered: a reply to an earlier
    // copy then says nothing of the round trip.
    bool _lastSentRepeat = false;
    // Time-outs of the running step so far, and the reply number of its first request: a late
    // answer to an earlier copy is as good as the answer to the last.
    int _stepRepeats = 0;
    uint16_t _stepFirstReplySeq = 0;
    // Used only without a vehicle; a vehicle's client shares the vehicle's estimate.
    LinkRoundTrip _ownRoundTrip;

    DownloadState _downloadState;
    UploadState _uploadState;
    ListDirectoryState _listDirectoryState;
    PathState _deleteState;
    PathState _removeDirectoryState;
};
