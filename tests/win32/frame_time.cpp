// Frame times of the Windows saver's drawing under its own WGL window: the
// default scene and 10 ringed planets with 500-point trails (the scenes of
// bench/render_bench.cpp), drawn and swapped as the saver does, in a
// 1280x720 window (or WIDTHxHEIGHT given as the first argument). Prints the
// median wall time and the processor time per frame. A measuring program,
// not a test: timing is never asserted.
#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/orbiting_planets.h"
#include "engine/simulation_engine.h"
#include "model/system_document.h"
#include "platform/win32/gdi_fonts.h"
#include "render/scene_renderer.h"

namespace {

// Kernel and user time are summed over all threads of the process, so work that a driver does on
// threads of its own in here counts too. The value is a running total since the process started;
// only the difference of two calls means anything.
double ProcessSeconds()
{
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        // A FILETIME counts units of 100 ns in two 32-bit halves: high times 2^32 plus low, times
        // 1e-7, gives seconds. A high half of 0 and a low half of 25,000,000 make 2.5 s.
        return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 1280, height = 720;
    // A number that does not parse leaves its default in place: "800" alone gives 800x720.
    if (argc > 1) std::sscanf(argv[1], "%dx%d", &width, &height);
    WNDCLASSA wc{};
    // The window keeps one device context of its own, so the pixel format and the OpenGL context
    // stay tied to the same dc for the whole run.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZelmoraFrameTime";
    ::RegisterClassA(&wc);
    HWND window = ::CreateWindowExA(0, wc.lpszClassName, "Zelmora frame time", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                    height, nullptr, nullptr, wc.hInstance, nullptr);
    HDC dc = ::GetDC(window);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_GENERIC_ACCELERATED;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    ::SetPixelFormat(dc, ::ChoosePixelFormat(dc, &pfd), &pfd);
    // The pixel format has to be set on dc before this call, and the context has to be current
    // before the renderer draws.
    HGLRC context = ::wglCreateContext(dc);
    ::wglMakeCurrent(dc, context);

    // Each scene gets its own document, engine and renderer, which go out of scope while the
    // context is still current.
    for (const int scene : {0, 1}) {
        CSystemDocument document;
        document.EnvironmentSettings.AddDefaultSolarPlanes();
        CSimulationEngine engine(document.SimulationSettings, document.DrawingSettings, document.Planets,
                                 document.TestParticleSets);
        CSceneRenderer renderer(document, engine);
        renderer.Environment.SetGlyphRasteriser(MakeGdiGlyphRasteriser());
        renderer.SetViewportRect({0, 0, width, height});
        if (scene == 1) AddOrbitingPlanets(document, 10, true, false, 500);
        const std::string status = "Loading gallery/binary-star.zlm";
        // One frame is drawn untimed, which keeps the cost of anything set up on first use out of
        // the samples.
        renderer.RenderFrame(document.ViewControls.ViewPosition, status);
        ::SwapBuffers(dc);
        std::vector<double> ms;
        const double cpuStart = ProcessSeconds();
        for (int frame = 0; frame < 300; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            renderer.RenderFrame(document.ViewControls.ViewPosition, status);
            ::SwapBuffers(dc);
            // Waits until OpenGL has carried out its commands; without it a sample could end with
            // drawing still queued.
            glFinish();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // Processor time is averaged, not a median: 1.5 s over the 300 frames gives 5 ms. With
        // several threads busy it can exceed the wall time.
        const double cpuMs = (ProcessSeconds() - cpuStart) * 1000.0 / static_cast<double>(ms.size());
        std::sort(ms.begin(), ms.end());
        std::printf("%s %dx%d: median %.2f ms, processor %.2f ms a frame\n",
                    scene == 0 ? "default scene" : "10 ringed planets, 500-point trails", width, height,
                    ms[ms.size() / 2], cpuMs);
    }
    ::wglMakeCurrent(nullptr, nullptr);
    ::wglDeleteContext(context);
    ::ReleaseDC(window, dc);
    return 0;
}
