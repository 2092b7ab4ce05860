/*
 * Feeds packed handshake and piece messages straight into an ImageProtocolManager, with no link or
 * vehicle, and judges it by its imageReady signal, its image index and its warnings. A handshake
 * announces size, dimensions and piece count and has to come first; the numbered pieces then fill
 * the image until it is complete. The handshake(), piece() and sendImage() helpers build this
 * traffic, and a test that needs a wrong order or a missing piece leaves the normal path there. An
 * expected warning is registered before the call that causes it, and QtTest fails the test if it
 * never comes.
 */
#include "common/OBKTestMain.h"

#include "MAVLink/ImageProtocolManager.h"
#include "mavlink_enums.h"
#include "mavlink_msg_data_transmission_handshake.h"
#include "mavlink_msg_encapsulated_data.h"

#include <QtCore/QBuffer>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Images sent in pieces with DATA_TRANSMISSION_HANDSHAKE and ENCAPSULATED_DATA.
class ImageProtocolManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void handshakeLimits_data();
    void handshakeLimits();
    void pieceWithoutHandshakeIgnored();
    void lastPieceCopiesOnlyTheRest();
    void pieceBeyondImageRefused();
    void lostPieceThenNewHandshakeStartsOver();
    void raw8BitImageDecodes();
    void pngAssembledFromPieces();
    void undecodableJpegStillCounts();

private:
    static mavlink_message_t handshake(uint8_t type, uint32_t size, uint16_t width, uint16_t height, uint16_t packets,
                                       uint8_t payload);
    static mavlink_message_t piece(uint16_t seqnr, const QByteArray &bytes);
    // Sends the image in pieces of `payload` bytes, all but the pieces in `skip`.
    static void sendImage(ImageProtocolManager &manager, uint8_t type, const QByteArray &image, uint16_t width,
                          uint16_t height, uint8_t payload, const QList<int> &skip = {});
};

// Packs the fields exactly as given, consistent or not, so that the limit tests can announce
// impossible images.
mavlink_message_t ImageProtocolManagerTest::handshake(uint8_t type, uint32_t size, uint16_t width, uint16_t height,
                                                      uint16_t packets, uint8_t payload)
{
    mavlink_message_t msg;
    mavlink_msg_data_transmission_handshake_pack_chan(1, 1, MAVLINK_COMM_12, &msg, type, size, width, height, packets,
                                                      payload, 0);
    return msg;
}

mavlink_message_t ImageProtocolManagerTest::piece(uint16_t seqnr, const QByteArray &bytes)
{
    // The message's data field has a fixed length, so a shorter piece goes out padded with zeros.
    // The manager can tell image bytes from padding only by the size and payload of the handshake.
    uint8_t data[MAVLINK_MSG_ENCAPSULATED_DATA_FIELD_DATA_LEN] = {};
    // Bytes beyond the field are cut off here rather than written past the array.
    memcpy(data, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), sizeof(data))));
    mavlink_message_t msg;
    mavlink_msg_encapsulated_data_pack_chan(1, 1, MAVLINK_COMM_12, &msg, seqnr, data);
    return msg;
}

void ImageProtocolManagerTest::sendImage(ImageProtocolManager &manager, uint8_t type, const QByteArray &image,
                                         uint16_t width, uint16_t height, uint8_t payload, const QList<int> &skip)
{
    // Rounds up so that a partly filled last piece is counted: 8 bytes in pieces of 3 give (8 + 2)
    // / 3 = 3. The payload must not be 0.
    const int packets = int((image.size() + payload - 1) / payload);
    manager.mavlinkMessageReceived(handshake(type, uint32_t(image.size()), width, height, uint16_t(packets), payload));
    for (int n = 0; n < packets; ++n) {
        if (!skip.contains(n)) {
            // mid() stops at the end of the image, so the last piece may be shorter: with 8 bytes
            // and a payload of 3, piece 2 holds bytes 6 and 7. A skipped piece still counts in the
            // handshake, so to the manager it is a loss.
            manager.mavlinkMessageReceived(piece(uint16_t(n), image.mid(n * payload, payload)));
        }
    }
}

