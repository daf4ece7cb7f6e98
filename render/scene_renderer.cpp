// Frame order, projection and camera.
#include "render/scene_renderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "render/pixel_size.h"
#include "render/planet_pass.h"

// Draws a frame in a fixed order: projection, clearing, camera, environment, planets, test
// particles and status text. RenderFrame stores the view position first, because both the far
// plane and the camera are derived from it. PlaceCamera then leaves the eye position that the
// environment and planet passes read. The rotating frame held in m_frames is brought up to date
// separately by UpdateReferenceFrame, and the camera and the planets go through the same
// transformation, so they agree on where a planet is.
CSceneRenderer::CSceneRenderer(CPlanetArray& planets, CTestParticleSetArray& testParticleSets,
                               CSimulationEngine& engine, CSystemDocument& document, SDrawingSettings& drawing,
                               SEnvironmentSettings& environment, SViewControls& view, SFunControls& fun)
    : Environment(environment, drawing, document, planets, engine),
      m_planets(planets),
      m_testParticleSets(testParticleSets),
      m_engine(engine),
      m_document(document),
      m_drawing(drawing),
      m_environment(environment),
      m_view(view),
      m_fun(fun)
{
}

CSceneRenderer::CSceneRenderer(CSystemDocument& document, CSimulationEngine& engine)
    : CSceneRenderer(document.Planets, document.TestParticleSets, engine, document, document.DrawingSettings,
                     document.EnvironmentSettings, document.ViewControls, document.FunControls)
{
}

CVector3D CSceneRenderer::ScenePosition(std::size_t k) const
{
    if (k >= m_planets.GetSize()) return CVector3D();  // no such planet: the origin
    // Scaling comes before the frame's transformation, the order SetUpLights also uses; the
    // transformations are built with the same EffectiveScale.
    CVector3D p = m_planets[k].CurrentPosition() * m_drawing.EffectiveScale;
    m_frames.ApplyLatestToPoint(p);
    return p;
}

void CSceneRenderer::SetPixelScale(double scale)
{
    // Bounded once here, since ScaledPixelSize expects a bounded scale: 20 becomes 8 and NaN
    // becomes 1.
    m_pixelScale = BoundedPixelScale(scale);
    Environment.SetPixelScale(m_pixelScale);
}

void CSceneRenderer::TakeUpSystem()
{
    InvalidateStarField();
    ClearReferenceFrames();
    m_shapes.Clear();
    m_scratch.Shrink();
    Environment.TakeUpSystem();
}

void CSceneRenderer::UpdateReferenceFrame(bool reset)
{
    m_frames.UpdateFromPlanets(m_planets, m_drawing.EffectiveScale, reset, KeptHistoryLength(m_drawing.TrailLength));
}

