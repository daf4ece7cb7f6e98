// Allocator settings for processes that render with Mesa's software
// rasteriser. With glibc's defaults, Mesa's large per-frame allocations go
// through mmap/munmap and fault their pages in anew every frame; keeping them
// on the heap makes frames two to four times faster. Hosts call this once at
// start-up, before creating a context.
#pragma once

void TuneAllocatorForRendering();
