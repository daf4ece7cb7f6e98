/*
 * Gives the saver's window its OpenGL context and shows the finished frames; without a context,
 * deleting and swapping do nothing and no frame is counted.
 */
#include "platform/x11/x11_saver_window.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

void CX11SaverWindow::CreateRenderingContext()
{
    Context = CX11GlContext::CreateForX11Window(XDisplay, Target, VisualId, ContextError);
    if (Context && !Context->MakeCurrent()) {
        ContextError = "cannot make the OpenGL context current";
        Context.reset();
    }
    // The interval applies to the current context, so this has to follow a successful MakeCurrent.
    if (Context) Context->SetSwapInterval(0);
}

void CX11SaverWindow::DeleteRenderingContext()
{
    if (!Context) return;
    // Released first, so that the context is not destroyed while still current.
    Context->ReleaseCurrent();
    Context.reset();
}

void CX11SaverWindow::SwapBuffers()
{
    if (!Context) return;
    if (m_checkGlErrors) {
        // A bounded drain: a lost context can report an error forever.
        for (int i = 0; i < 16; ++i) {
            const GLenum error = glGetError();
            if (error == GL_NO_ERROR) break;
            std::fprintf(stderr, "zelmora: GL error 0x%04x\n", static_cast<unsigned>(error));
        }
    }
    Context->SwapBuffers();
    ++FramesDrawn;
}

bool CX11SaverWindow::GlErrorCheckRequested()
{
    const char* value = std::getenv("ZELMORA_CHECK_GL");
    // Unset, empty and exactly "0" mean off; "00" or "no" turns the check on.
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}
