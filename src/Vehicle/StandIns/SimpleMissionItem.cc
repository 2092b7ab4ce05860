/*
 * Keeps the edited command and its category, with one shared signal for both. Writing the value
 * already held stays silent, which keeps two-way bindings from looping.
 */
#include "SimpleMissionItem.h"

SimpleMissionItem::SimpleMissionItem(QObject *parent)
    : QObject(parent)
{
}

SimpleMissionItem::~SimpleMissionItem() = default;

void SimpleMissionItem::setCategory(const QString &category)
{
    if (category != _category) {
        _category = category;
        emit commandChanged();
    }
}

void SimpleMissionItem::setCommand(int command)
{
    if (command != _command) {
        _command = command;
        emit commandChanged();
    }
}

void SimpleMissionItem::setMapCenterHintForCommandChange(const QGeoCoordinate &coordinate)
{
    // Stored without a signal, so readers must fetch the hint when commandChanged arrives.
    _mapCenterHint = coordinate;
}
