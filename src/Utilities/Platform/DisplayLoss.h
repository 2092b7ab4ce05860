#pragma once

#include <functional>

class QQuickWindow;

// The loss of the X display, turned into an orderly end.
//
// When the X server goes away, Xlib calls exit() from whichever thread meets the broken
// connection first (the render thread, swapping a frame), and Qt's X11 platform does the same
// on the main thread: the exit routines then destroy the program's process-wide objects while
// its other threads (links, video, the tile cache) still run on them, and it dies. Instead,
// Xlib's failing call returns to the thread that made it, and the main thread, once it meets
// the broken connection, runs `end`, which must end the process itself and never return.
namespace DisplayLoss {

// Once the GUI application exists; does nothing unless the platform is X11.
void install(std::function<void()> end);

// The render thread swaps its frames through Xlib, whose calls on a broken connection return
// failures the software GL driver does not expect (it crashed in the swap while the main thread
// was stopping the video). Once the display is known lost, that thread does not swap the frame
// it has drawn: it waits there for the process to end (the main thread does not wait for it
// then, unlike while it syncs a frame).
void holdRendering(QQuickWindow *window);

} // namespace DisplayLoss
