#pragma once

#include <QtCore/QtGlobal>

class QQuickWindow;
class QString;

// Rendering set-up of the main Qt Quick window: the persistent pipeline cache,
// graphics debugging, the forced-adapter request and the HDR diagnostic.
//
// Qt 6.4 reads the pipeline-cache and debug choices from the QSG_RHI_*
// environment once, when its scene-graph support starts, which is when the
// first Qt Quick window is created (or a graphics API is chosen); the main
// window's scene graph starts while its QML is still loading. So every choice
// is made by prepareBeforeWindow(), before the main window exists, and
// configureMainWindow() only hooks the HDR diagnostic to the window, which
// works before or after its scene graph started.
namespace GraphicsSetup {

// Environment: OBK_RHI_PIPELINE_CACHE (on unless "0"), OBK_RHI_DEBUG and
// OBK_FORCE_VIDEO_GPU.
void prepareBeforeWindow();

// Environment: OBK_RHI_DEBUG and OBK_HDR_OUTPUT.
void configureMainWindow(QQuickWindow *window);

void configurePipelineCache();
void configureForcedD3DAdapter();
void probeHdr(QQuickWindow *window);

// On when the variable is set and its value is not exactly "0" (empty is on).
bool isEnvFlagOn(const char *name);

// Trims blanks, drops a "0x"/"0X" prefix and reads the rest as base-16 32-bit.
bool parseHexUInt(const QString &text, quint32 &value);

} // namespace GraphicsSetup
