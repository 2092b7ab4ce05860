#include "OBKArchiveFile.h"

#include <archive.h>
#include <archive_entry.h>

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
    for (;;) {
        struct archive_entry *entry = nullptr;
        const int result = archive_read_next_header(_archive, &entry);
        if (result == ARCHIVE_EOF) {
            setErrorString(QStringLiteral("File not found in archive: ") + _entryName);
            freeHandle();
            return false;
        }
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
            const char *error = archive_error_string(_archive);
            setErrorString(QString::fromUtf8(error ? error : "Failed to read archive header"));
            freeHandle();
            return false;
        }
        const char *name = archive_entry_pathname_utf8(entry);
        if (QString::fromUtf8(name ? name : "") == _entryName) {
            _entryFound = true;
            setFormatNames();
            return true;
        }
        archive_read_data_skip(_archive);
    }
}

bool OBKArchiveFile::isReadyToRead() const
{
    return _entryFound;
}

void OBKArchiveFile::resetState()
{
    OBKArchiveDeviceBase::resetState();
    _entryFound = false;
}
