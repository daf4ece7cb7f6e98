// A headless frame set up as the scene renderer leaves it for the
// environment pass (lighting on with a white global ambient, depth test,
// blending), looking straight at the origin through an orthographic
// projection so that scene units map to pixels simply.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "tests/render/headless_gl.h"

class CPlanesFrame : public CHeadlessGl {
public:
    // size x size pixels showing [-extent, extent] on both screen axes.
    CPlanesFrame(int size, double extent) : CHeadlessGl(size, size), m_extent(extent) {}

    // Clears to black and looks from `eye` (any distance) at the origin.
    void Begin(double eyeX, double eyeY, double eyeZ, double upX = 0, double upY = 0, double upZ = 1)
    {
        glViewport(0, 0, Width(), Height());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-m_extent, m_extent, -m_extent, m_extent, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(eyeX, eyeY, eyeZ, 0, 0, 0, upX, upY, upZ);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_LIGHTING);
        const GLfloat white[] = {1, 1, 1, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    }

    // Pixel of a point given in screen units (origin at the centre).
    SPixel At(double u, double v) const
    {
        return Pixel(ToPixel(u), ToPixel(v));
    }
    int ToPixel(double u) const { return static_cast<int>(std::floor((u / m_extent + 1) * 0.5 * Width())); }
    static bool IsLit(const SPixel& p) { return p.r + p.g + p.b > 60; }
    // Lit within a pixel of the point: an aliased diagonal line's pixels
    // only touch at their corners, and a probe could slip between them.
    bool IsLitNear(double u, double v) const
    {
        const int x = ToPixel(u), y = ToPixel(v);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < Width() && py < Height() && IsLit(Pixel(px, py))) return true;
            }
        return false;
    }

    // Number of dark-to-lit changes met walking n samples along the circle of
    // radius r (screen units) about the centre.
    int CrossingsOnCircle(double r, int n = 8000) const
    {
        int crossings = 0;
        bool previous = IsLitNear(r, 0);
        for (int i = 1; i <= n; ++i) {
            const double angle = 2 * M_PI * i / n;
            const bool lit = IsLitNear(r * std::cos(angle), r * std::sin(angle));
            if (lit && !previous) ++crossings;
            previous = lit;
        }
        return crossings;
    }
    // Number of dark-to-lit changes along the ray at `angle` from r0 to r1.
    int CrossingsOnRay(double angle, double r0, double r1, int n = 4000) const
    {
        int crossings = 0;
        bool previous = true;
        for (int i = 0; i <= n; ++i) {
            const double r = r0 + (r1 - r0) * i / n;
            const bool lit = IsLitNear(r * std::cos(angle), r * std::sin(angle));
            if (lit && !previous) ++crossings;
            previous = lit;
        }
        return crossings;
    }

private:
    double m_extent;
};
