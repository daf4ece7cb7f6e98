// Where the system file reader gets its lines from.
//
// A line source hands out one line at a time, without its terminator. Lines
// end with LF or CR LF; a CR directly before the LF is not part of the line,
// any other CR (a lone CR) is an ordinary character, and so is a NUL byte.
// A last line without a terminator is still a line; an empty input has no
// lines.
//
// Failures of the source itself (a broken download, a read error) are thrown
// from ReadLine; the reader does not catch them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

class CLineSource {
public:
    virtual ~CLineSource() = default;

    // Puts the next line into `line` and returns true, or returns false at the
    // end of the input (`line` is then empty).
    virtual bool ReadLine(std::string& line) = 0;
};

// A line source over any stream of bytes: subclasses supply ReadBytes, this
// class cuts the bytes into lines. A line longer than MaxLineLength keeps its
// first MaxLineLength bytes; the rest, up to the line end, is dropped (no
// system file line comes anywhere near that, and it bounds the memory a
// terminator-less input can take).
class CByteLineSource : public CLineSource {
public:
    static constexpr std::size_t MaxLineLength = std::size_t{1} << 20;  // 1 MiB

    bool ReadLine(std::string& line) override;

    // Lines delivered so far, and how many of them were cut at MaxLineLength.
    std::size_t LinesRead() const { return m_linesRead; }
    std::size_t LinesCut() const { return m_linesCut; }

protected:
    // Reads up to `capacity` bytes into `buffer` and returns how many; 0 means
    // the end of the input. Throws on failure.
    virtual std::size_t ReadBytes(char* buffer, std::size_t capacity) = 0;

private:
    bool Fill();

    static constexpr std::size_t BufferSize = 64 * 1024;
    char m_buffer[BufferSize];
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
    std::size_t m_linesRead = 0;
    std::size_t m_linesCut = 0;
};

// Lines of a local file, read in binary so that the line ends are ours to
// interpret. A file that cannot be opened behaves as an empty one; IsOpen and
// OpenError tell the caller.
class CFileLineSource : public CByteLineSource {
public:
    explicit CFileLineSource(const std::string& path);
    // Reads a file the caller opened (for reading, in binary mode) and now
    // hands over; null reads as a file that could not be opened.
    explicit CFileLineSource(std::FILE* file);
    ~CFileLineSource() override;
    CFileLineSource(const CFileLineSource&) = delete;
    CFileLineSource& operator=(const CFileLineSource&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    // The C library's message for the failed open, or empty.
    const std::string& OpenError() const { return m_openError; }

protected:
    // Throws std::runtime_error when the file cannot be read.
    std::size_t ReadBytes(char* buffer, std::size_t capacity) override;

private:
    std::FILE* m_file = nullptr;
    std::string m_openError;
};

// Lines of a text held in memory, cut by the same rules as a file's.
class CStringLineSource : public CByteLineSource {
public:
    explicit CStringLineSource(std::string text) : m_text(std::move(text)) {}

protected:
    std::size_t ReadBytes(char* buffer, std::size_t capacity) override;

private:
    std::string m_text;
    std::size_t m_offset = 0;
};
