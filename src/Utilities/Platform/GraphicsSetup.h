#pragma once

#include <QtCore/QtGlobal>

class QQuickWindow;
class QString;

// Rendering set-up of the main Qt Quick window: the persistent pipeline cache,
// graphics debugging, the forced-adapter request and the HDR diagnostic.
//
// Qt 6.4 reads the pipeline-cache and debug choices from the QSG_RHI_*
// environment once, when its scene-graph support starts, which is when the
// first Qt Quick window is created (or a graphics API is chosen). So those
// choices are made by prepareBeforeWindow(), before the main window exists;
// configureMainWindow() then does the rest with the window itself.
namespace GraphicsSetup {

// Environment: OBK_RHI_PIPELINE_CACHE (on unless "0") and OBK_RHI_DEBUG.
void prepareBeforeWindow();

void configureMainWindow(QQuickWindow *window);

void configurePipelineCache();
void configureForcedD3DAdapter(QQuickWindow *window);
void probeHdr(QQuickWindow *window);

// On when the variable is set and its value is not exactly "0" (empty is on).
bool isEnvFlagOn(const char *name);

// Trims blanks, drops a "0x"/"0X" prefix and reads the rest as base-16 32-bit.
bool parseHexUInt(const QString &text, quint32 &value);

} // namespace GraphicsSetup
