#include "ImageProtocolManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "mavlink_enums.h"
#include "mavlink_msg_encapsulated_data.h"

OBK_LOGGING_CATEGORY(ImageProtocolManagerLog, "MAVLink.ImageProtocolManager")

ImageProtocolManager::ImageProtocolManager(QObject *parent) : QObject(parent)
{
}

void ImageProtocolManager::mavlinkMessageReceived(const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_DATA_TRANSMISSION_HANDSHAKE:
        _handleHandshake(message);
        break;
    case MAVLINK_MSG_ID_ENCAPSULATED_DATA:
        _handleEncapsulatedData(message);
        break;
    default:
        break;
    }
}

void ImageProtocolManager::_handleHandshake(const mavlink_message_t &message)
{
    if (_imageHandshake.packets != 0) {
        qCWarning(ImageProtocolManagerLog) << "DATA_TRANSMISSION_HANDSHAKE: Previous image transmission incomplete.";
    }
    _imageBytes.clear();
    _imageHandshake = {};
    mavlink_msg_data_transmission_handshake_decode(&message, &_imageHandshake);
    qCDebug(ImageProtocolManagerLog) << QStringLiteral("DATA_TRANSMISSION_HANDSHAKE: type(%1) width(%2) height (%3)")
                                            .arg(_imageHandshake.type)
                                            .arg(_imageHandshake.width)
                                            .arg(_imageHandshake.height);

    const auto &handshake = _imageHandshake;
    if (handshake.size == 0 || handshake.payload == 0 || handshake.packets == 0) {
        qCWarning(ImageProtocolManagerLog) << "DATA_TRANSMISSION_HANDSHAKE: Invalid field(s) - size:" << handshake.size
                                           << "payload:" << handshake.payload << "packets:" << handshake.packets;
    } else if (handshake.size > _maxImageSize) {
        qCWarning(ImageProtocolManagerLog) << "DATA_TRANSMISSION_HANDSHAKE: Image size exceeds limit. size:"
                                           << handshake.size;
    } else if (handshake.payload > _maxPayload) {
        qCWarning(ImageProtocolManagerLog)
            << "DATA_TRANSMISSION_HANDSHAKE: payload exceeds ENCAPSULATED_DATA data field size. payload:"
            << handshake.payload;
    } else {
        _imageBytes.fill('\0', qsizetype(handshake.size));
        return;
    }
    _imageHandshake = {};
}

void ImageProtocolManager::_handleEncapsulatedData(const mavlink_message_t &message)
{
    if (_imageHandshake.packets == 0) {
        qCWarning(ImageProtocolManagerLog) << "ENCAPSULATED_DATA: received with no prior DATA_TRANSMISSION_HANDSHAKE.";
        return;
    }
    mavlink_encapsulated_data_t data;
    mavlink_msg_encapsulated_data_decode(&message, &data);

    const uint32_t offset = uint32_t(_imageHandshake.payload) * data.seqnr;
    if (offset >= _imageHandshake.size) {
        qCWarning(ImageProtocolManagerLog) << "ENCAPSULATED_DATA: seqnr is past end of image size. seqnr:" << data.seqnr
                                           << "_imageHandshake.size:" << _imageHandshake.size;
        return;
    }
    const uint32_t bytesToCopy = qMin<uint32_t>(_imageHandshake.payload, _imageHandshake.size - offset);
    memcpy(_imageBytes.data() + offset, data.data, bytesToCopy);
    // Pieces are counted, not recorded: a repeated piece counts twice.
    _imageHandshake.packets--;

    if (_imageHandshake.packets == 0) {
        const QImage image = _getImage();
        emit imageReady(image);
        ++_flowImageIndex;
        emit flowImageIndexChanged(_flowImageIndex);
    }
}

QImage ImageProtocolManager::_getImage() const
{
    QImage image;
    if (_imageBytes.isEmpty()) {
        qCWarning(ImageProtocolManagerLog) << Q_FUNC_INFO << "Called when no image available";
        return image;
    }
    if (_imageHandshake.packets != 0) {
        qCWarning(ImageProtocolManagerLog) << Q_FUNC_INFO
                                           << "Called when image is imcomplete. _imageHandshake.packets:"
                                           << _imageHandshake.packets;
        return image;
    }
    switch (_imageHandshake.type) {
    case MAVLINK_DATA_STREAM_IMG_RAW8U:
    case MAVLINK_DATA_STREAM_IMG_RAW32U: {
        // Raw pixels: give them a PGM header so QImage can read them as 8-bit grey.
        const QByteArray header = QStringLiteral("P5\n%1 %2\n255\n")
                                      .arg(_imageHandshake.width)
                                      .arg(_imageHandshake.height)
                                      .toLatin1();
        if (!image.loadFromData(header + _imageBytes, "PGM")) {
            qCWarning(ImageProtocolManagerLog) << Q_FUNC_INFO << "IMG_RAW8U QImage::loadFromData failed";
        }
        break;
    }
    case MAVLINK_DATA_STREAM_IMG_JPEG:
    case MAVLINK_DATA_STREAM_IMG_BMP:
    case MAVLINK_DATA_STREAM_IMG_PGM:
    case MAVLINK_DATA_STREAM_IMG_PNG:
        if (!image.loadFromData(_imageBytes)) {
            qCWarning(ImageProtocolManagerLog) << Q_FUNC_INFO << "Known header QImage::loadFromData failed";
        }
        break;
    default:
        qCWarning(ImageProtocolManagerLog) << Q_FUNC_INFO << "Unsupported image type:" << _imageHandshake.type;
        break;
    }
    return image;
}
