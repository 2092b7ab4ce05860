#pragma once

#include <functional>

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

} // namespace DisplayLoss
