// The spine of the saver: the window procedure that the host calls on
// creation, on each timer tick, on a size change and on destruction, and the
// frame driver that runs one tick.
#pragma once

#include <cstdint>

#include "saver/saver_window.h"

// Messages of the saver window.
enum class ESaverMessage {
    Create,   // the window exists: settings, context, viewport, timer
    Timer,    // one tick: RunFrame
    Size,     // the client area changed size: a new viewport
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

// Handles a message of the saver window; 0 for each.
long ScreenSaverProc(CSaverWindow& window, ESaverMessage message);

// One tick: take up a system when none runs, advance the engine, draw the
// frame with the status text, swap the buffers and count the frame.
void RunFrame(CBufferSurface& surface);

// The parts of a tick, for a host that shows one state on several surfaces
// (one per monitor): AdvanceTick once; then for each surface, with its
// context current, DrawFrame with its viewport and a swap; then CountFrame
// once. RunFrame is these on one surface with the renderer's viewport.
void AdvanceTick();
void DrawFrame(const SViewportRect& viewport);
void CountFrame();

// Takes up the next system as a tick does when none runs: LoadNextSystem,
// then the renderer and the engine start it (MaxSimulationSteps from
// NumStepsPerFile, StepCount and CollisionCount 0). `zlm view` calls it to
// restart a system while paused.
void TakeUpNextSystem();
