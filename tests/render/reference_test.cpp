// The picture stays the picture: every gallery system (a copy kept with the
// references in tests/render/reference/systems/, so that work on the gallery
// does not move them) is drawn in the variants its row of the table below
// names and compared pixel by pixel with the frames stored in
// tests/render/reference/. Mesa draws these frames the same on every run, so
// almost nothing may differ: a few edge pixels whose coverage rounding moves,
// never a tint of the whole picture or a change of light.
//
// The references are regenerated (after a change that is meant to change
// the picture, or for a new system) with
//   ZELMORA_WRITE_RENDER_REFERENCE=1 build/tests/render/render_tests --gtest_filter='reference/*'
// which writes the PNG files into the source tree; look at every one before
// committing it. ZELMORA_REPORT_RENDER_DIFFERENCES=1 prints what differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/simulation_engine.h"
#include "files/system_file.h"
#include "model/system_document.h"
#include "platform/gl/frame_capture.h"
#include "platform/image/png_writer.h"
#include "render/scene_renderer.h"
#include "tests/render/headless_gl.h"

namespace {

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 240;
constexpr int FramePixels = FrameWidth * FrameHeight;

// The verdict. A large change: some channel moves by more than
// LargeChannelChange; only a few such pixels (a moved sphere outline or a
// missing ring band costs hundreds) may appear. A small change: any pixel
// that differs at all; a tint or a change of light touches every lit pixel,
// thousands of them, while Mesa redraws the same frame exactly (measured: 0
// pixels differ between runs, threads or vector widths), so the bounds
// leave room only for a few pixels of coverage rounding.
constexpr int LargeChannelChange = 24;
constexpr int AllowedLargeChanges = 16;
constexpr int AllowedDifferingPixels = FramePixels / 1000;  // 76 pixels, 0.1 %
constexpr double AllowedMeanDifference = 0.05;               // levels per channel, over the whole frame

struct SDifference {
    int Large = 0;          // pixels with a channel change above LargeChannelChange
    int Differing = 0;      // pixels that differ at all
    int Largest = 0;        // the largest channel change
    double Mean = 0.0;      // mean absolute channel change (red, green, blue) over every pixel
};

SDifference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    SDifference d;
    long long sum = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        int worst = 0;
        for (int k = 0; k < 3; ++k) {
            const int change = std::abs(a[i + k] - b[i + k]);
            worst = std::max(worst, change);
            sum += change;
        }
        d.Largest = std::max(d.Largest, worst);
        if (worst > LargeChannelChange) ++d.Large;
        if (worst > 0) ++d.Differing;
    }
    d.Mean = static_cast<double>(sum) / (3.0 * FramePixels);
    return d;
}

// Empty when the drawing passes as its reference; else why not.
std::string Verdict(const SDifference& d)
{
    std::string why;
    if (d.Large > AllowedLargeChanges)
        why += std::to_string(d.Large) + " pixels changed by more than " + std::to_string(LargeChannelChange) +
               " levels; ";
    if (d.Differing > AllowedDifferingPixels) why += std::to_string(d.Differing) + " pixels differ; ";
    if (d.Mean > AllowedMeanDifference) why += "mean difference " + std::to_string(d.Mean) + " levels; ";
    return why;
}

enum class EVariant { Filled, Wireframe, OtherFrame };

// The kinds of reference, and why each exists.
struct SVariantKind {
    unsigned Bit;
    int Steps;
    EVariant Variant;
    const char* Suffix;
    const char* Why;
};

constexpr unsigned Early = 1, Later = 2, Wire = 4, Frame = 8;

constexpr SVariantKind Kinds[] = {
    {Early, 120, EVariant::Filled, "s120", "the opening: bodies, lights, planes and fields before trails grow"},
    {Later, 600, EVariant::Filled, "s600", "later: long fading trails, merges, warped planes, fields that moved"},
    {Wire, 120, EVariant::Wireframe, "s120-wire", "spheres, rings, arrows and planes drawn as GLU lines"},
    {Frame, 600, EVariant::OtherFrame, "s600-frame",
     "the rotating reference frame the other way; it turns only with three bodies or more"},
};

