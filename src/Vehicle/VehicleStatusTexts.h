#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include "mavlink_enums.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

class OBKTimer;
class StatusTextHandler;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(VehicleStatusTextsLog)

// What the vehicle does with a reassembled text before it joins the message list: drops texts the
// events protocol already reports, keeps the current pre-arm error and throttles its repeats,
// reads important texts aloud and shows error-level texts as critical vehicle messages.
class VehicleStatusTexts : public QObject
{
    Q_OBJECT

public:
    // The same pre-arm text is taken again (and spoken) only this long after it was last taken.
    static constexpr qint64 kPrearmRepeatMsecs = 10000;
    // The pre-arm error clears this long after it was last set.
    static constexpr int kPrearmErrorClearMsecs = 35000;

    VehicleStatusTexts(Vehicle *vehicle, StatusTextHandler *handler);

    QString prearmError() const { return _prearmError; }
    // Always stores and signals, even an unchanged value; a non-empty one restarts the clear timer.
    void setPrearmError(const QString &prearmError);

    void _textMessageReceived(MAV_COMPONENT componentid, MAV_SEVERITY severity, QString text,
                              const QString &description);
    void _errorMessageReceived(const QString &message);
    // Event texts come escaped and are neither filtered nor spoken here.
    void _onStatusTextFromEvent(uint8_t compid, int severity, const QString &text, const QString &description);

signals:
    void prearmErrorChanged(const QString &prearmError);
    void textMessageReceived(int sysid, int componentid, int severity, const QString &text,
                             const QString &description);

private:
    void _prearmErrorTimeout();
    // True when the text is a pre-arm text that the component also reports as an arming-check event.
    bool _coveredByEvents(uint8_t componentid) const;
    void _say(const QString &text) const;

    Vehicle *_vehicle = nullptr;
    StatusTextHandler *_handler = nullptr;
    QString _prearmError;
    OBKTimer *_prearmErrorTimer = nullptr;
    QHash<QString, qint64> _prearmRepeat; // text -> clock reading when last taken
};
