#pragma once

#include <QtCore/QString>

// The one way stream URIs and tower labels reach a log line, for the video manager and the
// receivers alike.
namespace VideoLog {

// The text without the user information of a URL ("user:password@"), then redacted.
QString loggableUri(const QString &text);

// Free text (a GStreamer or GLib message) without the user information of any URL in it, then
// redacted: an element may name the address it was given, password and all.
QString loggableText(const QString &text);

} // namespace VideoLog
