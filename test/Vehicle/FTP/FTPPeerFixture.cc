/*
 * Points the scripted peer's file server at a temporary folder and fills that folder with random
 * content, returned for comparison after a transfer.
 */
#include "FTPPeerFixture.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>

bool FTPPeerFixture::startServer(const QJsonObject &ftp)
{
    QJsonObject config = ftp;
    // Set last, so it replaces any `root` in `ftp`.
    config.insert(QStringLiteral("root"), remote.path());
    QString error;
    if (!start({{"ftp", config}}, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

QByteArray FTPPeerFixture::writeRemote(const QString &name, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes) {
        byte = char(QRandomGenerator::global()->bounded(256));
    }
    QFile file(QDir(remote.path()).filePath(name));
    // A short write also counts as failure; a `size` of 0 returns empty even on success.
    if (!file.open(QFile::WriteOnly) || file.write(bytes) != size) {
        return {};
    }
    return bytes;
}
