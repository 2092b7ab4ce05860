#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>

// Why an enable or disable of signing did not happen, with the text the operator is shown.
class SigningFailure
{
    Q_GADGET
    Q_PROPERTY(Reason reason MEMBER reason)
    Q_PROPERTY(QString detail MEMBER detail)

public:
    enum Reason { Timeout = 0, InitFailed = 1, VehicleUnreachable = 2 };
    Q_ENUM(Reason)

    friend bool operator==(const SigningFailure &, const SigningFailure &) = default;

    Reason reason = Timeout;
    QString detail;
};
Q_DECLARE_METATYPE(SigningFailure)
