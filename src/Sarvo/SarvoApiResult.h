#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QMetaType>
#include <QtCore/QString>

// The outcome of one REST or sign-in reply, classified by the service's response envelope.
struct SarvoApiResult
{
    enum Kind : quint8 { Success, EmptyBody, MalformedJson, InvalidEnvelope, HttpError, BusinessError, SessionInvalid };

    int httpStatus = 0;
    QString status;
    QString errorType;
    QString message;
    QJsonValue data = QJsonValue(QJsonValue::Undefined);
    quint8 kind = Success;

    bool succeeded() const { return kind == Success; }
    // The envelope's "type" when given, else the kind's name.
    QString errorName() const;
    static QString kindName(quint8 kind);
    // The envelope's message when given, else the kind's text for the operator.
    QString errorMessage() const;
};

Q_DECLARE_METATYPE(SarvoApiResult)
