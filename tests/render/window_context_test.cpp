// OpenGL contexts on X11 windows, on a private Xvfb: GLX where the server
// offers it, EGL when asked for (ZELMORA_GL=egl) or when there is no GLX.
// Each draws a frame that reaches the window.
#include <gtest/gtest.h>

#include "platform/gl/x11_window_context.h"
#include "tests/host/x11_support.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Holds ZELMORA_GL at a given value, or unset for null, for as long as the object lives, then puts
// the earlier state back. It has to be declared before the context is created, so that the choice
// is already in the environment by then.
class CGlBindingChoice {
public:
    explicit CGlBindingChoice(const char* value)
    {
        // Copied into a string before the variable changes, because setenv and unsetenv may
        // invalidate the pointer getenv returned.
        if (const char* old = std::getenv("ZELMORA_GL")) m_old = old;
        if (value)
            setenv("ZELMORA_GL", value, 1);
        else
            unsetenv("ZELMORA_GL");
    }
    ~CGlBindingChoice()
    {
        // An empty m_old stands for "was not set", so a variable that was set to an empty string
        // also ends up unset.
        if (m_old.empty())
            unsetenv("ZELMORA_GL");
        else
            setenv("ZELMORA_GL", m_old.c_str(), 1);
    }

private:
    std::string m_old;
};

TEST(X11WindowContext, EachBindingDrawsIntoTheWindow)
{
    struct SCase {
        const char* choice;
        const char* binding;
    } cases[] = {{nullptr, "GLX"}, {"egl", "EGL"}};
    for (const SCase& c : cases) {
        // Declared ahead of the server in each round, so the environment is restored only after
        // that round's Xvfb object has gone.
        const CGlBindingChoice choice(c.choice);
        CXvfb xvfb(160, 120);
        Display* display = xvfb.Connection();
        ASSERT_NE(display, nullptr);
        const Window window = CreateTestWindow(display, 160, 120);
        const unsigned long visual = XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display)));
        ASSERT_TRUE(CX11GlContext::SupportsX11Visual(display, visual));
        std::string error;
        auto context = CX11GlContext::CreateForX11Window(display, window, visual, error);
        ASSERT_TRUE(context) << error;
        EXPECT_STREQ(context->BindingName(), c.binding);
        ASSERT_TRUE(context->MakeCurrent());
        context->SetSwapInterval(0);
        glViewport(0, 0, 160, 120);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(context->SwapBuffers());
        // glFinish waits for the OpenGL work and XSync for the X server to handle its requests.
        // Without both, the count below could read the window before the frame arrives.
        glFinish();
        XSync(display, False);
        // The clear covers the whole window, so nearly all of its 19200 pixels should be lit; the
        // check asks for more than 17280.
        EXPECT_GT(CountLitPixels(display, window, 0, 0, 160, 120), 160 * 120 * 9 / 10) << c.binding;
        // The context is released and destroyed while its window and display connection still
        // exist; the window goes only afterwards.
        context->ReleaseCurrent();
        context.reset();
        XDestroyWindow(display, window);
    }
}

TEST(X11WindowContext, TheChosenVisualTakesAContext)
{
    CXvfb xvfb(64, 64);
    std::string error;
    const unsigned long visual = CX11GlContext::ChooseX11VisualId(xvfb.Connection(), error);
    ASSERT_NE(visual, 0u) << error;
    EXPECT_TRUE(CX11GlContext::SupportsX11Visual(xvfb.Connection(), visual));
    // Id 0 names no visual, which is also why ChooseX11VisualId returning 0 counts as failure
    // above.
    EXPECT_FALSE(CX11GlContext::SupportsX11Visual(xvfb.Connection(), 0));
}

// An Xvfb of its own without the GLX extension, for the fallback.
class CXvfbWithoutGlx {
public:
    // Forks and runs Xvfb, which picks a free display number and writes it to the pipe. Waiting
    // for that number also waits until the server is ready. If any step fails, Display stays null,
    // and the test has to check it.
    CXvfbWithoutGlx()
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);  // Xvfb's notes on display numbers it skips
            if (quiet >= 0) dup2(quiet, 2);
            const std::string fd = std::to_string(fds[1]);
            // The write end of the pipe stays open across exec, so Xvfb can use the descriptor
            // number passed as text. execlp returns only on failure; _exit then ends the child
            // without running the test process's exit handlers.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "160x120x24", "-nolisten", "tcp",
                   "-extension", "GLX", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent must drop its own copy of the write end, or the read loop would never see end
        // of file if Xvfb died without writing a number.
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        // A reply of "97" and a newline gives ":97"; no reply leaves Display null.
        if (!number.empty()) Display = XOpenDisplay((":" + number).c_str());
    }
    ~CXvfbWithoutGlx()
    {
        // The connection closes before the server is stopped, since Xlib treats a lost server as a
        // fatal error.
        if (Display) XCloseDisplay(Display);
        // With m_pid still -1 after a failed pipe or fork, kill would signal every process the
        // user may signal. waitpid then reaps the child so that no zombie is left.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ::Display* Display = nullptr;

private:
    pid_t m_pid = -1;
};

TEST(X11WindowContext, WithoutGlxEglDraws)
{
    // Null unsets the variable, so EGL has to be reached by the fallback and not by request.
    const CGlBindingChoice choice(nullptr);
    CXvfbWithoutGlx xvfb;
    ASSERT_NE(xvfb.Display, nullptr) << "Xvfb did not start";
    int errorBase = 0, eventBase = 0;
    ASSERT_FALSE(glXQueryExtension(xvfb.Display, &errorBase, &eventBase)) << "this server was to have no GLX";
    const Window window = CreateTestWindow(xvfb.Display, 160, 120);
    const unsigned long visual = XVisualIDFromVisual(DefaultVisual(xvfb.Display, DefaultScreen(xvfb.Display)));
    std::string error;
    auto context = CX11GlContext::CreateForX11Window(xvfb.Display, window, visual, error);
    ASSERT_TRUE(context) << error;
    EXPECT_STREQ(context->BindingName(), "EGL");
    ASSERT_TRUE(context->MakeCurrent());
    glViewport(0, 0, 160, 120);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(context->SwapBuffers());
    glFinish();
    XSync(xvfb.Display, False);
    EXPECT_GT(CountLitPixels(xvfb.Display, window, 0, 0, 160, 120), 160 * 120 * 9 / 10);
    // No explicit teardown is needed: the context is declared after xvfb and so is destroyed
    // first, while the connection is still open.
    context->ReleaseCurrent();
}

}  // namespace
