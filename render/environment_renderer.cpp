// Backdrop and overlays: stars, axes, labels, fonts and status text.
#include "render/environment_renderer.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "model/portable_math.h"
#include "render/frame_context.h"
#include "render/gl_material.h"
#include "render/pixel_size.h"
#include "render/solar_plane.h"
#include "render/vectors.h"
#include "render/windows1252.h"

namespace {

// A linear congruential generator of integers 0..32767 (the classic C
// library constants), seeded from the clock at each star field rebuild.
std::uint32_t StarRandomState = 1;

// The pixel unpacking the glyphs' rows are laid out for: byte-aligned rows,
// most significant bit leftmost.
void SetGlyphUnpacking()
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

// One character: its bitmap at the raster position, which then moves on by
// its advance.
void EmitGlyph(const SGlyphBitmap& glyph)
{
    const bool hasBits = glyph.Width > 0 && glyph.Height > 0 &&
                         glyph.Bits.size() >= static_cast<std::size_t>((glyph.Width + 7) / 8 * glyph.Height);
    // A blank glyph still passes bits: Mesa records glBitmap(0, 0, ...,
    // nullptr) in a list as GL_OUT_OF_MEMORY.
    static const GLubyte NoBits = 0;
    glBitmap(hasBits ? glyph.Width : 0, hasBits ? glyph.Height : 0, glyph.XOrigin, glyph.YOrigin, glyph.XAdvance,
             0.0f, hasBits ? glyph.Bits.data() : &NoBits);
}

// Builds 255 bitmap lists from a glyph set, byte v into list base + v.
void CompileFont(GLuint base, const SGlyphSet& set)
{
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    SetGlyphUnpacking();
    for (int code = 0; code < GlyphCount; ++code) {
        glNewList(base + static_cast<GLuint>(code), GL_COMPILE);
        EmitGlyph(set.Glyphs[static_cast<std::size_t>(code)]);
        glEndList();
    }
    glPopClientAttrib();
}

}  // namespace

void SeedStarRandom(std::uint32_t seed)
{
    StarRandomState = seed;
}

int NextStarRandom()
{
    StarRandomState = StarRandomState * 214013u + 2531011u;
    return static_cast<int>((StarRandomState >> 16) & 0x7FFFu);
}

bool ShellStarDistribution(double x, double y, double z)
{
    return std::sqrt(x * x + y * y + z * z) <= 1000.0;
}

bool DiskStarDistribution(double x, double y, double z)
{
    const int r = NextStarRandom();
    if (r / 32767.0 > 0.9925) return true;
    const double rho = std::sqrt(x * x + y * y) / 100.0;
    const double s = static_cast<double>(static_cast<float>(std::sqrt(6.2831854820251465)));
    const double h = (1.0 / (s * 3.5)) * 750.0 * PortableExp(-rho * rho / 24.5);
    return h > std::fabs(z);
}

CEnvironmentRenderer::CEnvironmentRenderer(SEnvironmentSettings& environment, SDrawingSettings& drawing,
                                           CSystemDocument& document, CPlanetArray& planets,
                                           CSimulationEngine& engine)
    : m_environment(environment), m_drawing(drawing), m_document(document), m_planets(planets), m_engine(engine)
{
}

CEnvironmentRenderer::~CEnvironmentRenderer()
{
    if (StarListName != -1) glDeleteLists(static_cast<GLuint>(StarListName), StarSizes);
    for (const SFontPair& fonts : m_fonts) {
        glDeleteLists(fonts.StatusBase, GlyphCount);
        glDeleteLists(fonts.LabelBase, GlyphCount);
    }
}

void CEnvironmentRenderer::SetPixelScale(double scale)
{
    m_pixelScale = BoundedPixelScale(scale);
    // Fonts of another height are taken (or made) at the next text.
    if (FontsMade && m_fonts[m_currentFonts].StatusHeight != ScaledPixels(StatusFontHeight, m_pixelScale))
        FontsMade = false;
}

namespace {

std::size_t DisplayedPlanes(const CSolarPlaneArray& planes)
{
    std::size_t displayed = 0;
    for (const CSolarPlane& plane : planes) displayed += plane.Display ? 1 : 0;
    return displayed;
}

}  // namespace

bool CEnvironmentRenderer::PlansAreStale() const
{
    return !m_plansMade || m_planets.GetSize() > m_plannedPlanets ||
           DisplayedPlanes(m_environment.SolarPlanes) != m_plannedDisplayedPlanes;
}

