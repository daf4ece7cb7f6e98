// Nobody watching, nothing drawn, on Windows: the display-state and power
// source notifications, sent to the full-screen saver's window on its own
// thread as Windows sends them, stop and restart the drawing and halve the
// frame rate on battery while the engine keeps its speed.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/saver_host_win32.h"
#include "saver/saver_state.h"
#include "tests/win32/saver_host_support.h"

namespace {

// Sent with 0 for off, 1 for on and 2 for dimmed.
const GUID ConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
// Sent with 1 for battery and 0 for mains.
const GUID AcDcPowerSource = {0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};

// One body is given a velocity, so the system has something to move while steps are counted.
const char* const Sun =
    "Simulation Settings\r\nAnimationSpeed\t1\r\n\r\n"
    "Planet\r\nName\t\"Sun\"\r\nRadius\t3\r\nMass\t10\r\nLightSource\t1\r\n"
    "\r\nPlanet\r\nName\t\"Moon\"\r\nMass\t1\r\nRadius\t0.5\r\nPosition\t8,0,0\r\nVelocity\t0,1,0\r\n";

// Frames drawn and engine steps, from a mark.
struct SCount {
    long long Frames = 0;
    long long Steps = 0;
    unsigned long long At = 0;
    void Mark()
    {
        Frames = SaverFramesDrawn();
        // The document is created inside RunSaverScript; without one the step count is taken as 0.
        Steps = g_Document ? g_Document->Engine.StepCount : 0;
        At = Now();
    }
    long long FramesSince() const { return SaverFramesDrawn() - Frames; }
    long long StepsSince() const { return (g_Document ? g_Document->Engine.StepCount : 0) - Steps; }
    bool Passed(unsigned long long ms) const { return Now() - At >= ms; }
};

// Each phase is a pair of steps: one marks the counters and sends a notification in the same
// callback, the next waits and reads the differences. The results are kept in locals and checked
// after the saver has ended, when its counters no longer matter.
TEST(SaverHost, DisplayStateAndPowerSourceDecideTheFrames)
{
    SCount count;
    // The display-off counts start at -1 because 0 is the expected result: if that step never ran,
    // the checks below fail instead of passing by default.
    long long offFrames = -1, offSteps = -1, batteryFrames = 0, batterySteps = 0, mainsFrames = 0, mainsSteps = 0;
    // Returns true so that a step sending a notification is done on its first poll.
    auto send = [](const GUID& setting, DWORD value) {
        SendPowerSetting(FullScreenSaverWindow(), setting, value);
        return true;
    };
    const std::vector<std::string> failures = RunSaverScript(Sun, {
        {"the saver draws", 60, [&] { return FullScreenSaverWindow() && SaverFramesDrawn() >= 20; }},
        {"display off", 1, [&] { count.Mark(); return send(ConsoleDisplayState, 0); }},
        {"a second with the display off", 5, [&] {
             // Returning false keeps the step polled every 20 ms; its 5 s limit leaves ample room
             // for the one second wanted.
             if (!count.Passed(1000)) return false;
             offFrames = count.FramesSince();
             offSteps = count.StepsSince();
             return true;
         }},
        {"display dimmed", 1, [&] { count.Mark(); return send(ConsoleDisplayState, 2); }},
        {"drawing while dimmed", 30, [&] { return count.FramesSince() >= 20; }},
        {"display off again", 1, [&] { return send(ConsoleDisplayState, 0); }},
        {"display on", 1, [&] { count.Mark(); return send(ConsoleDisplayState, 1); }},
        {"drawing again", 30, [&] { return count.FramesSince() >= 20; }},
        {"on battery", 1, [&] { count.Mark(); return send(AcDcPowerSource, 1); }},
        {"two seconds on battery", 5, [&] {
             // Two seconds from the mark made just before the notification, the same span as on
             // mains.
             if (!count.Passed(2000)) return false;
             batteryFrames = count.FramesSince();
             batterySteps = count.StepsSince();
             return true;
         }},
        {"on mains", 1, [&] { count.Mark(); return send(AcDcPowerSource, 0); }},
        {"two seconds on mains", 5, [&] {
             if (!count.Passed(2000)) return false;
             mainsFrames = count.FramesSince();
             mainsSteps = count.StepsSince();
             return true;
         }},
    });
    // front() is evaluated only when the expectation fails, so the list is not empty then.
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(offFrames, 0) << "frames drawn with the display off";
    EXPECT_EQ(offSteps, 0) << "the system moved with the display off";
    // On battery every tick steps and every other draws; on mains each draws.
    EXPECT_GT(batteryFrames, 10);
    // With 30 frames drawn, 58 to 62 steps pass. The slack of 2 allows for a span that starts or
    // ends between a drawing tick and one that only steps.
    EXPECT_GE(batterySteps, 2 * batteryFrames - 2);
    EXPECT_LE(batterySteps, 2 * batteryFrames + 2);
    // Needed beside the next check, which would also hold if nothing had been drawn or stepped.
    EXPECT_GT(mainsFrames, 10);
    // With 60 frames at most 62 steps pass, so the two steps a frame of battery power would fail
    // here.
    EXPECT_LE(mainsSteps, mainsFrames + 2);
}

}  // namespace
