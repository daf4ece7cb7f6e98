// The saver's take-up loop over the whole gallery: every system taken up
// several times, a few frames drawn of each, on a headless EGL context. The
// sanitizer build runs it under AddressSanitizer, whose LeakSanitizer then
// reports any block that a take-up, a frame or the end of the saver lost
// hold of (tests/saver/lsan_suppressions.txt keeps Mesa's own allocations out
// of the report). The status text is drawn with the glyphs that fontconfig
// and FreeType rasterise, as the host has them; at the end FcFini lets go of
// fontconfig's own blocks, so that what stays of fontconfig's is ours.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "saver/frame_driver.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "platform/fonts/font_glyphs.h"
#include "tests/saver/support/headless_surface.h"
#include "tests/saver/support/temp_folder.h"

namespace {

constexpr int Passes = 3;
constexpr int FramesPerSystem = 3;

std::vector<std::string> GallerySystems()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ZELMORA_SOURCE_DIR "/systems"))
        if (entry.path().extension() == ".zlm") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TakeUp, EveryGallerySystemSeveralTimesOver)
{
    const std::vector<std::string> systems = GallerySystems();
    ASSERT_GE(systems.size(), 10u);
    CTempFolder home;
    CScopedEnvironment store("ZELMORA_SETTINGS_FILE", home / "settings");
    CScopedEnvironment data("XDG_DATA_HOME", home / "data");
    CreateGlobals();
    // The glyphs of the status text, so that the text's path is taken too.
    int rasterised = 0;
    g_Document->Renderer.Environment.SetGlyphRasteriser(
        [system = MakeSystemGlyphRasteriser(), &rasterised](int pixelHeight, SGlyphSet& out) {
            ++rasterised;
            return system(pixelHeight, out);
        });
    SystemIndex = 1;
    FramesShown = 0;
    g_SettingsOverrides = {};
    g_SettingsOverrides.Folder = ZELMORA_SOURCE_DIR "/systems";
    g_SettingsOverrides.FramesPerSystem = FramesPerSystem;
    CHeadlessSurface surface(160, 120);
    ScreenSaverProc(surface, ESaverMessage::Create);
    ASSERT_NE(surface.Context, nullptr);

    for (int pass = 0; pass < Passes; ++pass) {
        for (const std::string& name : systems) {
            for (int frame = 0; frame < FramesPerSystem; ++frame) {
                ScreenSaverProc(surface, ESaverMessage::Timer);
                ASSERT_EQ(StatusText, "Local File: " ZELMORA_SOURCE_DIR "/systems/" + name)
                    << "pass " << pass + 1 << ", frame " << frame + 1;
                const GLenum error = glGetError();
                ASSERT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << name << ", frame " << frame + 1;
            }
        }
    }
    EXPECT_EQ(surface.Swaps, Passes * FramesPerSystem * static_cast<int>(systems.size()));
    EXPECT_GT(rasterised, 0) << "the status text was not drawn";

    ScreenSaverProc(surface, ESaverMessage::Destroy);
    EXPECT_EQ(g_Document, nullptr);
    ReleaseGlobals();
    g_SettingsOverrides = {};
    // A pattern the saver matched and did not destroy still holds one of
    // fontconfig's caches: FcFini then stops the process on its assertion.
    FcFini();
}

}  // namespace
