/*
 * Builds and runs a state machine that walks in a straight line from the general metadata to
 * parameters, events and actuators, and then reports completion. The general file decides the
 * rest: its entries say which later types are requested and which are skipped, and its URIs are
 * copied into the holders before the first of those requests. The request steps share the single
 * _typeRequest machine, so they must stay one after the other. Holders sit in a map by component
 * and then by type; the run itself touches only those of the autopilot.
 */
#include "ComponentInformationManager.h"

#include "CompInfoActuators.h"
#include "CompInfoEvents.h"
#include "CompInfoGeneral.h"
#include "CompInfoParam.h"
#include "ComponentInformationCache.h"
#include "ComponentInformationTranslation.h"

#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Network/OBKCachedFileDownload.h"
#include "Utilities/StateMachine/States/AsyncFunctionState.h"
#include "Utilities/StateMachine/States/FunctionState.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"
#include "Utilities/StateMachine/States/SkippableAsyncState.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

OBK_LOGGING_CATEGORY(ComponentInformationManagerLog, "ComponentInformation.ComponentInformationManager")

namespace {

// Must equal the length of the steps list in the constructor: it bounds the loop that indexes that
// list and is the divisor for the progress.
constexpr int kStateCount = 6;
const QString kFtpFolder = QStringLiteral("ftp");

// QTemporaryDir replaces the XXXXXX with a unique suffix, so managers living at the same time get
// different folders. The system temp folder is used when no private one is available.
QString workTemplate()
{
    const QString base = OBKFileHelper::privateTempDir();
    return QDir(base.isEmpty() ? QDir::tempPath() : base).filePath(QStringLiteral("compinfo-XXXXXX"));
}

} // namespace

ComponentInformationManager::ComponentInformationManager(Vehicle *vehicle, QObject *parent)
    : OBKStateMachine(QStringLiteral("ComponentInformationManager"), vehicle, parent)
    , _typeRequest(this)
{
    _cachedFileDownload = new OBKCachedFileDownload(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/OBKCompInfoFileDownloadCache"),
        this);
    _fileCache = &ComponentInformationCache::defaultInstance();
    // Takes the downloader pointer, so it must come after the downloader is made. The folder is
    // passed as a function to put off its creation until a file has to be written.
    _translation = new ComponentInformationTranslation(this, _cachedFileDownload, [this] { return workDirectory(); });
    qCDebug(ComponentInformationManagerLog) << Q_FUNC_INFO << this;
    qCDebug(ComponentInformationManagerLog) << "Cache location:" << _fileCache->directoryPath();

    const quint8 autopilot = MAV_COMP_ID_AUTOPILOT1;
    _compInfoByComponent[autopilot][COMP_METADATA_TYPE_GENERAL] = new CompInfoGeneral(autopilot, vehicle, this);
    _compInfoByComponent[autopilot][COMP_METADATA_TYPE_PARAMETER] = new CompInfoParam(autopilot, vehicle, this);
    _compInfoByComponent[autopilot][COMP_METADATA_TYPE_EVENTS] = new CompInfoEvents(autopilot, vehicle, this);
    _compInfoByComponent[autopilot][COMP_METADATA_TYPE_ACTUATORS] = new CompInfoActuators(autopilot, vehicle, this);

    auto *general = new AsyncFunctionState(QStringLiteral("RequestGeneral"), this, [this](AsyncFunctionState *state) {
        _requestType(state, COMP_METADATA_TYPE_GENERAL);
    });
    FunctionState *updateUri = addFunctionState(QStringLiteral("UpdateUri"), [this] { _updateAllUri(); });
    // Support is passed as a callable and not as a value, because the general file has not been
    // loaded while the constructor runs. Type and text are captured by copy, as these lambdas
    // outlive the call that makes them.
    const auto skippable = [this](const QString &name, int type, const char *skipText) {
        return new SkippableAsyncState(
            name, this, [this, type] { return !_typeSupported(type); },
            [this, type](SkippableAsyncState *state) { _requestType(state, type); },
            [skipText] { qCDebug(ComponentInformationManagerLog) << skipText; });
    };
    SkippableAsyncState *param = skippable(QStringLiteral("RequestParam"), COMP_METADATA_TYPE_PARAMETER,
                                           "Skipping parameter metadata, not supported");
    SkippableAsyncState *events = skippable(QStringLiteral("RequestEvents"), COMP_METADATA_TYPE_EVENTS,
                                            "Skipping events metadata, not supported");
    SkippableAsyncState *actuators = skippable(QStringLiteral("RequestActuators"), COMP_METADATA_TYPE_ACTUATORS,
                                               "Skipping actuators metadata, not supported");
    FunctionState *complete = addFunctionState(QStringLiteral("Complete"), [this] { _signalComplete(); });
    OBKFinalState *final = addFinalState();

    general->addTransition(general, &OBKAbstractState::advance, updateUri);
    updateUri->addTransition(updateUri, &OBKAbstractState::advance, param);
    // Advance and skip lead to the same next step, so a type the autopilot does not offer cannot
    // hold up the ones after it.
    param->addTransition(param, &OBKAbstractState::advance, events);
    param->addTransition(param, &SkippableAsyncState::skipped, events);
    events->addTransition(events, &OBKAbstractState::advance, actuators);
    events->addTransition(events, &SkippableAsyncState::skipped, actuators);
    actuators->addTransition(actuators, &OBKAbstractState::advance, complete);
    actuators->addTransition(actuators, &SkippableAsyncState::skipped, complete);
    complete->addTransition(complete, &OBKAbstractState::advance, final);

    // The position in this list is the progress step, so it has to follow the order of the
    // transitions. Entering events (index 3) reports 3/6 = 0.5 and complete reports 5/6; the final
    // state is left out, as progress is 1 once the machine stops.
    const QList<QAbstractState *> steps = {general, updateUri, param, events, actuators, complete};
    for (int step = 0; step < kStateCount; ++step) {
        connect(steps[step], &QAbstractState::entered, this, [this, step] {
            _progressStep = step;
            emit progressUpdate(currentProgress());
        });
    }
    setInitialState(general);
}

