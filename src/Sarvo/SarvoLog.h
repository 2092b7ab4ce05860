#pragma once

#include <QtCore/QString>

// The remote-operations service's log helpers. Stand-in until the service lands:
// only the redaction, which the video settings use before logging stream URLs.
namespace SarvoLog {

// The text with "vt=" query values, "app-token" fields and Bearer tokens replaced by "[REDACTED]".
QString redact(const QString &text);

} // namespace SarvoLog
