// zlm render FILE [--steps N] [--size WxH] [-o OUT.png] [--status TEXT]:
// loads a system as the saver takes it up, runs N engine steps (each with
// the reference-frame update), draws one frame headless exactly as the saver
// draws it and writes it as a PNG. The status line shows "Simulation Step: N
// of M" with M for the saver's default of 5000 frames per system.
#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "engine/simulation_engine.h"
#include "files/system_file.h"
#include "model/system_document.h"
#include "platform/fonts/font_glyphs.h"
#include "platform/gl/allocator_tuning.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/frame_capture.h"
#include "platform/image/png_writer.h"
#include "render/scene_renderer.h"
#include "tools/zlm/commands.h"

namespace {

constexpr int DefaultWidth = 1024;
constexpr int DefaultHeight = 768;
constexpr int MaxFrameSide = 8192;
constexpr double DefaultFramesPerSystem = 5000.0;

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
    std::string name = input.substr(input.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return (name.empty() ? std::string("frame") : name) + ".png";
}

// The step total the saver shows: frames per system x AnimationSpeed,
// truncated toward zero, kept within a 32-bit integer.
std::int32_t MaxStepsFor(double animationSpeed)
{
    const double steps = DefaultFramesPerSystem * animationSpeed;
    if (!(steps == steps)) return 0;
    if (steps >= 2147483647.0) return 2147483647;
    if (steps <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(steps);
}

}  // namespace

int RunRender(const CArguments& args)
{
    std::string input, output, status;
    long long steps = 0;
    int width = DefaultWidth, height = DefaultHeight;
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
        } else if (options && arg == "--size") {
            if (!hasValue || !ParseSize(args[++i], width, height))
                return UsageError("render", "--size needs WIDTHxHEIGHT, each 1 to " + std::to_string(MaxFrameSide));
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

    TuneAllocatorForRendering();
    std::string error;
    const std::unique_ptr<CEglContext> context = CEglContext::CreateHeadless(width, height, error);
    if (!context || !context->MakeCurrent()) {
        std::cerr << "zlm render: no OpenGL to draw with: " << (error.empty() ? "cannot bind the context" : error)
                  << '\n';
        return ExitFailure;
    }

    CSystemDocument document;
    CSystemSerializer serializer(document);
    CSimulationEngine engine(document.SimulationSettings, document.DrawingSettings, document.Planets,
                             document.TestParticleSets);
    CSceneRenderer renderer(document, engine);
    renderer.Environment.SetGlyphRasteriser(MakeSystemGlyphRasteriser());
    renderer.SetViewportRect({0, 0, width, height});
    if (!ReadSystemFile(serializer, input, error)) {
        std::cerr << "zlm render: " << error << '\n';
        return ExitFailure;
    }
    renderer.TakeUpSystem();
    document.SimulationSettings.MaxSimulationSteps = MaxStepsFor(document.SimulationSettings.AnimationSpeed);
    engine.TakeUpSystem();

    for (long long i = 0; i < steps; ++i) {
        engine.Step(document.SimulationSettings.Timestep);
        renderer.UpdateReferenceFrame(false);
    }
    renderer.RenderFrame(document.ViewControls.ViewPosition, status);
    if (!WritePng(output, width, height, ReadFrameTopDown(width, height), error)) {
        std::cerr << "zlm render: " << error << '\n';
        return ExitFailure;
    }
    return ExitOk;
}
