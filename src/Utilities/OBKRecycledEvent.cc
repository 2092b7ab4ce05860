#include "OBKRecycledEvent.h"

#include <array>
#include <mutex>
#include <new>

namespace {

// Enough for two events in flight per link and vehicle sender of a busy station; blocks beyond
// it go back to the heap.
constexpr std::size_t kKeptBlocks = 64;

struct FreeBlocks
{
    std::mutex lock;
    std::array<void *, kKeptBlocks> blocks{};
    std::size_t count = 0;

    ~FreeBlocks()
    {
        for (std::size_t i = 0; i < count; ++i) {
            ::operator delete(blocks[i]);
        }
    }
};

FreeBlocks &freeBlocks()
{
    static FreeBlocks instance;
    return instance;
}

} // namespace

void *OBKRecycledEvent::operator new(std::size_t size)
{
    // A subclass of another size takes its memory from the heap.
    if (size == sizeof(OBKRecycledEvent)) {
        FreeBlocks &kept = freeBlocks();
        const std::lock_guard<std::mutex> guard(kept.lock);
        if (kept.count > 0) {
            return kept.blocks[--kept.count];
        }
    }
    return ::operator new(size);
}

void OBKRecycledEvent::operator delete(void *block, std::size_t size) noexcept
{
    if (block && size == sizeof(OBKRecycledEvent)) {
        FreeBlocks &kept = freeBlocks();
        const std::lock_guard<std::mutex> guard(kept.lock);
        if (kept.count < kKeptBlocks) {
            kept.blocks[kept.count++] = block;
            return;
        }
    }
    ::operator delete(block);
}

std::size_t OBKRecycledEvent::keptBlockCount()
{
    FreeBlocks &kept = freeBlocks();
    const std::lock_guard<std::mutex> guard(kept.lock);
    return kept.count;
}
