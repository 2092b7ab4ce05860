/*
 * Holds one link's signing state as a plain value that QML reads through gadget properties and
 * that a QVariant can carry.
 */
#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>

// What the operator sees of one link's signing: its state, key, status text and streams.
class SigningStatus
{
    Q_GADGET
    Q_PROPERTY(State state MEMBER state)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(bool pending READ pending)
    Q_PROPERTY(QString keyName MEMBER keyName)
    Q_PROPERTY(QString statusText MEMBER statusText)
    Q_PROPERTY(int streamCount MEMBER streamCount)

public:
    enum State { Off = 0, Enabling = 1, On = 2, Disabling = 3 };
    Q_ENUM(State)

    bool pending() const { return state == Enabling || state == Disabling; }

    // Compares all five fields, so a new status text or stream count alone makes two values
    // unequal.
    friend bool operator==(const SigningStatus &, const SigningStatus &) = default;

    State state = Off;
    bool enabled = false;
    QString keyName;
    QString statusText;
    int streamCount = 0;
};
Q_DECLARE_METATYPE(SigningStatus)
