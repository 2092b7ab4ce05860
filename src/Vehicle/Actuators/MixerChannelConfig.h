/*
 * Describes a table column: its metadata, whether it is shown, and how its cells are made.
 * Mixers::update completes a group's columns first and then calls instantiate on each of them for
 * every row.
 */
#pragma once

#include "MixerDefs.h"

#include <QtCore/QObject>

#include <functional>

class Fact;
class ParameterManager;

namespace Mixer {

class ChannelConfigInstance;

// One column of a geometry group's table.
class ChannelConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool advanced READ advanced CONSTANT)

public:
    using FactCallback = std::function<void(Function, Fact *)>;

    // perActuatorType: "${i}" counts within the actuator type rather than within the group.
    ChannelConfig(QObject *parent, const ItemParameterDef &parameter, bool perActuatorType);

    // Virtual so that the combined axis column can make its own kind of cell. The returned cell is
    // never null, but its fact may be.
    virtual ChannelConfigInstance *instantiate(int paramIndex, int actuatorTypeIndex, ParameterManager *manager,
                                               const FactCallback &callback);

    QString label() const { return _parameter.param.label; }
    bool visible() const { return _visible; }
    bool advanced() const { return _parameter.param.advanced; }
    Function function() const { return _parameter.function; }
    QString identifier() const { return _parameter.identifier; }
    const Parameter &parameter() const { return _parameter.param; }

signals:
    void visibleChanged();

public slots:
    void instanceVisibleChanged();

protected:
    // An override of instantiate has to hand its cell to this method, or the cell does not count
    // toward visible().
    void _record(ChannelConfigInstance *instance);

private:
    ItemParameterDef _parameter;
    bool _perActuatorType = false;
    bool _visible = true;
    // The cells are QObject children of the column, which deletes them; this list only refers to
    // them.
    QList<ChannelConfigInstance *> _instances;
};

} // namespace Mixer
