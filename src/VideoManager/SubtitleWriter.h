#pragma once

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>

#include <functional>

class Fact;
class OBKTimer;

// Writes the telemetry-bar values into an ASS subtitle file beside a recording, one block a
// second: three columns of names and values at the bottom and the date at the top left.
class SubtitleWriter : public QObject
{
    Q_OBJECT

public:
    explicit SubtitleWriter(QObject *parent = nullptr);
    ~SubtitleWriter() override;

    // Where the facts of the telemetry bar and the presence of a vehicle come from; the
    // defaults read the user's telemetry-bar layout and the active vehicle.
    void setFactSource(std::function<QList<Fact *>()> source) { _factSource = std::move(source); }
    void setVehicleCheck(std::function<bool()> check) { _vehiclePresent = std::move(check); }

    void startCapturingTelemetry(const QString &videoFile, QSize size);
    void stopCapturingTelemetry();

    // The subtitle file of a recording: its folder and base name with ".ass".
    static QString subtitlePath(const QString &videoFile);

private slots:
    void _captureTelemetry();

private:
    static QList<Fact *> _telemetryBarFacts();

    QFile _file;
    // Weak: the vehicle that owns them may go while the recording runs.
    QList<QPointer<Fact>> _facts;
    QSize _size;
    int _columnWidth = 0;
    qint64 _startMsecs = 0;
    OBKTimer *_timer = nullptr;
    std::function<QList<Fact *>()> _factSource;
    std::function<bool()> _vehiclePresent;
};
