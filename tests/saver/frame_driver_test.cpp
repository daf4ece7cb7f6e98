#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "platform/gl/egl_context.h"
#include "platform/gl/frame_capture.h"
#include "saver/frame_driver.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "tests/saver/support/headless_surface.h"
#include "tests/saver/support/temp_folder.h"

namespace {

std::string System(const std::string& simulation, double g = 1)
{
    return "Simulation Settings\r\nG\t" + std::to_string(g) + "\r\n" + simulation +
           "\r\nPlanet\r\nName\t\"Sun\"\r\nMass\t10\r\nRadius\t1\r\n"
           "\r\nPlanet\r\nName\t\"Moon\"\r\nMass\t1\r\nRadius\t0.5\r\nPosition\t5,0,0\r\nVelocity\t0,1,0\r\n";
}

// A created saver window on a headless context over a folder of systems.
class FrameDriver : public testing::Test {
protected:
    FrameDriver() : m_store("ZELMORA_SETTINGS_FILE", m_folder / "settings"), m_data("XDG_DATA_HOME", m_folder / "data")
    {
        CreateGlobals();
        SystemIndex = 1;
        FramesShown = 0;
        g_SettingsOverrides = {};
        g_SettingsOverrides.Folder = m_folder.Path();
    }
    ~FrameDriver() override
    {
        if (g_Document) ScreenSaverProc(m_surface, ESaverMessage::Destroy);
        ReleaseGlobals();
        g_SettingsOverrides = {};
    }

    // Writes the systems (named 1.zlm, 2.zlm...) and creates the window.
    void Start(const std::vector<std::string>& systems, std::int32_t framesPerSystem = 5000)
    {
        for (std::size_t i = 0; i < systems.size(); ++i) m_folder.WriteFile(std::to_string(i + 1) + ".zlm", systems[i]);
        g_SettingsOverrides.FramesPerSystem = framesPerSystem;
        ScreenSaverProc(m_surface, ESaverMessage::Create);
        ASSERT_NE(m_surface.Context, nullptr);
    }
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) ScreenSaverProc(m_surface, ESaverMessage::Timer);
    }
    std::string FileStatus(int n) const { return "Local File: " + m_folder.Path() + "/" + std::to_string(n) + ".zlm"; }

    CTempFolder m_folder;
    CScopedEnvironment m_store;
    CScopedEnvironment m_data;
    CHeadlessSurface m_surface;
};

TEST_F(FrameDriver, CreationAndDestructionHappenInOrder)
{
    Start({System("")});
    EXPECT_EQ(m_surface.Calls, (std::vector<std::string>{"GetClientRect", "CreateRenderingContext", "SetTimer"}));
    EXPECT_EQ(m_surface.TimerPeriod, 15);
    EXPECT_EQ(g_Document->Renderer.GetViewportRect().right, 64);
    EXPECT_EQ(g_Document->Renderer.GetViewportRect().bottom, 48);
    // The saved settings are loaded, then this run's overrides applied.
    EXPECT_FALSE(g_Settings->DownloadFromWeb);
    EXPECT_EQ(g_Settings->Directory, m_folder.Path() + "/");

    Tick();
    ScreenSaverProc(m_surface, ESaverMessage::Destroy);
    EXPECT_EQ(m_surface.Calls.back(), "DeleteRenderingContext");
    EXPECT_EQ(m_surface.Calls[m_surface.Calls.size() - 2], "KillTimer");
    EXPECT_TRUE(m_surface.DocumentAliveAtTimerStop);         // the timer stopped first,
    EXPECT_FALSE(m_surface.DocumentAliveAtContextDeletion);  // then ReleaseGlobals
    EXPECT_EQ(g_Settings, nullptr);
    EXPECT_EQ(StatusText, "");
    ScreenSaverProc(m_surface, ESaverMessage::Timer);  // a late tick does nothing
    EXPECT_EQ(m_surface.Swaps, 1);
}

TEST_F(FrameDriver, SizeChangesReachTheRenderer)
{
    Start({System("")});
    m_surface.Resize(200, 100);
    ScreenSaverProc(m_surface, ESaverMessage::Size);
    EXPECT_EQ(g_Document->Renderer.GetViewportRect().right, 200);
    EXPECT_EQ(g_Document->Renderer.GetViewportRect().bottom, 100);
}

