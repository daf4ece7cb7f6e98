// The saver on a wlroots desktop, in a private headless sway with two
// outputs: full screen as layer-shell overlays that leave the user's windows
// as they were, the wallpaper on the background layer behind them; keys from
// wtype end the one and not the other. Looked at through grim.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <csignal>
#include <thread>

#include "tests/host/sway_support.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include "tests/saver/support/temp_folder.h"

namespace {

constexpr int OutputWidth = 320, OutputHeight = 240;

bool SunLit(const SPicture& p, int x) { return p.CountLit(x + OutputWidth * 3 / 8, OutputHeight * 3 / 8, OutputWidth / 4, OutputHeight / 4, 120) > 100; }

class SwayHost : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = CSway::WhyNot();
        if (!why.empty()) GTEST_SKIP() << why;
        m_folder.WriteFile("sun.zlm", SunSystem);
        try {
            m_sway = std::make_unique<CSway>(2, OutputWidth, OutputHeight);
        } catch (const std::runtime_error& error) {
            GTEST_SKIP() << "sway cannot run here: " << error.what();
        }
    }

    std::unique_ptr<CProcess> Saver(const std::string& mode)
    {
        return std::make_unique<CProcess>(
            std::vector<std::string>{ZelmoraPath(), mode, "--folder", m_folder.Path()},
            m_sway->ClientEnvironment({{"ZELMORA_SETTINGS_FILE", m_folder / "settings"},
                                       {"XDG_DATA_HOME", m_folder / "data"},
                                       {"ZELMORA_HOST", ""}}));
    }
    std::unique_ptr<CProcess> Saver(const std::string& mode, std::map<std::string, std::string> environment)
    {
        environment["ZELMORA_SETTINGS_FILE"] = m_folder / "settings";
        environment["XDG_DATA_HOME"] = m_folder / "data";
        environment["ZELMORA_HOST"] = "";
        return std::make_unique<CProcess>(std::vector<std::string>{ZelmoraPath(), mode, "--folder", m_folder.Path()},
                                          environment);
    }
    std::unique_ptr<CProcess> Terminal()
    {
        return std::make_unique<CProcess>(std::vector<std::string>{"foot", "--app-id", "zelmora-test-terminal"},
                                          m_sway->ClientEnvironment({{"HOME", m_folder.Path()}, {"SHELL", "/bin/sh"}}));
    }

    // Polls `test` (with a screenshot) until it holds; false after the time.
    template <typename Test>
    bool WaitForPicture(SPicture& picture, Test test, double seconds = 60)
    {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
            if (m_sway->Screenshot(picture) && test(picture)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
    bool WaitForViews(const std::vector<std::string>& views, double seconds = 30)
    {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
            if (m_sway->Views() == views) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::string Keep(const SPicture& picture, const std::string& name) const
    {
        const std::string path = std::string(ZELMORA_BINARY_DIR) + "/tests/host/" + name + ".png";
        picture.Save(path);
        return path;
    }
    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }

    CTempFolder m_folder;
    std::unique_ptr<CSway> m_sway;
};

TEST_F(SwayHost, FullScreenCoversEveryOutputLeavesTheWindowsAloneAndEndsOnAKey)
{
    // The user's own full-screen terminal.
    auto terminal = Terminal();
    ASSERT_TRUE(WaitForViews({"zelmora-test-terminal 0"})) << Joined(m_sway->Views()) << terminal->ErrorOutput();
    m_sway->Message({"[app_id=zelmora-test-terminal] fullscreen enable"});
    const std::vector<std::string> before = {"zelmora-test-terminal 1"};
    ASSERT_TRUE(WaitForViews(before)) << Joined(m_sway->Views());

    auto saver = Saver("/s");
    SPicture picture;
    const bool shown = WaitForPicture(picture, [](const SPicture& p) {
        return p.Width == 2 * OutputWidth && ShowsSaver(p, 0, 0, OutputWidth, OutputHeight) &&
               ShowsSaver(p, OutputWidth, 0, OutputWidth, OutputHeight);
    });
    const std::string kept = Keep(picture, "sway-full-screen");
    EXPECT_TRUE(shown) << saver->ErrorOutput() << "\nlast screenshot: " << kept;
    // No window of its own: nothing in the tree, nothing re-tiled.
    EXPECT_EQ(Joined(m_sway->Views()), Joined(before));
    ASSERT_TRUE(saver->IsRunning()) << saver->ErrorOutput();

    ASSERT_TRUE(m_sway->Type("q"));
    EXPECT_EQ(saver->Wait(30), 0) << saver->ErrorOutput();
    EXPECT_EQ(Joined(m_sway->Views()), Joined(before));
    // The key went to the saver, which had the keyboard to itself, and the
    // terminal shows again.
    EXPECT_TRUE(WaitForPicture(picture, [](const SPicture& p) { return !SunLit(p, 0) && !SunLit(p, OutputWidth); }))
        << "last screenshot: " << Keep(picture, "sway-after-full-screen");
}

TEST_F(SwayHost, WallpaperDrawsBehindTheWindowsAndKeysDoNotEndIt)
{
    auto saver = Saver("--wallpaper");
    SPicture picture;
    bool shown = WaitForPicture(picture, [](const SPicture& p) {
        return p.Width == 2 * OutputWidth && ShowsSaver(p, 0, 0, OutputWidth, OutputHeight) &&
               ShowsSaver(p, OutputWidth, 0, OutputWidth, OutputHeight);
    });
    const std::string kept1 = Keep(picture, "sway-wallpaper");
    EXPECT_TRUE(shown) << saver->ErrorOutput() << "\nlast screenshot: " << kept1;
    EXPECT_TRUE(m_sway->Views().empty()) << Joined(m_sway->Views());

    // A terminal on the first output covers the wallpaper there; the second
    // output still shows it.
    auto terminal = Terminal();
    ASSERT_TRUE(WaitForViews({"zelmora-test-terminal 0"})) << Joined(m_sway->Views()) << terminal->ErrorOutput();
    shown = WaitForPicture(picture, [](const SPicture& p) {
        return !SunLit(p, 0) && ShowsSaver(p, OutputWidth, 0, OutputWidth, OutputHeight);
    });
    const std::string kept2 = Keep(picture, "sway-wallpaper-behind");
    EXPECT_TRUE(shown) << saver->ErrorOutput() << "\nlast screenshot: " << kept2;

    ASSERT_TRUE(m_sway->Type("echo zelmora"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(saver->IsRunning()) << saver->ErrorOutput();
    terminal.reset();
    shown = WaitForPicture(picture, [](const SPicture& p) { return ShowsSaver(p, 0, 0, OutputWidth, OutputHeight); });
    const std::string kept3 = Keep(picture, "sway-wallpaper-uncovered");
    EXPECT_TRUE(shown) << "last screenshot: " << kept3;
    EXPECT_TRUE(saver->IsRunning()) << saver->ErrorOutput();
    saver->Signal(SIGTERM);
    EXPECT_EQ(saver->Wait(30), 0) << saver->ErrorOutput();
}

// A locker that runs the wallpaper on its own lock screen hands it a
// connection (WAYLAND_SOCKET) in place of a display name: that wallpaper is
// not the desktop's, and runs beside it.
TEST_F(SwayHost, AWallpaperHandedItsConnectionRunsBesideTheDesktopsOwn)
{
    auto desktop = Saver("--wallpaper");
    SPicture picture;
    ASSERT_TRUE(WaitForPicture(picture, [](const SPicture& p) { return ShowsSaver(p, 0, 0, OutputWidth, OutputHeight); }))
        << desktop->ErrorOutput();

    // Whether or not the locker leaves the desktop's display named.
    for (const bool named : {true, false}) {
        std::map<std::string, std::string> environment = m_sway->ClientEnvironment();
        const std::string path = environment["XDG_RUNTIME_DIR"] + "/" + environment["WAYLAND_DISPLAY"];
        const int connection = socket(AF_UNIX, SOCK_STREAM, 0);  // inherited by the child
        ASSERT_GE(connection, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ASSERT_EQ(connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
        if (!named) environment["WAYLAND_DISPLAY"] = "";
        environment["WAYLAND_SOCKET"] = std::to_string(connection);
        auto handed = Saver("--wallpaper", environment);
        close(connection);
        EXPECT_EQ(handed->Wait(3), -1) << (named ? "named: " : "not named: ") << handed->ErrorOutput();
        handed->Signal(SIGTERM);
        EXPECT_EQ(handed->Wait(30), 0) << handed->ErrorOutput();
    }
    EXPECT_TRUE(desktop->IsRunning()) << desktop->ErrorOutput();
    desktop->Signal(SIGTERM);
    EXPECT_EQ(desktop->Wait(30), 0) << desktop->ErrorOutput();
}

}  // namespace
