// The picture stays the picture: every gallery system (a copy kept with the
// references in tests/render/reference/systems/, so that work on the gallery
// does not move them) drawn after a few
// step counts, filled and in wireframe, with the rotating reference frame as
// the file sets it and turned the other way, compared pixel by pixel with
// reference frames stored in tests/render/reference/. Only the few pixels
// whose coverage or colour rounding moves may differ.
//
// The references are regenerated (after a change that is meant to change
// the picture) with
//   ZELMORA_WRITE_RENDER_REFERENCE=1 build/tests/render/render_tests --gtest_filter='ReferenceFrames*'
// which writes the PNG files into the source tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// A channel may move this much without the pixel counting as changed.
constexpr int ChannelTolerance = 24;
// Changed pixels allowed per frame: edge pixels whose coverage rounding
// decides (a moved sphere outline or a missing ring band costs hundreds).
constexpr int AllowedChangedPixels = 16;

enum class EVariant { Filled, Wireframe, OtherFrame };

struct SReferenceCase {
    int Steps;
    EVariant Variant;
    const char* Suffix;
};

constexpr SReferenceCase Cases[] = {
    {120, EVariant::Filled, "s120"},
    {600, EVariant::Filled, "s600"},
    {120, EVariant::Wireframe, "s120-wire"},
    {600, EVariant::OtherFrame, "s600-frame"},
};

std::vector<std::filesystem::path> GallerySystems()
{
    std::vector<std::filesystem::path> systems;
    for (const auto& entry : std::filesystem::directory_iterator(ZELMORA_SOURCE_DIR "/tests/render/reference/systems"))
        if (entry.path().extension() == ".zlm") systems.push_back(entry.path());
    std::sort(systems.begin(), systems.end());
    return systems;
}

// Draws the system as the saver takes it up, after the case's steps. Stars
// (random per run) and texts (fonts differ between machines) are left out.
std::vector<std::uint8_t> DrawCase(const std::filesystem::path& system, const SReferenceCase& c)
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
        if (c.Variant == EVariant::Wireframe) document.DrawingSettings.WireframeMode = true;
        if (c.Variant == EVariant::OtherFrame)
            document.ViewControls.RotatedReferenceFrame = !document.ViewControls.RotatedReferenceFrame;
        renderer.TakeUpSystem();
        engine.TakeUpSystem();
        for (int i = 0; i < c.Steps; ++i) {
            engine.Step(document.SimulationSettings.Timestep);
            renderer.UpdateReferenceFrame(false);
        }
        renderer.RenderFrame(document.ViewControls.ViewPosition, "");
        pixels = ReadFrameTopDown(FrameWidth, FrameHeight);
    }
    return pixels;
}

std::filesystem::path ReferencePath(const std::filesystem::path& system, const SReferenceCase& c)
{
    return std::filesystem::path(ZELMORA_SOURCE_DIR "/tests/render/reference") /
           (system.stem().string() + "-" + c.Suffix + ".png");
}

struct SDifference {
    int Changed = 0;
    int Largest = 0;
};

SDifference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    SDifference d;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        int worst = 0;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a[i + k] - b[i + k]));
        d.Largest = std::max(d.Largest, worst);
        if (worst > ChannelTolerance) ++d.Changed;
    }
    return d;
}

TEST(ReferenceFrames, EveryGallerySystemDrawsAsItsReference)
{
    CHeadlessGl gl(FrameWidth, FrameHeight);
    ASSERT_TRUE(gl.Ok());
    const bool write = std::getenv("ZELMORA_WRITE_RENDER_REFERENCE") != nullptr;
    const auto systems = GallerySystems();
    ASSERT_FALSE(systems.empty());
    int compared = 0;
    for (const auto& system : systems) {
        for (const SReferenceCase& c : Cases) {
            const std::vector<std::uint8_t> drawn = DrawCase(system, c);
            const std::filesystem::path path = ReferencePath(system, c);
            std::string error;
            if (write) {
                std::filesystem::create_directories(path.parent_path());
                ASSERT_TRUE(WritePng(path.string(), FrameWidth, FrameHeight, drawn, error)) << error;
                continue;
            }
            int width = 0, height = 0;
            std::vector<std::uint8_t> reference;
            ASSERT_TRUE(ReadPng(path.string(), width, height, reference, error))
                << path << ": " << error << " (a new gallery system needs its references written)";
            ASSERT_EQ(width, FrameWidth);
            ASSERT_EQ(height, FrameHeight);
            const SDifference d = Compare(drawn, reference);
            if (std::getenv("ZELMORA_REPORT_RENDER_DIFFERENCES") != nullptr && (d.Changed > 0 || d.Largest > 0))
                std::printf("%s: %d changed, largest %d\n", path.filename().c_str(), d.Changed, d.Largest);
            EXPECT_LE(d.Changed, AllowedChangedPixels)
                << path.filename() << ": " << d.Changed << " pixels changed, largest channel change " << d.Largest;
            ++compared;
        }
    }
    if (!write) {
        EXPECT_EQ(compared, static_cast<int>(systems.size() * std::size(Cases)));
    }
}

}  // namespace
