#pragma once

#include <QtCore/QObject>

// What went wrong with an NTRIP connection; travels through queued connections.
namespace NTRIPErrors {
Q_NAMESPACE

enum class NTRIPError : int {
    ConnectionTimeout = 0,
    DataWatchdog,
    AuthFailed,
    SocketError,
    SslError,
    ServerDisconnected,
    InvalidHttpResponse,
    HttpError,
    HeaderTooLarge,
    InvalidMountpoint,
    NoLocation,
    InvalidConfig,
    Unknown,
};
Q_ENUM_NS(NTRIPError)

} // namespace NTRIPErrors
