// The zlm tool, run as a program: arguments, exit statuses, and what check
// and normalize print and write.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "files/system_file.h"
#include "model/system_document.h"

namespace {

// Runs the built zlm binary through the shell and compares its exit status and printed text with
// what is expected. The tests go through RunZlm, which sends both output streams to files named by
// TempFile, reads them back with Slurp and hands them over in an SRun. A table drives the argument
// cases. The check, run and normalize tests work on files of the source tree, and normalize is
// also held against the serializer called directly in this process.
const std::string Zlm = std::string(ZELMORA_BINARY_DIR) + "/tools/zlm/zlm";
const std::string Source = ZELMORA_SOURCE_DIR;

struct SRun {
    // The exit status, or -1 when the command did not end by exiting.
    int Status;
    std::string Out;
    std::string Err;
};

std::string Slurp(const std::string& path)
{
    // Binary, so that the \r\n line ends normalize writes are compared byte for byte. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temporary file name of this test alone: ctest runs tests in parallel.
std::string TempFile(const std::string& suffix)
{
    // Kept across calls, so that the files of one run, and of several runs within a test, get
    // different numbers.
    static int counter = 0;
    // Null outside a running test, so this may only be called from a test's body.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterized tests hold slashes, which would be taken for folders:
    // Cases/ZlmArguments.GiveUsageAndStatus/0 becomes Cases_ZlmArguments.GiveUsageAndStatus_0.
    for (char& c : name)
        if (c == '/') c = '_';
    return testing::TempDir() + "/zlm_" + name + "_" + std::to_string(++counter) + suffix;
}

// The arguments reach the shell unquoted, so a test can pass several of them, or a wildcard, in
// one string.
SRun RunZlm(const std::string& args)
{
    const std::string out = TempFile(".out");
    const std::string err = TempFile(".err");
    const int raw = std::system((Zlm + " " + args + " >" + out + " 2>" + err).c_str());
    // system() returns a wait status, not the exit code, so it has to be unpacked. The braces
    // evaluate left to right, and both files are read before they are removed below.
    SRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

struct UsageCase {
    const char* args;
    int status;
    const char* expected;  // in standard output when the status is 0, else in standard error
};

// GoogleTest finds this by the argument's namespace, so it must stay beside UsageCase. A failing
// case then shows its arguments in quotes, which keeps the empty one visible.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.args)); }

class ZlmArguments : public testing::TestWithParam<UsageCase> {};

TEST_P(ZlmArguments, GiveUsageAndStatus)
{
    const SRun run = RunZlm(GetParam().args);
    EXPECT_EQ(run.Status, GetParam().status) << GetParam().args;
    // Picked by the status the tool really gave, not the one expected.
    const std::string& text = run.Status == 0 ? run.Out : run.Err;
    EXPECT_NE(text.find(GetParam().expected), std::string::npos) << GetParam().args << "\n" << text;
}

// A row holds a single expected text, so check --help takes two rows to have two parts of its help
// looked for.
INSTANTIATE_TEST_SUITE_P(Cases, ZlmArguments, testing::Values(
    UsageCase{"--help", 0, "zlm normalize FILE [-o OUT]"},
    UsageCase{"", 2, "zlm check FILE..."},
    UsageCase{"frobnicate", 2, "unknown command \"frobnicate\""},
    UsageCase{"check", 2, "usage: zlm check FILE..."},
    UsageCase{"check --verbose x.zlm", 2, "unknown option --verbose"},
    UsageCase{"check --help", 0, "usage: zlm check FILE..."},
    UsageCase{"check --help", 0, "exits 0 only when every line was read as written, else 1"},
    UsageCase{"run --help", 0, "usage: zlm run FILE [--steps N] [--json] [--report]"},
    UsageCase{"normalize", 2, "no file given"},
    UsageCase{"normalize a.zlm b.zlm", 2, "one file at a time"},
    UsageCase{"normalize a.zlm -o", 2, "-o needs a file name"}));

TEST(ZlmCheck, ReportsEverySkippedLineWithItsNumberAndReason)
{
    const SRun run = RunZlm("check " + Source + "/tests/tools/data/typos.zlm");
    EXPECT_EQ(run.Status, 1);
    const std::string& out = run.Out;
    EXPECT_NE(out.find("line 3: unknown key \"Radus\" in a Simulation Settings section; skipped"), std::string::npos)
        << out;
    EXPECT_NE(out.find("line 8: 4 fields where a key line has 2"), std::string::npos) << out;
    EXPECT_NE(out.find("line 9: not a section header"), std::string::npos) << out;
    EXPECT_NE(out.find("line 14: Mass: \"lots\" is not a real; 0 used"), std::string::npos) << out;
    EXPECT_NE(out.find("read 2 planets, 3 solar planes (the defaults), 0 test particle sets"), std::string::npos);
    EXPECT_NE(out.find("planet 2 \"Earth\""), std::string::npos) << out;
    EXPECT_NE(out.find("G 6.67e-011"), std::string::npos) << out;
    EXPECT_NE(out.find("4 lines not read as written"), std::string::npos) << out;
}

// A linter's status: 1 as soon as any file has a line not read as written,
// whatever the order of the files.
TEST(ZlmCheck, ExitsZeroOnlyWhenEveryLineWasReadAsWritten)
{
    const std::string clean = Source + "/systems/binary-star.zlm";
    const std::string typos = Source + "/tests/tools/data/typos.zlm";
    EXPECT_EQ(RunZlm("check " + clean).Status, 0);
    // The clean file alone gave 0, so the 1 here comes from the other file. The two orders
    // together rule out a status taken from just the first or just the last file.
    EXPECT_EQ(RunZlm("check " + clean + " " + typos).Status, 1);
    EXPECT_EQ(RunZlm("check " + typos + " " + clean).Status, 1);
}

TEST(ZlmRun, ReportGoesUnderItsKeyInJsonAndAfterTheTable)
{
    const std::string file = Source + "/systems/figure-eight.zlm";
    const SRun json = RunZlm("run " + file + " --steps 50 --json --report");
    EXPECT_EQ(json.Status, 0) << json.Err;
    EXPECT_NE(json.Out.find("\n  \"report\": {\n    \"steps\": 50,"), std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find("\"drift\": {\"momentum\": "), std::string::npos) << json.Out;
    // The searched text is 7 characters long, so finding it at size - 7 means the output ends with
    // it: the report closes last, right before the outer object.
    EXPECT_EQ(json.Out.rfind("\n  }\n}\n"), json.Out.size() - 7) << json.Out;
    const SRun plain = RunZlm("run " + file + " --steps 50 --json");
    EXPECT_EQ(plain.Out.find("\"report\""), std::string::npos);

    const SRun table = RunZlm("run " + file + " --steps 50 --report");
    EXPECT_EQ(table.Status, 0) << table.Err;
    EXPECT_NE(table.Out.find("report after 50 steps"), std::string::npos) << table.Out;
    // Matches only the leading digits of the energy; those that follow may differ.
    EXPECT_NE(table.Out.find("  energy            -1.2871419"), std::string::npos) << table.Out;
    EXPECT_NE(table.Out.find("collisions: 0"), std::string::npos) << table.Out;
}

TEST(ZlmCheck, AMissingFileFailsButTheOthersAreChecked)
{
    // The missing file comes first, so the planets read below show that check went on after the
    // failure.
    const SRun run = RunZlm("check /no/such/file.zlm " + Source + "/systems/binary-star.zlm");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("cannot open /no/such/file.zlm: No such file or directory"), std::string::npos) << run.Err;
    EXPECT_NE(run.Out.find("read 3 planets"), std::string::npos) << run.Out;
}

TEST(ZlmCheck, AFolderCannotBeRead)
{
    const SRun run = RunZlm("check " + Source + "/systems");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("cannot"), std::string::npos) << run.Err;
}

TEST(ZlmCheck, TheBundledSystemsReadCleanly)
{
    // The shell expands the wildcard into the list of files.
    const SRun run = RunZlm("check " + Source + "/systems/*.zlm");
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::istringstream lines(run.Out);
    std::string line;
    int files = 0;
    while (std::getline(lines, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (line.rfind("  every line read cleanly", 0) == 0) ++files;
        EXPECT_NE(line.rfind("  line ", 0), 0u) << line;
    }
    EXPECT_GE(files, 2);
}

TEST(ZlmNormalize, WritesWhatTheSerializerWrites)
{
    const std::string input = Source + "/tests/tools/data/typos.zlm";
    const SRun run = RunZlm("normalize " + input);
    // Unlike check, normalize succeeds on this file although four of its lines are not read as
    // written.
    EXPECT_EQ(run.Status, 0) << run.Err;
    CSystemDocument document;
    CSystemSerializer serializer(document);
    std::string error;
    ASSERT_TRUE(ReadSystemFile(serializer, input, error)) << error;
    std::ostringstream expected;
    serializer.WriteSystem(expected);
    EXPECT_EQ(run.Out, expected.str());
    // Both sides of the comparison above come from the same serializer; this fixed text pins the
    // line ends independently of it.
    EXPECT_NE(run.Out.find("\r\n\tName\t\"Earth\"\r\n"), std::string::npos);

    // Normalizing a normalized file changes nothing; -o writes the same bytes.
    const std::string first = TempFile(".zlm");
    const std::string second = TempFile(".zlm");
    EXPECT_EQ(RunZlm("normalize " + input + " -o " + first).Status, 0);
    // Here -o comes before the input, so both argument orders are covered.
    EXPECT_EQ(RunZlm("normalize -o " + second + " " + first).Status, 0);
    EXPECT_EQ(Slurp(first), run.Out);
    EXPECT_EQ(Slurp(second), run.Out);
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST(ZlmNormalize, FailuresToReadOrWrite)
{
    const SRun missing = RunZlm("normalize /no/such/file.zlm");
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("cannot open /no/such/file.zlm"), std::string::npos) << missing.Err;
    // The input is readable, so the failure can only come from the output path.
    const SRun unwritable = RunZlm("normalize " + Source + "/systems/binary-star.zlm -o /no/such/folder/out.zlm");
    EXPECT_EQ(unwritable.Status, 1);
    EXPECT_NE(unwritable.Err.find("cannot write /no/such/folder/out.zlm"), std::string::npos) << unwritable.Err;
}

}  // namespace