void CEnvironmentRenderer::DrawEnvironment(SFrameContext& frame)
{
    if (PlansAreStale()) {
        m_planePlan = SolarPlaneFramePlan(m_environment.SolarPlanes, m_planets.GetSize());
        m_fieldPlan = CFieldVisualizer::PlanFieldTraces(m_planets.GetSize());
        m_plannedPlanets = m_planets.GetSize();
        m_plannedDisplayedPlanes = DisplayedPlanes(m_environment.SolarPlanes);
        m_plansMade = true;
    }
    DrawSolarPlanes(m_environment.SolarPlanes, m_planets, m_drawing.EffectiveScale, m_planePlan, frame);
    if (CFieldVisualizer::DrawsKind(m_environment.FieldVisualizationType)) {
        CFieldVisualizer field(m_planets, m_drawing, m_environment);
        field.SetTracePlan(m_fieldPlan);
        field.SetPixelScale(frame.PixelScale);
        field.DrawFieldVisualization();
    }
    if (m_environment.AxesDisplay) DrawAxes(frame.Shapes);
    if (m_environment.AxesLabelsDisplay) DrawAxisLabels();
    if (m_environment.StarsDisplay) DrawStars();
}

void CEnvironmentRenderer::DrawStars()
{
    if (m_glErrorReport) {
        // A bounded drain: a lost context can report an error forever.
        for (int i = 0; i < 16; ++i) {
            const GLenum error = glGetError();
            if (error == GL_NO_ERROR) break;
            m_glErrorReport(error);
        }
    }
    ApplyMaterial(ContrastMaterial(m_environment.ReverseBackground));
    if (StarListName != -1) {
        if (!StarFieldNeedsRebuild) {
            CallStarLists();
            glGetError();
            return;
        }
        glDeleteLists(static_cast<GLuint>(StarListName), StarSizes);
        StarListName = -1;
    }
    StarDistribution = m_environment.StarDistribution == 0 ? ShellStarDistribution : DiskStarDistribution;
    SeedStarRandom(static_cast<std::uint32_t>(std::time(nullptr)));
    const GLuint list = glGenLists(StarSizes);
    if (list == 0) return;
    StarListName = static_cast<std::int32_t>(list);
    // Bounded so that a file cannot make the rebuild take unbounded time.
    const std::int32_t wanted = m_environment.StarsNumber < MaxStars ? m_environment.StarsNumber : MaxStars;
    // Stars are placed in the generator's order; the lists then draw them
    // grouped by point size (one list and one glBegin per size, same-size
    // stars in the order they were placed), so that replaying them costs six
    // primitives rather than one state change and primitive per star, and
    // each frame sets the sizes for its monitor's scale.
    std::vector<GLint> bySize[StarSizes];
    std::int32_t placed = 0;
    while (placed < wanted) {
        const int x = NextStarRandom() % 2000 - 1000;
        const int y = NextStarRandom() % 2000 - 1000;
        const int z = NextStarRandom() % 2000 - 1000;
        if (!StarDistribution(x, y, z)) continue;
        const double d = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
        if (d < 100.0 || d > 1000.0) continue;
        ++placed;
        std::vector<GLint>& group = bySize[NextStarRandom() % StarSizes];
        group.insert(group.end(), {x, y, z});
    }
    for (int size = 0; size < StarSizes; ++size) {
        glNewList(list + static_cast<GLuint>(size), GL_COMPILE);
        if (!bySize[size].empty()) {
            glBegin(GL_POINTS);
            for (std::size_t k = 0; k < bySize[size].size(); k += 3) glVertex3iv(&bySize[size][k]);
            glEnd();
        }
        glEndList();
    }
    StarCount = placed;
    StarFieldNeedsRebuild = false;
    CallStarLists();
}

void CEnvironmentRenderer::CallStarLists()
{
    glPushAttrib(GL_POINT_BIT);
    for (int size = 0; size < StarSizes; ++size) {
        // 0.8 .. 2.8 logical pixels.
        glPointSize(static_cast<float>((size + 2) / 2.5 * m_pixelScale));
        glCallList(static_cast<GLuint>(StarListName) + static_cast<GLuint>(size));
    }
    glPopAttrib();
}

void CEnvironmentRenderer::DrawAxes(CShapeCache& shapes)
{
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glPushMatrix();
    glEnable(GL_NORMALIZE);
    const float a = static_cast<float>(m_drawing.LightingAmbient);
    const GLfloat ambient[4] = {a, a, a, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    static const GLfloat grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat eye[4] = {static_cast<float>(EyePosition.x), static_cast<float>(EyePosition.y),
                            static_cast<float>(EyePosition.z), 1.0f};
    glLightfv(GL_LIGHT5, GL_DIFFUSE, grey);
    glLightfv(GL_LIGHT5, GL_POSITION, eye);
    glEnable(GL_LIGHT5);
    ApplyMaterial(AxesMaterial());
    glScaled(10.0, 10.0, 10.0);
    DrawArrow(false, shapes);  // +z
    glRotated(-90.0, 1.0, 0.0, 0.0);
    DrawArrow(false, shapes);  // +y
    glRotated(90.0, 0.0, 1.0, 0.0);
    DrawArrow(false, shapes);  // +x
    glPopMatrix();
    glPopAttrib();
}

void CEnvironmentRenderer::DrawText(std::int32_t base, const std::string& bytes)
{
    if (base == -1 || bytes.empty()) return;  // no fonts: nothing to draw with
    const SGlyphSet* glyphs = nullptr;
    for (const SFontPair& fonts : m_fonts) {
        if (static_cast<std::int32_t>(fonts.StatusBase) == base) glyphs = fonts.StatusGlyphs.get();
        if (static_cast<std::int32_t>(fonts.LabelBase) == base) glyphs = fonts.LabelGlyphs.get();
    }
    if (glyphs == nullptr) return;
    // The lists' own glBitmap calls, made directly: Mesa draws the bitmaps of
    // one text together then, where it ends its batch at every list called
    // and pays a draw per character. The pixels are the same.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    SetGlyphUnpacking();
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= GlyphCount) continue;  // past the font's last code: nothing drawn, the pen stays
        EmitGlyph(glyphs->Glyphs[code]);
    }
    glPopClientAttrib();
}

