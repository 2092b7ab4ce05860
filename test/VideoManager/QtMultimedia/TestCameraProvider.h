#pragma once

// A GStreamer device provider, for this process only, that offers one video source named
// "Test Camera" on videotestsrc
// (640x480 and 1280x720): Qt Multimedia lists it and plays it like a USB camera.
namespace TestCameraProvider {

// Call after GStreamer is initialised; further calls do nothing.
bool registerProvider();

} // namespace TestCameraProvider
