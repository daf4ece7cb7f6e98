// Windows: the C runtime opens standard output and standard error in text
// mode, which turns every LF into CR LF, so the CR LF that ends a line of
// `normalize` would reach the file as CR CR LF. Binary mode gives the same
// bytes as on Linux.
//
// A stream that is a console gets no bytes at all: the console would read
// zlm's UTF-8 in its own code page ("Łukasz" as "┼üukasz"). std::cout and
// std::cerr then write through WriteConsoleW, in UTF-16; a stream redirected
// to a file or a pipe keeps the bytes.
#include "tools/zlm/standard_streams.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

namespace {

// The number of bytes of the UTF-8 sequence that starts with lead, or 1 for
// a byte that starts none (written as it comes: the conversion marks it).
std::size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// UTF-8 in, UTF-16 to the console. A character split between two writes is
// held back until its last byte comes.
class CConsoleBuffer final : public std::streambuf {
public:
    explicit CConsoleBuffer(HANDLE console) : m_console(console) { setp(m_bytes, m_bytes + sizeof m_bytes); }

protected:
    int_type overflow(int_type c) override
    {
        if (!Write()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Write() ? 0 : -1; }

private:
    // Writes the complete characters held and keeps the rest.
    bool Write()
    {
        const std::size_t held = static_cast<std::size_t>(pptr() - pbase());
        std::size_t complete = held;
        // The last lead byte among the final three decides.
        for (std::size_t back = 1; back <= 3 && back <= held; ++back) {
            const auto c = static_cast<unsigned char>(m_bytes[held - back]);
            if ((c & 0xC0) == 0x80) continue;  // a continuation byte
            if (SequenceLength(c) > back) complete = held - back;
            break;
        }
        const bool ok = WriteWide(m_bytes, complete);
        const std::size_t rest = held - complete;
        for (std::size_t i = 0; i < rest; ++i) m_bytes[i] = m_bytes[complete + i];
        setp(m_bytes, m_bytes + sizeof m_bytes);
        pbump(static_cast<int>(rest));
        return ok;
    }

    bool WriteWide(const char* bytes, std::size_t size)
    {
        if (size == 0) return true;
        const int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), nullptr, 0);
        if (n <= 0) return false;
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), wide.data(), n);
        std::size_t done = 0;
        while (done < wide.size()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            if (!::WriteConsoleW(m_console, wide.data() + done, chunk, &written, nullptr) || written == 0) return false;
            done += written;
        }
        return true;
    }

    HANDLE m_console;
    char m_bytes[4096];
};

// The stream's console, or null when it is not one.
HANDLE ConsoleOf(DWORD standardHandle)
{
    const HANDLE handle = ::GetStdHandle(standardHandle);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle && ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace

void PrepareStandardStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);

    // The buffers live to the end of the process; what is held is written
    // before the C runtime closes the streams.
    bool any = false;
    if (const HANDLE console = ConsoleOf(STD_OUTPUT_HANDLE)) {
        std::cout.rdbuf(new CConsoleBuffer(console));
        any = true;
    }
    if (const HANDLE console = ConsoleOf(STD_ERROR_HANDLE)) {
        std::cerr.rdbuf(new CConsoleBuffer(console));
        any = true;
    }
    if (any)
        std::atexit([] {
            std::cout.flush();
            std::cerr.flush();
        });
}
