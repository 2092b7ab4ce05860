#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariant>

// Stands in for a setting fact: a "value" with a change signal. set() signals
// even when the value stays the same, as a forced write of a fact does.
class StubSetting : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)

public:
    explicit StubSetting(const QVariant &value, QObject *parent = nullptr)
        : QObject(parent)
        , _value(value)
    {
    }

    QVariant value() const { return _value; }
    void set(const QVariant &value)
    {
        _value = value;
        emit valueChanged(_value);
    }

signals:
    void valueChanged(const QVariant &value);

private:
    QVariant _value;
};
