/*
 * Builds network requests from a RequestConfig and turns replies into status codes and readable
 * error texts. Further helpers strip URLs in log text down to their redacted form, ask Qt about
 * the connection and create access managers. errorText builds on httpStatusCode and
 * httpStatusText, and createRequest falls back to defaultUserAgent. The functions keep no state of
 * their own beyond the cached user agent, but the connection queries load a process-wide Qt
 * backend.
 */
#include "OBKNetworkHelper.h"

#include "Utilities/Logging/OBKLogRedaction.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkInformation>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QSslSocket>

#include <algorithm>
#include <iterator>

OBK_LOGGING_CATEGORY(OBKNetworkHelperLog, "Utilities.OBKNetworkHelper")

namespace OBKNetworkHelper {

struct StatusText
{
    int code;
    const char *text;
};

// Sorted by code for the binary search in httpStatusText().
static constexpr StatusText kStatusTexts[] = {
    {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"},
    {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
    {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
    {208, "Already Reported"}, {226, "IM Used"},
    {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
    {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"},
    {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
    {413, "Payload Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"}, {417, "Expectation Failed"}, {418, "I'm a teapot"},
    {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"},
    {424, "Failed Dependency"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
    {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
    {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
    {510, "Not Extended"}, {511, "Network Authentication Required"},
    {599, "Network Connect Timeout Error"},
};

// Order matters here: the defaults from the config's switches are set first and the free attribute
// list afterwards, so an entry in that list wins.
QNetworkRequest createRequest(const QUrl &url, const RequestConfig &config)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(config.timeoutMs);
    // With redirects allowed, Qt follows them except from https to http. Otherwise the redirect
    // reply itself is delivered to the caller.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         config.allowRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                               : QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, config.http2Allowed);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         config.cacheEnabled ? QNetworkRequest::PreferCache : QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, config.cacheEnabled);
    request.setAttribute(QNetworkRequest::BackgroundRequestAttribute, config.backgroundRequest);

    // setRawHeader replaces an earlier value, so each header holds one value.
    const QString agent = config.userAgent.isEmpty() ? defaultUserAgent() : config.userAgent;
    request.setRawHeader("User-Agent", agent.toUtf8());
    if (!config.accept.isEmpty()) {
        request.setRawHeader("Accept", config.accept.toUtf8());
    }
    // Naming an encoding by hand turns off Qt's automatic decompression, so the caller then
    // receives the body as it was sent. Left empty, Qt negotiates and unpacks by itself.
    if (!config.acceptEncoding.isEmpty()) {
        request.setRawHeader("Accept-Encoding", config.acceptEncoding.toUtf8());
    }
    if (!config.contentType.isEmpty()) {
        request.setRawHeader("Content-Type", config.contentType.toUtf8());
    }
    request.setRawHeader("Connection", "keep-alive");

    // Overrides the values above. With cacheEnabled set, a CacheLoadControlAttribute of
    // AlwaysNetwork in this list still forces a network load.
    for (const auto &[attribute, value] : config.attributes) {
        request.setAttribute(attribute, value);
    }

    // Zero is a valid expiry; a negative value means that Qt's own default stays in force.
    if (config.connectionCacheExpirySecs >= 0) {
        request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                             config.connectionCacheExpirySecs);
    }
    return request;
}

// Replaces an Accept or Content-Type header set earlier, so call it after createRequest.
void setJsonContentType(QNetworkRequest &request)
{
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
}

QString defaultUserAgent()
{
    // Built once, on first use; the function-local static makes the first
    // call safe from any thread.
    static const QString agent = QStringLiteral("%1/%2 (Qt %3)")
                                     .arg(QCoreApplication::applicationName(),
                                          QCoreApplication::applicationVersion(),
                                          QString::fromLatin1(qVersion()));
    // Application name and version are read once, so they must be set before the first call; later
    // changes have no effect.
    return agent;
}

// Returns just the encoded pair, without the scheme word Basic that the header value needs in
// front. User a with password b gives YTpi.
QString basicAuthorization(const QString &user, const QString &password)
{
    return QString::fromLatin1((user + QLatin1Char(':') + password).toUtf8().toBase64());
}

int httpStatusCode(const QNetworkReply *reply)
{
    if (!reply) {
        return -1;
    }
    // The attribute is absent when no HTTP response arrived, for example after a failed
    // connection. That case, a null reply and a value that is no number all give -1.
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    bool ok = false;
    const int value = code.toInt(&ok);
    return (code.isValid() && ok) ? value : -1;
}

QString httpStatusText(int statusCode)
{
    const auto *end = std::end(kStatusTexts);
    // lower_bound finds the first entry not below the code, so the match must still be checked.
    // For 306 it stops at 307 and the text becomes "Unknown Status (306)".
    const auto *it = std::lower_bound(std::begin(kStatusTexts), end, statusCode,
                                      [](const StatusText &entry, int code) { return entry.code < code; });
    if (it != end && it->code == statusCode) {
        return QString::fromLatin1(it->text);
    }
    return QStringLiteral("Unknown Status (%1)").arg(statusCode);
}

QString errorText(const QNetworkReply *reply)
{
    if (!reply) {
        return QStringLiteral("No reply");
    }
    // A transport or protocol error reported by Qt takes precedence over the status code.
    if (reply->error() != QNetworkReply::NoError) {
        return reply->errorString();
    }
    const int code = httpStatusCode(reply);
    // The -1 for a missing status also lands here and yields an empty text, meaning no error. A
    // 404 without a Qt error would give "HTTP 404: Not Found".
    if (code < 400) {
        return QString();
    }
    return QStringLiteral("HTTP %1: %2").arg(code).arg(httpStatusText(code));
}

QString redactUrlInText(const QString &text, const QUrl &url)
{
    if (text.isEmpty() || url.isEmpty()) {
        return text;
    }
    // Messages may quote the URL in its default, percent-encoded or password-free spelling, so
    // each of these is replaced by the same redacted text. Matching is exact and case-sensitive.
    const QString redacted = OBKLogRedaction::redactedUrl(url);
    QString result = text;
    // Longest forms first, so a shorter one never splits a longer one.
    QStringList forms = {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()};
    std::sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &form : std::as_const(forms)) {
        if (!form.isEmpty()) {
            result.replace(form, redacted);
        }
    }
    return result;
}

bool isInternetAvailable()
{
    if (QNetworkInformation::availableBackends().isEmpty()) {
        return false;
    }
    // The default backend does not load on every Linux desktop (only glib
    // may be present), so ask for any backend that knows reachability.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return false;
    }
    // instance() is null until a backend has been loaded, so the loading above must come first.
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info) {
        return false;
    }
    // A backend that cannot tell reports Unknown; refusing then would stop
    // every download on such a machine.
    const auto reachability = info->reachability();
    // Disconnected, Local and Site count as offline, because none of them promises a route to the
    // internet.
    return reachability == QNetworkInformation::Reachability::Online
           || reachability == QNetworkInformation::Reachability::Unknown;
}

// False also covers the cases where no backend loads or the medium is unknown, so it does not
// prove that another medium is in use.
bool isEthernetConnection()
{
    if (QNetworkInformation::availableBackends().isEmpty()) {
        return false;
    }
    // The default backend is tried first; the search by feature runs only if that one fails to
    // load.
    if (!QNetworkInformation::loadDefaultBackend()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::TransportMedium)) {
        return false;
    }
    const QNetworkInformation *info = QNetworkInformation::instance();
    return info && info->transportMedium() == QNetworkInformation::TransportMedium::Ethernet;
}

// Does no more than log a warning. The reply is only tested for null, and its certificate errors
// keep their normal effect.
void ignoreSslErrorsIfNeeded(QNetworkReply *reply)
{
    if (!reply) {
        return;
    }
    // A build against OpenSSL 1.x running on 3.x reports spurious certificate
    // errors on some platforms. They are still not ignored: a certificate that
    // does not verify fails the request, whatever the library versions.
    constexpr long kMajorMask = 0xF0000000L;
    // The mask keeps the top hex digit, which holds the major version: 0x30200010 becomes
    // 0x30000000.
    const bool builtWith1 = (QSslSocket::sslLibraryBuildVersionNumber() & kMajorMask) == 0x10000000L;
    const bool runningWith3 = (QSslSocket::sslLibraryVersionNumber() & kMajorMask) == 0x30000000L;
    if (builtWith1 && runningWith3) {
        qCWarning(OBKNetworkHelperLog) << "OpenSSL version mismatch: certificate errors are still enforced";
    }
}

// The manager belongs to parent; with a null parent the caller must delete it.
QNetworkAccessManager *createNetworkAccessManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    QNetworkProxy proxy = manager->proxy();
    // DefaultProxy makes the manager follow the application-wide proxy setting instead of one of
    // its own.
    proxy.setType(QNetworkProxy::DefaultProxy);
    manager->setProxy(proxy);
    return manager;
}

} // namespace OBKNetworkHelper
