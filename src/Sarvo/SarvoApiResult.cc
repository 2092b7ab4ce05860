#include "SarvoApiResult.h"

QString SarvoApiResult::errorName() const
{
    return errorType.isEmpty() ? kindName(kind) : errorType;
}

QString SarvoApiResult::kindName(quint8 kind)
{
    switch (kind) {
    case Success:
        return {};
    case EmptyBody:
        return QStringLiteral("empty_body");
    case MalformedJson:
        return QStringLiteral("malformed_json");
    case InvalidEnvelope:
        return QStringLiteral("invalid_envelope");
    case HttpError:
        return QStringLiteral("http_error");
    case BusinessError:
        return QStringLiteral("business_error");
    case SessionInvalid:
        return QStringLiteral("session_invalid");
    default:
        return QStringLiteral("api_error");
    }
}
