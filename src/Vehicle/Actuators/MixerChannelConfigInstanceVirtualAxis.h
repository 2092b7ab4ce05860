#pragma once

#include "MixerChannelConfigInstance.h"

namespace Mixer {

// The combined axis cell: a direction preset (Upwards, ...) or Custom, kept in step with the three
// axis cells of its row, which it hides while a preset is chosen.
class ChannelConfigInstanceVirtualAxis : public ChannelConfigInstance
{
    Q_OBJECT

public:
    ChannelConfigInstanceVirtualAxis(QObject *parent, ChannelConfig *config);

    void onAllInstancesCreated(QmlObjectListModel *row) override;

    enum class Direction { Custom = 0, Upwards = 1, Downwards = 2, Forwards = 3, Backwards = 4, Leftwards = 5, Rightwards = 6 };

public slots:
    void setFactFromAxes(bool keepVisible);
    void setFactFromAxes() { setFactFromAxes(false); }
    void setAxesFromFact();
    void axisVisibleChanged();
    void axisEnableChanged();

private:
    void _setAxesVisible(bool visible);

    ChannelConfigInstance *_axes[3] = {nullptr, nullptr, nullptr};
    bool _ignoreChange = false;
};

} // namespace Mixer