namespace {

bool IsEmpty(const SViewportRect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

void CSceneRenderer::ClearSurface(const SViewportRect& surface, bool white)
{
    if (IsEmpty(surface)) return;
    glViewport(0, 0, surface.right - surface.left, surface.bottom - surface.top);
    // glClear ignores the viewport but obeys the scissor rectangle, so one left enabled would
    // limit the clearing to its own area.
    glDisable(GL_SCISSOR_TEST);
    const GLfloat grey = white ? 1.0f : 0.0f;
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CSceneRenderer::SetProjection(int width, int height)
{
    // Keeps the aspect ratio from dividing by zero; the viewport and both matrices then stay as
    // they were.
    if (height <= 0) return;
    // OpenGL counts rows from the bottom of the surface.
    int x = 0, y = 0;
    if (!IsEmpty(m_surface)) {
        x = m_viewport.left - m_surface.left;
        y = m_surface.bottom - m_viewport.bottom;
    }
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double nearPlane = static_cast<double>(0.01f);
    // Measured from the view position, as the eye is not placed yet: a view position 100 units
    // from the origin gives (100 + 1000) * 1.1 = 1210.
    const double farPlane = (m_frameViewPosition.Length() + 1000.0) * 1.1;
    gluPerspective(m_fun.FieldOfView, static_cast<double>(width) / static_cast<double>(height), nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
}

// Expects an identity modelview matrix, because gluLookAt multiplies the current one. The target
// stays at the origin unless LookAtOption is 2, and the eye stays there unless LookFromOption is 1
// or 2.
void CSceneRenderer::PlaceCamera()
{
    const CVector3D& v = m_frameViewPosition;
    const std::int64_t lastIndex = static_cast<std::int64_t>(m_planets.GetSize()) - 1;
    CVector3D target, eye, lookAt;

    if (m_view.LookAtOption == 2) {
        // The corrected index is written back to the view settings. With no planets lastIndex is
        // -1, so index 0 is chosen and ScenePosition answers with the origin.
        if (m_view.LookAtPlanet == -1 || m_view.LookAtPlanet > lastIndex) m_view.LookAtPlanet = 0;
        target = ScenePosition(static_cast<std::size_t>(m_view.LookAtPlanet));
    }
    switch (m_view.LookFromOption) {
    case 1:
        eye = v + target;
        break;
    case 2:
        // Correcting the index here also decides which planet DrawPlanetArray leaves out: with
        // three planets, a stored 7 becomes 0, and planet 0 is ridden and not drawn.
        if (m_view.LookFromPlanet == -1 || m_view.LookFromPlanet > lastIndex) m_view.LookFromPlanet = 0;
        eye = ScenePosition(static_cast<std::size_t>(m_view.LookFromPlanet));
        break;
    default:
        break;
    }
    // Looking along the ridden planet's direction of motion.
    const auto alongMotion = [&]() {
        if (m_view.LookFromOption != 2) return CVector3D();
        CVector3D u;
        if (m_view.LookFromPlanet >= 0 && m_view.LookFromPlanet <= lastIndex) {
            u = m_planets[static_cast<std::size_t>(m_view.LookFromPlanet)].Velocity;
        }
        u.Normalize();
        // Only the direction matters to gluLookAt, so the factor 10 does not affect the picture.
        return eye + 10.0 * u;
    };
    switch (m_view.LookAtOption) {
    case 0:
        lookAt = target;
        break;
    case 1:
        // From a free eye this looks at the origin. Otherwise the view position serves as a
        // direction with z reversed: eye (10, 0, 0) and v (0, 50, 20) look at (10, 50, -20).
        lookAt = m_view.LookFromOption == 1 ? CVector3D() : CVector3D(eye.x + v.x, eye.y + v.y, eye.z - v.z);
        break;
    case 2:
        // Riding the very planet that is looked at would put eye and target at one point, leaving
        // no viewing direction, so the direction of motion is used instead.
        lookAt = m_view.LookFromOption == 2 && m_view.LookFromPlanet == m_view.LookAtPlanet ? alongMotion() : target;
        break;
    case 3:
        lookAt = alongMotion();
        break;
    default:
        lookAt = target;
        break;
    }
    m_eyePosition = eye;
    gluLookAt(eye.x, eye.y, eye.z, lookAt.x, lookAt.y, lookAt.z, 0.0, 0.0, 1.0);
}

void CSceneRenderer::RenderFrame(const CVector3D& viewPosition, const std::string& status)
{
    m_frameViewPosition = viewPosition;
    m_frames.Enabled = m_view.RotatedReferenceFrame;
    const int width = m_viewport.right - m_viewport.left;
    const int height = m_viewport.bottom - m_viewport.top;
    SetProjection(width, height);
    // A part of a larger surface: clearing and drawing stay inside it (wide
    // points and lines, the status text's bitmaps reach past a viewport).
    const bool part = !IsEmpty(m_surface) && m_viewport != m_surface && width > 0 && height > 0;
    if (part) {
        // The same flip of rows as in SetProjection, so the scissor rectangle matches the viewport
        // exactly.
        glScissor(m_viewport.left - m_surface.left, m_surface.bottom - m_viewport.bottom, width, height);
        glEnable(GL_SCISSOR_TEST);
    }

    if (m_environment.ReverseBackground) {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    // A surface cleared beforehand as a whole is not cleared again piece by
    // piece: llvmpipe clears a scissored rectangle by drawing it, a whole
    // buffer at once.
    if (!(part && m_surfaceCleared)) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    // Full ambient light for whatever sets no lighting of its own. DrawPlanetArray replaces it
    // between glPushAttrib and glPopAttrib, so it applies again when the test particles are drawn.
    static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    PlaceCamera();

    // Lines and points of no width of their own (wireframes, grids, field
    // lines) are a logical pixel wide.
    const float pixel = static_cast<float>(m_pixelScale);
    glLineWidth(pixel);
    glPointSize(pixel);

    // Must follow SetProjection, because the detail rule is read from this frame's projection.
    SFrameContext frame(m_shapes, m_scratch, ReadSphereDetail(m_sphereDetail));
    frame.PixelScale = m_pixelScale;
    // Valid only after PlaceCamera, which computes the eye for this frame.
    Environment.EyePosition = m_eyePosition;
    Environment.DrawEnvironment(frame);

    DrawPlanetArray(m_planets, m_drawing, m_view, m_eyePosition, m_frames, frame);
    for (const CTestParticleSet& set : m_testParticleSets) {
        DrawTestParticleSet(set, m_drawing, m_eyePosition, m_frames, frame);
    }
    // Copied out because the context ends with this call.
    m_counts = frame.Counts;

    // The status text is placed in viewport pixels, one unit each with the origin at the bottom
    // left. Both scene matrices are saved first and put back afterwards.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, width, 0.0, height);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (DrawStatus) Environment.DrawStatusText(status);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Left enabled, the rectangle would also clip whatever is drawn next on this surface.
    if (part) glDisable(GL_SCISSOR_TEST);
    glFinish();
}
