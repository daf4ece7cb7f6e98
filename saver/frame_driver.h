// The spine of the saver: the window procedure that the host calls on
// creation, on each timer tick, on a size change and on destruction, and the
// frame driver that runs one tick.
#pragma once

#include <cstdint>

#include "saver/frame_pacing.h"
#include "saver/saver_window.h"
#include "saver/viewport_layout.h"

// Messages of the saver window.
enum class ESaverMessage {
    Create,   // the window exists: settings, context, viewport, timer
    Timer,    // one tick: RunFrame
    Size,     // the client area changed size: new viewports
    DisplayChange,  // the monitors changed (one unplugged, a new resolution, a new scale): new viewports
    // What can be seen changed (FramePacing): the timer runs while the
    // picture can be seen and stops while it cannot.
    ViewChange,
    Destroy,  // the window goes: timer, globals, context
};

// The timer period.
inline constexpr int TimerMilliseconds = 15;

// Bounds of one tick's engine iterations: AnimationSpeed (from a system
// file) asks for ceil(AnimationSpeed) iterations, but never more than this
// many, and no new iteration starts once this much time has passed in the
// tick, so that any file leaves the saver responsive. Sane files ask for a
// handful of iterations.
inline constexpr std::int64_t MaxEngineIterationsPerTick = 1000000;
inline constexpr double EngineTimeBudgetSeconds = 0.25;

// The step total a system runs for (its MaxSimulationSteps): frames per
// system x AnimationSpeed in double precision, truncated toward zero and held
// to the 32-bit range (NaN gives 0).
std::int32_t SystemStepTotal(std::int32_t framesPerSystem, double animationSpeed);

// The engine steps of one tick where the saver's frame driver does not run
// (zlm render's animation, the page's player): AnimationSpeed rounded up, 0
// for none, at most MaxPlayerStepsPerTick.
inline constexpr int MaxPlayerStepsPerTick = 1000;
int PlayerStepsPerTick(double animationSpeed);

// Handles a message of the saver window; 0 for each.
long ScreenSaverProc(CSaverWindow& window, ESaverMessage message);

// What the host knows about who can see the picture and what powers the
// machine. Hosts set it as they learn of changes and then send ViewChange;
// creation reads the power source (CurrentPowerSource) and destruction sets
// it back to its start (the display on, no surface named, mains).
extern CFramePacing FramePacing;

// Reads the power-source service into FramePacing. Hosts without
// notifications of their own call it every few seconds.
void FollowPowerSource();

// One tick as PlanTick says: take up a system when none runs, advance the
// engine, draw the frame with the status text into every viewport of
// ViewportLayout and swap the buffers (on a drawn tick), and count the tick.
void RunFrame(CBufferSurface& surface);

// The parts of a tick, for a host that shows one state on several surfaces
// (a surface per output): PlanTick once; when it says Step, AdvanceTick
// once; when it says Draw, for each surface that FramePacing.IsSurfaceSeen,
// with its context current, DrawSurfacePart with its part of ViewportLayout
// and a swap; when it says Count, CountFrame once. RunFrame is these on one
// surface with DrawViewports.
STickPlan PlanTick();
void AdvanceTick();
// Draws into the current surface what the Monitors setting puts on its part
// of the layout: the surface shows the rectangle `part` of the layout (in
// the layout's units: the window's client coordinates that the host gave,
// e.g. the compositor's logical ones) in the pixels of `buffer`. Every draw
// of the plan that meets the part is drawn there, moved and scaled as the
// part is onto the buffer ("span": this surface's piece of the one
// picture; "different": the monitor's own system), at the surface's scale
// (its monitor's, saver/display_scale.h; 1 for a 96-DPI one); whatever no
// picture falls on is black.
void DrawSurfacePart(const SViewportLayout& layout, const SViewportRect& part, const SViewportRect& buffer,
                     double scale = 1.0);
// Whether the Monitors setting puts a picture on the part of the layout at
// all; false for a part that DrawSurfacePart leaves black ("main"'s other
// monitors), which a host need not draw again while it shows black.
bool PartShowsPicture(const SViewportLayout& layout, const SViewportRect& part);
// Draws the current state into each viewport of the layout, each framed as a
// window of its own with the status text at its bottom-left; clears what lies
// outside them to black. A layout without viewports draws into the
// renderer's viewport as it stands.
void DrawViewports(const SViewportLayout& layout);
// Counts a tick toward NumStepsPerFile (FramesShown); at the limit the next
// tick takes up the next system. While the next system's archive file is on
// its way (the running system goes on meanwhile), no tick counts.
void CountFrame();

// The saver window's viewports: made from its client rectangle and its
// monitors on creation, on a size change and on a change of the monitors;
// empty before creation and after destruction.
extern SViewportLayout ViewportLayout;

// Takes up the next system as a tick does when none runs: TryLoadNextSystem,
// then the renderer and the engine start it (MaxSimulationSteps from
// NumStepsPerFile, StepCount and CollisionCount 0). While an archive file
// is on its way it returns false and the ticks go on with the running system,
// asking again on each tick until the file has come or failed. `zlm view`
// calls it to restart a system while paused.
bool TakeUpNextSystem();
