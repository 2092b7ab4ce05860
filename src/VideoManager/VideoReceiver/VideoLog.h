#pragma once

#include <QtCore/QString>

// The one way stream URIs and tower labels reach a log line, for the video manager and the
// receivers alike.
namespace VideoLog {

// The text without the user information of a URL ("user:password@"), then redacted.
QString loggableUri(const QString &text);

} // namespace VideoLog
