/*
 * Plays the receiver's end of a driver callback in memory. A write is logged and handed to
 * received(), whose answer joins toDriver, and later reads drain that queue, so a reply is ready
 * as soon as the write returns. Other requests are recorded or ignored and answered with 0.
 */
#include "FakeReceiverPort.h"

#include <QtCore/QThread>

#include <cstring>

QByteArray FakeReceiverPort::nmea(const QByteArray &body)
{
    uint8_t checksum = 0;
    for (const char c : body) {
        // The XOR covers the body alone, without "$" and "*".
        checksum ^= uint8_t(c);
    }
    return "$" + body + "*" + QByteArray::number(checksum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

int FakeReceiverPort::callback(GPSCallbackType type, void *data1, int data2, void *user)
{
    auto *self = static_cast<FakeReceiverPort *>(user);
    switch (type) {
    case GPSCallbackType::readData: {
        if (self->toDriver.isEmpty()) {
            // Nothing to say: a short wait stands for the receiver's silence.
            QThread::msleep(1);
            return 0;
        }
        // A read may take part of the queue: with 10 bytes queued and room for 4, the other 6 wait
        // for the next call.
        const int count = int(qMin<qsizetype>(data2, self->toDriver.size()));
        std::memcpy(data1, self->toDriver.constData(), size_t(count));
        self->toDriver.remove(0, count);
        return count;
    }
    case GPSCallbackType::writeData: {
        const QByteArray bytes(static_cast<const char *>(data1), data2);
        self->written.append(bytes);
        self->writes.append(bytes);
        self->received(bytes);
        return data2;
    }
    case GPSCallbackType::setBaudRate:
        self->baudrates.append(unsigned(data2));
        return 0;
    case GPSCallbackType::rtcmMessage:
        self->rtcmFrames.append(QByteArray(static_cast<const char *>(data1), data2));
        return 0;
    case GPSCallbackType::surveyInReport:
        self->surveyIn.append(*static_cast<const SurveyInReport *>(data1));
        return 0;
    case GPSCallbackType::setClock:
        ++self->clockCalls;
        return 0;
    default:
        return 0;
    }
}

void FakeReceiverPort::received(const QByteArray &bytes)
{
    if (reply) {
        // The rate is passed as 0 until the driver has set one.
        toDriver.append(reply(bytes, baudrates.isEmpty() ? 0 : baudrates.last()));
    }
}
