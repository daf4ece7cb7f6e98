// A saver window on a headless EGL pbuffer, for frame-driver tests: it records
// the calls the frame driver makes of it and counts its swaps.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gl/egl_context.h"
#include "saver/saver_state.h"
#include "saver/saver_window.h"

// Lets a test see what the frame driver does to its window: the client, context and timer calls
// leave their names in Calls in order, while swaps are only counted. The context itself is real,
// so drawing works. The two flags note whether g_Document still existed at the moment of each
// teardown call.
class CHeadlessSurface : public CSaverWindow {
public:
    explicit CHeadlessSurface(int width = 64, int height = 48) : m_width(width), m_height(height) {}

    std::vector<std::string> Calls;
    int Swaps = 0;
    int TimerPeriod = 0;
    // Until DeleteRenderingContext runs this reads true; the flag below reads false until
    // KillTimer runs.
    bool DocumentAliveAtContextDeletion = true;
    bool DocumentAliveAtTimerStop = false;
    std::unique_ptr<CEglContext> Context;

    SViewportRect GetClientRect() override
    {
        Calls.push_back("GetClientRect");
        return {0, 0, m_width, m_height};
    }
    void CreateRenderingContext() override
    {
        Calls.push_back("CreateRenderingContext");
        std::string error;
        Context = CEglContext::CreateHeadless(m_width, m_height, error);
        // A failed ASSERT leaves only this function, so a test must check Context itself
        // afterwards.
        ASSERT_TRUE(Context) << error;
        ASSERT_TRUE(Context->MakeCurrent());
    }
    void DeleteRenderingContext() override
    {
        Calls.push_back("DeleteRenderingContext");
        DocumentAliveAtContextDeletion = g_Document != nullptr;
        Context.reset();
    }
    void SetTimer(int milliseconds) override
    {
        Calls.push_back("SetTimer");
        TimerPeriod = milliseconds;
    }
    void KillTimer() override
    {
        Calls.push_back("KillTimer");
        DocumentAliveAtTimerStop = g_Document != nullptr;
    }
    void SwapBuffers() override
    {
        ++Swaps;
        if (Context) Context->SwapBuffers();
    }
    // Changes what the next GetClientRect reports; an existing Context is not touched.
    void Resize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }

private:
    int m_width, m_height;
};
