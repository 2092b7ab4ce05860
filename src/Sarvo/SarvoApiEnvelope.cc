/*
 * Turns an HTTP status and a raw body into one classified SarvoApiResult. Body checks come first,
 * so a 500 without a body is EmptyBody and not HttpError. After that the first matching rule
 * decides the kind, from HTTP status through the status field to the older forms.
 */
#include "SarvoApiEnvelope.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

QString stringField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

namespace SarvoApiEnvelope {

SarvoApiResult parse(int httpStatus, const QByteArray &body)
{
    SarvoApiResult result;
    result.httpStatus = httpStatus;
    if (body.trimmed().isEmpty()) {
        result.kind = SarvoApiResult::EmptyBody;
        result.message = QStringLiteral("API response body is empty");
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.kind = SarvoApiResult::MalformedJson;
        result.message = parseError.errorString();
        return result;
    }
    if (!document.isObject()) {
        result.kind = SarvoApiResult::InvalidEnvelope;
        result.message = QStringLiteral("API response must be a JSON object");
        return result;
    }
    // The fields are copied before the kind is chosen, so failures also carry the server's type
    // and message. A field that is not a string reads as empty.
    const QJsonObject object = document.object();
    result.status = stringField(object, QStringLiteral("status"));
    result.errorType = stringField(object, QStringLiteral("type"));
    result.message = stringField(object, QStringLiteral("message"));
    result.data = object.value(QStringLiteral("data"));

    // A 401 with any other status or message falls through to HttpError.
    if (httpStatus == 401 && result.status == QLatin1String("fail") && result.message == QLatin1String("Invalid token")) {
        result.kind = SarvoApiResult::SessionInvalid;
    } else if (httpStatus < 200 || httpStatus > 299) {
        result.kind = SarvoApiResult::HttpError;
    } else if (result.status == QLatin1String("ok") || result.status == QLatin1String("success")) {
        result.kind = SarvoApiResult::Success;
    } else if (object.contains(QStringLiteral("status"))) {
        result.kind = (result.status == QLatin1String("error") || result.status == QLatin1String("fail"))
                          ? SarvoApiResult::BusinessError
                          : SarvoApiResult::InvalidEnvelope;
    } else if (object.value(QStringLiteral("mediaStreams")).isArray()) {
        result.data = object.value(QStringLiteral("mediaStreams"));
        // Only a real JSON true counts here, not the string "true", and data must be present.
        result.kind = SarvoApiResult::Success;
    } else if (object.value(QStringLiteral("success")) == QJsonValue(true) && object.contains(QStringLiteral("data"))) {
        result.kind = SarvoApiResult::Success;
    } else {
        result.kind = SarvoApiResult::InvalidEnvelope;
    }
    return result;
}

} // namespace SarvoApiEnvelope