void ImageProtocolManagerTest::handshakeLimits_data()
{
    QTest::addColumn<uint>("size");
    QTest::addColumn<int>("payload");
    QTest::addColumn<int>("packets");
    QTest::addColumn<QString>("warning");
    // 1048576 is 1024 * 1024, the last size accepted. 4144 pieces of 253 bytes hold 1048432 bytes,
    // so a 4145th is needed.
    QTest::newRow("largest image") << 1048576u << 253 << 4145 << QString();
    QTest::newRow("image too large") << 1048577u << 253 << 4145
                                     << "DATA_TRANSMISSION_HANDSHAKE: Image size exceeds limit. size: 1048577";
    QTest::newRow("largest piece") << 1000u << 253 << 4 << QString();
    QTest::newRow("piece too large")
        << 1000u << 254 << 4 << "DATA_TRANSMISSION_HANDSHAKE: payload exceeds ENCAPSULATED_DATA data field size. payload: 254";
    // A zero in the packet count or the size is refused although the other fields are valid.
    QTest::newRow("no packets") << 1000u << 253 << 0
                                << "DATA_TRANSMISSION_HANDSHAKE: Invalid field(s) - size: 1000 payload: 253 packets: 0";
    QTest::newRow("no size") << 0u << 253 << 4 << "DATA_TRANSMISSION_HANDSHAKE: Invalid field(s) - size: 0 payload: 253 packets: 4";
}

