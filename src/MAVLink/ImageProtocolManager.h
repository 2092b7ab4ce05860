#pragma once

#include "MAVLink/MAVLinkCodec.h"
#include "mavlink_msg_data_transmission_handshake.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtGui/QImage>

// Receives images sent with DATA_TRANSMISSION_HANDSHAKE and ENCAPSULATED_DATA (the optical
// flow sensor's camera image), assembles the pieces and hands each finished image on.
class ImageProtocolManager : public QObject
{
    Q_OBJECT

public:
    explicit ImageProtocolManager(QObject *parent = nullptr);

    uint32_t flowImageIndex() const { return _flowImageIndex; }

signals:
    void imageReady(const QImage &image);
    void flowImageIndexChanged(uint32_t index);

public slots:
    void mavlinkMessageReceived(const mavlink_message_t &message);

private:
    // Largest image accepted; ENCAPSULATED_DATA carries at most 253 bytes per piece.
    static constexpr uint32_t _maxImageSize = 1024 * 1024;
    static constexpr uint8_t _maxPayload = 253;

    void _handleHandshake(const mavlink_message_t &message);
    void _handleEncapsulatedData(const mavlink_message_t &message);
    QImage _getImage() const;

    mavlink_data_transmission_handshake_t _imageHandshake{};
    QByteArray _imageBytes;
    uint32_t _flowImageIndex = 0;
};
