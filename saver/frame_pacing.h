// Which ticks draw and which count toward taking up the next system, from
// what the host knows: whether anyone can see the picture and whether the
// machine runs on battery.
//
// Nobody watching, nothing drawn. While the display is off (the monitors
// powered down, in standby or suspended) or every surface of the saver is
// covered, no tick runs at all: the frame driver stops the host's timer, the
// simulation pauses where it is, and no tick counts toward NumStepsPerFile.
// When the picture can be seen again the timer starts again and the system
// goes on from where it paused, so nobody misses any of it and a system is
// shown for as long whether or not the screen was off in between.
//
// On battery (with the battery frame rate Half) every tick still steps the
// engine, so systems move at the same speed and last as long, but only every
// other tick is drawn, about 33 frames a second; every tick counts, drawn or
// not. The first tick after the picture comes back is always drawn.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The frame rate on battery: half the tick rate, or every tick as on mains.
enum class EBatteryFrameRate { Half, Full };

// What one tick does.
struct STickPlan {
    bool Step = false;   // take up a system when due and advance the engine
    bool Draw = false;   // draw into the seen surfaces and swap their buffers
    bool Count = false;  // count the tick toward NumStepsPerFile
};

class CFramePacing {
public:
    // A surface of the host (a window, an output's surface), named by any
    // number the host chooses (its window id, a pointer).
    using SurfaceId = std::uintptr_t;

    // The display as a whole: false while the monitors are off, in standby or
    // suspended. True at the start.
    void SetDisplayOn(bool on) { m_displayOn = on; }
    bool DisplayOn() const { return m_displayOn; }

    // Whether a surface can be seen (mapped, not wholly covered, given
    // frames by the compositor). A surface never named counts as seen, so a
    // host that knows nothing of its surfaces' visibility draws them all.
    void SetSurfaceSeen(SurfaceId surface, bool seen);
    void ForgetSurface(SurfaceId surface);

    void SetOnBattery(bool onBattery) { m_onBattery = onBattery; }
    bool OnBattery() const { return m_onBattery; }
    // Half at the start.
    void SetBatteryFrameRate(EBatteryFrameRate rate) { m_batteryRate = rate; }
    EBatteryFrameRate BatteryFrameRate() const { return m_batteryRate; }

    // True when someone may see the picture: the display is on and a
    // surface is seen (or none has been named).
    bool CanBeSeen() const;
    // True when the display is on and this surface is seen.
    bool IsSurfaceSeen(SurfaceId surface) const;

    // The plan of the next tick; on battery it alternates drawn and undrawn
    // ticks, starting with a drawn one whenever the picture comes back.
    STickPlan NextTick();

private:
    bool m_displayOn = true;
    bool m_onBattery = false;
    EBatteryFrameRate m_batteryRate = EBatteryFrameRate::Half;
    std::vector<std::pair<SurfaceId, bool>> m_surfaces;  // named surfaces and whether each is seen
    bool m_skipNextDraw = false;  // on battery at half rate: the last tick was drawn
};
