#include "SarvoLog.h"

#include <QtCore/QRegularExpression>

namespace SarvoLog {

QString redact(const QString &text)
{
    // Compiled once; QRegularExpression is safe to use from several threads once built.
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral(R"(([?&]vt=)[^&#\s"']*)"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral(R"(((?:["']?app-token["']?)\s*[:=]\s*)(?:"[^"]*"|'[^']*'|[^\s,;}\]]+))"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral(R"((\bBearer\s+)(?:"[^"]*"|'[^']*'|[^\s,;}\]]+))"),
                           QRegularExpression::CaseInsensitiveOption),
        // JSON members that carry a password or a token.
        QRegularExpression(
            QStringLiteral(R"re(("(?:token|tempToken|temp_token|video_token|stream_video_token|password)"\s*:\s*)(?:"(?:[^"\\]|\\.)*"|[^\s,;}\]]+))re"),
            QRegularExpression::CaseInsensitiveOption),
        // Cookie and Set-Cookie headers, as a header line (to its end) or as a quoted member.
        QRegularExpression(QStringLiteral(R"re(((?:["']?\b(?:set-)?cookie["']?)\s*[:=]\s*)(?:"(?:[^"\\]|\\.)*"|'[^']*'|[^\r\n]+))re"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    QString redacted = text;
    for (const QRegularExpression &pattern : patterns) {
        redacted.replace(pattern, QStringLiteral("\\1[REDACTED]"));
    }
    return redacted;
}

} // namespace SarvoLog
