// Viewports of the saver window, one per monitor.
#include "saver/viewport_layout.h"

#include <algorithm>
#include <cstdint>

#include "render/pixel_size.h"

namespace {

std::int64_t Area(const SViewportRect& r)
{
    // Each side is widened to 64 bits before the product, because a surface of 65536 by 32768 has
    // 2^31 pixels, one more than a 32-bit int holds.
    return static_cast<std::int64_t>(r.right - r.left) * static_cast<std::int64_t>(r.bottom - r.top);
}

// Right and bottom are exclusive, so rectangles that merely touch have an empty intersection.
bool IsEmpty(const SViewportRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// For rectangles that do not meet, the result is inside out: spans 0..10 and 20..30 give left 20
// and right 10. Test it with IsEmpty before using it, since Area of one inverted both ways would
// be positive.
SViewportRect Intersection(const SViewportRect& a, const SViewportRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

}  // namespace

SViewportLayout MakeViewportLayout(const SViewportRect& client, const std::vector<SViewportRect>& monitors)
{
    SViewportLayout layout;
    // Only the client's size is used, since the monitors are already in client coordinates. An
    // inverted client gives a surface of size zero.
    layout.Surface = {0, 0, std::max(0, client.right - client.left), std::max(0, client.bottom - client.top)};
    for (const SViewportRect& monitor : monitors) {
        // The cap counts viewports kept, so dropped monitors do not use it up.
        if (layout.Viewports.size() == MaxViewports) break;
        const SViewportRect r = Intersection(monitor, layout.Surface);
        if (IsEmpty(r)) continue;
        // Compared after clipping: monitors that differ only outside the client area are repeats
        // too.
        if (std::find(layout.Viewports.begin(), layout.Viewports.end(), r) != layout.Viewports.end()) continue;
        layout.Viewports.push_back(r);
    }
    // One viewport equal to the surface has neither gaps nor overlaps, so both flags keep their
    // default of false.
    if (layout.Viewports.empty()) {
        layout.Viewports.push_back(layout.Surface);
        return layout;
    }
    // Covered without gaps when the viewports do not overlap and their areas
    // add up to the surface's; overlapping ones may leave gaps too.
    std::int64_t covered = 0;
    bool overlap = false;
    for (std::size_t i = 0; i < layout.Viewports.size(); ++i) {
        covered += Area(layout.Viewports[i]);
        for (std::size_t j = i + 1; j < layout.Viewports.size(); ++j)
            if (!IsEmpty(Intersection(layout.Viewports[i], layout.Viewports[j]))) overlap = true;
    }
    layout.Overlapping = overlap;
    // Example: 1920x1080 beside 1280x1024 on a 3200x1080 surface covers 3384320 of 3456000 pixels,
    // so there are gaps.
    layout.HasGaps = overlap || covered != Area(layout.Surface);
    return layout;
}

void AssignViewportScales(SViewportLayout& layout, const std::function<double(const SViewportRect&)>& scaleAt)
{
    layout.Scales.clear();
    for (const SViewportRect& viewport : layout.Viewports) layout.Scales.push_back(BoundedPixelScale(scaleAt(viewport)));
}

std::vector<SViewportDraw> PlanViewportDraws(const SViewportLayout& layout, EMonitorsChoice monitors)
{
    std::vector<SViewportDraw> plan;
    switch (monitors) {
    case EMonitorsChoice::Span:
        plan.push_back({layout.Surface, -1, 0, layout.ScaleOf(0)});
        return plan;
    case EMonitorsChoice::Main:
        plan.push_back({layout.Viewports.empty() ? layout.Surface : layout.Viewports.front(), -1, 0, layout.ScaleOf(0)});
        return plan;
    case EMonitorsChoice::Different:
        for (std::size_t i = 0; i < layout.Viewports.size(); ++i)
            plan.push_back({layout.Viewports[i], -1, i, layout.ScaleOf(i)});
        return plan;
    case EMonitorsChoice::Each:
        break;
    }
    for (std::size_t i = 0; i < layout.Viewports.size(); ++i) {
        const SViewportRect& viewport = layout.Viewports[i];
        SViewportDraw draw{viewport, -1, 0, layout.ScaleOf(i)};
        // A copy would be drawn over by (or draw over) a viewport it overlaps.
        for (std::size_t j = 0; j < plan.size() && !layout.Overlapping; ++j) {
            const SViewportRect& earlier = plan[j].Viewport;
            // Only a drawn entry can be a source, never another copy: three equal monitors get
            // CopyOf -1, 0 and 0. The sources therefore come earlier in the plan and hold a
            // picture of their own.
            if (plan[j].CopyOf < 0 && plan[j].Scale == draw.Scale &&
                earlier.right - earlier.left == viewport.right - viewport.left &&
                earlier.bottom - earlier.top == viewport.bottom - viewport.top) {
                draw.CopyOf = static_cast<int>(j);
                break;
            }
        }
        plan.push_back(draw);
    }
    return plan;
}

std::size_t SystemsOfPlan(const std::vector<SViewportDraw>& plan)
{
    // Starting at 1 makes an empty plan count the saver's own system.
    std::size_t systems = 1;
    for (const SViewportDraw& draw : plan) systems = std::max(systems, draw.System + 1);
    return systems;
}
