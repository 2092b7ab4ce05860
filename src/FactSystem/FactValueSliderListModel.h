#pragma once

#include <QtCore/QAbstractListModel>

class Fact;

// The value window behind a fact's slider. The rows come with the slider
// controls; until then the model is empty.
class FactValueSliderListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    FactValueSliderListModel(const Fact &fact, QObject *parent = nullptr);
    ~FactValueSliderListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const Fact &_fact;
};