void ImageProtocolManagerTest::handshakeLimits()
{
    QFETCH(uint, size);
    QFETCH(int, payload);
    QFETCH(int, packets);
    QFETCH(QString, warning);
    ImageProtocolManager manager;
    if (!warning.isEmpty()) {
        // Has to stand before the handshake is delivered, because the warning is raised inside
        // that call.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    }
    // The rows' values fit the narrower message fields (254 in 8 bits, 4145 in 16), so the manager
    // sees them unchanged.
    manager.mavlinkMessageReceived(handshake(MAVLINK_DATA_STREAM_IMG_JPEG, size, 10, 10, uint16_t(packets), uint8_t(payload)));
    // An accepted handshake waits for pieces; a refused one leaves nothing in progress.
    if (warning.isEmpty()) {
        manager.mavlinkMessageReceived(piece(0, QByteArray(253, 'x')));
    } else {
        // The manager's state is read from outside: this warning appears only if the refused
        // handshake was not kept.
        QTest::ignoreMessage(QtWarningMsg, "ENCAPSULATED_DATA: received with no prior DATA_TRANSMISSION_HANDSHAKE.");
        manager.mavlinkMessageReceived(piece(0, QByteArray(253, 'x')));
    }
}

void ImageProtocolManagerTest::pieceWithoutHandshakeIgnored()
{
    ImageProtocolManager manager;
    QSignalSpy ready(&manager, &ImageProtocolManager::imageReady);
    QTest::ignoreMessage(QtWarningMsg, "ENCAPSULATED_DATA: received with no prior DATA_TRANSMISSION_HANDSHAKE.");
    manager.mavlinkMessageReceived(piece(0, QByteArray(10, 'x')));
    QCOMPARE(ready.count(), 0);
}

void ImageProtocolManagerTest::lastPieceCopiesOnlyTheRest()
{
    // 1000 bytes in pieces of 253: four pieces, the last one carries 241 bytes.
    QByteArray image(1000, Qt::Uninitialized);
    // Multiplying by 13 gives neighbouring bytes different values and repeats only after 256
    // bytes, so a piece stored at a wrong offset would change the pixels.
    for (int n = 0; n < image.size(); ++n) {
        image[n] = char(n * 13);
    }
    ImageProtocolManager manager;
    QSignalSpy ready(&manager, &ImageProtocolManager::imageReady);
    QSignalSpy index(&manager, &ImageProtocolManager::flowImageIndexChanged);
    // The raw format has one byte for each pixel, so the size has to match the dimensions: 40 * 25
    // = 1000.
    manager.mavlinkMessageReceived(handshake(MAVLINK_DATA_STREAM_IMG_RAW8U, 1000, 40, 25, 4, 253));
    for (int n = 0; n < 3; ++n) {
        manager.mavlinkMessageReceived(piece(uint16_t(n), image.mid(n * 253, 253)));
    }
    // Three pieces make 759 of 1000 bytes, so no image may be announced yet.
    QCOMPARE(ready.count(), 0);
    // The last piece's data field is full; only the image's remaining 241 bytes are taken.
    manager.mavlinkMessageReceived(piece(3, image.mid(3 * 253) + QByteArray(12, char(0xAA))));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(index.count(), 1);
    QCOMPARE(index.first().first().toUInt(), 1u);
    const QImage received = ready.first().first().value<QImage>();
    QCOMPARE(received.size(), QSize(40, 25));
    QCOMPARE(received.format(), QImage::Format_Grayscale8);
    // Pixel (39, 24) is byte 24 * 40 + 39 = 999, the last one of the image. Its value is 999 * 13
    // modulo 256 = 187, which differs from the 0xAA filler (170) that follows it in the piece.
    QCOMPARE(qGray(received.pixel(39, 24)), int(uint8_t(image.at(999))));
}

void ImageProtocolManagerTest::pieceBeyondImageRefused()
{
    ImageProtocolManager manager;
    manager.mavlinkMessageReceived(handshake(MAVLINK_DATA_STREAM_IMG_RAW8U, 1000, 40, 25, 4, 253));
    // Pieces count from 0, so piece 4 would start at byte 4 * 253 = 1012, past the 1000 announced.
    // Piece 3 is the last that fits.
    QTest::ignoreMessage(QtWarningMsg, "ENCAPSULATED_DATA: seqnr is past end of image size. seqnr: 4 _imageHandshake.size: 1000");
    manager.mavlinkMessageReceived(piece(4, QByteArray(253, 'x')));
}

void ImageProtocolManagerTest::lostPieceThenNewHandshakeStartsOver()
{
    const QByteArray image(8, char(0x80));
    ImageProtocolManager manager;
    QSignalSpy ready(&manager, &ImageProtocolManager::imageReady);
    // Three pieces are announced and the middle one is left out. The last piece still arrives, so
    // its number alone must not complete the image.
    sendImage(manager, MAVLINK_DATA_STREAM_IMG_RAW8U, image, 4, 2, 3, {1});
    QCOMPARE(ready.count(), 0);
    // Raised by the second handshake, which finds the first image unfinished and drops it.
    QTest::ignoreMessage(QtWarningMsg, "DATA_TRANSMISSION_HANDSHAKE: Previous image transmission incomplete.");
    sendImage(manager, MAVLINK_DATA_STREAM_IMG_RAW8U, image, 4, 2, 3);
    QCOMPARE(ready.count(), 1);
    // The abandoned image did not advance the index; only the completed one did.
    QCOMPARE(manager.flowImageIndex(), 1u);
}

void ImageProtocolManagerTest::raw8BitImageDecodes()
{
    const QByteArray pixels = QByteArray::fromHex("00102030405060ff");
    ImageProtocolManager manager;
    QSignalSpy ready(&manager, &ImageProtocolManager::imageReady);
    // A payload larger than the image gives a single piece, with 8 image bytes and the rest
    // padding.
    sendImage(manager, MAVLINK_DATA_STREAM_IMG_RAW8U, pixels, 4, 2, 253);
    QCOMPARE(ready.count(), 1);
    const QImage image = ready.first().first().value<QImage>();
    QCOMPARE(image.size(), QSize(4, 2));
    // Rows are 4 pixels wide without gaps: pixel (1, 0) is byte 1 and pixel (3, 1) is byte 7.
    QCOMPARE(qGray(image.pixel(1, 0)), 0x10);
    QCOMPARE(qGray(image.pixel(3, 1)), 0xff);
}

void ImageProtocolManagerTest::pngAssembledFromPieces()
{
    QImage original(37, 21, QImage::Format_RGB32);
    for (int y = 0; y < original.height(); ++y) {
        for (int x = 0; x < original.width(); ++x) {
            // Red and green stay below 256 (36 * 6 = 216, 20 * 12 = 240), but x * y reaches 720
            // and needs the modulo.
            original.setPixel(x, y, qRgb(x * 6, y * 12, (x * y) % 256));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(original.save(&buffer, "PNG"));

    ImageProtocolManager manager;
    QSignalSpy ready(&manager, &ImageProtocolManager::imageReady);
    sendImage(manager, MAVLINK_DATA_STREAM_IMG_PNG, png, 37, 21, 100);
    QCOMPARE(ready.count(), 1);
    // PNG is lossless, so the pixels can be compared exactly. The conversion is needed because
    // QImage's comparison also depends on the format, and the decoder chooses its own.
    QCOMPARE(ready.first().first().value<QImage>().convertToFormat(QImage::Format_RGB32), original);
}

void ImageProtocolManagerTest::undecodableJpegStillCounts()
{
    ImageProtocolManager manager;
    QSignalSpy ready(&manager, &ImageProtocolManager::imageReady);
    // Matched by pattern, so that only this part of the warning's text has to stay the same.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Known header QImage::loadFromData failed"));
    sendImage(manager, MAVLINK_DATA_STREAM_IMG_JPEG, QByteArray(600, char(0x42)), 20, 30, 200);
    // The image is complete by its byte count, so it is announced and counted even though decoding
    // failed. Receivers of imageReady therefore have to expect a null image.
    QCOMPARE(ready.count(), 1);
    QVERIFY(ready.first().first().value<QImage>().isNull());
    QCOMPARE(manager.flowImageIndex(), 1u);
}

OBK_REGISTER_TEST(ImageProtocolManagerTest);
#include "ImageProtocolManagerTest.moc"
