// Counting of the heap for benchmarks: a program that includes this header in one of its sources replaces
// operator new and delete by ones that count the allocations and the bytes held, with the peak of those bytes.
#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace latticor::bench {

struct THeapCount {
    long Allocations = 0;
    std::size_t LiveBytes = 0;
    std::size_t PeakBytes = 0;  // the highest LiveBytes since it was last set
};
inline THeapCount HeapCount;

inline void* CountedAllocation(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    ++HeapCount.Allocations;
    HeapCount.LiveBytes += malloc_usable_size(p);
    if (HeapCount.LiveBytes > HeapCount.PeakBytes) HeapCount.PeakBytes = HeapCount.LiveBytes;
    return p;
}

inline void CountedRelease(void* p) noexcept {
    if (!p) return;
    HeapCount.LiveBytes -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace latticor::bench

void* operator new(std::size_t n) { return latticor::bench::CountedAllocation(n); }
void* operator new[](std::size_t n) { return latticor::bench::CountedAllocation(n); }
void operator delete(void* p) noexcept { latticor::bench::CountedRelease(p); }
void operator delete[](void* p) noexcept { latticor::bench::CountedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { latticor::bench::CountedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { latticor::bench::CountedRelease(p); }
