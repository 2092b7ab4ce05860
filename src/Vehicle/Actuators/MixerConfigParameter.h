/*
 * Pairs a parameter's fact with the label and flag used to show it; the values are fixed at
 * construction.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class Fact;

namespace Mixer {

// A group-wide setting of a geometry group (or its count).
class ConfigParameter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(Fact *fact READ fact CONSTANT)
    Q_PROPERTY(bool advanced READ advanced CONSTANT)

public:
    ConfigParameter(QObject *parent, Fact *fact, const QString &label, bool advanced);

    QString label() const { return _label; }
    // Null when the vehicle lacks the parameter, as Mixers creates the entry either way.
    Fact *fact() const { return _fact; }
    bool advanced() const { return _advanced; }

private:
    Fact *_fact = nullptr;
    QString _label;
    bool _advanced = false;
};

} // namespace Mixer
