#pragma once

#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>

class Fact;
class Vehicle;

// Writes the vehicle's telemetry facts to a CSV file once a second, from arming (or at once when
// asked to log without arming). A file's columns are those of its header: when a group added later
// brings new columns, the log goes on in a new file with the full header.
class TelemetryCsvLogger : public QObject
{
    Q_OBJECT

public:
    explicit TelemetryCsvLogger(Vehicle *vehicle);
    ~TelemetryCsvLogger() override;

    static constexpr int kRowIntervalMsecs = 1000;

    QString fileName() const { return _file.fileName(); }

    // A field as CSV needs it: quoted when it holds a comma, a double quote or a line break.
    static QString csvField(const QString &text);

private slots:
    void _writeCsvRow();

private:
    struct Column {
        QString name;
        Fact *fact;
    };
    QList<Column> _columns() const;
    void _initializeCsv(const QList<Column> &columns);
    QString _newFilePath() const;

    Vehicle *_vehicle = nullptr;
    OBKTimer _rowTimer;
    QFile _file;
    QStringList _headerNames;
};
