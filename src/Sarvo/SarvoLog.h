#pragma once

#include <QtCore/QString>

// The remote-operations service's log helpers; the video settings and the video manager
// redact stream URLs with them too.
namespace SarvoLog {

// The text with "vt=" query values, "app-token" fields, Bearer tokens, the JSON values of
// "token", "tempToken", "temp_token", "video_token", "stream_video_token" and "password", and
// Cookie and Set-Cookie headers replaced by "[REDACTED]".
QString redact(const QString &text);

} // namespace SarvoLog
