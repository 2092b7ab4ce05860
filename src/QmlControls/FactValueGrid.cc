#include "FactValueGrid.h"

#include "QmlControls/InstrumentValueData.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDir>

OBK_LOGGING_CATEGORY(FactValueGridLog, "QmlControls.FactValueGrid")

namespace {
FactValueGrid::Hooks &hooks()
{
    static FactValueGrid::Hooks installed;
    return installed;
}
} // namespace

void FactValueGrid::setHooks(Hooks hooks)
{
    ::hooks() = std::move(hooks);
}

QStringList FactValueGrid::iconNames()
{
    static const QStringList names = QDir(QStringLiteral(":/InstrumentValueIcons/")).entryList(QDir::Files, QDir::Name);
    return names;
}

FactValueGrid::FactValueGrid(QObject *parent)
    : QObject(parent)
    , _columns(new QmlObjectListModel(this))
{
}

FactValueGrid::~FactValueGrid() = default;

void FactValueGrid::setFontSize(FontSize fontSize)
{
    if (fontSize != _fontSize) {
        _fontSize = fontSize;
        emit fontSizeChanged();
    }
}

Vehicle *FactValueGrid::currentVehicle() const
{
    return hooks().currentVehicle ? hooks().currentVehicle() : nullptr;
}

FactGroup *FactValueGrid::cellVehicleGroup() const
{
    Vehicle *vehicle = _specificVehicleForCard ? _specificVehicleForCard : currentVehicle();
    return (vehicle && hooks().vehicleFactGroup) ? hooks().vehicleFactGroup(vehicle) : nullptr;
}

FactValueGrid::BoundFact FactValueGrid::findFact(const QString &factGroupName, const QString &factName) const
{
    Vehicle *vehicle = _specificVehicleForCard ? _specificVehicleForCard : currentVehicle();
    return (vehicle && hooks().findFact) ? hooks().findFact(vehicle, factGroupName, factName) : BoundFact();
}

QmlObjectListModel *FactValueGrid::appendColumn()
{
    auto *column = new QmlObjectListModel(_columns);
    const int cells = qMax(_rowCount, 1);
    for (int row = 0; row < cells; ++row) {
        column->append(new InstrumentValueData(this, column));
    }
    _columns->append(column);
    if (_rowCount == 0) {
        _setRowCount(1);
    }
    return column;
}

void FactValueGrid::appendRow()
{
    for (int index = 0; index < _columns->count(); ++index) {
        if (auto *column = _columns->value<QmlObjectListModel *>(index)) {
            column->append(new InstrumentValueData(this, column));
        }
    }
    _setRowCount(_rowCount + 1);
}

void FactValueGrid::applyPreset(const QString &name)
{
    QmlObjectListModel *old = _columns;
    _columns = new QmlObjectListModel(this);
    old->deleteLater();
    _setRowCount(0);
    const Hooks &installed = hooks();
    const bool applied = installed.applyInstrumentPreset && installed.applyInstrumentPreset(this, name);
    if (!applied && installed.createDefaultInstrumentLayout) {
        installed.createDefaultInstrumentLayout(this);
    }
    qCDebug(FactValueGridLog) << "preset" << name << "applied" << applied;
    emit columnsChanged(_columns);
}

void FactValueGrid::_setRowCount(int rowCount)
{
    if (rowCount != _rowCount) {
        _rowCount = rowCount;
        emit rowCountChanged(_rowCount);
    }
}
