#pragma once

#include <string>

// A GStreamer device provider, for this process only, that offers one video source named
// "Test Camera" on videotestsrc
// (640x480 and 1280x720): Qt Multimedia lists it and plays it like a USB camera.
//
// The camera made last has a gate on its frames. Qt 6.4 starts a camera's source the moment the
// camera gets its device, and starts a recording by linking the encoder into the running stream
// before it starts the encoder: a frame that meets a pad not yet started there stops the source for
// good, without an error. A test holds the frames through such a change and lets them go after.
namespace TestCameraProvider {

// Call after GStreamer is initialised; further calls do nothing.
bool registerProvider();

// From now on the camera made last (or the next one made) keeps its next frame until released.
void holdFrames();
void releaseFrames();
// True once the held camera waits with a frame: none of its frames is on its way downstream.
bool framesHeld();
// Frames the camera made last has let go downstream.
int framesSent();

// The elements of the pipeline the camera made last sits in that do not take frames yet (neither
// paused nor on their way there), with their states; empty once a frame let go meets no pad that
// is not started.
std::string unstartedElements();

// Releases the frames when it goes out of scope; declared after the camera's owner, so that the
// camera's thread never waits at the gate while its pipeline shuts down.
struct FrameHold
{
    FrameHold() { holdFrames(); }
    ~FrameHold() { releaseFrames(); }
    FrameHold(const FrameHold &) = delete;
    FrameHold &operator=(const FrameHold &) = delete;
};

} // namespace TestCameraProvider
