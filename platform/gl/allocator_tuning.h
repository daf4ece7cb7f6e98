// Allocator settings for processes that render with Mesa's software
// rasteriser. With glibc's defaults, Mesa's large per-frame allocations go
// through mmap/munmap and fault their pages in anew every frame; keeping them
// on the heap makes frames two to four times faster. Hosts call this once at
// start-up, before creating a context.
#pragma once

void TuneAllocatorForRendering();

// Hands the free pages inside the heap back to the system. The settings above
// keep freed memory for reuse, and Mesa's buffers come and go in sizes that
// change with every system, so without this the resident size creeps up by
// the free pages each frame happens to touch. Costs a few milliseconds on a
// heap of 100 MiB: hosts call it every few seconds, not every frame.
void ReleaseFreeHeapPages();
