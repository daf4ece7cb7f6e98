// libFuzzer target for a system through the engine and the renderer, headless
// on Mesa through EGL: any bytes are read as a system file into one document
// that lives across inputs (as the saver's does), taken up as the saver takes
// a system up, run for a hundred steps and drawn as one small frame. No
// crash, no undefined behaviour, no OpenGL error, and every matrix and
// attribute stack back where the frame found it.
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/simulation_engine.h"
#include "files/system_serializer.h"
#include "model/system_document.h"
#include "platform/fonts/font_glyphs.h"
#include "platform/gl/allocator_tuning.h"
#include "platform/gl/egl_context.h"
#include "render/scene_renderer.h"
#include "tests/fuzz/fuzz_bounds.h"

// Mesa keeps allocations of its own where LeakSanitizer cannot see the
// pointers (its shader cache, fontconfig's caches); leaks of ours still count.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libfontconfig.so\n";
}

namespace {

constexpr int FrameWidth = 96;
constexpr int FrameHeight = 64;

struct SScene {
    std::unique_ptr<CEglContext> Context;
    CSystemDocument Document;
    CSimulationEngine Engine{Document.SimulationSettings, Document.DrawingSettings, Document.Planets,
                             Document.TestParticleSets};
    CSceneRenderer Renderer{Document, Engine};
    CSystemSerializer Serializer{Document};
};

SScene& Scene()
{
    static SScene* scene = [] {
        TuneAllocatorForRendering();
        auto* s = new SScene;
        std::string error;
        s->Context = CEglContext::CreateHeadless(FrameWidth, FrameHeight, error);
        if (!s->Context || !s->Context->MakeCurrent()) {
            std::fprintf(stderr, "fuzz_frame: no OpenGL context: %s\n", error.c_str());
            std::abort();
        }
        s->Renderer.Environment.SetGlyphRasteriser(MakeSystemGlyphRasteriser());
        s->Renderer.SetViewportRect({0, 0, FrameWidth, FrameHeight});
        return s;
    }();
    return *scene;
}

GLint Integer(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SScene& scene = Scene();
    CStringLineSource source(std::string(reinterpret_cast<const char*>(data), size));
    scene.Serializer.ReadSystem(source);
    scene.Renderer.TakeUpSystem();
    scene.Document.SimulationSettings.MaxSimulationSteps = 5000;
    scene.Engine.TakeUpSystem();

    const int steps = FuzzStepCount(scene.Document, 100);
    for (int i = 0; i < steps; ++i) {
        scene.Engine.Step(scene.Document.SimulationSettings.Timestep);
        scene.Renderer.UpdateReferenceFrame(false);
    }
    scene.Renderer.RenderFrame(CVector3D(scene.Document.ViewControls.ViewPosition), "Simulation Step: 1 of 5000");
    glFinish();

    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "fuzz_frame: GL error 0x%04x\n", static_cast<unsigned>(error));
        __builtin_trap();
    }
    if (Integer(GL_MODELVIEW_STACK_DEPTH) != 1 || Integer(GL_PROJECTION_STACK_DEPTH) != 1 ||
        Integer(GL_ATTRIB_STACK_DEPTH) != 0 || Integer(GL_CLIENT_ATTRIB_STACK_DEPTH) != 0) {
        std::fprintf(stderr, "fuzz_frame: a GL stack is not back at its start\n");
        __builtin_trap();
    }
    return 0;
}
