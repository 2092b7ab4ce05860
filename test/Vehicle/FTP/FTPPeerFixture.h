#pragma once

#include "Vehicle/PeerVehicleFixture.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

// The folders of a file-transfer test: the scripted vehicle's server root and the folder
// downloads go to. A base of its own so that they outlive the peer serving from them.
struct FTPTestFolders
{
    QTemporaryDir remote;
    QTemporaryDir local;
};

// A vehicle on the scripted vehicle's file server, whose root is a folder of this test alone.
// Build it in init() and drop it in cleanup().
class FTPPeerFixture : public FTPTestFolders, public PeerVehicleFixture
{
public:
    // Starts the peer with its server on `remote`, `ftp` added to the server's configuration.
    bool startServer(const QJsonObject &ftp = {});
    // A file of `size` random bytes at `name` in the server's root; its bytes, empty on failure.
    QByteArray writeRemote(const QString &name, int size);
};
