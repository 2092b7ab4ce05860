#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>

// One video source: its type keyword, where the stream comes from and, for WebRTC, the STUN
// server. Stored as a map with exactly the keys "type", "address" and "stunServer".
struct VideoSourceSpec {
    QString type;
    QString address;
    QString stunServer;

    QVariantMap toVariantMap() const;
    static VideoSourceSpec fromVariantMap(const QVariantMap &map);

    // Whether the type is a known keyword and the address (and STUN server) fit it.
    bool isValid() const;
};
