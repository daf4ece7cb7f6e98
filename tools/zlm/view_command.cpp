// zlm view FILE: a window that plays FILE as the saver plays a folder of one
// file: the saver's own window procedure and frame driver draw it, with the
// status text, a tick every 15 ms, and a fresh start after the stored number
// of frames per system.
//
// Saving the file (in place, or to a temporary file renamed over it)
// restarts it at once: the platform watches the file's folder. Keys: space
// pauses and resumes, the right arrow runs one tick while paused, r restarts,
// q or Escape quits. While paused the status line begins with "Paused".
//
// Every load is checked first as `zlm check` checks it; a file that it does
// not read cleanly (a line skipped, or no file at all) is not played: the
// window shows what check says and the view waits for the next save. A file
// that cannot be opened just after a save (an editor between deleting the
// old file and renaming the new one, or still holding it locked, as virus
// scanners do too) is tried again for a few seconds before the view says so,
// and then every second until it opens.
//
// What happens is also told on standard error, one line per event.
//
// This file is the same on every system; view_window.h is what the
// platform provides (the window, its keys, the watch on the folder).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "render/pixel_size.h"
#include "render/windows1252.h"
#include "saver/frame_driver.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"
#include "tools/zlm/check_report.h"
#include "tools/zlm/commands.h"
#include "tools/zlm/view_window.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultWidth = 800;
constexpr int DefaultHeight = 600;
constexpr const char* PausedPrefix = "Paused - ";
constexpr int TextLineHeight = 15;  // pixels between lines of the check text
// A file that cannot be opened after a save is tried again this often, for
// this long, before its check is shown; then every RetryLaterEvery until it
// opens.
constexpr auto RetryEvery = std::chrono::milliseconds(100);
constexpr auto RetryFor = std::chrono::seconds(5);
constexpr auto RetryLaterEvery = std::chrono::seconds(1);

void Tell(const std::string& message) { std::cerr << "zlm view: " << message << std::endl; }

// A stream buffer that keeps the first Limit bytes written to it and drops
// the rest: the window shows only what fits, however many lines a file has.
class CHeadBuffer : public std::streambuf {
public:
    static constexpr std::size_t Limit = 64 * 1024;
    std::string Text;

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof() && Text.size() < Limit) Text += static_cast<char>(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        const std::size_t room = Limit - std::min(Limit, Text.size());
        Text.append(s, std::min(room, static_cast<std::size_t>(n)));
        return n;
    }
};

// A surface whose swap shows nothing: a tick run while paused draws its
// frame again with the paused status before it is shown.
class CHiddenSurface : public CBufferSurface {
public:
    void SwapBuffers() override {}
};

class CViewer final : public CViewEvents {
public:
    CViewer(std::string path, std::unique_ptr<CViewWindow> window) : m_path(std::move(path)), m_window(std::move(window))
    {
    }
    int Run();

    void OnKey(EViewKey key) override;
    void OnResized() override;
    void OnExposed() override { Redraw(); }
    void OnSaved() override { Load("saved: restarted", true); }
    void OnEnding() override { m_quit = true; }

private:
    void Load(const char* why, bool afterSave = false);
    void Redraw();
    void DrawCheckText();
    void Loop();
    // Milliseconds until the next thing the loop does by itself (a tick, a
    // retry), or -1 when it only waits for events.
    int Timeout() const;
    bool Ticking() const { return m_window->TimerOn && !m_paused && !m_failed; }

    std::string m_path;
    std::unique_ptr<CViewWindow> m_window;
    bool m_quit = false;
    bool m_paused = false;
    bool m_failed = false;     // the file did not read cleanly: its check is shown
    std::string m_checkText;
    Clock::time_point m_nextTick;
    // A save whose file could not be opened: when to try again, and until when.
    bool m_retrying = false;
    bool m_unopenedShown = false;  // and it has been said that it cannot be opened
    Clock::time_point m_retryAt, m_retryUntil;
    int m_lastWidth = DefaultWidth, m_lastHeight = DefaultHeight;
};

// Checks the file and, when it reads cleanly, has the saver take it up anew
// (now when paused, else on the next tick). After a save (afterSave), a file
// that cannot be opened at all leaves the picture as it is and is tried
// again every RetryEvery; after RetryFor the view says so, and goes on
// trying every RetryLaterEvery until the file opens.
void CViewer::Load(const char* why, bool afterSave)
{
    CHeadBuffer head;
    std::ostream report(&head);
    std::string error;
    if (!WriteCheckReport(m_path, report, error)) {
        if (afterSave && !error.empty()) {
            const Clock::time_point now = Clock::now();
            if (!m_retrying) {
                m_retrying = true;
                m_retryUntil = now + RetryFor;
                m_unopenedShown = false;
            }
            const bool waiting = now < m_retryUntil;
            m_retryAt = now + (waiting ? RetryEvery : RetryLaterEvery);
            if (waiting || m_unopenedShown) return;
            m_unopenedShown = true;
        } else {
            m_retrying = false;
        }
        m_failed = true;
        m_checkText = std::move(head.Text);
        Tell(m_path + ": not played: " + (error.empty() ? "lines not read as written" : error) +
             "; waiting for the next save");
        Redraw();
        return;
    }
    m_retrying = false;
    m_failed = false;
    SystemIndex = 1;
    FramesShown = 0;
    if (m_paused) {
        TakeUpNextSystem();
        Redraw();
    } else {
        // The next tick takes it up, as the saver does when no system runs.
        if (g_Document) g_Document->Engine.StepCount = 0;
        m_nextTick = Clock::now();
    }
    Tell(std::string(why) + " " + m_path);
}

