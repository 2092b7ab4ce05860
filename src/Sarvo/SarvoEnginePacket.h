#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

enum class SarvoPacketError { NoError, BinaryUnsupported, EmptyPacket, UnknownPacketType, JsonParseError,
                              InvalidPacket, PayloadTooLarge };

// One Engine.IO packet, or one Socket.IO packet inside an Engine.IO message.
struct SarvoEnginePacket
{
    enum Type { EngineOpen, EngineClose, EnginePing, EnginePong, SocketConnect, SocketDisconnect, SocketEvent,
                SocketAck, SocketConnectError };

    Type type = EngineOpen;
    QString sid;
    qint64 pingInterval = 0;
    qint64 pingTimeout = 0;
    qint64 maxPayload = 0;
    QString namespaceName;
    qint64 ackId = 0;
    bool hasAckId = false;
    QJsonValue payload = QJsonValue(QJsonValue::Undefined);
    SarvoPacketError error = SarvoPacketError::NoError;
    QString errorMessage;
};

// The text of one frame, or why it could not be made.
struct SarvoEncodedPacket
{
    QByteArray bytes;
    SarvoPacketError error = SarvoPacketError::NoError;
    QString errorMessage;
};
