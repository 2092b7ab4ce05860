#include "FactValueSliderListModel.h"

#include "Fact.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <cmath>

OBK_LOGGING_CATEGORY(FactValueSliderListModelLog, "FactSystem.FactValueSliderListModel")

FactValueSliderListModel::FactValueSliderListModel(const Fact &fact, QObject *parent)
    : QAbstractListModel(parent)
    , _fact(fact)
{
}

FactValueSliderListModel::~FactValueSliderListModel() = default;

double FactValueSliderListModel::_valueAtPrecision(double value) const
{
    const double factor = std::pow(10.0, _fact.decimalPlaces());
    return std::round(value * factor) / factor;
}

int FactValueSliderListModel::_stepsWithin(double span) const
{
    const double steps = span / _increment;
    if (std::isnan(steps)) {
        return kMaxSteps;
    }
    // A value outside the fact's range leaves no room on that side; the row of
    // the value itself stays, so the operator can slide back into the range.
    if (steps <= 0) {
        return 0;
    }
    return int(std::trunc(std::min(steps, double(kMaxSteps))));
}

int FactValueSliderListModel::resetInitialValue()
{
    if (_cValues > 0) {
        beginRemoveRows(QModelIndex(), 0, _cValues - 1);
        _cValues = 0;
        endRemoveRows();
    }

    _initialValue = _fact.cookedValue().toDouble();
    _initialValueAtPrecision = _valueAtPrecision(_initialValue);
    const double rawIncrement = _fact.rawIncrement();
    _increment = rawIncrement == std::round(rawIncrement) ? std::round(_fact.cookedIncrement()) : _fact.cookedIncrement();
    _cPrevValues = _stepsWithin(_initialValue - _fact.cookedMin().toDouble());
    _cNextValues = _stepsWithin(_fact.cookedMax().toDouble() - _initialValue);
    _initialValueIndex = _cPrevValues;
    qCDebug(FactValueSliderListModelLog) << _fact.name() << "value" << _initialValue << "steps" << _cPrevValues << _cNextValues;

    beginInsertRows(QModelIndex(), 0, _cPrevValues + _cNextValues);
    _cValues = _cPrevValues + _cNextValues + 1;
    endInsertRows();

    emit initialValueAtPrecisionChanged();
    return _initialValueIndex;
}

int FactValueSliderListModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return _cValues;
}

QVariant FactValueSliderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= _cValues || index.column() != 0) {
        return QVariant();
    }
    const int row = index.row();
    if (role == ValueRole) {
        const double value = row == _initialValueIndex ? _initialValue
                                                       : (row - _initialValueIndex) * _increment + _initialValueAtPrecision;
        return _valueAtPrecision(value);
    }
    if (role == ValueIndexRole) {
        return row;
    }
    return QVariant();
}

QHash<int, QByteArray> FactValueSliderListModel::roleNames() const
{
    return {{ValueRole, QByteArrayLiteral("value")}, {ValueIndexRole, QByteArrayLiteral("valueIndex")}};
}

double FactValueSliderListModel::valueAtModelIndex(int index) const
{
    return data(this->index(index), ValueRole).toDouble();
}

int FactValueSliderListModel::valueIndexAtModelIndex(int index) const
{
    return data(this->index(index), ValueIndexRole).toInt();
}