void CViewer::DrawCheckText()
{
    CEnvironmentRenderer& environment = g_Document->Renderer.Environment;
    const double scale = ViewportLayout.ScaleOf(0);
    environment.SetPixelScale(scale);
    environment.MakeFonts();
    const int lineHeight = ScaledPixels(TextLineHeight, scale);
    const SViewportRect client = m_window->GetClientRect();
    const int w = client.right - client.left, h = client.bottom - client.top;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(0, 0, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, w, 0.0, h);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 0.85f, 0.6f);
    if (environment.StatusFontBase != -1) {
        std::istringstream lines("zlm view: not played; waiting for the file to be saved again\n\n" + m_checkText);
        int y = h - 2 * lineHeight;
        for (std::string line; y > 0 && std::getline(lines, line); y -= lineHeight) {
            const std::string bytes = TextForBitmapFont(line);
            glRasterPos2i(ScaledPixels(10, scale), y);
            environment.DrawText(environment.StatusFontBase, bytes);
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// Draws the picture of a view that does not tick: the check text, or the
// paused system.
void CViewer::Redraw()
{
    if (!g_Document || !m_window->HasContext()) return;
    if (m_failed) {
        DrawCheckText();
    } else if (m_paused) {
        g_Document->Renderer.RenderFrame(CVector3D(g_Document->ViewControls.ViewPosition), PausedPrefix + StatusText);
    } else {
        return;  // the next tick draws
    }
    m_window->SwapBuffers();
}

void CViewer::OnKey(EViewKey key)
{
    switch (key) {
    case EViewKey::Quit:
        m_quit = true;
        break;
    case EViewKey::Pause:
        if (m_failed) break;
        m_paused = !m_paused;
        if (m_paused) {
            Redraw();
            Tell("paused at step " + std::to_string(g_Document->Engine.StepCount));
        } else {
            m_nextTick = Clock::now();
            Tell("resumed");
        }
        break;
    case EViewKey::Step:
        if (!m_paused || m_failed) break;
        {
            CHiddenSurface hidden;
            RunFrame(hidden);
        }
        Redraw();
        Tell("step " + std::to_string(g_Document->Engine.StepCount));
        break;
    case EViewKey::Restart:
        Load("restarted");
        break;
    }
}

void CViewer::OnResized()
{
    const SViewportRect client = m_window->GetClientRect();
    const int w = client.right - client.left, h = client.bottom - client.top;
    if (w == m_lastWidth && h == m_lastHeight) return;
    m_lastWidth = w;
    m_lastHeight = h;
    ScreenSaverProc(*m_window, ESaverMessage::Size);
    Redraw();
}

int CViewer::Timeout() const
{
    const Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    if (Ticking()) next = m_nextTick;
    if (m_retrying) next = std::min(next, m_retryAt);
    if (next == Clock::time_point::max()) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, 60000));
}

void CViewer::Loop()
{
    m_nextTick = Clock::now();
    while (!m_quit) {
        m_window->Pump(Timeout(), *this);
        if (m_quit) break;
        if (m_retrying && Clock::now() >= m_retryAt) Load("saved: restarted", true);
        const Clock::time_point now = Clock::now();
        if (Ticking() && now >= m_nextTick) {
            ScreenSaverProc(*m_window, ESaverMessage::Timer);
            m_nextTick = std::max(now + std::chrono::milliseconds(m_window->TimerPeriod), Clock::now());
        }
    }
}

int CViewer::Run()
{
    if (!m_window->Watch(m_path)) Tell("cannot watch " + m_path + " for changes: reload with r");
    std::string error;
    if (!m_window->Open("zlm view: " + ViewFileName(m_path), DefaultWidth, DefaultHeight, error)) {
        Tell(error);
        return ExitFailure;
    }

    CreateGlobals();
    g_Document->Renderer.Environment.SetGlyphRasteriser(MakeViewGlyphRasteriser());
    ScreenSaverProc(*m_window, ESaverMessage::Create);
    if (!m_window->HasContext()) {
        Tell("no OpenGL context: " + m_window->ContextError());
        ScreenSaverProc(*m_window, ESaverMessage::Destroy);
        return ExitFailure;
    }
    const SViewportRect client = m_window->GetClientRect();
    m_lastWidth = client.right - client.left;
    m_lastHeight = client.bottom - client.top;
    // A playlist of the one file; the stored settings give the frames per
    // system, as in the saver. It plays in turn (the saver's "continue" is
    // not told of it) and its status line, which carries the check's text,
    // is always drawn.
    g_Settings->Order = EOrderChoice::Turn;
    g_Document->Renderer.DrawStatus = true;
    g_Settings->DownloadFromWeb = false;
    g_Settings->Files.RemoveAll();
    g_Settings->Files.Add(m_path);

    Load("playing");
    Loop();
    ScreenSaverProc(*m_window, ESaverMessage::Destroy);
    return ExitOk;
}

}  // namespace

int RunView(const CArguments& args)
{
    std::string input;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError("view", "unknown option " + arg);
        } else if (input.empty()) {
            input = arg;
        } else {
            return UsageError("view", "one file at a time");
        }
    }
    if (input.empty()) return UsageError("view", "no file given");

    CViewer viewer(input, CreateViewWindow());
    return viewer.Run();
}
