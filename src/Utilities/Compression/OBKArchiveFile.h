#pragma once

#include "OBKArchiveDeviceBase.h"

// Reads one named entry of an archive (ZIP, 7-Zip, TAR and its compressed
// forms) as a stream, without extracting anything to disk.
class OBKArchiveFile : public OBKArchiveDeviceBase
{
    Q_OBJECT

public:
    OBKArchiveFile(const QString &archivePath, const QString &entryName);

    bool open(QIODevice::OpenMode mode) override;
    QString entryName() const { return _entryName; }

protected:
    bool initArchive() override;
    bool prepareForReading() override;
    bool isReadyToRead() const override;
    void resetState() override;

private:
    QString _entryName;
    bool _entryFound = false;
};
