// Measuring how a system sits in the picture, with the renderer's own camera.
#include "tests/gallery/framing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/simulation_engine.h"
#include "files/system_file.h"
#include "model/system_document.h"
#include "platform/gl/egl_context.h"
#include "render/scene_renderer.h"

namespace {

constexpr int FramesPerSecond = 67;  // 15 ms ticks
constexpr int MaxStepsPerFrame = 1000;

struct SBox {
    double minX = 1.0, maxX = -1.0, minY = 1.0, maxY = -1.0;
    void Add(double x, double y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Shares of the picture, whose normalised coordinates run from -1 to 1.
    double Width() const { return maxX > minX ? (maxX - minX) / 2.0 : 0.0; }
    double Height() const { return maxY > minY ? (maxY - minY) / 2.0 : 0.0; }
};

// m is column-major, as OpenGL returns it.
void Multiply(const double* m, const double in[4], double out[4])
{
    for (int r = 0; r < 4; ++r) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

}  // namespace

SFramingFigures MeasureFraming(const std::string& path, int width, int height, int frames, double margin)
{
    SFramingFigures figures;
    std::string error;
    // The projection is computed for the viewport rectangle handed to the
    // renderer; the surface itself can stay tiny, as nothing is looked at.
    const std::unique_ptr<CEglContext> context = CEglContext::CreateHeadless(16, 16, error);
    if (!context || !context->MakeCurrent()) {
        figures.Error = "no headless OpenGL: " + error;
        return figures;
    }
    CSystemDocument document;
    CSystemSerializer serializer(document);
    CSimulationEngine engine(document.SimulationSettings, document.DrawingSettings, document.Planets,
                             document.TestParticleSets);
    CSceneRenderer renderer(document, engine);
    renderer.SetViewportRect({0, 0, width, height});
    if (!ReadSystemFile(serializer, path, error)) {
        figures.Error = error;
        return figures;
    }
    renderer.TakeUpSystem();
    engine.TakeUpSystem();

    const double speed = document.SimulationSettings.AnimationSpeed;
    const int stepsPerFrame =
        speed > 0.0 ? static_cast<int>(std::min(std::ceil(speed), static_cast<double>(MaxStepsPerFrame))) : 0;
    const double edge = 1.0 - margin;
    SBox firstSecond, showing;
    for (int frame = 0; frame < frames; ++frame) {
        for (int i = 0; i < stepsPerFrame; ++i) {
            engine.Step(document.SimulationSettings.Timestep);
            renderer.UpdateReferenceFrame(false);
        }
        if (frame == 0) {
            // One real frame hands the renderer its view position and the
            // reference-frame switch, as the frame driver does every tick.
            renderer.RenderFrame(document.ViewControls.ViewPosition, "");
        }
        renderer.SetProjection(width, height);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        renderer.PlaceCamera();
        double projection[16], modelview[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);

        const std::size_t count = document.Planets.GetSize();
        const bool riding = document.ViewControls.LookFromOption == 2;
        std::size_t bodies = 0, inside = 0;
        for (std::size_t k = 0; k < count; ++k) {
            if (riding && static_cast<std::int64_t>(k) == document.ViewControls.LookFromPlanet) continue;
            const CVector3D p = renderer.ScenePosition(k);
            // A body the eye sits inside (the sun one stands on) is not seen.
            const double radius = document.DrawingSettings.ScaledRadius(document.Planets[k].Radius);
            if ((p - renderer.GetEyePosition()).Length() < radius) continue;
            ++bodies;
            const double world[4] = {p.x, p.y, p.z, 1.0};
            double eye[4], clip[4];
            Multiply(modelview, world, eye);
            Multiply(projection, eye, clip);
            if (!(clip[3] > 0.0)) continue;
            const double x = clip[0] / clip[3], y = clip[1] / clip[3];
            if (!(std::fabs(x) <= edge && std::fabs(y) <= edge)) continue;
            ++inside;
            showing.Add(x, y);
            if (frame < FramesPerSecond) firstSecond.Add(x, y);
        }
        const double share = bodies == 0 ? 0.0 : static_cast<double>(inside) / static_cast<double>(bodies);
        if (share < figures.LeastInView) {
            figures.LeastInView = share;
            figures.WorstFrame = frame;
        }
        ++figures.Frames;
    }
    figures.FirstSecondWidth = firstSecond.Width();
    figures.FirstSecondHeight = firstSecond.Height();
    figures.ShowingWidth = showing.Width();
    figures.ShowingHeight = showing.Height();
    return figures;
}