// Which kinds each gallery system keeps: only those that draw something the
// system's other kinds do not (the test below fails a variant that its
// verdict cannot tell from another of the same system).
struct SSystemReferences {
    const char* System;
    unsigned Kinds;
};

// clang-format off
const SSystemReferences Systems[] = {
    {"arrows",             Early | Later | Wire | Frame},
    {"billiards",          Early | Later | Wire | Frame},
    {"binary-star",        Early | Later | Wire | Frame},
    {"circumbinary",       Early | Later | Wire | Frame},
    {"cluster-merge",      Early | Later | Wire | Frame},
    {"comet-ride",         Early | Later | Wire | Frame},
    {"double-double",      Early | Later | Wire | Frame},
    {"equipotentials",     Early | Later | Wire},          // two bodies: no frame turns
    {"field-directions",   Early | Later | Wire | Frame},
    {"field-lines",        Early | Wire | Frame},          // its bodies are held still
    {"field-strengths",    Early | Later | Wire | Frame},
    {"figure-eight",       Early | Later | Wire | Frame},
    {"from-the-sun",       Early | Later | Wire | Frame},
    {"galaxies",           Early | Later | Wire | Frame},
    {"inner-planets",      Early | Later | Wire | Frame},
    {"moon-watch",         Early | Later | Wire | Frame},
    {"negative-pair",      Early | Later | Wire | Frame},
    {"pinched-grid",       Early | Later | Wire | Frame},
    {"pythagorean-triple", Early | Later | Wire | Frame},
    {"rosettes",           Early | Later | Wire | Frame},
    {"rubber-sheet",       Early | Later | Wire | Frame},
    {"shepherd-moons",     Early | Later | Wire | Frame},
    {"spline-sheet",       Early | Later | Wire},          // two bodies: no frame turns
    {"trojans",            Early | Later | Wire | Frame},
};
// clang-format on

const std::filesystem::path ReferenceDir = ZELMORA_SOURCE_DIR "/tests/render/reference";

std::filesystem::path SystemCopy(const std::string& system) { return ReferenceDir / "systems" / (system + ".zlm"); }

std::filesystem::path ReferencePath(const std::string& system, const SVariantKind& kind)
{
    return ReferenceDir / (system + "-" + kind.Suffix + ".png");
}

// Draws the system as the saver takes it up, after the kind's steps. Stars
// (random per run) and texts (fonts differ between machines) are left out.
// `adjust` may change the document after it is read (the tests of the
// verdict use it); `before` is called with the renderer before the frame
// is drawn (the tests of the monitor's scale use it).
std::vector<std::uint8_t> Draw(const std::filesystem::path& system, const SVariantKind& kind,
                               const std::function<void(CSystemDocument&)>& adjust = {},
                               const std::function<void(CSceneRenderer&)>& before = {})
{
    CSystemDocument document;
    CSystemSerializer serializer(document);
    CSimulationEngine engine(document.SimulationSettings, document.DrawingSettings, document.Planets,
                             document.TestParticleSets);
    std::vector<std::uint8_t> pixels;
    {
        CSceneRenderer renderer(document, engine);
        renderer.SetViewportRect({0, 0, FrameWidth, FrameHeight});
        std::string error;
        EXPECT_TRUE(ReadSystemFile(serializer, system.string(), error)) << error;
        document.EnvironmentSettings.StarsDisplay = false;
        if (kind.Variant == EVariant::Wireframe) document.DrawingSettings.WireframeMode = true;
        if (kind.Variant == EVariant::OtherFrame)
            document.ViewControls.RotatedReferenceFrame = !document.ViewControls.RotatedReferenceFrame;
        if (adjust) adjust(document);
        renderer.TakeUpSystem();
        engine.TakeUpSystem();
        for (int i = 0; i < kind.Steps; ++i) {
            engine.Step(document.SimulationSettings.Timestep);
            renderer.UpdateReferenceFrame(false);
        }
        if (before) before(renderer);
        renderer.RenderFrame(document.ViewControls.ViewPosition, "");
        pixels = ReadFrameTopDown(FrameWidth, FrameHeight);
    }
    return pixels;
}

