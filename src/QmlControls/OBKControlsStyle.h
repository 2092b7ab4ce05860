#pragma once

// The Qt Quick Controls style the program draws its plain controls in. It must be set in a process
// before the first QML that imports the controls loads: the program sets it at start, and the tests
// that draw its pages set it the same way, so that what they show is what the operator sees.
namespace OBKControlsStyle {

void apply();

} // namespace OBKControlsStyle
