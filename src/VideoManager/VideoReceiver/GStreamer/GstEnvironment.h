#pragma once

#include <QtCore/QString>

// Points GStreamer at the runtime bundled beside the executable, when there is one.
namespace GStreamer::Environment {

struct ValidationResult
{
    bool valid = true;
    QString error;
};

// Name of the file our packaging puts into the bundled plug-in folder; without
// it a "gstreamer-1.0" folder beside the executable belongs to someone else.
inline constexpr char bundleMarker[] = "orbisk-gst-runtime";

// Sets or clears process environment variables: call it on the GUI thread
// before GStreamer starts.
ValidationResult prepareEnvironment();
// The same for a runtime laid out around `appDir` instead of the executable's folder.
ValidationResult prepareEnvironment(const QString &appDir);
// Dumps the variables GStreamer reads to find its plug-ins.
void logDiagnostics();

} // namespace GStreamer::Environment
