// Saves a file as an editor that keeps it to itself while writing, for
// view_test.sh: opens TARGET shared with nobody (truncating it), writes half
// of SOURCE's bytes, waits MILLISECONDS, writes the rest, waits again and
// closes it. Until then nobody else can open TARGET.
//
//   locked_save TARGET SOURCE MILLISECONDS
//
// Exit status 0 when every step succeeded.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: locked_save TARGET SOURCE MILLISECONDS\n");
        return 2;
    }
    const DWORD wait = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
    std::string bytes;
    const HANDLE source = ::CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE) return 1;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(source, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    ::CloseHandle(source);

    const HANDLE target = ::CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) return 1;
    const DWORD half = static_cast<DWORD>(bytes.size() / 2);
    DWORD written = 0, more = 0;
    bool ok = ::WriteFile(target, bytes.data(), half, &written, nullptr) && ::FlushFileBuffers(target);
    ::Sleep(wait);
    ok = ok && ::WriteFile(target, bytes.data() + half, static_cast<DWORD>(bytes.size()) - half, &more, nullptr) &&
         ::FlushFileBuffers(target);
    ::Sleep(wait);
    ::CloseHandle(target);
    return ok && written + more == bytes.size() ? 0 : 1;
}