bool Writing() { return std::getenv("ZELMORA_WRITE_RENDER_REFERENCE") != nullptr; }

void PrintTo(const SSystemReferences& row, std::ostream* out) { *out << row.System; }

class ReferenceFrames : public testing::TestWithParam<SSystemReferences> {};

TEST_P(ReferenceFrames, DrawAsStoredAndEachVariantShowsSomethingNew)
{
    const SSystemReferences& row = GetParam();
    CHeadlessGl gl(FrameWidth, FrameHeight);
    ASSERT_TRUE(gl.Ok());
    ASSERT_TRUE(std::filesystem::exists(SystemCopy(row.System))) << SystemCopy(row.System);
    std::vector<std::pair<const char*, std::vector<std::uint8_t>>> drawings;
    int written = 0;
    for (const SVariantKind& kind : Kinds) {
        if ((row.Kinds & kind.Bit) == 0) continue;
        SCOPED_TRACE(std::string(row.System) + "-" + kind.Suffix + ": " + kind.Why);
        const std::vector<std::uint8_t> drawn = Draw(SystemCopy(row.System), kind);
        ASSERT_EQ(drawn.size(), static_cast<std::size_t>(FramePixels) * 4);
        // A variant the verdict could not tell from another of the system
        // would test the same picture twice.
        for (const auto& [suffix, other] : drawings)
            EXPECT_NE(Verdict(Compare(drawn, other)), "") << "draws as " << row.System << "-" << suffix
                                    << ": drop one of them from the table";
        drawings.emplace_back(kind.Suffix, drawn);

        const std::filesystem::path path = ReferencePath(row.System, kind);
        std::string error;
        if (Writing()) {
            ASSERT_TRUE(WritePng(path.string(), FrameWidth, FrameHeight, drawn, error)) << error;
            ++written;
            continue;
        }
        int width = 0, height = 0;
        std::vector<std::uint8_t> reference;
        ASSERT_TRUE(ReadPng(path.string(), width, height, reference, error))
            << path << ": " << error << " (a new reference is written in the update mode, see the top of this file)";
        ASSERT_EQ(width, FrameWidth);
        ASSERT_EQ(height, FrameHeight);
        const SDifference d = Compare(drawn, reference);
        if (std::getenv("ZELMORA_REPORT_RENDER_DIFFERENCES") != nullptr)
            std::printf("%s: %d differ, %d large, largest %d, mean %.4f\n", path.filename().c_str(), d.Differing,
                        d.Large, d.Largest, d.Mean);
        EXPECT_EQ(Verdict(d), "") << path.filename() << " (largest channel change " << d.Largest << ")";
    }
    // What was just written is compared with nothing: the run says so
    // instead of passing.
    if (Writing()) GTEST_SKIP() << "wrote " << written << " references of " << row.System << ", compared none";
}

INSTANTIATE_TEST_SUITE_P(reference, ReferenceFrames, testing::ValuesIn(Systems),
                         [](const testing::TestParamInfo<SSystemReferences>& info) {
                             std::string name = info.param.System;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The table and the files agree: every gallery system has its copy and its
// row, every copy has a row, and every stored frame belongs to a row. A
// system added to the gallery without references, or a frame left behind by
// a dropped variant, fails here.
std::set<std::string> Rows()
{
    std::set<std::string> rows;
    for (const SSystemReferences& row : Systems) rows.insert(row.System);
    return rows;
}

std::vector<std::filesystem::path> Files(const std::filesystem::path& folder, const char* extension)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == extension) files.push_back(entry.path());
    return files;
}

