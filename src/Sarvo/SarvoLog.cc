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
    };
    QString redacted = text;
    for (const QRegularExpression &pattern : patterns) {
        redacted.replace(pattern, QStringLiteral("\\1[REDACTED]"));
    }
    return redacted;
}

} // namespace SarvoLog
