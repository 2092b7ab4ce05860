#pragma once

#include "FactSystem/Fact.h"
#include "Comms/LinkInterface.h"
#include "FactSystem/FactMetaData.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/ParameterReadPace.h"

#include "mavlink_enums.h"


#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QDataStream;
class QIODevice;
class QTemporaryDir;
class QTextStream;
typedef struct __mavlink_message mavlink_message_t;
class Vehicle;

// Every parameter of one vehicle, as facts grouped by component id: loaded over the parameter
// protocol (with gap re-reads by index), or on PX4 from a cache that the vehicle's hash confirms;
// single parameters are written and re-read through small confirmed exchanges.
class ParameterManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool parametersReady READ parametersReady NOTIFY parametersReadyChanged)
    Q_PROPERTY(bool missingParameters READ missingParameters NOTIFY missingParametersChanged)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadProgressChanged)
    Q_PROPERTY(bool pendingWrites READ pendingWrites NOTIFY pendingWritesChanged)
    Q_PROPERTY(bool parameterDownloadSkipped READ parameterDownloadSkipped NOTIFY parameterDownloadSkippedChanged)
    Q_PROPERTY(bool parameterLoadFailed READ parameterLoadFailed NOTIFY parameterLoadFailedChanged)

public:
    // What the cache keeps of one parameter.
    struct CachedParam
    {
        int type = FactMetaData::valueTypeInt32;
        QVariant value;

        friend QDataStream &operator<<(QDataStream &stream, const CachedParam &param);
        friend QDataStream &operator>>(QDataStream &stream, CachedParam &param);
    };
    using CachedParams = QMap<QString, CachedParam>;

    // The protocol's waits; tests and slow links may shorten or stretch them.
    struct Intervals
    {
        int hashCheckMs = 1000;
        int listRequestMs = 5000;
        int waitingParamMs = 3000;
        int responseMs = 1000;
        int bulkRetryBaseMs = 1000;
    };

    // Reports a parameter asked for and not loaded; the application installs the reporter that
    // gathers them into one notice. Returns the one it replaces.
    using MissingParameterReporter = std::function<void(int componentId, const QString &name)>;
    static MissingParameterReporter setMissingParameterReporter(MissingParameterReporter reporter);
    // Hands a missing parameter found elsewhere (a page's controller) to the same reporter.
    static void reportMissingParameter(int componentId, const QString &name);

    explicit ParameterManager(Vehicle *vehicle);
    ~ParameterManager() override;

    void setIntervals(const Intervals &intervals);
    const Intervals &intervals() const { return _intervals; }

    bool parametersReady() const { return _parametersReady; }
    bool missingParameters() const { return _missingParameters; }
    double loadProgress() const { return _loadProgress; }
    bool pendingWrites() const { return _pendingWriteCount > 0; }
    bool parameterDownloadSkipped() const { return _parameterDownloadSkipped; }
    bool parameterLoadFailed() const { return _parameterLoadFailed; }

    // Never null: a missing parameter gives the placeholder fact and is reported once.
    Fact *getParameter(int componentId, const QString &name) const;
    bool parameterExists(int componentId, const QString &name) const;
    QStringList parameterNames(int componentId) const;
    QList<int> componentIdList() const;

    Q_INVOKABLE void refreshAllParameters(uint8_t componentId = 0);
    Q_INVOKABLE void retryInitialParameterLoad();
    void setParameterDownloadSkipped(bool skipped);
    void refreshParameter(int componentId, const QString &paramName);
    void bulkRefresh(int componentId, const QStringList &names, bool notifyUser);
    void tryHashCheckCacheLoad();

    // Inserts a ready-made fact (offline sets, tests); it is not written back to the vehicle.
    void addParameter(Fact *fact);

    // Every parameter as a parameter file: the header, then one line per parameter, components ascending.
    void writeParametersToStream(QTextStream &stream) const;
    // A parameter's value column: floats in the fewest digits that read back to the same value.
    static QString parameterFileValueText(const Fact &fact);

    static MAV_PARAM_TYPE factTypeToMavType(FactMetaData::ValueType_t type);
    static FactMetaData::ValueType_t mavTypeToFactType(MAV_PARAM_TYPE type);
    static QString parameterCacheDir();
    static QString parameterCacheFile(int vehicleId, int componentId);
    // The parameter set's CRC that the vehicle's _HASH_CHECK answers; `isVolatile` leaves values out.
    static quint32 parameterSetCrc(const CachedParams &params,
                                   const std::function<bool(const QString &, int type)> &isVolatile = {});

    // The 4-byte wire form of a value: integers little-endian in the low bytes, floats as they are.
    static bool fillMavlinkParamUnion(FactMetaData::ValueType_t type, const QVariant &value, float &wire);
    static bool mavlinkParamUnionToVariant(float wire, uint8_t mavType, QVariant &out);

    // The name a parameter has on firmware `major`.`minor`, from the plug-in's renames (newer name
    // -> the name it replaced, per minor version); "noremap." asks for the name as given.
    static QString remapParamName(const QString &name, int major, int minor,
                                  const QMap<int, QMap<int, QMap<QString, QString>>> &renames, int highestMinor);
    // A value of an offline parameter file, by its MAV_PARAM_TYPE.
    static QVariant offlineFileValue(const QString &text, uint type);

    // One parameter of the packed parameter file.
    struct ParamFileEntry
    {
        QString name;
        int ptype = 0; // 1 int8, 2 int16, 3 int32, 4 float
        QVariant value;
        QVariant defaultValue; // invalid when the file gives none
    };
    // Reads a packed parameter file; every complete entry goes to `apply` as it is read, an entry
    // cut short goes nowhere. False when the file is rejected.
    static bool parseParamFile(QIODevice *device, const std::function<void(const ParamFileEntry &)> &apply,
                               int *numParams = nullptr);

    // PARAM_VALUE of the vehicle, from its message dispatch.
    void mavlinkMessageReceived(const mavlink_message_t &message);
    void _handleParamValue(int componentId, const QString &name, int count, int index, MAV_PARAM_TYPE type,
                           const QVariant &value);
    // Writes a parameter (also one the vehicle does not have yet); `componentId` is an actual id.
    void _mavlinkParamSet(int componentId, const QString &paramName, FactMetaData::ValueType_t valueType,
                          const QVariant &rawValue);

