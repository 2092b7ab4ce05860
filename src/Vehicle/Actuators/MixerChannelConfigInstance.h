/*
 * Ties a fact to its column and carries the flags that decide how the cell is shown. Rules drive
 * _ruleVisible and _enabled, the combined axis cell drives _axisVisible, and the column listens to
 * visibleChanged.
 */
#pragma once

#include <QtCore/QObject>

class Fact;
class QmlObjectListModel;

namespace Mixer {

class ChannelConfig;

// One cell of a geometry group's table.
class ChannelConfigInstance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ChannelConfig *config READ channelConfig CONSTANT)
    Q_PROPERTY(Fact *fact READ fact CONSTANT)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    ChannelConfigInstance(QObject *parent, Fact *fact, ChannelConfig *config);

    // Called once every cell of the row exists.
    virtual void onAllInstancesCreated(QmlObjectListModel *row);

    ChannelConfig *channelConfig() const { return _config; }
    Fact *fact() const { return _fact; }
    // Both flags must agree: an axis cell the rule shows stays hidden while a preset stands in for
    // it.
    bool visible() const { return _ruleVisible && _axisVisible; }
    bool enabled() const { return _enabled; }

    int ruleItemIndex() const { return _ruleItemIndex; }
    void setRuleItemIndex(int index) { _ruleItemIndex = index; }
    bool ruleVisible() const { return _ruleVisible; }
    void setRuleVisible(bool visible);
    void setEnabled(bool enabled);
    void setAxisVisible(bool visible);

signals:
    void visibleChanged();
    void enabledChanged();

protected:
    // Null when the parameter does not exist. Protected because the combined axis cell creates its
    // fact only once the row is complete.
    Fact *_fact = nullptr;

private:
    ChannelConfig *_config = nullptr;
    // Position in the rule's applyIdentifiers and, equally, in its item lists; -1 leaves the cell
    // out of the rule.
    int _ruleItemIndex = -1;
    bool _ruleVisible = true;
    bool _enabled = true;
    bool _axisVisible = true;
};

} // namespace Mixer
