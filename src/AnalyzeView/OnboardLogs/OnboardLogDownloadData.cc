/*
 * Does the arithmetic for one log download: the log is split into chunks, each tracked by one bit
 * per bin. A bin sets its bit as it arrives, and once the current chunk is full advanceChunk()
 * moves on, until logComplete().
 */
#include "OnboardLogDownloadData.h"

#include "OnboardLogEntry.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <algorithm>

OBK_LOGGING_CATEGORY(OnboardLogDownloadDataLog, "AnalyzeView.OnboardLogDownloadData")

OnboardLogDownloadData::OnboardLogDownloadData(OBKOnboardLogEntry *entry_)
    : ID(entry_->id())
    , entry(entry_)
{
    qCDebug(OnboardLogDownloadDataLog) << "download data created" << ID;
}

OnboardLogDownloadData::~OnboardLogDownloadData()
{
    qCDebug(OnboardLogDownloadDataLog) << "download data destroyed" << ID;
}

uint32_t OnboardLogDownloadData::numBins() const
{
    // Unsigned on purpose: past the end the difference wraps and the chunk counts as full.
    const uint32_t left = static_cast<uint32_t>(entry->size()) - chunk * kChunkSize;
    // With 200000 bytes, chunk 0 is capped at 2048 bins; chunk 1 has 15680 bytes left, so 175
    // bins, the last one partly filled.
    return static_cast<uint32_t>(std::min<quint64>((quint64(left) + kBinSize - 1) / kBinSize, kBinsPerChunk));
}

uint32_t OnboardLogDownloadData::numChunks() const
{
    return static_cast<uint32_t>((quint64(entry->size()) + kChunkSize - 1) / kChunkSize);
}

void OnboardLogDownloadData::advanceChunk()
{
    // numBins() reads chunk, so the step comes first.
    ++chunk;
    bins = QBitArray(static_cast<qsizetype>(numBins()), false);
}

bool OnboardLogDownloadData::chunkComplete() const
{
    return bins.count(true) == bins.size();
}

bool OnboardLogDownloadData::logComplete() const
{
    return chunkComplete() && chunk + 1 == numChunks();
}
