/*
 * Translates between a direction choice and the three axis values of the same row. Once the row is
 * complete, the cell finds its axis cells, creates an enum fact and connects both directions: an
 * axis change goes through setFactFromAxes, a new choice through setAxesFromFact. Both share
 * _ignoreChange, so neither reacts to the other's writes. Rule visibility and the enabled state
 * are copied from the X cell, which stands for all three.
 */
#include "MixerChannelConfigInstanceVirtualAxis.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "MixerChannelConfig.h"
#include "QmlControls/QmlObjectListModel.h"

#include <QtCore/QCoreApplication>

#include <cmath>

namespace Mixer {

namespace {
// Presets in the order of ChannelConfigInstanceVirtualAxis::Direction, from Upwards.
constexpr float kPresets[6][3] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
} // namespace

// Starts without a fact, because the axis cells it depends on may not exist yet.
ChannelConfigInstanceVirtualAxis::ChannelConfigInstanceVirtualAxis(QObject *parent, ChannelConfig *config)
    : ChannelConfigInstance(parent, nullptr, config)
{
}

// Recognises the axis cells by their column's function. The combined column itself has no role, so
// this cell does not pick itself.
void ChannelConfigInstanceVirtualAxis::onAllInstancesCreated(QmlObjectListModel *row)
{
    for (int i = 0; i < row->count(); ++i) {
        auto *cell = row->value<ChannelConfigInstance *>(i);
        if (!cell || !cell->channelConfig()) {
            continue;
        }
        switch (cell->channelConfig()->function()) {
        case Function::AxisX:
            _axes[0] = cell;
            break;
        case Function::AxisY:
            _axes[1] = cell;
            break;
        case Function::AxisZ:
            _axes[2] = cell;
            break;
        default:
            break;
        }
    }
    // If an axis cell or its fact is missing, this cell stays without a fact and nothing gets
    // connected.
    for (const ChannelConfigInstance *axis : _axes) {
        if (!axis || !axis->fact()) {
            return;
        }
    }
    _fact = new Fact(-1, QString(), FactMetaData::valueTypeUint32, this);
    auto *metaData = new FactMetaData(FactMetaData::valueTypeUint32, _fact);
    metaData->setEnumInfo({QCoreApplication::translate("Mixer", "Custom"), QCoreApplication::translate("Mixer", "Upwards"),
                           QCoreApplication::translate("Mixer", "Downwards"), QCoreApplication::translate("Mixer", "Forwards"),
                           QCoreApplication::translate("Mixer", "Backwards"), QCoreApplication::translate("Mixer", "Leftwards"),
                           QCoreApplication::translate("Mixer", "Rightwards")},
                          {0, 1, 2, 3, 4, 5, 6});
    _fact->setMetaData(metaData);
    // Before the connects, so the starting choice writes nothing to the axes. With false, the axis
    // cells are hidden at once if they already match a preset.
    setFactFromAxes(false);
    (void)connect(_fact, &Fact::rawValueChanged, this, &ChannelConfigInstanceVirtualAxis::setAxesFromFact);
    // An edited axis passes true: the axis cells then stay in view even when the new numbers
    // happen to match a preset.
    for (ChannelConfigInstance *axis : _axes) {
        (void)connect(axis->fact(), &Fact::rawValueChanged, this, [this] { setFactFromAxes(true); });
    }
    (void)connect(_axes[0], &ChannelConfigInstance::visibleChanged, this, &ChannelConfigInstanceVirtualAxis::axisVisibleChanged);
    (void)connect(_axes[0], &ChannelConfigInstance::enabledChanged, this, &ChannelConfigInstanceVirtualAxis::axisEnableChanged);
    // Takes over the X cell's present state; the connections above only report later changes.
    axisVisibleChanged();
    axisEnableChanged();
}

void ChannelConfigInstanceVirtualAxis::setFactFromAxes(bool keepVisible)
{
    if (_ignoreChange || !_fact) {
        return;
    }
    _ignoreChange = true;
    float axis[3];
    for (int i = 0; i < 3; ++i) {
        axis[i] = _axes[i]->fact()->rawValue().toFloat();
    }
    int value = int(Direction::Custom);
    // Compares with a small tolerance and stops at the first match. Axes (0, 0, -1) match preset 0
    // and give value 1, Upwards; (0.5, 0, 0) matches none and stays Custom.
    for (int preset = 0; preset < 6 && value == int(Direction::Custom); ++preset) {
        bool match = true;
        for (int i = 0; i < 3; ++i) {
            match = match && std::fabs(axis[i] - kPresets[preset][i]) < 1e-5f;
        }
        if (match) {
            value = preset + 1;
        }
    }
    _fact->setRawValue(value);
    _setAxesVisible(value == int(Direction::Custom) || keepVisible);
    _ignoreChange = false;
}

void ChannelConfigInstanceVirtualAxis::setAxesFromFact()
{
    if (_ignoreChange || !_fact) {
        return;
    }
    // The axes are written one at a time. Without the flag, going from Upwards to Forwards would
    // pass through (1, 0, -1), which matches no preset and would turn the choice back to Custom.
    _ignoreChange = true;
    const int value = _fact->rawValue().toInt();
    // Custom keeps the axis values as they are and just shows their cells. The choices start at 1
    // and the table at 0, so 4, Backwards, reads row 3: (-1, 0, 0).
    if (value > 0) {
        for (int i = 0; i < 3; ++i) {
            _axes[i]->fact()->setRawValue(value <= 6 ? kPresets[value - 1][i] : 0.f);
        }
    }
    _setAxesVisible(value == int(Direction::Custom));
    _ignoreChange = false;
}

void ChannelConfigInstanceVirtualAxis::_setAxesVisible(bool visible)
{
    for (ChannelConfigInstance *axis : _axes) {
        axis->setAxisVisible(visible);
    }
}

void ChannelConfigInstanceVirtualAxis::axisVisibleChanged()
{
    // Compares the rule's flag and not visible(): choosing a preset hides the X cell through its
    // axis flag, and this cell must not vanish with it.
    if (ruleVisible() != _axes[0]->ruleVisible()) {
        setRuleVisible(_axes[0]->ruleVisible());
    }
}

void ChannelConfigInstanceVirtualAxis::axisEnableChanged()
{
    // The comparison avoids a signal when nothing differs.
    if (enabled() != _axes[0]->enabled()) {
        setEnabled(_axes[0]->enabled());
    }
}

} // namespace Mixer
