/*
 * Keeps one log's model as notifying properties, with the sample series held back and reachable
 * through the invokable queries. A caller starts a parse, waits for parseFileFinished or
 * parseComplete, and then reads the properties and queries; starting another parse or calling
 * clear() discards the model first. The members belong to the object's own thread, apart from the
 * cancel flag's shared atomic, which the worker also holds.
 */
#pragma once

#include "LogParseResult.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

// The log viewer's parser: picks the reader by file name, parses on the thread pool with
// progress and cancellation, publishes the log model and answers the charts' queries.
class LogFileParser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool parsing READ parsing NOTIFY parsingChanged)
    Q_PROPERTY(float parseProgress READ parseProgress NOTIFY parseProgressChanged)
    Q_PROPERTY(bool parseComplete READ parseComplete NOTIFY parseCompleteChanged)
    Q_PROPERTY(QString parseError READ parseError NOTIFY parseErrorChanged)
    // Beside a loaded log: what the operator must know of it, such as damage passed over.
    Q_PROPERTY(QString parseWarning READ parseWarning NOTIFY parseWarningChanged)
    Q_PROPERTY(QStringList availableFields READ availableFields NOTIFY availableFieldsChanged)
    Q_PROPERTY(QVariantList parameters READ parameters NOTIFY parametersChanged)
    Q_PROPERTY(QVariantList events READ events NOTIFY eventsChanged)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(QStringList plottableFields READ plottableFields NOTIFY plottableFieldsChanged)
    Q_PROPERTY(QVariantList modeSegments READ modeSegments NOTIFY modeSegmentsChanged)
    Q_PROPERTY(QStringList modeNames READ modeNames NOTIFY modeNamesChanged)
    Q_PROPERTY(QVariantList dropouts READ dropouts NOTIFY dropoutsChanged)
    Q_PROPERTY(QString detectedVehicleType READ detectedVehicleType NOTIFY detectedVehicleTypeChanged)
    Q_PROPERTY(double minTimestamp READ minTimestamp NOTIFY timeRangeChanged)
    Q_PROPERTY(double maxTimestamp READ maxTimestamp NOTIFY timeRangeChanged)
    Q_PROPERTY(int sampleCount READ sampleCount NOTIFY sampleCountChanged)
    Q_PROPERTY(QDateTime startTime READ startTime NOTIFY startTimeChanged)

public:
    explicit LogFileParser(QObject *parent = nullptr);
    ~LogFileParser() override;

    bool parsing() const { return _parsing; }
    float parseProgress() const { return _parseProgress; }
    bool parseComplete() const { return _parseComplete; }
    QString parseError() const { return _parseError; }
    QString parseWarning() const { return _parseWarning; }
    QStringList availableFields() const { return _availableFields; }
    QVariantList parameters() const { return _parameters; }
    QVariantList events() const { return _events; }
    QVariantList messages() const { return _messages; }
    QStringList plottableFields() const { return _plottableFields; }
    QVariantList modeSegments() const { return _modeSegments; }
    QStringList modeNames() const { return _modeNames; }
    QVariantList dropouts() const { return _dropouts; }
    QString detectedVehicleType() const { return _detectedVehicleType; }
    double minTimestamp() const { return _minTimestamp; }
    double maxTimestamp() const { return _maxTimestamp; }
    int sampleCount() const { return _sampleCount; }
    QDateTime startTime() const { return _startTime; }

    // Blocks the caller until the file is read, without progress or a way to cancel. The outcome
    // is the return value and parseError; parseFileFinished is not emitted.
    Q_INVOKABLE bool parseFile(const QString &filePath);
    // Returns at once. Calling it during a parse abandons that one, which then ends without a
    // parseFileFinished of its own.
    Q_INVOKABLE void startParsingAsync(const QString &filePath);
    // Also cancels a running parse; parsing turns false at once, even if the worker needs a while
    // to stop.
    Q_INVOKABLE void clear();

    Q_INVOKABLE QVariantList fieldSamples(const QString &fieldName) const;
    Q_INVOKABLE QVariantList fieldSamplesFiltered(const QString &fieldName, double minX, double maxX, int pixelWidth) const;
    Q_INVOKABLE QVariantMap fieldMinMax(const QString &fieldName) const;
    Q_INVOKABLE double fieldValueAt(const QString &fieldName, double timestampSeconds) const;
    Q_INVOKABLE QString modeAt(double timestampSeconds) const;
    Q_INVOKABLE QString modeColor(const QString &modeName) const;
    Q_INVOKABLE QVariantList eventsNear(double timestampSeconds, double thresholdSeconds) const;
    Q_INVOKABLE QVariantList gpsPath() const;
    // Empty until gpsPath() has found a track, and also when that track's source has no altitude
    // series.
    Q_INVOKABLE QString gpsAltitudeFieldName() const { return _gpsAltName; }
    Q_INVOKABLE QVariantMap gpsCoordAt(double timestampSeconds) const;

    // Static and free of object state, which is what lets it run on a pool thread while the object
    // is used or destroyed. A null cancel is what the blocking parse passes.
    static LogParseResult parseByFileType(const QString &filePath, const LogParseProgress &progress,
                                          const LogParseCancel &cancel);

signals:
    void parseCompleteChanged();
    void parseErrorChanged();
    void parseWarningChanged();
    void availableFieldsChanged();
    void parametersChanged();
    void eventsChanged();
    void messagesChanged();
    void plottableFieldsChanged();
    void modeSegmentsChanged();
    void modeNamesChanged();
    void dropoutsChanged();
    void detectedVehicleTypeChanged();
    void timeRangeChanged();
    void sampleCountChanged();
    void startTimeChanged();
    void parsingChanged();
    void parseProgressChanged();
    // For a parse that was neither replaced nor cleared, this follows the property changes;
    // errorMessage is empty when ok is true.
    void parseFileFinished(const QString &filePath, bool ok, const QString &errorMessage);

private:
    // Progress goes through the parse's future in these steps.
    static constexpr int kProgressSteps = 1000;

    // Must be called on the object's thread after clear(), since it emits signals and fills the
    // members in place.
    void _applyResult(const LogParseResult &result);
    void _setParseError(const QString &error);

    bool _parseComplete = false;
    QString _parseError;
    QString _parseWarning;
    QStringList _availableFields;
    QStringList _plottableFields;
    QStringList _modeNames;
    QVariantList _parameters;
    QVariantList _events;
    QVariantList _messages;
    QVariantList _modeSegments;
    QVariantList _dropouts;
    QString _detectedVehicleType;
    // Both stay at -1 while no log is loaded; clear() compares against that value to decide
    // whether to signal.
    double _minTimestamp = -1.0;
    double _maxTimestamp = -1.0;
    int _sampleCount = 0;
    QDateTime _startTime;
    // Not a property, so it has no change signal; parseCompleteChanged tells when it can be
    // queried.
    LogSeriesSet _series;
    bool _parsing = false;
    float _parseProgress = 0.0f;
    // Callbacks compare the number they captured with this one. Restarting during run 5 raises it
    // to 6 in clear() and to 7 for the new run, so whatever still carries 5 is ignored.
    quint64 _generation = 0;
    // Shared with the worker and replaced at each asynchronous start; once set to true, a flag is
    // not reused.
    LogParseCancel _cancel;
    // Maps a mode name to its position in _modeNames. Both are filled and emptied together.
    QHash<QString, int> _modeColorIndex;
    // Mutable because gpsPath() is const yet records its source here. They must be emptied
    // whenever _series is, or they would name fields of another log.
    mutable QString _gpsLatName;
    mutable QString _gpsLonName;
    mutable QString _gpsAltName;
};
