// Speed of the solar planes and the field pictures at 1920x1080 on Mesa
// through headless EGL: each benchmark clears the frame, sets the camera of
// the default view (eye at (15, 15, 15), field of view 60), draws one pass
// and waits for OpenGL to finish. "Clear" is that frame with nothing drawn.
// Planets lie in a ball of radius 5 model units, EffectiveScale 1.
//
//   build/bench/planes_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <memory>
#include <random>
#include <string>

#include "model/planet_array.h"
#include "model/settings.h"
#include "platform/gl/allocator_tuning.h"
#include "platform/gl/egl_context.h"
#include "render/frame_context.h"
#include "render/field_visualizer.h"
#include "render/solar_plane.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

CEglContext* Context()
{
    static std::unique_ptr<CEglContext> context = [] {
        TuneAllocatorForRendering();
        std::string error;
        auto made = CEglContext::CreateHeadless(Width, Height, error);
        if (made) made->MakeCurrent();
        return made;
    }();
    return context.get();
}

CPlanetArray Planets(int count)
{
    std::mt19937_64 random(2005);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    CPlanetArray planets;
    for (int i = 0; i < count; ++i) {
        CPlanet planet;
        CVector3D p;
        do {
            p = CVector3D(unit(random), unit(random), unit(random));
        } while (p.Length() > 1.0);
        planet.Position = p * 5.0;
        planet.Mass = 1.0 + unit(random) * 0.5;
        planet.Radius = 0.3;
        planet.Color = SMaterial(0.5f + 0.5f * static_cast<float>(unit(random)), 0.7f, 0.4f, 1.0f);
        planets.Add(planet);
    }
    planets.UpdateLargestAbsMass();
    return planets;
}

// The frame state the scene renderer sets before the environment pass.
void BeginFrame()
{
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, static_cast<double>(Width) / Height, 0.01, (std::sqrt(675.0) + 1000.0) * 1.1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(15, 15, 15, 0, 0, 0, 0, 0, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    const GLfloat white[] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
}

template <typename Draw>
void RunFrames(benchmark::State& state, Draw draw)
{
    if (Context() == nullptr) {
        state.SkipWithError("no headless OpenGL");
        return;
    }
    for (auto _ : state) {
        BeginFrame();
        draw();
        glFinish();
    }
}

void BM_Clear(benchmark::State& state)
{
    RunFrames(state, [] {});
}

void PlaneBenchmark(benchmark::State& state, bool spline)
{
    const CPlanetArray planets = Planets(10);
    CSolarPlane plane;
    plane.Display = true;
    plane.Warp = true;
    plane.Spline = spline;
    plane.Resolution = 48;
    CShapeCache shapes;
    SScratchArena scratch;
    SFrameContext frame(shapes, scratch);
    RunFrames(state, [&] { DrawSolarPlane(plane, planets, 1.0, frame); });
}

// Three warped square planes of Resolution 256 (normals z, x, y) with 100
// planets: past the frame's bounds, so all three are drawn coarser.
void BM_ThreeFineWarpedPlanes(benchmark::State& state)
{
    const CPlanetArray planets = Planets(100);
    CSolarPlaneArray planes;
    for (const CVector3D& normal : {CVector3D(0, 0, 1), CVector3D(1, 0, 0), CVector3D(0, 1, 0)}) {
        CSolarPlane plane;
        plane.Display = true;
        plane.Disk = false;
        plane.Warp = true;
        plane.Resolution = 256;
        plane.Normal = normal;
        planes.Add(plane);
    }
    CShapeCache shapes;
    SScratchArena scratch;
    SFrameContext frame(shapes, scratch);
    const SSolarPlaneFramePlan plan = SolarPlaneFramePlan(planes, planets.GetSize());
    RunFrames(state, [&] { DrawSolarPlanes(planes, planets, 1.0, plan, frame); });
}

void BM_WarpedPolarPlane(benchmark::State& state) { PlaneBenchmark(state, false); }
void BM_WarpedSplinePlane(benchmark::State& state) { PlaneBenchmark(state, true); }

// Arguments: the kind (1 lines, 2 contours, 3 directions, 4 strengths) and
// the number of planets.
void BM_FieldVisualization(benchmark::State& state)
{
    const CPlanetArray planets = Planets(static_cast<int>(state.range(1)));
    SDrawingSettings drawing;
    SEnvironmentSettings environment;
    environment.FieldVisualizationType = static_cast<std::int32_t>(state.range(0));
    RunFrames(state, [&] { CFieldVisualizer(planets, drawing, environment).DrawFieldVisualization(); });
}

}  // namespace

BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpedPolarPlane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpedSplinePlane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeFineWarpedPlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldVisualization)
    ->ArgNames({"kind", "planets"})
    ->ArgsProduct({{1, 2, 3, 4}, {1, 10, 50}})
    ->Unit(benchmark::kMillisecond);
