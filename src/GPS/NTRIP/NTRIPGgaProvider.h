#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>

#include <functional>

class Fact;
class NTRIPTransport;
class OBKTimer;

// Tells a VRS caster where the rover is: a GGA sentence at a fixed interval from the chosen
// position source, or the first one that has a position.
class NTRIPGgaProvider : public QObject
{
    Q_OBJECT

public:
    enum PositionSource { Auto = 0, VehicleGPS, VehicleEKF, RTKBase, GCSPosition };
    Q_ENUM(PositionSource)

    struct PositionResult
    {
        QGeoCoordinate coordinate;
        QString source;
    };
    using Provider = std::function<PositionResult()>;

    explicit NTRIPGgaProvider(QObject *parent = nullptr);

    static constexpr int kFastIntervalMsecs = 1000;
    static constexpr int kFastMisses = 5;

    void start(NTRIPTransport *transport);
    void stop();
    void sendGga();
    QString currentSource() const { return _source; }
    // Replaces a built-in source (tests, and sources that come later).
    void setProvider(int source, Provider provider) { _providers.insert(source, std::move(provider)); }

    void _onPositionSourceChanged(Fact *fact);
    void _onIntervalChanged(Fact *fact);

    static bool coordinateUsable(double latitude, double longitude);

signals:
    void sourceChanged(const QString &source);

private:
    void _clearSource();
    void _addBuiltInProviders();

    QPointer<NTRIPTransport> _transport;
    OBKTimer *_timer = nullptr;
    QString _source;
    QHash<int, Provider> _providers;
    bool _normalInterval = true;
    int _misses = 0;
    int _selected = Auto;
    qint64 _intervalMsecs = 5000;
};
