#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariant>

class QTimer;

// Minimal stand-in for start-up order: follow-me's one-time set-up, which ties
// its report timer to the follow-target setting.
class FollowMe : public QObject
{
    Q_OBJECT

public:
    static FollowMe *instance();

    void init();

private:
    explicit FollowMe(QObject *parent);

    void _settingsChanged(const QVariant &value);
    void _sendGCSMotionReport();

    QTimer *_gcsMotionReportTimer = nullptr;
    bool _initialized = false;
};
