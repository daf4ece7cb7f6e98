// A probe that scripts/soak preloads into zelmora (LD_PRELOAD). Each time the
// saver opens a system file (".zlm") for reading, which it does once for
// every system it takes up, the probe appends one line to the file named by
// SOAK_PROBE_LOG:
//
//   SECONDS IN_USE FREE MAPPED ARENA RESIDENT_KB PATH
//
// seconds on the monotonic clock; glibc's mallinfo2 over every arena: the
// bytes malloc has handed out and not had back (uordblks, chunk overhead
// included), the bytes free in its arenas (fordblks), the bytes in blocks of
// their own mappings (hblkhd) and the arenas' size (arena); and the resident
// size from /proc/self/statm. What malloc has handed out does not depend on
// where the heap placed a block or on what malloc_trim gave back, so the
// same system taken up again finds the same figure unless something leaked.
//
// With SOAK_LEAK_BYTES=N it also leaks N bytes (written, so that they are
// resident) at each of these moments, or with SOAK_LEAK_SYSTEM=TEXT as well
// only at the take-ups of the files whose path holds TEXT; with
// SOAK_LEAK_FRAME_BYTES=N it leaks N bytes at each frame shown (each
// glXSwapBuffers or eglSwapBuffers): the leaks that the soak must catch.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int g_log = -1;
static size_t g_leakBytes;
static const char* g_leakSystem;
static size_t g_leakFrameBytes;
// The newest leaked block: a store the compiler must keep, so that it cannot
// drop the allocation of a block that nothing reads.
static void* volatile g_newestLeak;

__attribute__((constructor)) static void StartProbe(void)
{
    const char* log = getenv("SOAK_PROBE_LOG");
    if (log != NULL && *log != '\0') g_log = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const char* leak = getenv("SOAK_LEAK_BYTES");
    if (leak != NULL) g_leakBytes = strtoull(leak, NULL, 10);
    g_leakSystem = getenv("SOAK_LEAK_SYSTEM");
    const char* frameLeak = getenv("SOAK_LEAK_FRAME_BYTES");
    if (frameLeak != NULL) g_leakFrameBytes = strtoull(frameLeak, NULL, 10);
}

static void Leak(size_t bytes)
{
    void* leaked = malloc(bytes);
    if (leaked != NULL) memset(leaked, 0xA5, bytes);
    g_newestLeak = leaked;
}

static int IsSystemFile(const char* path, const char* mode)
{
    const size_t length = path != NULL ? strlen(path) : 0;
    return mode != NULL && mode[0] == 'r' && length > 4 && strcmp(path + length - 4, ".zlm") == 0;
}

static void TakeUp(const char* path)
{
    if (g_leakBytes > 0 && (g_leakSystem == NULL || strstr(path, g_leakSystem) != NULL)) Leak(g_leakBytes);
    if (g_log < 0) return;
    const struct mallinfo2 info = mallinfo2();
    long residentPages = 0;
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[128] = {0};
        if (read(fd, text, sizeof text - 1) > 0) sscanf(text, "%*d %ld", &residentPages);
        close(fd);
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[4352];
    const int n = snprintf(line, sizeof line, "%.3f %zu %zu %zu %zu %ld %s\n", now.tv_sec + now.tv_nsec / 1e9,
                           info.uordblks, info.fordblks, info.hblkhd, info.arena,
                           residentPages * (sysconf(_SC_PAGESIZE) / 1024), path);
    if (n > 0) {
        ssize_t written = write(g_log, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
        (void)written;
    }
}

typedef FILE* (*FopenFunction)(const char*, const char*);

static FILE* CallNext(const char* name, const char* path, const char* mode)
{
    FopenFunction next = (FopenFunction)dlsym(RTLD_NEXT, name);
    return next != NULL ? next(path, mode) : NULL;
}

FILE* fopen(const char* path, const char* mode)
{
    if (IsSystemFile(path, mode)) TakeUp(path);
    return CallNext("fopen", path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    if (IsSystemFile(path, mode)) TakeUp(path);
    return CallNext("fopen64", path, mode);
}

// The frames: a leak at each swap, then the swap itself.
typedef int (*SwapFunction)(void*, unsigned long);

void glXSwapBuffers(void* display, unsigned long drawable)
{
    if (g_leakFrameBytes > 0) Leak(g_leakFrameBytes);
    SwapFunction next = (SwapFunction)dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (next != NULL) next(display, drawable);
}

typedef unsigned (*EglSwapFunction)(void*, void*);

unsigned eglSwapBuffers(void* display, void* surface)
{
    if (g_leakFrameBytes > 0) Leak(g_leakFrameBytes);
    EglSwapFunction next = (EglSwapFunction)dlsym(RTLD_NEXT, "eglSwapBuffers");
    return next != NULL ? next(display, surface) : 0;
}
