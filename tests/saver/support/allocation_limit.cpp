// Global operator new and delete over malloc and free, with the refusal of
// large allocations that CAllocationLimit turns on.
#include "tests/saver/support/allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The replaced operators new and delete below share one process-wide threshold: Allocate compares
// each request with it before calling malloc. A CAllocationLimit sets the threshold when built and
// its destructor puts it back to 0, so limits do not nest. The tally of refusals is not reset
// between limits.
std::atomic<std::size_t> g_RefusedFrom{0};  // 0: nothing is refused
std::atomic<std::size_t> g_Refused{0};

void* Allocate(std::size_t size)
{
    const std::size_t limit = g_RefusedFrom.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit) {
        g_Refused.fetch_add(1, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    // A request for 0 bytes asks for 1, because malloc(0) may return null, which would be taken
    // here for exhausted memory.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

CAllocationLimit::CAllocationLimit(std::size_t refusedFrom) { g_RefusedFrom = refusedFrom; }
CAllocationLimit::~CAllocationLimit() { g_RefusedFrom = 0; }
std::size_t CAllocationLimit::Refused() { return g_Refused; }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