void CEnvironmentRenderer::DrawAxisLabels()
{
    glPushAttrib(GL_POLYGON_BIT);
    ApplyMaterial(AxesMaterial());
    MakeFonts();
    glRasterPos3d(10.0, 0.0, 0.0);
    DrawText(LabelFontBase, "X");
    glRasterPos3d(0.0, 10.0, 0.0);
    DrawText(LabelFontBase, "Y");
    glRasterPos3d(0.0, 0.0, 10.0);
    DrawText(LabelFontBase, "Z");
    glPopAttrib();
}

void CEnvironmentRenderer::MakeFonts()
{
    if (FontsMade) return;
    if (glGetString(GL_VERSION) == nullptr) return;  // no current context
    const int statusHeight = ScaledPixels(StatusFontHeight, m_pixelScale);
    const int labelHeight = ScaledPixels(LabelFontHeight, m_pixelScale);
    std::size_t found = m_fonts.size();
    for (std::size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i].StatusHeight == statusHeight) found = i;
    if (found == m_fonts.size()) {
        const GLuint statusBase = glGenLists(GlyphCount);
        const GLuint labelBase = glGenLists(GlyphCount);
        if (statusBase == 0 || labelBase == 0) {
            if (statusBase != 0) glDeleteLists(statusBase, GlyphCount);
            if (labelBase != 0) glDeleteLists(labelBase, GlyphCount);
            return;
        }
        SFontPair fonts;
        fonts.StatusHeight = statusHeight;
        fonts.StatusBase = statusBase;
        fonts.LabelBase = labelBase;
        fonts.StatusGlyphs = std::make_unique<SGlyphSet>();
        fonts.LabelGlyphs = std::make_unique<SGlyphSet>();
        // Real glyphs at each height; without a face the lists stay empty
        // and texts draw nothing.
        if (m_rasteriser) m_rasteriser(statusHeight, *fonts.StatusGlyphs);
        CompileFont(statusBase, *fonts.StatusGlyphs);
        if (m_rasteriser) m_rasteriser(labelHeight, *fonts.LabelGlyphs);
        CompileFont(labelBase, *fonts.LabelGlyphs);
        // A few scales at once (monitors of different scales); the oldest
        // goes first.
        if (m_fonts.size() == MaxFontScales) {
            glDeleteLists(m_fonts.front().StatusBase, GlyphCount);
            glDeleteLists(m_fonts.front().LabelBase, GlyphCount);
            m_fonts.erase(m_fonts.begin());
        }
        m_fonts.push_back(std::move(fonts));
        found = m_fonts.size() - 1;
    }
    m_currentFonts = found;
    StatusFontBase = static_cast<std::int32_t>(m_fonts[found].StatusBase);
    LabelFontBase = static_cast<std::int32_t>(m_fonts[found].LabelBase);
    FontsMade = true;
}

void CEnvironmentRenderer::DrawStatusText(const std::string& status)
{
    ApplyMaterial(ContrastMaterial(m_environment.ReverseBackground));
    MakeFonts();
    const bool collisionsOn = m_document.SimulationSettings.CollisionType != 2;
    const bool secondLine = !status.empty() || collisionsOn;
    char line[96];
    std::snprintf(line, sizeof line, "Simulation Step: %d of %d", m_engine.StepCount,
                  m_document.SimulationSettings.MaxSimulationSteps);
    // 10 and 30 logical pixels from the edges.
    const int ten = ScaledPixels(10, m_pixelScale);
    const int thirty = ScaledPixels(30, m_pixelScale);
    glRasterPos2i(ten, secondLine ? thirty : ten);
    DrawText(StatusFontBase, line);
    if (!status.empty()) {
        glRasterPos2i(ten, ten);
        DrawText(StatusFontBase, TextForBitmapFont(status));
    } else if (collisionsOn) {
        std::snprintf(line, sizeof line, "Number of Collisions: %d", m_planets.CollisionCount);
        glRasterPos2i(ten, ten);
        DrawText(StatusFontBase, line);
    }
}
