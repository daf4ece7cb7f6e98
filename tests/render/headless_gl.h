// A headless OpenGL context for the render tests, and reading pixels back.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/egl_context.h"

struct SPixel {
    int r = 0, g = 0, b = 0, a = 0;
};

class CHeadlessGl {
public:
    // Creates and binds a width x height context; fails the current test
    // when none can be had.
    CHeadlessGl(int width, int height) : m_width(width), m_height(height)
    {
        std::string error;
        m_context = CEglContext::CreateHeadless(width, height, error);
        if (!m_context) {
            ADD_FAILURE() << "no headless OpenGL: " << error;
            return;
        }
        if (!m_context->MakeCurrent()) ADD_FAILURE() << "cannot bind the headless context";
    }
    bool Ok() const { return m_context != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Reads the whole frame; Pixel() then looks up window coordinates with
    // the origin at the bottom-left, as OpenGL counts them.
    void Read()
    {
        m_pixels.assign(static_cast<std::size_t>(m_width) * m_height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    SPixel Pixel(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * m_width + x) * 4;
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2], m_pixels[i + 3]};
    }
    // Number of pixels in the rectangle [x0, x1) x [y0, y1) that differ from
    // the colour by more than the tolerance in any channel.
    int CountDiffering(int x0, int y0, int x1, int y1, SPixel colour, int tolerance = 8) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const SPixel p = Pixel(x, y);
                if (std::abs(p.r - colour.r) > tolerance || std::abs(p.g - colour.g) > tolerance ||
                    std::abs(p.b - colour.b) > tolerance) {
                    ++count;
                }
            }
        }
        return count;
    }
    const std::vector<std::uint8_t>& Pixels() const { return m_pixels; }

private:
    int m_width;
    int m_height;
    std::unique_ptr<CEglContext> m_context;
    std::vector<std::uint8_t> m_pixels;
};
