// A helper for run-under-wine: runs a program on a console of its own, as a
// user's Command Prompt would, and writes what the console then shows (its
// characters, read back with ReadConsoleOutputCharacterW) to a file in
// UTF-8, a line per row without trailing blanks.
//
//   console_run OUT.txt PROGRAM [ARGUMENT...]
//
// Exits with the program's exit status, or 100 when it could not be run or
// did not end within 60 s.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// An argument quoted for CommandLineToArgvW's rules.
std::wstring Quoted(const std::wstring& arg)
{
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, L'\\');
    return out + L"\"";
}

HANDLE OpenConsole(const wchar_t* name)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: console_run OUT.txt PROGRAM [ARGUMENT...]\n");
        return 100;
    }
    ::FreeConsole();
    if (!::AllocConsole()) {
        std::fprintf(stderr, "console_run: no console (error %lu)\n", ::GetLastError());
        return 100;
    }
    const HANDLE output = OpenConsole(L"CONOUT$");
    const HANDLE input = OpenConsole(L"CONIN$");
    if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) return 100;

    std::wstring commandLine;
    for (int i = 2; i < argc; ++i) commandLine += (i > 2 ? L" " : L"") + Quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process)) {
        std::fprintf(stderr, "console_run: cannot start the program (error %lu)\n", ::GetLastError());
        return 100;
    }
    DWORD status = 100;
    if (::WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 100);
    } else {
        ::GetExitCodeProcess(process.hProcess, &status);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(output, &info)) return 100;
    std::FILE* out = _wfopen(argv[1], L"wb");
    if (!out) return 100;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(output, line.data(), static_cast<DWORD>(line.size()), COORD{0, row}, &read);
        line.resize(read);
        while (!line.empty() && line.back() == L' ') line.pop_back();
        const std::string text = Utf8(line) + "\n";
        std::fwrite(text.data(), 1, text.size(), out);
    }
    std::fclose(out);
    return static_cast<int>(status);
}
