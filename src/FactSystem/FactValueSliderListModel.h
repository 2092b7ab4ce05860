#pragma once

#include <QtCore/QAbstractListModel>
#include <QtQml/qqmlregistration.h>

class Fact;

// The values a fact's slider offers: a window of evenly spaced values around
// the fact's value at the last reset, one increment apart, bounded by the
// fact's range and by kMaxSteps on each side.
class FactValueSliderListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by a fact: Fact::valueSliderModel")
    Q_PROPERTY(double initialValueAtPrecision READ initialValueAtPrecision NOTIFY initialValueAtPrecisionChanged)

public:
    static constexpr int kMaxSteps = 100;
    enum Roles { ValueRole = Qt::UserRole, ValueIndexRole };

    FactValueSliderListModel(const Fact &fact, QObject *parent = nullptr);
    ~FactValueSliderListModel() override;

    // Rebuilds the window around the fact's current value; returns the row of that value.
    Q_INVOKABLE int resetInitialValue();
    Q_INVOKABLE double valueAtModelIndex(int index) const;
    Q_INVOKABLE int valueIndexAtModelIndex(int index) const;

    double initialValueAtPrecision() const { return _initialValueAtPrecision; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void initialValueAtPrecisionChanged();

private:
    double _valueAtPrecision(double value) const;
    // Whole steps from `from` towards `to`, at most kMaxSteps; a value past the
    // end of the range has none.
    int _stepsWithin(double span) const;

    const Fact &_fact;
    int _cValues = 0;
    int _initialValueIndex = 0;
    int _cPrevValues = 0;
    int _cNextValues = 0;
    double _initialValue = 0;
    double _initialValueAtPrecision = 0;
    double _increment = 0;
};
