#include "InstrumentValueData.h"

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
    _text = _bindFact();
}

InstrumentValueData::~InstrumentValueData() = default;

QString InstrumentValueData::_bindFact()
{
    const FactValueGrid::BoundFact bound = _grid ? _grid->findFact(_factGroupName, _factName) : FactValueGrid::BoundFact();
    qCDebug(InstrumentValueDataLog) << _factGroupName << _factName << "bound" << (bound.fact != nullptr);
    _fact = bound.fact;
    emit factChanged(bound.fact);
    return bound.shortDescription;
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
