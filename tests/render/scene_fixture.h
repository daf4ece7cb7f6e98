// A document, its engine and a scene renderer on a headless context, with
// the camera maths of a perspective look-at view to predict where a point
// lands on the screen.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "engine/simulation_engine.h"
#include "model/system_document.h"
#include "platform/fonts/font_glyphs.h"
#include "render/scene_renderer.h"
#include "tests/render/headless_gl.h"

// Window coordinates (origin bottom-left) of a scene point seen from eye
// towards at with up +z, or false when it lies behind the eye.
inline bool ProjectPoint(const CVector3D& eye, const CVector3D& at, double fovDegrees, int width, int height,
                         const CVector3D& point, double& x, double& y)
{
    CVector3D forward = at - eye;
    forward.Normalize();
    CVector3D side = forward.Cross(CVector3D(0.0, 0.0, 1.0));
    side.Normalize();
    const CVector3D up = side.Cross(forward);
    const CVector3D d = point - eye;
    const double depth = d.Dot(forward);
    if (depth <= 0.0) return false;
    const double focal = 1.0 / std::tan(fovDegrees / 2.0 * M_PI / 180.0);
    const double aspect = static_cast<double>(width) / height;
    x = (focal / aspect * d.Dot(side) / depth + 1.0) / 2.0 * width;
    y = (focal * d.Dot(up) / depth + 1.0) / 2.0 * height;
    return true;
}

class CSceneFixture {
public:
    CSceneFixture(int width = 320, int height = 240)
        : Gl(width, height),
          Engine(Document.SimulationSettings, Document.DrawingSettings, Document.Planets, Document.TestParticleSets)
    {
        Renderer = std::make_unique<CSceneRenderer>(Document, Engine);
        Renderer->SetViewportRect({0, 0, width, height});
        Renderer->Environment.SetGlyphRasteriser(MakeSystemGlyphRasteriser());
        // A bare scene; tests switch on what they look at.
        Document.EnvironmentSettings.StarsDisplay = false;
        Document.EnvironmentSettings.AxesDisplay = false;
        Document.EnvironmentSettings.AxesLabelsDisplay = false;
    }
    ~CSceneFixture() { Renderer.reset(); }  // lists go while the context lives

    CPlanet& AddPlanet(const CVector3D& position, double radius, const SMaterial& colour)
    {
        CPlanet planet;
        planet.SetDrawTrail(false);
        planet.SetPosition(position);
        planet.Radius = radius;
        planet.Color = colour;
        Document.Planets.Add(planet);
        return Document.Planets.GetLast();
    }

    void Render(const std::string& status = "")
    {
        Renderer->RenderFrame(Document.ViewControls.ViewPosition, status);
        Gl.Read();
    }

    // Where a scene point lands for the given camera, rounded to a pixel.
    bool Predict(const CVector3D& eye, const CVector3D& at, const CVector3D& point, int& x, int& y) const
    {
        double fx = 0.0, fy = 0.0;
        if (!ProjectPoint(eye, at, Document.FunControls.FieldOfView, Gl.Width(), Gl.Height(), point, fx, fy)) {
            return false;
        }
        x = static_cast<int>(std::floor(fx));
        y = static_cast<int>(std::floor(fy));
        return x >= 0 && y >= 0 && x < Gl.Width() && y < Gl.Height();
    }

    CHeadlessGl Gl;
    CSystemDocument Document;
    CSimulationEngine Engine;
    std::unique_ptr<CSceneRenderer> Renderer;
};
