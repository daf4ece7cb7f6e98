// glibc mallopt settings that keep Mesa's frame buffers on the heap.
#include "platform/gl/allocator_tuning.h"

#include <malloc.h>

void TuneAllocatorForRendering()
{
#ifdef M_MMAP_THRESHOLD
    // Blocks below 32 MiB (glibc's upper limit for this setting) come from the
    // heap rather than fresh mappings, and freed memory is returned to the
    // system only when 256 MiB sit unused at the top of the heap.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

void ReleaseFreeHeapPages()
{
#ifdef M_MMAP_THRESHOLD
    malloc_trim(0);
#endif
}
