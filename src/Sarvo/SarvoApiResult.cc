/*
 * Names a result's failure twice over: as a fixed untranslated word for logs and as a text for the
 * operator, each preferring what the result already carries over one derived from its kind.
 */
#include "SarvoApiResult.h"

#include <QtCore/QCoreApplication>

QString SarvoApiResult::errorName() const
{
    // With an empty errorType a BusinessError gives business_error and a Success gives an empty
    // string.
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

// A message already set is returned untranslated as it came, even on success; the fallback for
// HttpError includes the status, as in "HTTP error 503".
QString SarvoApiResult::errorMessage() const
{
    if (!message.isEmpty()) {
        return message;
    }
    switch (kind) {
    case Success:
        return {};
    case EmptyBody:
        return QCoreApplication::translate("SarvoService", "Empty response body");
    case MalformedJson:
        return QCoreApplication::translate("SarvoService", "Malformed JSON response");
    case InvalidEnvelope:
        return QCoreApplication::translate("SarvoService", "Unexpected response envelope");
    case HttpError:
        return QCoreApplication::translate("SarvoService", "HTTP error %1").arg(httpStatus);
    case BusinessError:
        return QCoreApplication::translate("SarvoService", "Business error");
    case SessionInvalid:
        return QCoreApplication::translate("SarvoService", "Session is invalid");
    default:
        return QCoreApplication::translate("SarvoService", "API error");
    }
}
