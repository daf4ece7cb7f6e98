// zlm run, as a program: the JSON contract, exact numbers, and its arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/reference_frame.h"
#include "engine/simulation_engine.h"
#include "files/system_file.h"
#include "model/system_document.h"

namespace {

const std::string Zlm = std::string(ZELMORA_BINARY_DIR) + "/tools/zlm/zlm";
const std::string Data = std::string(ZELMORA_SOURCE_DIR) + "/tests/engine/data/";

// Status is the exit status, or -1 when the command did not exit normally.
struct SRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Reads in binary mode so that the bytes stay as written. A file that cannot be opened gives an
// empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the binary through the shell with both output streams sent to files, then reads the files
// back and removes them. The shell splits args into words, so one string can carry several
// arguments, and paths in it must hold no spaces.
SRun RunZlm(const std::string& args)
{
    // ctest runs the tests of this program side by side: one file pair each.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // Names of parameterized tests contain a slash, as in Refused/0, which would otherwise point
    // into a folder that does not exist. The cast is needed because isalnum is undefined for
    // negative char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    // The process id keeps two simultaneous runs of the same test apart.
    const std::string base = testing::TempDir() + "/zlm_run_" + name + "_" + std::to_string(getpid());
    const std::string out = base + ".out";
    const std::string err = base + ".err";
    const int raw = std::system((Zlm + " " + args + " >" + out + " 2>" + err).c_str());
    SRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

// A small strict JSON reader: enough to check the output's shape and values.
struct SJson {
    // Kind tells which of the fields below holds the value; the others keep their defaults. A null
    // therefore still has Value 0, and a test that cares must look at Kind.
    enum EKind { Null, Bool, Number, String, Array, Object } Kind = Null;
    bool Boolean = false;
    double Value = 0.0;
    std::string Text;
    std::vector<SJson> Items;
    std::map<std::string, SJson> Members;

    // A missing key throws, which fails the test with the key's name; the map's own operator[]
    // would need a non-const map and insert an empty value.
    const SJson& operator[](const std::string& key) const
    {
        const auto it = Members.find(key);
        if (it == Members.end()) throw std::runtime_error("no member " + key);
        return it->second;
    }
    const SJson& operator[](std::size_t i) const { return Items.at(i); }
};

// A recursive descent reader: ReadValue looks at the first character and calls itself for the
// items of arrays and objects, while m_at moves forward through the text. Each error throws with
// the current offset, so a malformed document never yields a partial value.
class CJsonReader {
public:
    explicit CJsonReader(const std::string& text) : m_text(text) {}

    // Allows white space after the value, such as a final newline, but nothing else, so stray
    // output beside the JSON fails the test.
    SJson ReadDocument()
    {
        SJson value = ReadValue();
        SkipSpace();
        if (m_at != m_text.size()) Fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& what)
    {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(m_at));
    }
    void SkipSpace()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\r'))
            ++m_at;
    }
    // Skips white space whether or not c follows, but consumes c only on a match, so callers can
    // try one character and then another.
    bool Take(char c)
    {
        SkipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // Does not skip white space; ReadValue has done that before calling it.
    bool TakeWord(const char* word)
    {
        const std::string w = word;
        if (m_text.compare(m_at, w.size(), w) != 0) return false;
        m_at += w.size();
        return true;
    }
    // Returns the string's content as UTF-8, with escapes resolved. Bytes are handled unsigned,
    // since the range checks below would go wrong with a negative char.
    std::string ReadString()
    {
        if (!Take('"')) Fail("string expected");
        std::string out;
        while (true) {
            if (m_at >= m_text.size()) Fail("unterminated string");
            const unsigned char c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"') return out;
            if (c < 0x20) Fail("control character in a string");
            if (c >= 0x80) {
                // Must be well-formed UTF-8: check the continuation bytes.
                const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
                // Bytes 0x80 to 0xBF can only continue a sequence, and 0xC0 and 0xC1 could only
                // start an overlong one, so none of them may lead.
                if (length == 0) Fail("bad UTF-8 lead byte");
                out += static_cast<char>(c);
                for (int k = 1; k < length; ++k) {
                    if (m_at >= m_text.size() || (static_cast<unsigned char>(m_text[m_at]) & 0xC0) != 0x80)
                        Fail("bad UTF-8 sequence");
                    out += m_text[m_at++];
                }
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            const char e = m_text.at(m_at++);
            if (e == 'u') {
                const unsigned code = static_cast<unsigned>(std::stoul(m_text.substr(m_at, 4), nullptr, 16));
                m_at += 4;
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
            } else if (e == '"' || e == '\\' || e == '/') {
                out += e;
            } else {
                Fail("unknown escape");
            }
        }
    }
    SJson ReadValue()
    {
        SkipSpace();
        SJson v;
        if (m_at >= m_text.size()) Fail("value expected");
        const char c = m_text[m_at];
        if (c == '{') {
            ++m_at;
            v.Kind = SJson::Object;
            if (Take('}')) return v;
            // Each comma must be followed by another member, so a trailing comma fails in
            // ReadString.
            do {
                SkipSpace();
                const std::string key = ReadString();
                if (!Take(':')) Fail("colon expected");
                // emplace leaves an existing key alone and returns false, which is how a repeated
                // key is noticed.
                if (!v.Members.emplace(key, ReadValue()).second) Fail("duplicate key " + key);
            } while (Take(','));
            if (!Take('}')) Fail("} expected");
        } else if (c == '[') {
            ++m_at;
            v.Kind = SJson::Array;
            if (Take(']')) return v;
            // After a trailing comma ReadValue meets the closing bracket, finds no number there
            // and fails.
            do v.Items.push_back(ReadValue());
            while (Take(','));
            if (!Take(']')) Fail("] expected");
        } else if (c == '"') {
            v.Kind = SJson::String;
            v.Text = ReadString();
        } else if (TakeWord("null")) {
            v.Kind = SJson::Null;
        } else if (TakeWord("true") || TakeWord("false")) {
            v.Kind = SJson::Bool;
            // The word is already consumed, so this looks back at its last two letters: "ue" for
            // true, "se" for false.
            v.Boolean = m_text[m_at - 1] == 'e' && m_text[m_at - 2] == 'u';
        } else {
            v.Kind = SJson::Number;
            const char* begin = m_text.data() + m_at;
            // from_chars ignores the locale and gives the nearest double, which the exact
            // comparisons in the tests rely on. Any text that matched no earlier branch also ends
            // here and is refused.
            const auto result = std::from_chars(begin, m_text.data() + m_text.size(), v.Value);
            if (result.ec != std::errc()) Fail("number expected");
            m_at += static_cast<std::size_t>(result.ptr - begin);
        }
        return v;
    }

    // A reference, not a copy: the text must outlive the reader. In RunJson it belongs to run,
    // which lives until the return.
    const std::string& m_text;
    std::size_t m_at = 0;
};

// Uses EXPECT because ASSERT needs a function that returns void. After a failed run the reading
// still goes on, and throws if the output is not JSON.
SJson RunJson(const std::string& args)
{
    const SRun run = RunZlm(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    return CJsonReader(run.Out).ReadDocument();
}

// A null component reads as 0 here, so non-finite numbers have to be checked through Kind instead.
CVector3D Vec(const SJson& v)
{
    EXPECT_EQ(v.Items.size(), 3u);
    return {v[0].Value, v[1].Value, v[2].Value};
}

TEST(ZlmRun, TwoPlanetsOneStep)
{
    const SJson out = RunJson("run " + Data + "two_planets.zlm --steps 1 --json");
    EXPECT_EQ(out["steps"].Value, 1);
    EXPECT_EQ(out["collisions"].Value, 0);
    ASSERT_EQ(out["planets"].Items.size(), 2u);
    const SJson& a = out["planets"][0];
    EXPECT_EQ(a["name"].Text, "A");
    EXPECT_EQ(a["mass"].Value, 1);
    EXPECT_EQ(a["radius"].Value, 0);
    // The values fit a timestep of 0.01: acceleration 1 gives velocity 0.01, and the position then
    // moves with that new velocity, 0.01 * 0.01 = 1e-4. Planet B mirrors this from x = 1.
    EXPECT_NEAR(Vec(a["position"]).x, 1e-4, 1e-18);
    EXPECT_NEAR(Vec(a["velocity"]).x, 0.01, 1e-17);
    EXPECT_NEAR(Vec(out["planets"][1]["position"]).x, 1 - 1e-4, 1e-15);
    EXPECT_EQ(Vec(a["acceleration"]).x, 1.0);
    EXPECT_EQ(a["history"].Value, 2);  // the read position and the step
    EXPECT_FALSE(a["locked"].Boolean);
    EXPECT_TRUE(a["draw_trail"].Boolean);
    EXPECT_FALSE(a["light_source"].Boolean);
    ASSERT_EQ(a["color"].Items.size(), 4u);
    EXPECT_EQ(a["color"][1].Value, 1.0);
    EXPECT_EQ(out["test_particle_sets"].Items.size(), 0u);
    EXPECT_EQ(out["reference_frames"].Value, 0);  // two planets record no frame
    EXPECT_EQ(out["latest_frame"].Kind, SJson::Null);
    // The member counts pin the contract: together with the keys read above, an added key fails
    // here and a missing one throws.
    EXPECT_EQ(out.Members.size(), 6u);
    EXPECT_EQ(a.Members.size(), 11u);
}

// The printed numbers are the very doubles of a run in this process.
TEST(ZlmRun, NumbersReadBackExactly)
{
    const int steps = 60;
    const SJson out = RunJson("run " + Data + "merging.zlm --steps " + std::to_string(steps) + " --json");

    CSystemDocument document;
    CSystemSerializer serializer(document);
    CSimulationEngine engine(document.SimulationSettings, document.DrawingSettings, document.Planets,
                             document.TestParticleSets);
    CReferenceFrameHelper frames;
    std::string error;
    ASSERT_TRUE(ReadSystemFile(serializer, Data + "merging.zlm", error)) << error;
    // The same order of calls as a run: read, update the largest mass, reset, then step. The
    // comparisons below are exact, so a difference in the sequence could show in the last bits.
    document.Planets.UpdateLargestAbsMass();
    engine.ResetForNewSystem();
    for (int i = 0; i < steps; ++i) {
        engine.Step(document.SimulationSettings.Timestep);
        // One update follows each step, which is why the frame count below equals the number of
        // steps.
        frames.UpdateFromPlanets(document.Planets, document.DrawingSettings.EffectiveScale, false,
                                 KeptHistoryLength(document.DrawingSettings.TrailLength));
    }

    EXPECT_EQ(out["steps"].Value, steps);
    EXPECT_EQ(out["collisions"].Value, document.Planets.CollisionCount);
    EXPECT_EQ(out["collisions"].Value, 1);  // Rock and Moonlet merge
    ASSERT_EQ(out["planets"].Items.size(), document.Planets.GetSize());
    for (std::size_t i = 0; i < document.Planets.GetSize(); ++i) {
        const CPlanet& planet = document.Planets[i];
        const SJson& p = out["planets"][i];
        // Planet 0 has Latin-1 bytes in its name, which the output turns into UTF-8, so the two
        // strings differ; its name is compared with a literal below.
        if (i > 0) {
            EXPECT_EQ(p["name"].Text, planet.Name);
        }
        EXPECT_EQ(p["mass"].Value, planet.Mass);
        EXPECT_EQ(p["radius"].Value, planet.Radius);
        EXPECT_EQ(Vec(p["position"]), planet.CurrentPosition()) << i;
        EXPECT_EQ(Vec(p["velocity"]), planet.Velocity) << i;
        EXPECT_EQ(Vec(p["acceleration"]), planet.Acceleration) << i;
        EXPECT_EQ(p["locked"].Boolean, planet.Locked);
        EXPECT_EQ(p["light_source"].Boolean, planet.LightSource);
        // The reported history is the offset plus the positions still held, not just the length of
        // the list.
        EXPECT_EQ(p["history"].Value, static_cast<double>(planet.HistoryOffset + planet.PositionHistory.GetSize()));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(p["color"][k].Value, static_cast<double>(planet.Color.ambient[k]));
    }
    // Latin-1 bytes come out as escapes, UTF-8 as it is.
    EXPECT_EQ(out["planets"][0]["name"].Text, "Sun \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(out["planets"][1]["name"].Text, "Collided Planet");
    // Merged in step 1: its history starts anew with the merged position.
    EXPECT_EQ(out["planets"][1]["history"].Value, steps + 1.0);

    ASSERT_EQ(out["test_particle_sets"].Items.size(), 1u);
    const SJson& set = out["test_particle_sets"][0];
    EXPECT_EQ(Vec(set["ranges"][1]), CVector3D(2, 3, 0.25));
    // A set without particles is still listed, together with its ranges.
    EXPECT_EQ(set["particles"].Items.size(), 0u);

    EXPECT_EQ(out["reference_frames"].Value, steps);
    const STransformation& latest = frames.GetLast();
    EXPECT_EQ(Vec(out["latest_frame"]["translation"]), latest.Translation);
    EXPECT_EQ(Vec(out["latest_frame"]["axis"]), latest.Axis);
    EXPECT_EQ(out["latest_frame"]["angle"].Value, latest.Angle);
}

TEST(ZlmRun, NonFiniteNumbersAreNull)
{
    const SJson out = RunJson("run " + Data + "overflow.zlm --steps 3 --json");
    const SJson& position = out["planets"][0]["position"];
    ASSERT_EQ(position.Items.size(), 3u);
    // JSON has no notation for infinity or NaN. The run itself still succeeds and counts all three
    // steps.
    EXPECT_EQ(position[0].Kind, SJson::Null);
    EXPECT_EQ(out["steps"].Value, 3);
}

// Names are JSON strings whatever bytes they hold: backslashes and control
// characters escaped, valid UTF-8 kept, any other byte taken as Latin-1.
// The reader here refuses raw control characters and bad UTF-8.
TEST(ZlmRun, NamesAreEscapedIntoValidJson)
{
    // With zero steps the system is only read and printed, so the names come straight from the
    // file.
    const SJson out = RunJson("run " + Data + "names.zlm --steps 0 --json");
    ASSERT_EQ(out["planets"].Items.size(), 3u);
    EXPECT_EQ(out["planets"][0]["name"].Text, "back\\slash\\");
    // The literal is split because a hex escape takes in all hex digits that follow: the d and e
    // of "del" would become part of \x1f. The byte 0x7f is no control character to this reader and
    // may come raw.
    EXPECT_EQ(out["planets"][1]["name"].Text, "bell\x07tab\x09unit\x1f" "del\x7f");
    // The cut sequence E2 82 is not valid UTF-8, so each byte counts as Latin-1: E2 becomes C3 A2,
    // and 82 becomes C2 82.
    EXPECT_EQ(out["planets"][2]["name"].Text, "Latin-1 caf\xc3\xa9, cut \xc3\xa2\xc2\x82, fine \xc3\xbc");
}

TEST(ZlmRun, TableByDefault)
{
    const SRun run = RunZlm("run " + Data + "two_planets.zlm --steps 5");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("steps 5, collisions 0, planets 2"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("A "), std::string::npos);
}

// message is a fragment that must occur somewhere in the error output.
struct SArgumentCase {
    const char* args;
    int status;
    const char* message;
};

class ZlmRunArguments : public testing::TestWithParam<SArgumentCase> {};

TEST_P(ZlmRunArguments, Refused)
{
    const SArgumentCase& c = GetParam();
    const SRun run = RunZlm(c.args);  // the words after the binary
    EXPECT_EQ(run.Status, c.status) << c.args;
    EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ZlmRunArguments,
                         testing::Values(SArgumentCase{"run", 2, "no file given"},
                                         SArgumentCase{"run x.zlm --steps", 2, "--steps needs a number"},
                                         SArgumentCase{"run x.zlm --steps -3", 2, "whole number"},
                                         SArgumentCase{"run x.zlm --steps 1e3", 2, "whole number"},
                                         SArgumentCase{"run x.zlm --fast", 2, "unknown option"},
                                         SArgumentCase{"run /nonexistent/none.zlm", 1, "zlm run:"}));

}  // namespace
