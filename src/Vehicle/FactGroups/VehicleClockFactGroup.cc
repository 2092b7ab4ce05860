/*
 * Writes the current time and date as text into three facts on each timer tick.
 */
#include "VehicleClockFactGroup.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QtMath>

VehicleClockFactGroup::VehicleClockFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/ClockFact.json"), parent)
{
    for (Fact *fact : {&_currentTimeFact, &_currentUTCTimeFact, &_currentDateFact}) {
        _addFact(fact, fact->name());
    }
    // Placeholders until the first tick a second later: an invalid QTime gives an empty string,
    // and the other two read nan.
    _currentTimeFact.setRawValue(QTime().toString());
    _currentUTCTimeFact.setRawValue(QString::number(qQNaN()));
    _currentDateFact.setRawValue(QString::number(qQNaN()));

    // On the program's clock, so tests can step it.
    _tickTimer.setInterval(1000);
    (void) connect(&_tickTimer, &OBKTimer::timeout, this, &VehicleClockFactGroup::_tick);
    _tickTimer.start();
}

void VehicleClockFactGroup::_tick()
{
    // One reading serves all three facts, so they agree even at midnight. The date is the local
    // one: two hours ahead of UTC, 01:30 is shown beside 23:30 UTC.
    const QDateTime now = QDateTime::currentDateTime();
    _currentTimeFact.setRawValue(now.time().toString());
    _currentUTCTimeFact.setRawValue(now.toUTC().time().toString());
    // The default locale is the one the application holds.
    _currentDateFact.setRawValue(now.date().toString(QLocale().dateFormat(QLocale::ShortFormat)));
    _setTelemetryAvailable();
    _updateAllValues();
}
