/*
 * Streams a single archive entry by supplying the steps of the shared open sequence: the handle
 * accepts all formats, the entry is looked up by name, and reading is allowed once it was found.
 */
#include "OBKArchiveFile.h"

#include "OBKlibarchive.h"

OBKArchiveFile::OBKArchiveFile(const QString &archivePath, const QString &entryName)
    : OBKArchiveDeviceBase(archivePath)
    , _entryName(entryName)
{
}

bool OBKArchiveFile::open(QIODevice::OpenMode mode)
{
    return openReadOnly(mode, QStringLiteral("OBKArchiveFile only supports ReadOnly mode"));
}

bool OBKArchiveFile::initArchive()
{
    return openHandle(false);
}

bool OBKArchiveFile::prepareForReading()
{
    if (!OBKlibarchive::findEntry(_archive, _entryName)) {
        setErrorString(OBKlibarchive::lastFailure().reason);
        freeHandle();
        return false;
    }
    _entryFound = true;
    setFormatNames();
    return true;
}

bool OBKArchiveFile::isReadyToRead() const
{
    return _entryFound;
}

void OBKArchiveFile::resetState()
{
    // Also runs on close, so the entry has to be found again before reading.
    OBKArchiveDeviceBase::resetState();
    _entryFound = false;
}
