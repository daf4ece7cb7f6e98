// The scene renderer: one complete frame of the loaded system with OpenGL
// and GLU — projection, camera, the environment, the planet pass, test
// particles and the status overlay — and the per-step reference-frame update.
#pragma once

#include <cstdint>
#include <string>

#include "engine/reference_frame.h"
#include "engine/simulation_engine.h"
#include "model/planet_array.h"
#include "model/settings.h"
#include "model/system_document.h"
#include "render/environment_renderer.h"
#include "render/frame_context.h"
#include "render/scratch_arena.h"
#include "render/shape_cache.h"

// A window client rectangle; width is right - left, height bottom - top.
// Within a surface, top-left origin with y down, as windowing systems count.
struct SViewportRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};
inline bool operator==(const SViewportRect& a, const SViewportRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const SViewportRect& a, const SViewportRect& b) { return !(a == b); }

class CSceneRenderer {
public:
    CSceneRenderer(CPlanetArray& planets, CTestParticleSetArray& testParticleSets, CSimulationEngine& engine,
                   CSystemDocument& document, SDrawingSettings& drawing, SEnvironmentSettings& environment,
                   SViewControls& view, SFunControls& fun);
    // Wired to the members of a document.
    CSceneRenderer(CSystemDocument& document, CSimulationEngine& engine);
    CSceneRenderer(const CSceneRenderer&) = delete;
    CSceneRenderer& operator=(const CSceneRenderer&) = delete;

    // The rectangle the frame fills: the whole client area of the window.
    void SetViewportRect(const SViewportRect& rect)
    {
        m_viewport = rect;
        m_surface = {};
        m_surfaceCleared = false;
    }
    // A rectangle within a larger surface (one monitor of a full-screen
    // window): the frame is drawn and cleared there only, the status text at
    // its own bottom-left. surfaceCleared: the whole surface was cleared
    // with ClearSurface to this frame's background and no other viewport
    // overlaps this one, so the frame does not clear its rectangle again.
    void SetViewportRect(const SViewportRect& rect, const SViewportRect& surface, bool surfaceCleared = false)
    {
        m_viewport = rect;
        m_surface = surface;
        m_surfaceCleared = surfaceCleared;
    }
    const SViewportRect& GetViewportRect() const { return m_viewport; }

    // The scale of the monitor the next frames are drawn for: physical
    // pixels per logical pixel, bounded to 0.5..8 (render/pixel_size.h). At 2
    // lines, points and the status text are twice as wide and tall as at 1;
    // 1 (the default) draws every pixel as a 96-DPI monitor shows it.
    void SetPixelScale(double scale);
    double GetPixelScale() const { return m_pixelScale; }

    // Clears the whole surface, colour (black, or white) and depth: the
    // gaps between the monitors of an uneven layout stay black.
    static void ClearSurface(const SViewportRect& surface, bool white = false);

    // The next star pass builds a new star field.
    void InvalidateStarField() { Environment.StarFieldNeedsRebuild = true; }

    // Draws one frame seen from the given view position, with the status
    // text in the bottom-left corner. The caller swaps buffers afterwards.
    void RenderFrame(const CVector3D& viewPosition, const std::string& status);

    // Whether RenderFrame draws the status overlay (the step and collision
    // counts and the status text); true. The saver's status line setting.
    bool DrawStatus = true;

    // Viewport and perspective for a width x height window (placed at the
    // viewport rectangle within its surface); nothing for a height of 0 or
    // less.
    void SetProjection(int width, int height);
    // The camera of the view controls: computes the eye and gluLookAt.
    void PlaceCamera();

    // Records the reference-frame transformation of the current step (after
    // emptying the list first when reset). Called after every engine step.
    void UpdateReferenceFrame(bool reset);
    // Empties the list of transformations (when a system is taken up).
    void ClearReferenceFrames() { m_frames.Clear(); }
    // A new system is shown: a new star field, no frames of the old one, an
    // empty shape cache, scratch arrays given back, and the plans of its
    // planes and field pictures made at the next frame. The context of the
    // renderer's lists must be current.
    void TakeUpSystem();

    // The scene position of planet k: CurrentPosition x EffectiveScale,
    // through the newest reference frame while that is enabled.
    CVector3D ScenePosition(std::size_t k) const;

    // Spheres tiny on screen tessellated no finer than shows, back faces
    // hidden from the eye culled (render/sphere_detail.h); on by default.
    void SetSphereDetail(bool on) { m_sphereDetail = on; }

    const CVector3D& GetEyePosition() const { return m_eyePosition; }
    const CVector3D& GetFrameViewPosition() const { return m_frameViewPosition; }
    const CReferenceFrameHelper& GetReferenceFrames() const { return m_frames; }
    // Display lists of unit shapes and scratch arrays kept between frames,
    // and what the last frame drew.
    const CShapeCache& GetShapeCache() const { return m_shapes; }
    const SScratchArena& GetScratchArena() const { return m_scratch; }
    const SFrameCounts& GetFrameCounts() const { return m_counts; }
    CReferenceFrameHelper& GetReferenceFrames() { return m_frames; }

    CEnvironmentRenderer Environment;

private:
    CPlanetArray& m_planets;
    CTestParticleSetArray& m_testParticleSets;
    CSimulationEngine& m_engine;
    CSystemDocument& m_document;
    SDrawingSettings& m_drawing;
    SEnvironmentSettings& m_environment;
    SViewControls& m_view;
    SFunControls& m_fun;
    SViewportRect m_viewport;
    SViewportRect m_surface;  // empty: the viewport is the whole surface
    bool m_surfaceCleared = false;
    double m_pixelScale = 1.0;
    CVector3D m_frameViewPosition;
    CVector3D m_eyePosition;
    CReferenceFrameHelper m_frames;
    bool m_sphereDetail = true;
    CShapeCache m_shapes;  // display lists of this renderer's context
    SScratchArena m_scratch;
    SFrameCounts m_counts;
};
