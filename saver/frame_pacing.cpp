// Which ticks draw and which count.
#include "saver/frame_pacing.h"

#include <algorithm>

// Records which named surfaces can be seen and turns that, with the display and battery state,
// into the plan of each tick. The setters only store what the host reports. NextTick reads it
// through CanBeSeen and alone advances the alternation of drawn and undrawn ticks, so one tick may
// call it only once.
void CFramePacing::SetSurfaceSeen(SurfaceId surface, bool seen)
{
    for (auto& [id, isSeen] : m_surfaces) {
        if (id == surface) {
            isSeen = seen;
            return;
        }
    }
    m_surfaces.emplace_back(surface, seen);
}

void CFramePacing::ForgetSurface(SurfaceId surface)
{
    m_surfaces.erase(std::remove_if(m_surfaces.begin(), m_surfaces.end(),
                                    [surface](const auto& entry) { return entry.first == surface; }),
                     m_surfaces.end());
}

bool CFramePacing::CanBeSeen() const
{
    if (!m_displayOn) return false;
    if (m_surfaces.empty()) return true;
    return std::any_of(m_surfaces.begin(), m_surfaces.end(), [](const auto& entry) { return entry.second; });
}

bool CFramePacing::IsSurfaceSeen(SurfaceId surface) const
{
    if (!m_displayOn) return false;
    for (const auto& [id, seen] : m_surfaces) {
        if (id == surface) return seen;
    }
    // An unnamed surface gives true here even when CanBeSeen is false because the named ones are
    // all hidden.
    return true;
}

STickPlan CFramePacing::NextTick()
{
    STickPlan plan;
    if (!CanBeSeen()) {
        // Paused: the next tick that runs is drawn.
        m_skipNextDraw = false;
        return plan;
    }
    plan.Step = true;
    plan.Count = true;
    if (m_onBattery && m_batteryRate == EBatteryFrameRate::Half) {
        // From a clear flag, four ticks draw, skip, draw, skip.
        plan.Draw = !m_skipNextDraw;
        m_skipNextDraw = !m_skipNextDraw;
    } else {
        plan.Draw = true;
        // Cleared so that a later switch to battery begins with a drawn tick.
        m_skipNextDraw = false;
    }
    return plan;
}
