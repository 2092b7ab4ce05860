#pragma once

#include "mavlink_msg_video_stream_information.h"

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QString>

struct mavlink_video_stream_status_t;

// One video stream of a camera as its VIDEO_STREAM_INFORMATION described it; the status fields
// follow VIDEO_STREAM_STATUS. Receivers only point at it; the camera control owns it.
class OBKVideoStreamInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString uri READ uri NOTIFY infoChanged)
    Q_PROPERTY(QString name READ name NOTIFY infoChanged)
    Q_PROPERTY(uchar streamID READ streamID NOTIFY infoChanged)
    Q_PROPERTY(uchar type READ type NOTIFY infoChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY infoChanged)
    Q_PROPERTY(ushort hfov READ hfov NOTIFY infoChanged)
    Q_PROPERTY(bool isThermal READ isThermal NOTIFY infoChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY infoChanged)
    Q_PROPERTY(QSize resolution READ resolution NOTIFY infoChanged)
    Q_PROPERTY(uchar encoding READ encoding NOTIFY infoChanged)
    Q_PROPERTY(ushort rotation READ rotation NOTIFY infoChanged)
    Q_PROPERTY(uint bitrate READ bitrate NOTIFY infoChanged)
    Q_PROPERTY(double framerate READ framerate NOTIFY infoChanged)

public:
    enum { RunningFlag = 1, ThermalFlag = 2 };
    enum { EncodingH265 = 2 };

    explicit OBKVideoStreamInfo(const mavlink_video_stream_information_t &info, QObject *parent = nullptr);
    // An empty stream, filled with set(): for the video side's own tests.
    explicit OBKVideoStreamInfo(QObject *parent = nullptr);
    ~OBKVideoStreamInfo() override;

    QString uri() const;
    QString name() const;
    uchar streamID() const { return _info.stream_id; }
    uchar type() const { return _info.type; }
    // Width over height; 1.0 while the resolution is unknown or has no height.
    double aspectRatio() const;
    ushort hfov() const { return _info.hfov; }
    bool isThermal() const { return (_info.flags & ThermalFlag) != 0; }
    bool isActive() const { return (_info.flags & RunningFlag) != 0; }
    QSize resolution() const { return QSize(_info.resolution_h, _info.resolution_v); }
    uchar encoding() const { return _info.encoding; }
    ushort rotation() const { return _info.rotation; }
    uint bitrate() const { return _info.bitrate; }
    double framerate() const { return double(_info.framerate); }
    int flags() const { return _info.flags; }

    // Takes the status fields that changed; true (and infoChanged) when any did.
    bool update(const mavlink_video_stream_status_t &status);
    void set(int type, const QString &uri, int encoding, int flags, double hfov, QSize resolution);

signals:
    void infoChanged();

private:
    mavlink_video_stream_information_t _info{};
};
