#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace AppUpdate {

// A policy-signing key: an 8-hex-digit identifier and the Ed25519 public key as 64 hex digits.
struct TrustedKey
{
    QString keyId;
    QString publicKeyHex;
};

// The built-in table (one entry, set at configure time), followed by the test table.
QList<TrustedKey> trustedKeys();

// For tests only: keys made at test time, searched after the built-in one.
void setTestTrustedKeys(const QList<TrustedKey> &keys);

} // namespace AppUpdate
