// The planes and field pictures inside a whole frame of the scene renderer.
#include <gtest/gtest.h>

#include "tests/render/scene_fixture.h"

namespace {

// Adds the predicate's bool as 0 or 1 over every pixel of the last frame rendered.
int CountPixels(const CHeadlessGl& gl, bool (*match)(const SPixel&))
{
    int count = 0;
    for (int y = 0; y < gl.Height(); ++y)
        for (int x = 0; x < gl.Width(); ++x) count += match(gl.Pixel(x, y));
    return count;
}

// The floor of 40 keeps a black background out. The channels must lie within 8 of red: (100, 105,
// 98) passes, (100, 110, 100) does not.
bool IsGrey(const SPixel& p) { return p.r > 40 && std::abs(p.r - p.g) < 8 && std::abs(p.r - p.b) < 8; }
bool IsBlue(const SPixel& p) { return p.b > 60 && p.r < 30 && p.g < 30; }

TEST(EnvironmentPass, DrawsTheSolarPlanesAndTheChosenFieldPicture)
{
    CSceneFixture scene(320, 240);
    ASSERT_TRUE(scene.Gl.Ok());
    scene.Document.EnvironmentSettings.AddDefaultSolarPlanes();
    scene.AddPlanet(CVector3D(0, 0, 0), 0.0, GreenMaterial);
    scene.Render();
    // The rim of the default disk, radius 10 in the xy plane, on the +x axis.
    const CVector3D eye(15, 15, 15);
    int x = 0, y = 0;
    // The point is about 9.995 from the origin, just inside the rim. The 3x3 search below allows
    // for a pixel of rounding either way.
    ASSERT_TRUE(scene.Predict(eye, CVector3D(), CVector3D(9.99, 0.3, 0), x, y));
    bool rim = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) rim = rim || IsGrey(scene.Gl.Pixel(x + dx, y + dy));
    EXPECT_TRUE(rim);
    const int grey = CountPixels(scene.Gl, IsGrey);
    EXPECT_GT(grey, 500);
    // No blue before a field picture is chosen, so blue found below comes from that picture.
    EXPECT_EQ(CountPixels(scene.Gl, IsBlue), 0);

    // Kind 2 is in neither list, since its contours take the planets' colours and not blue.
    for (int kind : {1, 3, 4}) {
        scene.Document.EnvironmentSettings.FieldVisualizationType = kind;
        scene.Render();
        EXPECT_GT(CountPixels(scene.Gl, IsBlue), 30) << "kind " << kind;
    }
    // Values outside the known kinds, here 5 and -1, must draw no field, just like 0. Coming after
    // the kinds that draw, this also shows that no blue is left over from an earlier frame.
    for (int kind : {0, 5, -1}) {
        scene.Document.EnvironmentSettings.FieldVisualizationType = kind;
        scene.Render();
        EXPECT_EQ(CountPixels(scene.Gl, IsBlue), 0) << "kind " << kind;
    }
}

}  // namespace