signals:
    void parametersReadyChanged(bool parametersReady);
    void missingParametersChanged(bool missingParameters);
    void loadProgressChanged(float value);
    void pendingWritesChanged(bool pendingWrites);
    void parameterDownloadSkippedChanged(bool skipped);
    void parameterLoadFailedChanged(bool parameterLoadFailed);
    void cacheCheckOnlyFailed();
    // New facts, announced together: one signal per slice of a file, per pass of the event loop
    // over arriving values, and before the parameters are announced ready.
    void factsAdded(int componentId, const QList<Fact *> &facts);
    void _paramSetSuccess(int componentId, const QString &paramName);
    void _paramSetFailure(int componentId, const QString &paramName);
    void _paramRequestReadSuccess(int componentId, const QString &paramName, int paramIndex);
    void _paramRequestReadFailure(int componentId, const QString &paramName, int paramIndex);

private slots:
    void _factRawValueUpdated(const QVariant &rawValue);
    void _hashCheckTimeout();
    void _paramRequestListTimeout();
    void _waitingParamTimeout();
    void _ftpDownloadProgress(float value);
    void _ftpDownloadComplete(const QString &file, const QString &errorMsg);

private:
    int _actualComponentId(int componentId) const;
    QString _remapParamNameToVersion(const QString &name) const;
    void _loadOfflineEditingParams();
    void _makeOfflineFacts() const;
    // The fields of one parameter row of an offline-editing set; empty for comments and short rows.
    static QStringList _offlineFileRow(const QByteArray &line);
    QString _logPrefix(int componentId) const;
    QString _vehicleComponentText(int componentId) const;
    bool _linkUnusable() const;

    void _startParameterDownload(uint8_t componentId);
    bool _fillIndexBatchQueue(bool waitingParamTimeout);
    // Sends the re-read of one awaited index (on a replayed log: gives it up). Only a wait run
    // out counts a try, for the log: a read found lost by a later answer is simply sent again.
    void _sendReread(int componentId, int index, bool countTry = true);
    // How long the load waits for any awaited value before it takes the vehicle for silent and
    // gives up what is missing: never less than the waiting interval, longer on a slow link.
    qint64 _silenceSpanMsecs() const;
    // Every awaited index of every component is given up: the vehicle stopped answering.
    void _giveUpAwaited();
    // The component's list now has `count` parameters: every index is awaited again (those
    // passed before were numbered for the old count).
    void _recount(int componentId, int count);
    // After a count change: true when the component's names reach its count, and then nothing of
    // it is awaited any more.
    bool _wholeByNames(int componentId);
    // The awaited indices of a component in the order they are read again: those of
    // _firstRereads, those past the count change, then those before it, each ascending.
    QList<int> _rereadOrder(int componentId) const;
    // While the first list streams: the indices it passed over are read again at once, a window
    // at a time, not after the list has gone quiet. The read counts as a try.
    void _rereadListGaps(int componentId);
    // An awaited value came: its re-read is done, and those sent before it are overdue.
    void _rereadAnswered(int componentId, int index);
    // Whether asking for the whole list again would bring what is missing sooner than reading
    // it value by value at the pace the vehicle answers reads.
    bool _listAgainCheaper() const;
    // Asks for the whole list again: of the one component values are missing from, or of all.
    void _askListAgain();
    // How long a list asked for again may take to start: the vehicle starts it over from its
    // first value, so one asked again too soon only throws away what was on its way.
    int _listAgainWaitMsecs() const;
    // How long the load waits for the next value: sized to the link once it has been measured.
    int _waitingTimeoutMsecs() const;
    // How long a list request waits for its first value: sized to the link once its round trip is
    // known (from the commands of the connect sequence), the fixed interval before.
    int _listRequestTimeoutMsecs() const;
    void _startListRequestTimer(int msecs);
    void _checkInitialLoadComplete();
    // Keeps a new fact for the next factsAdded; the announcement follows at the latest on the next
    // pass of the event loop.
    void _queueNewFact(int componentId, Fact *fact);
    void _announceNewFacts();
    void _updateLoadProgress();
    void _setLoadProgress(double progress);
    void _updateLoadFailed(bool failed);
    void _addWaiting(int componentId, int index);
    bool _removeWaiting(int componentId, int index);
    void _markReadyWithMissing();
    void _runReadyPreChecks();
    void _startParamFileDownload();
    void _disconnectFtp();
    void _fallBackToList();
    // `keepOnFailure`: a rejected file still leaves the facts of the entries before its fault.
    bool _parseParamFile(const QString &file, bool keepOnFailure = true);
    // The file transfer failed: tried once more, whole, before the list is used.
    void _retryParamFileOrFallBack();
    // Makes facts of the file's entries for at most `budgetMsecs`; true while some are left.
    bool _applyParamFileSlice(qint64 budgetMsecs);
    void _applyParamFileSlices();
    Fact *_newFact(int componentId, const QString &name, FactMetaData::ValueType_t type);

    void _requestHashCheck(uint8_t componentId);
    // Asks for _HASH_CHECK and waits for the answer: once for the whole wait while the link's
    // round trip is unknown, again after each wait sized to it otherwise.
    void _startHashCheck(uint8_t componentId);
    void _armHashCheckWait();
    void _tryCacheHashLoad(int vehicleId, int componentId, const QVariant &hashValue);
    void _writeLocalParamCache(int vehicleId, int componentId);
    void _sendHashAck(int componentId, quint32 crc);
    bool _isVolatile(const QString &name, int type);

    void _mavlinkParamRequestRead(int componentId, const QString &paramName, int paramIndex, bool notifyFailure);
    void _decrementPendingWriteCount();
    void _incrementPendingWriteCount();
    void _notifyWriteFailure(int componentId, const QString &paramName, const QString &errorText);
    void _refreshAfterWriteFailure(int componentId, const QString &paramName, uint8_t errorCode);
    SharedLinkInterfacePtr _primaryLink() const;
    bool _sendOnPrimaryLink(const std::function<void(uint8_t channel, mavlink_message_t *message)> &pack);
    void _attachMetaData(Fact *fact);
    // Starts reading the autopilot's metadata file on a worker; `ready` runs once lookups no
    // longer wait on it.
    void _preloadMetaData(std::function<void()> ready);
    // Makes sure the metadata is read or being read. While it is, values arriving are held and
    // their facts made once it is in: a lookup never waits for the read on this thread. A load
    // that starts asks again even when it is read (a read that failed is tried once more).
    void _awaitMetaData(bool askAgain = false);
    void _metaDataArrived();
    bool _holdingValues() const { return _metaDataRead == MetaDataRead::Reading || !_heldValues.isEmpty(); }
    // Makes the facts of held values, in slices, in the order the values came.
    void _takeHeldValues();
    // Values of the component have arrived (as facts or held for them).
    bool _componentSeen(int componentId) const;
    FactMetaData *_metaDataFor(int componentId, const QString &name, FactMetaData::ValueType_t type);

    Vehicle *_vehicle = nullptr;
    Intervals _intervals;
    QMap<int, QMap<QString, Fact *>> _componentFacts;
    double _loadProgress = 0.0;
    bool _parametersReady = false;
    bool _parameterDownloadSkipped = false;
    bool _missingParameters = false;
    bool _parameterLoadFailed = false;
    bool _initialLoadDone = false;
    // An offline vehicle's facts are made at the first lookup: most starts never look one up.
    mutable bool _offlineFactsPending = false;
    bool _defaultComponentGraceUsed = false;
    bool _replayLink = false;
    bool _skipHashCheck = false;
    bool _cacheOnlyMode = false;
    QMap<int, bool> _cacheCrcFailed;
    QMap<int, CachedParams> _cacheMismatchValues;
    QMap<int, QMap<QString, bool>> _cacheMismatchSeen;
    int _lastWaitingCount = 0;
    bool _progressActive = false;
    int _listRequestRetries = 0;
    // Parameter files of this load that came whole but did not parse.
    int _paramFilesRefused = 0;
    // The time list requests of this load have waited for their first value so far.
    qint64 _listRequestWaitedMs = 0;
    // The hash check's component, and the time its requests have waited for the answer so far.
    uint8_t _hashCheckComponentId = 1;
    qint64 _hashCheckWaitedMs = 0;
    // Its requests so far and when the last went out: an answer to a single request measures the
    // link for the list request that follows.
    int _hashCheckRequests = 0;
    qint64 _hashCheckSentMsecs = 0;
    // How soon the vehicle answered the hash check after its last request (-1: not answered):
    // with the round trip unknown, the list request waits no longer than the vehicle showed it
    // needs. (Counted from the first request, it held the waits of the lost ones: two lost
    // requests made every list request wait 350 ms on a link that answers in 5.)
    qint64 _hashCheckAnsweredWithinMs = -1;
    bool _retriesDisabled = false;
    bool _rerequestActive = false;
    // Re-reads in flight, in the order sent.
    struct Reread
    {
        int componentId = 0;
        int index = 0;
        qint64 sentMsecs = 0;
        // Sent before, or behind other reads or traffic: its answer is no round trip sample.
        bool resent = false;
    };
    QList<Reread> _rereadsInFlight;
    ParameterReadPace _readPace;
    // When the read last answered was sent, and the waits in a row that passed without a read
    // sent again because the vehicle was still answering.
    qint64 _lastRereadAnswerSentMsecs = -1;
    int _patientWaits = 0;
    // The whole list asked for again, and when; how often in this load.
    bool _listingAgain = false;
    qint64 _listAgainSentMsecs = -1;
    int _listsAgain = 0;
    // When the last list request went out, and how long its first value took (-1: not yet).
    qint64 _listRequestSentMsecs = -1;
    qint64 _listFirstValueMsecs = -1;
    // Copies sent of each read in flight, by component and index: an answer to a read sent more
    // than once says nothing of the reads sent after its first copy.
    QHash<quint32, int> _rereadCopies;
    // The highest list index each component has sent so far.
    QMap<int, int> _newestListIndex;
    // The smoothed gap between list values (-1 until measured); the round trip is the vehicle's.
    double _valueGapMsecs = -1;
    // Waits in a row that ended with no value at all: past the first few each doubles the next,
    // up to a share of the silence span, so that a link quiet for a moment is asked many times
    // before the load takes the vehicle for gone.
    int _silentWaits = 0;
    qint64 _lastValueMsecs = -1;
    // The silence span runs from the load's start, its first re-read pass or its last awaited
    // value, whichever came last.
    qint64 _silenceFromMsecs = -1;
    QMap<int, int> _announcedCounts;
    // Counts a component announced before its current one during this load, whose values'
    // indices no longer hold.
    QMap<int, QSet<int>> _earlierCounts;
    // The names each component's values brought during the initial load. Once its count has
    // changed, a component whose names reach its count is whole, whatever indices are left: the
    // values already in are those of the same parameters, only their numbering moved.
    QMap<int, QSet<QString>> _loadNames;
    // After a count change, the indices read before the others: where the gaps the list had left
    // under the old count lie now.
    QMap<int, QSet<int>> _firstRereads;
    // The newest index the list had sent when the count changed.
    QMap<int, int> _recountedAt;
    QMap<int, QMap<int, int>> _waitingReadParamIndexMap;
    // Kept with the map: the number of awaited indices over all components.
    int _waitingCount = 0;
    QMap<int, QList<int>> _givenUpIndices;
    int _totalAnnounced = 0;
    int _pendingWriteCount = 0;
    OBKTimer _hashCheckWaitTimer;
    OBKTimer _listRequestTimer;
    OBKTimer _waitingParamTimeoutTimer;
    OBKTimer _progressResetTimer;
    mutable Fact _placeholderFact;
    bool _useParamFile = false;
    // A private folder per file download: nobody else can plant or read the file.
    std::unique_ptr<QTemporaryDir> _paramFileDir;
    QList<ParamFileEntry> _paramFileEntries;
    qsizetype _paramFileApplied = 0;
    int _paramFileNumParams = 0;
    bool _paramFileWaitsForMetaData = false;
    // The autopilot's metadata file, read on a worker for this load.
    enum class MetaDataRead { NotAsked, Reading, Read };
    MetaDataRead _metaDataRead = MetaDataRead::NotAsked;
    // Values that came while the metadata was read, oldest first.
    struct HeldValue
    {
        int componentId = 0;
        QString name;
        FactMetaData::ValueType_t type = FactMetaData::valueTypeInt32;
        QVariant value;
    };
    QList<HeldValue> _heldValues;
    QSet<int> _heldComponents;
    bool _heldTaking = false;
    // Caches to be written once the held values are facts.
    QSet<int> _heldCacheWrites;
    // A _HASH_CHECK answer that came while the metadata was read (its volatile flags are needed).
    std::optional<std::pair<int, QVariant>> _heldHashCheck;
    // A replayed log's list ended while values were held: ready once they are facts.
    bool _replayReadyHeld = false;
    QMap<int, QList<Fact *>> _newFacts;
    bool _newFactsAnnouncing = false;
    QMetaObject::Connection _ftpCompleteConnection;
    QMetaObject::Connection _ftpProgressConnection;
};
