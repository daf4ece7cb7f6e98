// The environment of every frame: solar planes and field pictures (drawn by
// their own passes), the coordinate axes with their labels, the star field,
// and the status overlay with its bitmap fonts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/simulation_engine.h"
#include "model/planet_array.h"
#include "model/settings.h"
#include "model/system_document.h"
#include "model/vector3d.h"
#include "render/field_visualizer.h"
#include "render/glyph_set.h"
#include "render/solar_plane_geometry.h"

class CShapeCache;
struct SFrameContext;

// Receives an OpenGL error code.
using GlErrorReport = std::function<void(unsigned error)>;

// Star placement tests on a candidate position (scene units).
using StarDistributionFunction = bool (*)(double x, double y, double z);

// Draws 0..32767 from the star generator (used by DiskStarDistribution).
int NextStarRandom();
// Seeds the star generator.
void SeedStarRandom(std::uint32_t seed);

// Accepts everything within 1000 of the origin: an even spherical shell.
bool ShellStarDistribution(double x, double y, double z);
// A disk about the x-y plane, thinning away from the z axis, plus about
// 0.75 % of all candidates anywhere; draws one random number.
bool DiskStarDistribution(double x, double y, double z);

class CEnvironmentRenderer {
public:
    // Most stars a file can ask for (the default is 6000).
    static constexpr std::int32_t MaxStars = 200000;
    static constexpr int StatusFontHeight = 12;  // logical pixels (times the scale)
    static constexpr int LabelFontHeight = 36;
    // Point sizes of the star field, 0.8 to 2.8 logical pixels.
    static constexpr int StarSizes = 6;
    // Fonts of this many scales are kept at once.
    static constexpr std::size_t MaxFontScales = 4;

    CEnvironmentRenderer(SEnvironmentSettings& environment, SDrawingSettings& drawing, CSystemDocument& document,
                         CPlanetArray& planets, CSimulationEngine& engine);
    CEnvironmentRenderer(const CEnvironmentRenderer&) = delete;
    CEnvironmentRenderer& operator=(const CEnvironmentRenderer&) = delete;
    // Deletes the star and font lists; their context must be current.
    ~CEnvironmentRenderer();

    // The host's source of glyph bitmaps for MakeFonts; without one the
    // fonts are empty and texts draw nothing.
    void SetGlyphRasteriser(GlyphRasteriser rasteriser) { m_rasteriser = std::move(rasteriser); }
    const GlyphRasteriser& GetGlyphRasteriser() const { return m_rasteriser; }

    // The monitor's scale (render/pixel_size.h, already bounded): the fonts
    // are made at their heights times it, the status lines sit 10 and 30
    // times it from the edges, and stars are as many times larger.
    void SetPixelScale(double scale);
    double GetPixelScale() const { return m_pixelScale; }

    // A new system is shown: the plans of its planes and field pictures are
    // made again at the next frame (they depend on the system alone, so
    // they are made once per system, and merges do not change them).
    void TakeUpSystem() { m_plansMade = false; }

    // Solar planes, field visualisation, axes, labels, stars, in that order.
    void DrawEnvironment(SFrameContext& frame);
    // The star pass reads and discards the OpenGL error flag after calling
    // the star list; with a report set, the errors raised before it in the
    // frame go to the report first.
    void DrawStars();
    void DrawAxes(CShapeCache& shapes);
    void DrawAxisLabels();
    // Builds the 12- and 36-pixel fonts (times the scale) once a context is
    // current, or takes those made before for the same scale; StatusFontBase
    // and LabelFontBase then name them.
    void MakeFonts();
    // Step counter and status (or collision count) lines, bottom left.
    void DrawStatusText(const std::string& status);
    // Draws bytes at the raster position as glCallLists would from the font
    // lists at base (byte v as list base + v): the lists' glBitmap calls are
    // made directly from the glyphs they were compiled from. Nothing for a
    // base that is not one of the two fonts (-1 before MakeFonts).
    void DrawText(std::int32_t base, const std::string& bytes);

    // Set by a host that checks every frame for OpenGL errors.
    void SetGlErrorReport(GlErrorReport report) { m_glErrorReport = std::move(report); }

    CVector3D EyePosition;                // copied in by the scene renderer before each pass
    std::int32_t StarListName = -1;       // first of StarSizes lists (one per size); -1 while none exist
    bool StarFieldNeedsRebuild = true;    // set by InvalidateStarField
    StarDistributionFunction StarDistribution = DiskStarDistribution;
    std::int32_t StatusFontBase = -1;     // first of 255 lists, 12-pixel font at the current scale
    std::int32_t LabelFontBase = -1;      // first of 255 lists, 36-pixel font at the current scale
    bool FontsMade = false;               // the fonts of the current scale exist
    std::int32_t StarCount = 0;           // stars in the current list

private:
    SEnvironmentSettings& m_environment;
    SDrawingSettings& m_drawing;
    CSystemDocument& m_document;
    CPlanetArray& m_planets;
    CSimulationEngine& m_engine;
    GlyphRasteriser m_rasteriser;
    GlErrorReport m_glErrorReport;
    // Made at the first frame of a system (TakeUpSystem), and again only
    // when the planes change or planets are added (fewer planets, after
    // merges, keep the plan).
    bool PlansAreStale() const;
    bool m_plansMade = false;
    std::size_t m_plannedPlanets = 0;
    std::size_t m_plannedDisplayedPlanes = 0;
    SSolarPlaneFramePlan m_planePlan;
    SFieldTracePlan m_fieldPlan;
    // Replays the star lists at the current scale's point sizes.
    void CallStarLists();
    double m_pixelScale = 1.0;
    // The fonts of one scale: their lists and the glyphs compiled into
    // them, kept for DrawText.
    struct SFontPair {
        int StatusHeight = 0;  // pixels
        unsigned StatusBase = 0;
        unsigned LabelBase = 0;
        std::unique_ptr<SGlyphSet> StatusGlyphs;
        std::unique_ptr<SGlyphSet> LabelGlyphs;
    };
    std::vector<SFontPair> m_fonts;  // at most MaxFontScales, the least recently made first
    std::size_t m_currentFonts = 0;  // the current scale's, while FontsMade
};