struct SAgreement {
    const char* Name;
    std::function<void()> Check;
};

const SAgreement Agreements[] = {
    {"every_gallery_system_has_a_row_and_a_copy",
     [] {
         const std::set<std::string> rows = Rows();
         for (const auto& file : Files(ZELMORA_SOURCE_DIR "/systems", ".zlm")) {
             const std::string system = file.stem().string();
             EXPECT_EQ(rows.count(system), 1u) << system << " has no row in the reference table";
             EXPECT_TRUE(std::filesystem::exists(SystemCopy(system))) << system << " has no copy beside its references";
         }
     }},
    {"every_copy_has_a_row",
     [] {
         const std::set<std::string> rows = Rows();
         for (const auto& file : Files(ReferenceDir / "systems", ".zlm"))
             EXPECT_EQ(rows.count(file.stem().string()), 1u) << file << " has no row";
     }},
    {"every_stored_frame_has_a_row",
     [] {
         std::set<std::string> drawn;
         for (const SSystemReferences& row : Systems) {
             EXPECT_NE(row.Kinds, 0u) << row.System;
             for (const SVariantKind& kind : Kinds)
                 if (row.Kinds & kind.Bit) drawn.insert(ReferencePath(row.System, kind).filename().string());
         }
         for (const auto& file : Files(ReferenceDir, ".png"))
             EXPECT_EQ(drawn.count(file.filename().string()), 1u) << file.filename() << " is stored but no row draws it";
     }},
};

void PrintTo(const SAgreement& agreement, std::ostream* out) { *out << agreement.Name; }

class ReferenceTable : public testing::TestWithParam<SAgreement> {};

TEST_P(ReferenceTable, AgreesWithTheFiles) { GetParam().Check(); }

INSTANTIATE_TEST_SUITE_P(reference, ReferenceTable, testing::ValuesIn(Agreements),
                         [](const testing::TestParamInfo<SAgreement>& info) { return std::string(info.param.Name); });

// The verdict itself, on real drawings of a gallery system (arrows, early):
// it lets the drawing pass as itself, redrawn, and with a few outline pixels
// flipped, and fails a tint of three levels over the whole picture and a
// changed light, which the bound on large changes alone lets through.
struct SChange {
    const char* Name;
    bool Passes;
    // Changes the document before drawing (may be empty)...
    std::function<void(CSystemDocument&)> Adjust;
    // ...or the drawn pixels afterwards (may be empty).
    std::function<void(std::vector<std::uint8_t>&)> Edit;
};

const SChange Changes[] = {
    {"redrawn", true, {}, {}},
    {"a_few_outline_pixels_flipped", true, {},
     [](std::vector<std::uint8_t>& pixels) {
         for (int i = 0; i < 12; ++i) {
             const std::size_t at = (static_cast<std::size_t>(FrameHeight / 2) * FrameWidth + 40 + 7 * i) * 4;
             for (int k = 0; k < 3; ++k) pixels[at + k] = static_cast<std::uint8_t>(255 - pixels[at + k]);
         }
     }},
    {"tinted_by_3_levels", false, {},
     [](std::vector<std::uint8_t>& pixels) {
         for (std::size_t i = 0; i < pixels.size(); i += 4)
             for (int k = 0; k < 3; ++k) pixels[i + k] = static_cast<std::uint8_t>(std::min(255, pixels[i + k] + 3));
     }},
    {"ambient_light_0_25_to_0_27", false, [](CSystemDocument& d) { d.DrawingSettings.LightingAmbient = 0.27; }, {}},
    {"the_sun_a_shade_less_yellow", false,
     [](CSystemDocument& d) { d.Planets[0].Color = SMaterial(1.0f, 225 / 255.0f, 160 / 255.0f, 1.0f); }, {}},
};

