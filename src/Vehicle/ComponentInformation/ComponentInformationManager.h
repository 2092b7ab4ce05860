#pragma once

#include "RequestMetaDataTypeStateMachine.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/StateMachine/OBKStateMachine.h"

#include <QtCore/QTemporaryDir>

#include <map>
#include <memory>

OBK_DECLARE_LOGGING_CATEGORY(ComponentInformationManagerLog)

class AsyncFunctionState;
class CompInfo;
class CompInfoParam;
class ComponentInformationCache;
class ComponentInformationTranslation;
class OBKCachedFileDownload;
class SkippableAsyncState;

// Collects the autopilot's component metadata at connect: the general file first, then each
// type it offers (parameters, events, actuators), one after the other. Owns the holders and
// gives the parameter manager the parameter holder of any component. Progress goes out through
// progressUpdate(): the step entered over six while running, 1 when not.
class ComponentInformationManager : public OBKStateMachine
{
    Q_OBJECT

public:
    using CompletionCallback = void (*)(void *userData);

    explicit ComponentInformationManager(Vehicle *vehicle, QObject *parent = nullptr);
    ~ComponentInformationManager() override;

    // Starts the run unless one is running; `callback` runs once when it ends (the last one
    // given wins).
    void requestAllComponentInformation(CompletionCallback callback, void *userData);

    CompInfoParam *compInfoParam(quint8 compId);
    CompInfo *compInfo(quint8 compId, int type) const;

    OBKCachedFileDownload *cachedFileDownload() const { return _cachedFileDownload; }
    ComponentInformationCache *fileCache() const { return _fileCache; }
    ComponentInformationTranslation *translation() const { return _translation; }
    // This manager's private folder (0700) for downloads, decompressed and translated files, made
    // on first use; empty when it cannot be made.
    QString workDirectory();
    QString ftpDirectory();

    float currentProgress() const;
    RequestMetaDataTypeStateMachine *typeRequest() { return &_typeRequest; }

private:
    bool _typeSupported(int type) const;
    void _requestType(WaitStateBase *state, int type);
    void _updateAllUri();
    void _signalComplete();

    std::unique_ptr<QTemporaryDir> _workDirectory;
    // A member without a parent: a child machine would count as one of this machine's states.
    RequestMetaDataTypeStateMachine _typeRequest;
    CompletionCallback _completionCallback = nullptr;
    void *_completionUserData = nullptr;
    OBKCachedFileDownload *_cachedFileDownload = nullptr;
    ComponentInformationCache *_fileCache = nullptr;
    ComponentInformationTranslation *_translation = nullptr;
    std::map<quint8, std::map<int, CompInfo *>> _compInfoByComponent;
    int _progressStep = 0;
};
