#pragma once

#include <QtCore/QObject>

// Stand-in until the video manager lands: only the two answers the video settings
// ask of it. No receiver exists yet, so no stream is configured from a camera or resolved.
class VideoManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool autoStreamConfigured READ autoStreamConfigured NOTIFY autoStreamConfiguredChanged)

public:
    static VideoManager *instance();

    // The effective source came from the vehicle's own camera stream information.
    bool autoStreamConfigured() const { return _autoStreamConfigured; }
    // The effective source (override, vehicle stream or manual source) names something playable.
    bool sourceConfigured() const { return _sourceConfigured; }

signals:
    void autoStreamConfiguredChanged();

private:
    explicit VideoManager(QObject *parent);

    bool _autoStreamConfigured = false;
    bool _sourceConfigured = false;
};
