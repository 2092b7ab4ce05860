#include "FactValueSliderListModel.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(FactValueSliderListModelLog, "FactSystem.FactValueSliderListModel")

FactValueSliderListModel::FactValueSliderListModel(const Fact &fact, QObject *parent)
    : QAbstractListModel(parent)
    , _fact(fact)
{
}

FactValueSliderListModel::~FactValueSliderListModel() = default;

int FactValueSliderListModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 0;
}

QVariant FactValueSliderListModel::data(const QModelIndex &index, int role) const
{
    Q_UNUSED(index)
    Q_UNUSED(role)
    return QVariant();
}
