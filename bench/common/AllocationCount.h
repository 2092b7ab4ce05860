#pragma once

// Counts every heap allocation made through operator new in a benchmark program, so that a bench
// can tell how many its timed loop made (the count after it less the count before). It replaces
// the global operator new and delete: include it in the one source file of a bench program.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace BenchAllocations {

inline std::atomic<uint64_t> count{0};

} // namespace BenchAllocations

void *operator new(std::size_t size)
{
    BenchAllocations::count.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
