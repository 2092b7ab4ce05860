#include "SarvoCredentialStore.h"

#include <QtCore/QTimer>

SarvoCredentialStore::SarvoCredentialStore(QObject *parent)
    : QObject(parent)
{
}

void SarvoCredentialStore::loadToken()
{
    const QString token = _token;
    QTimer::singleShot(0, this, [this, token] { emit tokenLoaded(token); });
}

void SarvoCredentialStore::storeToken(const QString &token)
{
    _token = token;
    QTimer::singleShot(0, this, [this] { emit tokenStored(true); });
}

void SarvoCredentialStore::deleteToken()
{
    _token.clear();
    QTimer::singleShot(0, this, [this] { emit tokenDeleted(true); });
}