struct SSpeedCase {
    const char* Speed;
    int StepsPerTick;
    std::int32_t MaxSimulationSteps;  // with 5000 frames per system
};
class AnimationSpeed : public FrameDriver, public testing::WithParamInterface<SSpeedCase> {};

TEST_P(AnimationSpeed, SetsTheIterationsOfATick)
{
    Start({System("AnimationSpeed\t" + std::string(GetParam().Speed) + "\r\nMaxSimulationSteps\t7\r\n")});
    Tick();
    EXPECT_EQ(StatusText, FileStatus(1));
    EXPECT_EQ(g_Document->Engine.StepCount, GetParam().StepsPerTick);
    EXPECT_EQ(g_Document->SimulationSettings.MaxSimulationSteps, GetParam().MaxSimulationSteps);
    Tick();
    EXPECT_EQ(g_Document->Engine.StepCount, 2 * GetParam().StepsPerTick);
    EXPECT_EQ(m_surface.Swaps, 2);
    EXPECT_EQ(FramesShown, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimationSpeed, testing::Values(
    SSpeedCase{"2.5", 3, 12500}, SSpeedCase{"1.0", 1, 5000}, SSpeedCase{"0.5", 1, 2500},
    SSpeedCase{"3", 3, 15000}, SSpeedCase{"0.0001", 1, 0}));

TEST_F(FrameDriver, NoIterationsMeanALoadOnEveryTick)
{
    for (const char* speed : {"0", "-2"}) {
        SCOPED_TRACE(speed);
        Start({System(std::string("AnimationSpeed\t") + speed + "\r\n", 7)});
        for (int tick = 0; tick < 3; ++tick) {
            g_Document->SimulationSettings.G = 99;  // a reload puts the file's value back
            Tick();
            EXPECT_DOUBLE_EQ(g_Document->SimulationSettings.G, 7);
            EXPECT_EQ(g_Document->Engine.StepCount, 0);
            EXPECT_EQ(SystemIndex, 1);
        }
        ScreenSaverProc(m_surface, ESaverMessage::Destroy);
        CreateGlobals();
        m_surface.Calls.clear();
    }
}

TEST_F(FrameDriver, NextSystemAfterTheFramesOfOne)
{
    Start({System("", 1), System("", 2)}, 3);
    for (int frame = 1; frame <= 3; ++frame) {
        Tick();
        EXPECT_EQ(StatusText, FileStatus(1));
        EXPECT_DOUBLE_EQ(g_Document->SimulationSettings.G, 1);
    }
    EXPECT_EQ(SystemIndex, 2);
    EXPECT_EQ(FramesShown, 0);
    EXPECT_EQ(g_Document->Engine.StepCount, 0);
    EXPECT_EQ(g_Document->Planets.CollisionCount, 0);
    Tick();
    EXPECT_EQ(StatusText, FileStatus(2));
    EXPECT_DOUBLE_EQ(g_Document->SimulationSettings.G, 2);
    Tick(2);
    EXPECT_EQ(StatusText, FileStatus(2));
    Tick();  // SystemIndex 3 is past the end: the first again
    EXPECT_EQ(StatusText, FileStatus(1));
    EXPECT_EQ(SystemIndex, 1);
}

TEST_F(FrameDriver, EachStepRecordsItsReferenceFrameAndTakingUpEmptiesThem)
{
    // Frames are recorded for systems of three planets or more; three engine
    // steps a tick.
    const std::string third = "\r\nPlanet\r\nMass\t1\r\nPosition\t0,7,0\r\n";
    Start({System("AnimationSpeed\t3\r\n", 1) + third, System("AnimationSpeed\t3\r\n", 2) + third}, 2);
    Tick();
    const CReferenceFrameHelper& frames = g_Document->Renderer.GetReferenceFrames();
    EXPECT_EQ(frames.GetRecordedCount(), 3u);
    // Recorded after the step: the newest frame is that of the positions now.
    CReferenceFrameHelper now;
    now.RecordTransformation(g_Document->Planets[0].CurrentPosition(), g_Document->Planets[1].CurrentPosition(),
                             g_Document->DrawingSettings.EffectiveScale);
    ASSERT_GT(frames.GetSize(), 0u);
    const STransformation& newest = frames[frames.GetSize() - 1];
    EXPECT_DOUBLE_EQ(newest.Angle, now[0].Angle);
    EXPECT_DOUBLE_EQ(newest.Translation.x, now[0].Translation.x);
    EXPECT_DOUBLE_EQ(newest.Translation.y, now[0].Translation.y);
    Tick();
    EXPECT_EQ(frames.GetRecordedCount(), 6u);
    Tick();  // the second system: only its own steps are recorded
    EXPECT_EQ(StatusText, FileStatus(2));
    EXPECT_EQ(frames.GetRecordedCount(), 3u);
}

TEST_F(FrameDriver, TakingUpASystemFindsItsLargestMassAndNewStars)
{
    // The first system has no stars, the second has: its stars show only
    // when the star field is made anew for it. Nothing else is in view.
    const std::string planet = "Planet\r\nMass\t4\r\nRadius\t0.001\r\nPosition\t0,0,-1000\r\nLocked\t1\r\n";
    Start({"Environment Settings\r\nStarsNumber\t0\r\n\r\n" + planet,
           "Environment Settings\r\nStarsNumber\t3000\r\n\r\n" + planet +
               "\r\nPlanet\r\nMass\t-30\r\nRadius\t0.001\r\nPosition\t0,0,-1000\r\nLocked\t1\r\n"},
          1);
    // Lit pixels in the top half of the picture (the status line is at the bottom).
    auto litInTopHalf = [] {
        const std::vector<std::uint8_t> rgba = ReadFrameTopDown(64, 48);
        int lit = 0;
        for (std::size_t i = 0; i < rgba.size() / 2; i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
        return lit;
    };
    Tick();
    EXPECT_DOUBLE_EQ(g_Document->Planets.LargestAbsMass, 4);
    const int before = litInTopHalf();
    Tick();
    EXPECT_EQ(StatusText, FileStatus(2));
    EXPECT_DOUBLE_EQ(g_Document->Planets.LargestAbsMass, 30);  // of the new system's planets
    EXPECT_GT(litInTopHalf(), before + 20);
}

TEST_F(FrameDriver, ZeroOrNegativeFramesTakeUpASystemEveryTick)
{
    for (const std::int32_t frames : {0, -4}) {
        SCOPED_TRACE(frames);
        Start({System("", 1), System("", 2)}, frames);
        EXPECT_EQ(g_Settings->NumStepsPerFile, frames);
        Tick();
        EXPECT_DOUBLE_EQ(g_Document->SimulationSettings.G, 1);
        EXPECT_EQ(SystemIndex, 2);
        Tick();
        EXPECT_DOUBLE_EQ(g_Document->SimulationSettings.G, 2);
        EXPECT_EQ(g_Document->SimulationSettings.MaxSimulationSteps, frames);
        ScreenSaverProc(m_surface, ESaverMessage::Destroy);
        CreateGlobals();
        SystemIndex = 1;
        FramesShown = 0;
    }
}

TEST_F(FrameDriver, AFailedLoadStillAdvances)
{
    g_SettingsOverrides.Folder = m_folder / "missing";
    Start({}, 2);
    Tick(2);
    EXPECT_EQ(StatusText, "No files found in screen saver directory '" + m_folder / "missing/" + "'. Please check settings.");
    EXPECT_EQ(SystemIndex, 2);  // advanced after the frames, set back by the next attempt
    Tick();
    EXPECT_EQ(SystemIndex, 1);
    EXPECT_EQ(m_surface.Swaps, 3);
}

TEST_F(FrameDriver, HugeAnimationSpeedCannotFreezeATick)
{
    Start({System("AnimationSpeed\t1e12\r\n")});
    const auto start = std::chrono::steady_clock::now();
    Tick();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_GT(g_Document->Engine.StepCount, 0);
    EXPECT_LE(g_Document->Engine.StepCount, MaxEngineIterationsPerTick);
    // The stored values are kept; the product saturates.
    EXPECT_EQ(g_Document->SimulationSettings.AnimationSpeed, 1e12);
    EXPECT_EQ(g_Document->SimulationSettings.MaxSimulationSteps, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(StatusText, FileStatus(1));
}

TEST_F(FrameDriver, NotANumberSpeedAndSystemsKeepRunning)
{
    // The reader turns "nan" into 0, so NaN is put into the document here.
    Start({System(""), System("G\t1e308\r\nTimestep\t1e300\r\n")}, 2);
    Tick();
    ASSERT_EQ(g_Document->Engine.StepCount, 1);
    g_Document->SimulationSettings.AnimationSpeed = std::numeric_limits<double>::quiet_NaN();
    // A NaN speed runs no iterations; the frame is still drawn.
    FramesShown = -100;  // no change of system during these ticks
    Tick(3);
    EXPECT_EQ(g_Document->Engine.StepCount, 1);
    EXPECT_EQ(m_surface.Swaps, 4);
    // Taken up with a NaN speed (a failed load keeps the document's): the
    // steps of a system are 0, not whatever NaN converts to.
    g_Settings->Directory = m_folder / "missing/";
    g_Settings->Files.RemoveAll();
    g_Document->Engine.StepCount = 0;
    Tick();
    EXPECT_TRUE(std::isnan(g_Document->SimulationSettings.AnimationSpeed));
    EXPECT_EQ(g_Document->SimulationSettings.MaxSimulationSteps, 0);

    // A system that blows up keeps drawing.
    g_Settings->Directory = m_folder.Path() + "/";
    SystemIndex = 2;
    FramesShown = 0;
    g_Document->Engine.StepCount = 0;
    Tick(10);
    EXPECT_EQ(StatusText, FileStatus(2));
    const CVector3D p = g_Document->Planets[1].CurrentPosition();
    EXPECT_FALSE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(m_surface.Swaps, 15);
}

}  // namespace

namespace {

// One surface of a host with a surface per monitor, width x height, showing
// the whole of a layout of its own.
void DrawSurface(std::int32_t width, std::int32_t height)
{
    const SViewportRect rect{0, 0, width, height};
    DrawSurfacePart(MakeViewportLayout(rect, {}), rect, rect);
}

// A host with a surface per monitor steps once a tick and shows that one
// state on each: drawing again neither steps nor counts.
TEST_F(FrameDriver, ATickShownOnSeveralSurfacesStepsAndCountsOnce)
{
    Start({System("AnimationSpeed\t2\r\n"), System("")}, 2);
    AdvanceTick();
    EXPECT_EQ(g_Document->Engine.StepCount, 2);
    DrawSurface(64, 48);
    const std::vector<std::uint8_t> first = ReadFrameTopDown(64, 48);
    DrawSurface(32, 24);
    EXPECT_EQ(g_Document->Renderer.GetViewportRect().right, 32);
    EXPECT_EQ(g_Document->Renderer.GetViewportRect().bottom, 24);
    DrawSurface(64, 48);
    EXPECT_EQ(ReadFrameTopDown(64, 48), first);
    EXPECT_EQ(g_Document->Engine.StepCount, 2);
    EXPECT_EQ(FramesShown, 0);
    CountFrame();
    EXPECT_EQ(FramesShown, 1);
    EXPECT_EQ(SystemIndex, 1);
    AdvanceTick();
    DrawSurface(64, 48);
    DrawSurface(64, 48);
    EXPECT_EQ(g_Document->Engine.StepCount, 4);
    CountFrame();
    // Two frames of two per system: the next tick takes up the next one.
    EXPECT_EQ(SystemIndex, 2);
    EXPECT_EQ(FramesShown, 0);
}

}  // namespace

namespace {

TEST_F(FrameDriver, OnBatteryEveryTickStepsAndCountsAndEveryOtherIsDrawn)
{
    Start({System("AnimationSpeed\t2\r\n", 1), System("", 2)}, 5);
    FramePacing.SetOnBattery(true);
    Tick(4);
    EXPECT_EQ(m_surface.Swaps, 2);
    EXPECT_EQ(g_Document->Engine.StepCount, 8);  // the same speed as on mains
    EXPECT_EQ(FramesShown, 4);
    Tick();  // the fifth tick, undrawn or not, ends the system as on mains
    EXPECT_EQ(SystemIndex, 2);
    Tick();
    EXPECT_EQ(StatusText, FileStatus(2));
}

TEST_F(FrameDriver, NothingSeenStopsTheTimerPausesAndCountsNothing)
{
    struct SCase {
        const char* Name;
        void (*Hide)();
        void (*Show)();
    };
    const SCase cases[] = {
        {"display off", [] { FramePacing.SetDisplayOn(false); }, [] { FramePacing.SetDisplayOn(true); }},
        {"covered", [] { FramePacing.SetSurfaceSeen(1, false); }, [] { FramePacing.SetSurfaceSeen(1, true); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start({System("", 1), System("", 2)}, 4);
        Tick(3);
        const CVector3D moon = g_Document->Planets[1].CurrentPosition();
        c.Hide();
        ScreenSaverProc(m_surface, ESaverMessage::ViewChange);
        EXPECT_EQ(m_surface.Calls.back(), "KillTimer");
        ScreenSaverProc(m_surface, ESaverMessage::ViewChange);  // no second stop
        EXPECT_EQ(std::count(m_surface.Calls.begin(), m_surface.Calls.end(), "KillTimer"), 1);
        Tick(10);  // ticks still on their way do nothing
        EXPECT_EQ(m_surface.Swaps, 3);
        EXPECT_EQ(g_Document->Engine.StepCount, 3);
        EXPECT_EQ(FramesShown, 3);
        EXPECT_EQ(g_Document->Planets[1].CurrentPosition().x, moon.x);
        c.Show();
        ScreenSaverProc(m_surface, ESaverMessage::ViewChange);
        EXPECT_EQ(m_surface.Calls.back(), "SetTimer");
        EXPECT_EQ(m_surface.TimerPeriod, 15);
        Tick();  // goes on where it paused: the fourth tick ends the first system
        EXPECT_EQ(m_surface.Swaps, 4);
        EXPECT_EQ(g_Document->Engine.StepCount, 0);
        EXPECT_EQ(SystemIndex, 2);
        ScreenSaverProc(m_surface, ESaverMessage::Destroy);
        EXPECT_TRUE(FramePacing.CanBeSeen());  // destruction forgets what the host said
        CreateGlobals();
        SystemIndex = 1;
        FramesShown = 0;
        m_surface.Calls.clear();
        m_surface.Swaps = 0;
    }
}

TEST_F(FrameDriver, CreationReadsThePowerSource)
{
    // A laptop unplugged: its charger offline, its battery discharging.
    CTempFolder supplies;
    std::filesystem::create_directories(supplies / "AC");
    std::filesystem::create_directories(supplies / "BAT0");
    supplies.WriteFile("AC/type", "Mains\n");
    supplies.WriteFile("AC/online", "0\n");
    supplies.WriteFile("BAT0/type", "Battery\n");
    supplies.WriteFile("BAT0/status", "Discharging\n");
    CScopedEnvironment power("ZELMORA_POWER_SUPPLY", supplies.Path());
    Start({System("")});
    EXPECT_TRUE(FramePacing.OnBattery());
    supplies.WriteFile("AC/online", "1\n");
    FollowPowerSource();
    EXPECT_FALSE(FramePacing.OnBattery());
}

// The stored frame rate on battery reaches the pacing when the window is
// created: "full" draws every tick on battery, "half" (or anything else
// stored) every other; the option overrides it for the run.
TEST_F(FrameDriver, TheBatterySettingChoosesHalfOrFullFrames)
{
    struct SCase {
        const char* Stored;
        std::optional<int> Option;
        int Swaps;  // of four ticks on battery
    };
    for (const SCase& c : {SCase{"full", std::nullopt, 4}, SCase{"half", std::nullopt, 2},
                           SCase{"Full", std::nullopt, 2}, SCase{"half", 1, 4}, SCase{"full", 0, 2}}) {
        SCOPED_TRACE(testing::Message() << c.Stored << " " << c.Option.value_or(-1));
        ASSERT_TRUE(WriteSetting("BatteryFrameRate", c.Stored));
        g_SettingsOverrides.Choices[3] = c.Option;
        Start({System("")});
        FramePacing.SetOnBattery(true);
        Tick(4);
        EXPECT_EQ(m_surface.Swaps, c.Swaps);
        ScreenSaverProc(m_surface, ESaverMessage::Destroy);
        CreateGlobals();
        SystemIndex = 1;
        FramesShown = 0;
        m_surface.Swaps = 0;
    }
}

}  // namespace
