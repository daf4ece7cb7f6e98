// Cutting a byte stream into lines, and the file and in-memory sources.
#include "files/line_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

// Cuts whatever bytes ReadBytes delivers into lines. ReadLine works through the unread part of the
// buffer, m_begin to m_end, and calls Fill only when that part is used up, since Fill overwrites
// the buffer from its start. A file or a string supplies the bytes, and one empty read sets
// m_atEnd for good, so the source is not asked again.
bool CByteLineSource::Fill()
{
    if (m_atEnd) return false;
    m_begin = 0;
    m_end = ReadBytes(m_buffer, BufferSize);
    if (m_end == 0) m_atEnd = true;
    return m_end != 0;
}

bool CByteLineSource::ReadLine(std::string& line)
{
    line.clear();
    std::size_t rawLength = 0;  // bytes of the line seen so far, kept or not
    // Kept across refills: when one buffer ends in CR and the next starts with LF, take is 0 and
    // the flag still remembers the CR.
    bool lastWasCR = false;
    bool any = false;
    for (;;) {
        if (m_begin == m_end && !Fill()) {
            if (!any) return false;
            break;  // a last line without a terminator
        }
        any = true;
        const char* start = m_buffer + m_begin;
        const std::size_t available = m_end - m_begin;
        const void* found = std::memchr(start, '\n', available);
        const std::size_t take = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : available;
        if (take > 0) {
            if (rawLength < MaxLineLength)
                line.append(start, std::min(take, MaxLineLength - rawLength));
            rawLength += take;
            lastWasCR = start[take - 1] == '\r';
        }
        if (found) {
            m_begin += take + 1;
            if (lastWasCR) {
                // A CR at byte MaxLineLength + 1 was never stored, so nothing is popped; the
                // decrement then leaves rawLength at MaxLineLength and the line does not count as
                // cut.
                if (rawLength <= MaxLineLength) line.pop_back();
                --rawLength;
            }
            break;
        }
        m_begin = m_end;
    }
    ++m_linesRead;
    if (rawLength > MaxLineLength) ++m_linesCut;
    return true;
}

CFileLineSource::CFileLineSource(const std::string& path)
{
    // Cleared so that a value left by an earlier call is not reported as the reason.
    errno = 0;
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) m_openError = errno ? std::strerror(errno) : "cannot open";
}

CFileLineSource::CFileLineSource(std::FILE* file) : m_file(file)
{
    if (!m_file) m_openError = "cannot open";
}

CFileLineSource::~CFileLineSource()
{
    if (m_file) std::fclose(m_file);
}

std::size_t CFileLineSource::ReadBytes(char* buffer, std::size_t capacity)
{
    if (!m_file) return 0;
    errno = 0;
    const std::size_t n = std::fread(buffer, 1, capacity, m_file);
    if (n == 0 && std::ferror(m_file)) throw std::runtime_error(errno ? std::strerror(errno) : "read error");
    return n;
}

std::size_t CStringLineSource::ReadBytes(char* buffer, std::size_t capacity)
{
    // At the end of the text n is 0, which Fill takes as the end of the input.
    const std::size_t n = std::min(capacity, m_text.size() - m_offset);
    std::memcpy(buffer, m_text.data() + m_offset, n);
    m_offset += n;
    return n;
}
