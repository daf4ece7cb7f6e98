// OpenGL contexts on X11 windows, on a private Xvfb: GLX where the server
// offers it, EGL when asked for (ZELMORA_GL=egl) or when there is no GLX.
// Each draws a frame that reaches the window.
#include <gtest/gtest.h>

#include "platform/gl/x11_window_context.h"
#include "tests/host/x11_support.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class CGlBindingChoice {
public:
    explicit CGlBindingChoice(const char* value)
    {
        if (const char* old = std::getenv("ZELMORA_GL")) m_old = old;
        if (value)
            setenv("ZELMORA_GL", value, 1);
        else
            unsetenv("ZELMORA_GL");
    }
    ~CGlBindingChoice()
    {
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
        glFinish();
        XSync(display, False);
        EXPECT_GT(CountLitPixels(display, window, 0, 0, 160, 120), 160 * 120 * 9 / 10) << c.binding;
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
    EXPECT_FALSE(CX11GlContext::SupportsX11Visual(xvfb.Connection(), 0));
}

}  // namespace
