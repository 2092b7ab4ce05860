#pragma once

#include <QtCore/QBitArray>
#include <QtCore/QFile>
#include <QtCore/QString>

class OBKOnboardLogEntry;

// The log being downloaded over the log messages: its file, written in place at the offsets the
// vehicle reports, and which 90-byte bins of the current chunk have arrived.
struct OnboardLogDownloadData
{
    static constexpr uint32_t kBinSize = 90;
    static constexpr uint32_t kBinsPerChunk = 2048;
    static constexpr uint32_t kChunkSize = kBinSize * kBinsPerChunk;

    explicit OnboardLogDownloadData(OBKOnboardLogEntry *entry);
    ~OnboardLogDownloadData();

    uint32_t numBins() const;
    uint32_t numChunks() const;
    void advanceChunk();
    bool chunkComplete() const;
    bool logComplete() const;

    uint32_t ID = 0;
    OBKOnboardLogEntry *entry = nullptr;
    QBitArray bins;
    uint32_t chunk = 0;
    QFile file;
    QString fileName;
    uint32_t written = 0;
    uint32_t statusBytes = 0;
    quint64 rateBytes = 0;
    double rate = 0;
    qint64 rateStartMsecs = 0;
};
