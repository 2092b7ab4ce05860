#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>

// One video source: its type keyword ("rtsp", "whep", "udp-h264", "uvc",
// "preset.parrot-discovery" ...), where the stream comes from and, for WebRTC,
// the STUN server. The video manager, the video settings and link configurations
// exchange sources in the stored form of toVariantMap.
struct VideoSourceSpec
{
    QString type;
    QString address;
    QString stunServer;

    // The three fields under "type", "address" and "stunServer", always all three.
    QVariantMap toVariantMap() const;
    // Missing keys give empty fields; other keys are ignored.
    static VideoSourceSpec fromVariantMap(const QVariantMap &map);

    // Whether the type is known and address and STUN server fit it. A spec with
    // all fields empty names no source and is not valid.
    bool isValid() const;
};
