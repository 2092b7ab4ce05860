#pragma once

#include "OBKArchiveDeviceBase.h"

// Delivers the decompressed bytes of a single compressed stream (gzip, xz,
// zstd, bzip2, lz4, ...) while the caller reads; nothing touches the disk.
class OBKDecompressDevice : public OBKArchiveDeviceBase
{
    Q_OBJECT

public:
    explicit OBKDecompressDevice(const QString &filePath);

    bool open(QIODevice::OpenMode mode) override;

protected:
    bool initArchive() override;
    bool prepareForReading() override;
    bool isReadyToRead() const override;
    void resetState() override;

private:
    bool _headerRead = false;
};
