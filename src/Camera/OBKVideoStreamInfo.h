#pragma once

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QString>

// Stand-in until the camera support lands: one camera stream as VIDEO_STREAM_INFORMATION
// describes it. Receivers only point at it; the camera control owns it.
class OBKVideoStreamInfo : public QObject
{
    Q_OBJECT

public:
    enum { ThermalFlag = 2 };
    enum { EncodingH265 = 2 };

    explicit OBKVideoStreamInfo(QObject *parent = nullptr);

    int type() const { return _type; }
    QString uri() const { return _uri; }
    int encoding() const { return _encoding; }
    int flags() const { return _flags; }
    bool isThermal() const { return (_flags & ThermalFlag) != 0; }
    double hfov() const { return _hfov; }
    QSize resolution() const { return _resolution; }
    // Width over height of the resolution; 1.0 while the resolution is unknown.
    double aspectRatio() const;

    // The message's uri field is 160 bytes and NUL-terminated only when shorter.
    void setUriField(const char *field, int size);
    void set(int type, const QString &uri, int encoding, int flags, double hfov, QSize resolution);

signals:
    void infoChanged();

private:
    int _type = 0;
    QString _uri;
    int _encoding = 0;
    int _flags = 0;
    double _hfov = 0.0;
    QSize _resolution;
};