ComponentInformationManager::~ComponentInformationManager()
{
    qCDebug(ComponentInformationManagerLog) << Q_FUNC_INFO;
    // Drops only the pointers; clearing a map of raw pointers deletes no holder.
    _compInfoByComponent.clear();
}

QString ComponentInformationManager::workDirectory()
{
    // The object is kept even when creation failed, so creation is tried once and later calls
    // return empty too. QTemporaryDir deletes the folder when destroyed, so paths given out are
    // good only during the manager's life.
    if (!_workDirectory) {
        _workDirectory = std::make_unique<QTemporaryDir>(workTemplate());
        if (!_workDirectory->isValid() || !QDir(_workDirectory->path()).mkpath(kFtpFolder)) {
            qCWarning(ComponentInformationManagerLog) << "Failed to create work folder" << _workDirectory->errorString();
        }
    }
    return _workDirectory->isValid() ? _workDirectory->path() : QString();
}

QString ComponentInformationManager::ftpDirectory()
{
    const QString work = workDirectory();
    // Without the check an empty work folder would give the relative path "ftp", which points into
    // the current directory of the process.
    return work.isEmpty() ? QString() : QDir(work).filePath(kFtpFolder);
}

float ComponentInformationManager::currentProgress() const
{
    return isRunning() ? float(_progressStep) / float(kStateCount) : 1.0f;
}

void ComponentInformationManager::requestAllComponentInformation(CompletionCallback callback, void *userData)
{
    qCDebug(ComponentInformationManagerLog) << Q_FUNC_INFO;
    // Stored even during a run, so a second request replaces the callback of the first, which is
    // then not called.
    _completionCallback = callback;
    _completionUserData = userData;
    if (!isRunning()) {
        start();
    }
    emit progressUpdate(currentProgress());
}

CompInfo *ComponentInformationManager::compInfo(quint8 compId, int type) const
{
    const auto component = _compInfoByComponent.find(compId);
    if (component == _compInfoByComponent.end()) {
        return nullptr;
    }
    const auto holder = component->second.find(type);
    return holder == component->second.end() ? nullptr : holder->second;
}

CompInfoParam *ComponentInformationManager::compInfoParam(quint8 compId)
{
    // A component seen for the first time gets just a parameter holder, and later calls return the
    // same one. The autopilot's was made in the constructor. Holders added here are not filled by
    // the run, which requests autopilot types only.
    if (!_compInfoByComponent.contains(compId)) {
        _compInfoByComponent[compId][COMP_METADATA_TYPE_PARAMETER] = new CompInfoParam(compId, vehicle(), this);
    }
    return qobject_cast<CompInfoParam *>(compInfo(compId, COMP_METADATA_TYPE_PARAMETER));
}

bool ComponentInformationManager::_typeSupported(int type) const
{
    // Gives false until the general file has filled the entries, so the answer means something
    // only after the first step.
    const auto *general = qobject_cast<CompInfoGeneral *>(compInfo(MAV_COMP_ID_AUTOPILOT1, COMP_METADATA_TYPE_GENERAL));
    return general && general->_typeEntries.contains(type);
}

void ComponentInformationManager::_requestType(WaitStateBase *state, int type)
{
    qCDebug(ComponentInformationManagerLog) << "_requestCompInfo" << RequestMetaDataTypeStateMachine::typeName(type);
    // The state is connected before the request starts; a request that finished at once would
    // otherwise signal with no one listening, and the machine would wait in this state.
    if (auto *async = qobject_cast<AsyncFunctionState *>(state)) {
        async->connectToCompletion(&_typeRequest, &RequestMetaDataTypeStateMachine::requestComplete);
    } else if (auto *skippable = qobject_cast<SkippableAsyncState *>(state)) {
        skippable->connectToCompletion(&_typeRequest, &RequestMetaDataTypeStateMachine::requestComplete);
    }
    _typeRequest.request(compInfo(MAV_COMP_ID_AUTOPILOT1, type));
}

void ComponentInformationManager::_updateAllUri()
{
    qCDebug(ComponentInformationManagerLog) << Q_FUNC_INFO;
    const auto *general = qobject_cast<CompInfoGeneral *>(compInfo(MAV_COMP_ID_AUTOPILOT1, COMP_METADATA_TYPE_GENERAL));
    if (!general) {
        return;
    }
    for (const auto &[type, holder] : _compInfoByComponent[MAV_COMP_ID_AUTOPILOT1]) {
        const auto entry = general->_typeEntries.find(type);
        // A type the general file does not list gets empty URIs, so none stay behind from an
        // earlier run.
        holder->uris() = entry == general->_typeEntries.end() ? CompInfoUris() : entry->second;
    }
}

void ComponentInformationManager::_signalComplete()
{
    qCDebug(ComponentInformationManagerLog) << Q_FUNC_INFO;
    if (_completionCallback) {
        // Copied and cleared before the call, so the callback runs once and a new one registered
        // from inside it is not wiped afterwards.
        const CompletionCallback callback = _completionCallback;
        void *const userData = _completionUserData;
        _completionCallback = nullptr;
        _completionUserData = nullptr;
        callback(userData);
    }
}
