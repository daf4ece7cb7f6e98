// The backdrop and overlays read back from real Mesa: status lines, stars.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "render/gl_material.h"
#include "tests/render/scene_fixture.h"

namespace {

// Rows [y0, y1) at x >= 0: how many pixels differ from the background, and
// whether all of those are exactly the text colour.
struct SBand {
    int inked = 0;
    int offColour = 0;
};

SBand ReadBand(const CHeadlessGl& gl, int y0, int y1, SPixel background, SPixel text)
{
    SBand band;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < gl.Width(); ++x) {
            const SPixel p = gl.Pixel(x, y);
            if (p.r == background.r && p.g == background.g && p.b == background.b) continue;
            ++band.inked;
            if (p.r != text.r || p.g != text.g || p.b != text.b || x < 10) ++band.offColour;
        }
    }
    return band;
}

}  // namespace

struct SStatusCase {
    const char* name;
    const char* status;
    int collisionType;
    bool reverse;
    bool upperLine;  // a line on baseline 30 (the step counter above a second line)
};

void PrintTo(const SStatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatusLines : public testing::TestWithParam<SStatusCase> {};

TEST_P(StatusLines, SitOnTheirBaselinesInTheContrastColour)
{
    const SStatusCase& c = GetParam();
    CSceneFixture scene;
    scene.Document.SimulationSettings.CollisionType = c.collisionType;
    scene.Document.EnvironmentSettings.ReverseBackground = c.reverse;
    scene.Render(c.status);
    const SPixel background = c.reverse ? SPixel{255, 255, 255, 255} : SPixel{0, 0, 0, 255};
    const SPixel text = c.reverse ? SPixel{0, 0, 0, 255} : SPixel{255, 255, 255, 255};
    // Baseline 10: rows 7..21 hold the glyphs with their descenders.
    const SBand lower = ReadBand(scene.Gl, 6, 22, background, text);
    const SBand upper = ReadBand(scene.Gl, 26, 42, background, text);
    EXPECT_GT(lower.inked, 60);
    EXPECT_EQ(lower.offColour, 0);
    if (c.upperLine) {
        EXPECT_GT(upper.inked, 60);
        EXPECT_EQ(upper.offColour, 0);
    } else {
        EXPECT_EQ(upper.inked, 0);
    }
    // Nothing between or around the lines.
    EXPECT_EQ(ReadBand(scene.Gl, 0, 5, background, text).inked, 0);
    EXPECT_EQ(ReadBand(scene.Gl, 43, scene.Gl.Height(), background, text).inked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLines,
    testing::Values(SStatusCase{"StepOnlyWhenCollisionsOff", "", 2, false, false},
                    SStatusCase{"CollisionCountWhenMerging", "", 0, false, true},
                    SStatusCase{"CollisionCountWhenBouncing", "", 1, true, true},
                    SStatusCase{"StatusTextWithCollisionsOff", "Loading jupiter.zlm", 2, false, true},
                    SStatusCase{"StatusTextReversed", "Loading jupiter.zlm", 0, true, true}),
    [](const testing::TestParamInfo<SStatusCase>& info) { return std::string(info.param.name); });

TEST(StatusText, Utf8PathsShowAsTheirWindows1252Characters)
{
    CSceneFixture utf8, latin;
    utf8.Render("/home/j\xC3\xBCrgen/caf\xC3\xA9.zlm");
    latin.Render("/home/j\xFCrgen/caf\xE9.zlm");
    EXPECT_EQ(utf8.Gl.Pixels(), latin.Gl.Pixels());
    CSceneFixture plain;
    plain.Render("/home/jurgen/cafe.zlm");
    EXPECT_NE(utf8.Gl.Pixels(), plain.Gl.Pixels());  // the accents are drawn
}

// Texts are drawn from the glyphs the font lists were compiled from; every
// character must come out as its list draws it, in both fonts, lit as the
// status lines are.
TEST(StatusText, EveryCharacterDrawsAsItsFontListDoes)
{
    CSceneFixture scene{1920, 120};
    scene.Render("");  // makes the fonts
    CEnvironmentRenderer& environment = scene.Renderer->Environment;
    ASSERT_NE(environment.StatusFontBase, -1);

    // Both ways into one frame each, with the status pass's projection and
    // material, from the same raster position.
    auto draw = [&](std::int32_t base, const std::string& bytes, bool throughLists) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        gluOrtho2D(0.0, scene.Gl.Width(), 0.0, scene.Gl.Height());
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        ApplyMaterial(ContrastMaterial(false));
        glRasterPos2i(10, 40);
        if (throughLists) {
            glListBase(static_cast<GLuint>(base));
            glCallLists(static_cast<GLsizei>(bytes.size()), GL_UNSIGNED_BYTE, bytes.data());
        } else {
            environment.DrawText(base, bytes);
        }
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        scene.Gl.Read();
        return scene.Gl.Pixels();
    };
    const std::vector<std::uint8_t> empty = draw(environment.StatusFontBase, " ", true);

    struct SFont {
        const char* name;
        std::int32_t base;
        int perLine;  // characters that fit the frame's width
    };
    for (const SFont& font : {SFont{"status", environment.StatusFontBase, 128},
                              SFont{"label", environment.LabelFontBase, 48}}) {
        for (int first = 0; first < GlyphCount; first += font.perLine) {
            std::string bytes;
            for (int code = first; code < std::min(first + font.perLine, GlyphCount); ++code)
                bytes.push_back(static_cast<char>(code));
            const std::vector<std::uint8_t> lists = draw(font.base, bytes, true);
            const std::vector<std::uint8_t> direct = draw(font.base, bytes, false);
            EXPECT_NE(lists, empty) << font.name << " font, codes from " << first << ": nothing drawn";
            EXPECT_EQ(lists, direct) << font.name << " font, codes from " << first;
        }
    }
    // Code 255 lies past both fonts: it draws nothing and leaves the pen.
    EXPECT_EQ(draw(environment.StatusFontBase, "A\xFF" "B", false), draw(environment.StatusFontBase, "AB", true));
}

// Stars seen from the origin: every star pixel's depth gives its distance,
// which must lie between 100 and 1000.
class StarField : public testing::Test {
protected:
    void SetUp() override
    {
        scene.Document.EnvironmentSettings.StarsDisplay = true;
        scene.Document.EnvironmentSettings.StarDistribution = 0;
        SViewControls& view = scene.Document.ViewControls;
        view.LookFromOption = 0;
        view.LookAtOption = 1;
        view.ViewPosition = {1.0, 0.3, -0.2};
    }

    // Star pixels above the status lines.
    int CountStarPixels() const { return scene.Gl.CountDiffering(0, 50, 320, 240, {0, 0, 0, 255}, 0); }

    CSceneFixture scene{320, 240};
};

TEST_F(StarField, LiesBetweenRadius100And1000)
{
    scene.Render();
    std::vector<float> depth(320 * 240);
    glReadPixels(0, 0, 320, 240, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    const double nearPlane = 0.01f;
    const double farPlane = (scene.Document.ViewControls.ViewPosition.Length() + 1000.0) * 1.1;
    const double focal = 1.0 / std::tan(30.0 * M_PI / 180.0);
    int stars = 0;
    double nearest = 1e9, farthest = 0.0;
    for (int y = 50; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const SPixel p = scene.Gl.Pixel(x, y);
            if (p.r + p.g + p.b < 60) continue;
            ++stars;
            const double ndc = 2.0 * depth[static_cast<std::size_t>(y) * 320 + x] - 1.0;
            const double eyeDepth = 2.0 * farPlane * nearPlane / (farPlane + nearPlane - ndc * (farPlane - nearPlane));
            const double rx = ((x + 0.5) / 160.0 - 1.0) * (320.0 / 240.0) / focal;
            const double ry = ((y + 0.5) / 120.0 - 1.0) / focal;
            const double distance = eyeDepth * std::sqrt(1.0 + rx * rx + ry * ry);
            nearest = std::min(nearest, distance);
            farthest = std::max(farthest, distance);
        }
    }
    EXPECT_GT(stars, 50);
    EXPECT_GE(nearest, 100.0 - 2.0);
    EXPECT_LE(farthest, 1000.0 + 15.0);  // depth resolution far out
    EXPECT_GT(farthest, 600.0);           // and the shell is filled out
}

TEST_F(StarField, IsRebuiltOnlyAfterInvalidateStarField)
{
    scene.Render();
    const std::vector<std::uint8_t> first = scene.Gl.Pixels();
    const int firstStars = CountStarPixels();
    scene.Document.EnvironmentSettings.StarsNumber = 1000;  // read only at a rebuild
    scene.Render();
    EXPECT_EQ(scene.Gl.Pixels(), first);
    scene.Renderer->InvalidateStarField();
    scene.Render();
    EXPECT_LT(CountStarPixels(), firstStars / 2);
    // Reversing the background makes the same stars black at once.
    scene.Document.EnvironmentSettings.ReverseBackground = true;
    scene.Render();
    EXPECT_GT(scene.Gl.CountDiffering(0, 50, 320, 240, {255, 255, 255, 255}, 60), 20);
}

TEST_F(StarField, CountIsBoundedAndTheFileValueKept)
{
    scene.Document.EnvironmentSettings.StarsNumber = INT_MAX;
    scene.Render();  // would not finish unbounded
    EXPECT_EQ(scene.Renderer->Environment.StarCount, CEnvironmentRenderer::MaxStars);
    EXPECT_EQ(scene.Document.EnvironmentSettings.StarsNumber, INT_MAX);
    scene.Document.EnvironmentSettings.StarsNumber = -5;
    scene.Renderer->InvalidateStarField();
    scene.Render();
    EXPECT_EQ(scene.Renderer->Environment.StarCount, 0);
    EXPECT_EQ(CountStarPixels(), 0);
}
