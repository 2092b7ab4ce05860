#pragma once

#include "AnalyzeView/LogViewer/LogParseResult.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

// A second reader of ArduPilot DataFlash logs for QML charts: fields, samples, parameters,
// messages, events and flight-mode segments, read on the caller's thread or the thread pool.
class APMDataFlashLogParser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool parseComplete READ parseComplete NOTIFY parseCompleteChanged)
    Q_PROPERTY(QString parseError READ parseError NOTIFY parseErrorChanged)
    Q_PROPERTY(QStringList availableFields READ availableFields NOTIFY availableFieldsChanged)
    Q_PROPERTY(QVariantList parameters READ parameters NOTIFY parametersChanged)
    Q_PROPERTY(QVariantList events READ events NOTIFY eventsChanged)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(QStringList plottableFields READ plottableFields NOTIFY plottableFieldsChanged)
    Q_PROPERTY(QVariantList modeSegments READ modeSegments NOTIFY modeSegmentsChanged)
    Q_PROPERTY(QString detectedVehicleType READ detectedVehicleType NOTIFY detectedVehicleTypeChanged)
    Q_PROPERTY(double minTimestamp READ minTimestamp NOTIFY timeRangeChanged)
    Q_PROPERTY(double maxTimestamp READ maxTimestamp NOTIFY timeRangeChanged)
    Q_PROPERTY(int sampleCount READ sampleCount NOTIFY sampleCountChanged)

public:
    // The log model's record; the parser fills ok, errorMessage and the fields it publishes.
    using ParseResult = LogParseResult;

    explicit APMDataFlashLogParser(QObject *parent = nullptr);
    ~APMDataFlashLogParser() override;

    bool parseComplete() const { return _parseComplete; }
    QString parseError() const { return _parseError; }
    QStringList availableFields() const { return _result.availableFields; }
    QVariantList parameters() const { return _result.parameters; }
    QVariantList events() const { return _result.events; }
    QVariantList messages() const { return _result.messages; }
    QStringList plottableFields() const { return _result.plottableFields; }
    QVariantList modeSegments() const { return _result.modeSegments; }
    QString detectedVehicleType() const { return _result.detectedVehicleType; }
    double minTimestamp() const { return _result.minTimestamp; }
    double maxTimestamp() const { return _result.maxTimestamp; }
    int sampleCount() const { return _result.sampleCount; }

    Q_INVOKABLE bool parseFile(const QString &filePath);
    Q_INVOKABLE void parseFileAsync(const QString &filePath);
    Q_INVOKABLE void clear();
    Q_INVOKABLE QVariantList fieldSamples(const QString &fieldName) const;
    Q_INVOKABLE double fieldValueAt(const QString &fieldName, double timestampSeconds) const;
    Q_INVOKABLE QString modeAt(double timestampSeconds) const;
    Q_INVOKABLE QVariantList eventsNear(double timestampSeconds, double thresholdSeconds) const;

    static ParseResult parseBuffer(const char *data, qint64 size);
    // "%1 (%2): %3 (%4)": subsystem name and number, the code's description and the code.
    static QString errorText(int subsystem, int code);

signals:
    void parseCompleteChanged();
    void parseErrorChanged();
    void availableFieldsChanged();
    void parametersChanged();
    void eventsChanged();
    void messagesChanged();
    void plottableFieldsChanged();
    void modeSegmentsChanged();
    void detectedVehicleTypeChanged();
    void timeRangeChanged();
    void sampleCountChanged();
    void parseFileFinished(const QString &filePath, bool ok, const QString &errorMessage);

private:
    static ParseResult _parseDataFlashFile(const QString &filePath);
    void _publish(const ParseResult &result);
    void _setParseError(const QString &message);

    ParseResult _result;
    bool _parseComplete = false;
    QString _parseError;
    quint64 _generation = 0;
};
