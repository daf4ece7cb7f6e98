// Line sources: where lines end, lone CRs, NULs, long lines, files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "files/line_source.h"

namespace {

// Drains the source until ReadLine returns false. That last call must also leave the string empty,
// so no text of the previous line remains in it.
std::vector<std::string> AllLines(CLineSource& source)
{
    std::vector<std::string> lines;
    std::string line;
    while (source.ReadLine(line)) lines.push_back(line);
    EXPECT_TRUE(line.empty());
    return lines;
}

struct LinesCase {
    std::string text;
    std::vector<std::string> lines;
};

// GoogleTest finds this overload by the argument's type. PrintToString escapes control characters,
// so a CR or NUL can be seen in a failure message.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class LineEnds : public testing::TestWithParam<LinesCase> {};

TEST_P(LineEnds, CutAtLineFeedsWithoutTheirCarriageReturn)
{
    CStringLineSource source(GetParam().text);
    EXPECT_EQ(AllLines(source), GetParam().lines);
}

using namespace std::string_literals;

// A final line feed ends the last line and starts no new one, so "a" and "a\n" give the same list.
// Only one CR goes, and only directly before a line feed: "a\r\r\n" gives "a\r", and "a\r" at the
// end stays whole.
INSTANTIATE_TEST_SUITE_P(Cases, LineEnds, testing::Values(
    LinesCase{"", {}},
    LinesCase{"a", {"a"}},
    LinesCase{"a\n", {"a"}},
    LinesCase{"a\r\nb\r\n", {"a", "b"}},
    LinesCase{"a\nb\r\nc", {"a", "b", "c"}},
    LinesCase{"\n\r\n\n", {"", "", ""}},
    LinesCase{"a\rb\n", {"a\rb"}},            // a lone CR is part of the line
    LinesCase{"a\r\r\n", {"a\r"}},
    LinesCase{"a\r", {"a\r"}},
    LinesCase{"a\0b\n\0"s, {"a\0b"s, "\0"s}}));

TEST(LineEnds, CarriageReturnAndLineFeedInDifferentReads)
{
    // The 64 KiB read buffer ends between the CR and the LF.
    const std::string first(64 * 1024 - 1, 'a');
    // With 65535 letters the CR is the last byte of the first buffer. Whether it belongs to the
    // line is known only after the next read.
    CStringLineSource source(first + "\r\nb");
    EXPECT_EQ(AllLines(source), (std::vector<std::string>{first, "b"}));
}

TEST(LineEnds, OverlongLinesKeepTheirStart)
{
    const std::size_t max = CByteLineSource::MaxLineLength;
    const std::string exact(max, 'x');
    // The first line is 100 characters too long, and the excess must not come back as a line. The
    // second has exactly the limit plus a CR, which does not count towards it, so LinesCut stays
    // at 1.
    CStringLineSource source(std::string(max + 100, 'a') + "\r\n" + exact + "\r\nnext");
    const std::vector<std::string> lines = AllLines(source);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(max, 'a'));
    EXPECT_EQ(lines[1], exact);
    EXPECT_EQ(lines[2], "next");
    EXPECT_EQ(source.LinesRead(), 3u);
    EXPECT_EQ(source.LinesCut(), 1u);
}

TEST(FileLineSource, ReadsAFileInBinary)
{
    const std::string path = testing::TempDir() + "/zelmora_line_source.zlm";
    {
        // Binary mode keeps the bytes as written on platforms that translate line ends. The inner
        // block closes the stream, so the data is in the file before it is read.
        std::ofstream out(path, std::ios::binary);
        out << "Planet\r\n\tName\t\"x\"\n\r\n";
    }
    CFileLineSource source(path);
    ASSERT_TRUE(source.IsOpen());
    EXPECT_EQ(AllLines(source), (std::vector<std::string>{"Planet", "\tName\t\"x\"", ""}));
    std::remove(path.c_str());
}

TEST(FileLineSource, AMissingFileHasNoLinesAndSaysWhy)
{
    CFileLineSource source(testing::TempDir() + "/no/such/file.zlm");
    EXPECT_FALSE(source.IsOpen());
    EXPECT_FALSE(source.OpenError().empty());
    std::string line = "left";
    // Reading an unopened source simply reports no lines; the reason is in OpenError.
    EXPECT_FALSE(source.ReadLine(line));
}

TEST(FileLineSource, AFolderFailsToRead)
{
    CFileLineSource source(testing::TempDir());
    if (!source.IsOpen()) GTEST_SKIP() << "this C library refuses to open folders";
    std::string line;
    // A read error has to throw, as returning false would look like a normal end of file.
    EXPECT_THROW(source.ReadLine(line), std::runtime_error);
}

}  // namespace
