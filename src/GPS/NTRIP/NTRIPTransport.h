/*
 * Declares the interface through which a caster connection is driven and heard, whatever carries
 * it.
 */
#pragma once

#include "NTRIPError.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>

// One connection to an NTRIP caster: corrections in, position sentences out.
class NTRIPTransport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Virtual through QObject, so an owner can delete a transport through this base type.
    ~NTRIPTransport() override;

signals:
    void connected();
    void error(NTRIPErrors::NTRIPError code, const QString &detail);
    // The message type comes along, so receivers need not decode it.
    void RTCMDataUpdate(const QByteArray &message, int messageId);
    void finished();
    void plaintextCredentialsWarning();

public slots:
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void sendNMEA(const QByteArray &sentence) = 0;
    virtual void setWhitelist(const QList<int> &ids) = 0;
};
