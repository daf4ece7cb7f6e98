// zlm render FILE [--steps N] [--size WxH] [-o OUT.png] [--status TEXT]
//                  [--frames N [--every K]] [--scale S]:
// loads a system as the saver takes it up, runs N engine steps (each with
// the reference-frame update), draws one frame headless exactly as the saver
// draws it and writes it as a PNG. Where it draws and which fonts it uses
// are the platform's (render_surface.h); everything else is the same on
// Linux and Windows. The status line shows "Simulation Step: N
// of M" with M for the saver's default of 5000 frames per system.
//
// With --frames, the picture is an animated PNG of that many frames that
// loops for ever: the first is drawn after the N steps, and each next one K
// of the saver's 15 ms ticks later (AnimationSpeed steps a tick), shown for
// K x 15 ms, so the animation plays at the saver's own pace.
//
// With --scale, the frame is drawn as a monitor of that scale (0.5 to 8:
// 1.5 at 150 %, 2 at 200 %) shows it: lines, points and the status text are
// that many times wider and taller; --size still counts physical pixels.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "engine/simulation_engine.h"
#include "model/system_document.h"
#include "platform/gl/frame_capture.h"
#include "platform/image/apng_writer.h"
#include "platform/image/png_writer.h"
#include "render/scene_renderer.h"
#include "saver/display_scale.h"
#include "saver/frame_driver.h"
#include "saver/saver_settings.h"
#include "tools/zlm/commands.h"
#include "tools/zlm/named_files.h"
#include "tools/zlm/render_surface.h"

namespace {

constexpr int DefaultWidth = 1024;
constexpr int DefaultHeight = 768;
constexpr int MaxFrameSide = 8192;
constexpr long long MaxEvery = 1000;

bool ParseWhole(const std::string& text, long long& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseSize(const std::string& text, int& width, int& height)
{
    const std::size_t x = text.find_first_of("xX");
    long long w = 0, h = 0;
    if (x == std::string::npos || !ParseWhole(text.substr(0, x), w) || !ParseWhole(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > MaxFrameSide || h > MaxFrameSide) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// FILE's name with ".png" in place of its extension, in the current folder.
std::string DefaultOutput(const std::string& input)
{
#ifdef _WIN32
    const char* separators = "/\\:";
#else
    const char* separators = "/";
#endif
    std::string name = input.substr(input.find_last_of(separators) + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return (name.empty() ? std::string("frame") : name) + ".png";
}

}  // namespace

int RunRender(const CArguments& args)
{
    std::string input, output, status;
    long long steps = 0, frames = 0, every = 1;
    int width = DefaultWidth, height = DefaultHeight;
    double scale = 1.0;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--steps") {
            if (!hasValue) return UsageError("render", "--steps needs a number");
            if (!ParseWhole(args[++i], steps) || steps < 0)
                return UsageError("render", "--steps needs a whole number of 0 or more, not \"" + args[i] + "\"");
        } else if (options && arg == "--frames") {
            if (!hasValue || !ParseWhole(args[++i], frames) || frames < 1 || frames > CApngWriter::MaxFrames)
                return UsageError("render", "--frames needs a whole number from 1 to " +
                                                std::to_string(CApngWriter::MaxFrames));
        } else if (options && arg == "--every") {
            if (!hasValue || !ParseWhole(args[++i], every) || every < 1 || every > MaxEvery)
                return UsageError("render", "--every needs a whole number of ticks from 1 to " + std::to_string(MaxEvery));
        } else if (options && arg == "--size") {
            if (!hasValue || !ParseSize(args[++i], width, height))
                return UsageError("render", "--size needs WIDTHxHEIGHT, each 1 to " + std::to_string(MaxFrameSide));
        } else if (options && arg == "--scale") {
            const std::optional<double> parsed = hasValue ? ParseDisplayScale(args[++i]) : std::nullopt;
            if (!parsed) return UsageError("render", "--scale needs a number from 0.5 to 8");
            scale = *parsed;
        } else if (options && arg == "-o") {
            if (!hasValue || args[i + 1].empty()) return UsageError("render", "-o needs a file name");
            output = args[++i];
        } else if (options && arg == "--status") {
            if (!hasValue) return UsageError("render", "--status needs a text");
            status = args[++i];
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError("render", "unknown option " + arg);
        } else if (input.empty()) {
            input = arg;
        } else {
            return UsageError("render", "one file at a time");
        }
    }
    if (input.empty()) return UsageError("render", "no file given");
    if (output.empty()) output = DefaultOutput(input);

    std::string error;
    const std::unique_ptr<CRenderSurface> surface = CreateRenderSurface(width, height, error);
    if (!surface) {
        std::cerr << "zlm render: no OpenGL to draw with: " << error << '\n';
        return ExitFailure;
    }

    CSystemDocument document;
    CSystemSerializer serializer(document);
    CSimulationEngine engine(document.SimulationSettings, document.DrawingSettings, document.Planets,
                             document.TestParticleSets);
    CSceneRenderer renderer(document, engine);
    renderer.Environment.SetGlyphRasteriser(MakeRenderGlyphRasteriser());
    renderer.SetViewportRect({0, 0, width, height});
    renderer.SetPixelScale(scale);
    if (!ReadNamedSystemFile(serializer, input, error)) {
        std::cerr << "zlm render: " << error << '\n';
        return ExitFailure;
    }
    renderer.TakeUpSystem();
    document.SimulationSettings.MaxSimulationSteps = SystemStepTotal(DefaultFramesPerSystem, document.SimulationSettings.AnimationSpeed);
    engine.TakeUpSystem();

    const auto step = [&] {
        engine.Step(document.SimulationSettings.Timestep);
        renderer.UpdateReferenceFrame(false);
    };
    for (long long i = 0; i < steps; ++i) step();
    if (frames == 0) {
        renderer.RenderFrame(document.ViewControls.ViewPosition, status);
        if (!WritePng(output, width, height, ReadFrameTopDown(width, height), error)) {
            std::cerr << "zlm render: " << error << '\n';
            return ExitFailure;
        }
        return ExitOk;
    }

    // A tick runs AnimationSpeed steps, rounded up, as the frame driver does.
    const int stepsPerTick = PlayerStepsPerTick(document.SimulationSettings.AnimationSpeed);
    CApngWriter animation(width, height, static_cast<int>(frames), static_cast<int>(every) * TimerMilliseconds);
    if (!animation.Open(output, error)) {
        std::cerr << "zlm render: " << error << '\n';
        return ExitFailure;
    }
    for (long long frame = 0; frame < frames; ++frame) {
        if (frame > 0) {
            for (long long tick = 0; tick < every; ++tick)
                for (int i = 0; i < stepsPerTick; ++i) step();
        }
        renderer.RenderFrame(document.ViewControls.ViewPosition, status);
        if (!animation.AddFrame(ReadFrameTopDown(width, height), error)) {
            std::cerr << "zlm render: " << error << '\n';
            return ExitFailure;
        }
    }
    if (!animation.Finish(error)) {
        std::cerr << "zlm render: " << error << '\n';
        return ExitFailure;
    }
    return ExitOk;
}