void PrintTo(const SChange& change, std::ostream* out) { *out << change.Name; }

class ReferenceVerdict : public testing::TestWithParam<SChange> {};

TEST_P(ReferenceVerdict, PassesRoundingAndFailsTintsAndLights)
{
    const SChange& change = GetParam();
    CHeadlessGl gl(FrameWidth, FrameHeight);
    ASSERT_TRUE(gl.Ok());
    const SVariantKind& kind = Kinds[0];
    const std::filesystem::path system = SystemCopy("arrows");
    const std::vector<std::uint8_t> drawn = Draw(system, kind);
    std::vector<std::uint8_t> changed = Draw(system, kind, change.Adjust);
    if (change.Edit) change.Edit(changed);
    const SDifference d = Compare(changed, drawn);
    std::printf("%s: %d pixels differ, %d by more than %d levels, largest %d, mean %.4f\n", change.Name, d.Differing,
                d.Large, LargeChannelChange, d.Largest, d.Mean);
    if (change.Passes) {
        EXPECT_EQ(Verdict(d), "");
    } else {
        EXPECT_NE(Verdict(d), "") << "passed as the reference";
        EXPECT_LE(d.Large, AllowedLargeChanges) << "a change the bound on large changes catches by itself";
    }
}

INSTANTIATE_TEST_SUITE_P(reference, ReferenceVerdict, testing::ValuesIn(Changes),
                         [](const testing::TestParamInfo<SChange>& info) { return std::string(info.param.Name); });

// Scale 1 is every pixel of the references, also after frames at another
// scale (a window moved between monitors); at scale 2 the lines and points
// of the same frames are wider, which the verdict sees.
struct SScaleCase {
    const char* System;
    unsigned Kind;
};

class ReferenceScale : public testing::TestWithParam<SScaleCase> {};

TEST_P(ReferenceScale, OneDrawsTheReferenceTwoDoesNot)
{
    const SScaleCase& c = GetParam();
    CHeadlessGl gl(FrameWidth, FrameHeight);
    ASSERT_TRUE(gl.Ok());
    const SVariantKind* kind = nullptr;
    for (const SVariantKind& k : Kinds)
        if (k.Bit == c.Kind) kind = &k;
    ASSERT_NE(kind, nullptr);
    const std::filesystem::path path = ReferencePath(c.System, *kind);
    int width = 0, height = 0;
    std::vector<std::uint8_t> reference;
    std::string error;
    ASSERT_TRUE(ReadPng(path.string(), width, height, reference, error)) << error;

    const std::vector<std::uint8_t> back = Draw(SystemCopy(c.System), *kind, {}, [](CSceneRenderer& renderer) {
        renderer.SetPixelScale(2.0);
        renderer.RenderFrame(CVector3D(0.0, -50.0, 0.0), "");
        renderer.SetPixelScale(1.0);
    });
    EXPECT_EQ(Verdict(Compare(back, reference)), "") << path.filename();

    const std::vector<std::uint8_t> twice =
        Draw(SystemCopy(c.System), *kind, {}, [](CSceneRenderer& renderer) { renderer.SetPixelScale(2.0); });
    const SDifference d = Compare(twice, reference);
    std::printf("%s at scale 2: %d pixels differ, %d by more than %d levels\n", path.filename().c_str(), d.Differing,
                d.Large, LargeChannelChange);
    EXPECT_NE(Verdict(d), "") << path.filename() << " looks the same at scale 2";
}

INSTANTIATE_TEST_SUITE_P(reference, ReferenceScale,
                         testing::Values(SScaleCase{"figure-eight", Later}, SScaleCase{"field-lines", Wire},
                                         SScaleCase{"shepherd-moons", Later}, SScaleCase{"field-strengths", Early}),
                         [](const testing::TestParamInfo<SScaleCase>& info) {
                             std::string name = info.param.System;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
