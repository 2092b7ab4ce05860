#pragma once

#include "GPS/Driver/GPSDriverRecords.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <functional>

// An in-process receiver behind a driver's callback: records what the driver writes, the baud
// rates it sets and what it reports, and hands it the bytes queued in toDriver.
class FakeReceiverPort
{
public:
    virtual ~FakeReceiverPort() = default;

    // "$", the body, "*", its checksum in upper-case hexadecimal, CR LF.
    static QByteArray nmea(const QByteArray &body);
    static int callback(GPSCallbackType type, void *data1, int data2, void *user);

    // Called with each write; its result is queued for the driver. The rate is the last one set.
    std::function<QByteArray(const QByteArray &written, unsigned baudrate)> reply;

    QByteArray toDriver;
    QByteArray written;
    QList<QByteArray> writes;
    QList<unsigned> baudrates;
    QList<QByteArray> rtcmFrames;
    QList<SurveyInReport> surveyIn;
    int clockCalls = 0;

protected:
    virtual void received(const QByteArray &bytes);
};
