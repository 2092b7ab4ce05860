#include "InstrumentValueData.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "QmlControls/FactValueGrid.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(InstrumentValueDataLog, "QmlControls.InstrumentValueData")

InstrumentValueData::InstrumentValueData(FactValueGrid *grid, QObject *parent)
    : QObject(parent)
    , _grid(grid)
{
    // A new cell shows the relative altitude until it is set up.
    _factGroupName = QLatin1String(vehicleFactGroupName);
    _factName = QStringLiteral("AltitudeRelative");
    _bindFact();
    if (_fact) {
        _text = _fact->shortDescription();
    }
}

InstrumentValueData::~InstrumentValueData() = default;

void InstrumentValueData::_bindFact()
{
    Fact *fact = nullptr;
    if (FactGroup *vehicle = _grid ? _grid->vehicleFacts() : nullptr) {
        FactGroup *group = (_factGroupName == QLatin1String(vehicleFactGroupName))
                               ? vehicle
                               : (vehicle->factGroupNames().contains(_factGroupName, Qt::CaseInsensitive)
                                      ? vehicle->getFactGroup(_factGroupName)
                                      : nullptr);
        if (group && group->factExists(_factName)) {
            fact = group->getFact(_factName);
        }
    }
    qCDebug(InstrumentValueDataLog) << _factGroupName << _factName << "bound" << (fact != nullptr);
    _fact = fact;
    emit factChanged(fact);
}

void InstrumentValueData::setIcon(const QString &icon)
{
    if (icon != _icon) {
        _icon = icon;
        emit iconChanged(_icon);
    }
}

void InstrumentValueData::setText(const QString &text)
{
    if (text != _text) {
        _text = text;
        emit textChanged(_text);
    }
}

void InstrumentValueData::setShowUnits(bool showUnits)
{
    if (showUnits != _showUnits) {
        _showUnits = showUnits;
        emit showUnitsChanged(_showUnits);
    }
}
