// The vectorised pair loop against the one-pair-at-a-time force law, for
// every instruction-set variant the processor has.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/gravity_kernel.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/pair_loop_variants.h"

namespace {

// The sum of the absolute components is never less than the vector's length, and it takes no
// squares that could overflow or underflow. That is precise enough for a tolerance.
double Size(const CVector3D& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

// Accelerations exactly as the force law states them, pair by pair.
// scale[i] receives the sum of the lengths of planet i's terms, the size
// against which summation order makes a difference.
std::vector<CVector3D> ReferenceAccelerations(SEngineFixture& f, std::vector<double>& scale)
{
    CPlanetArray& planets = f.Document.Planets;
    const std::size_t n = planets.GetSize();
    std::vector<std::size_t> massive, massless;
    // A negative mass counts as massive here; only a mass of exactly zero goes to the other list.
    // Both lists keep the planets' order.
    for (std::size_t i = 0; i < n; ++i) (planets[i].Mass == 0.0 ? massless : massive).push_back(i);
    std::vector<CVector3D> out(n);
    scale.assign(n, 0.0);
    for (std::size_t a = 0; a < massive.size(); ++a) {
        // Starting at a + 1 visits each pair once; the one force is then added to planet i and
        // subtracted from planet j.
        for (std::size_t b = a + 1; b < massive.size(); ++b) {
            const std::size_t i = massive[a], j = massive[b];
            const CVector3D force = f.Engine.PairForce(planets[i], planets[j]);
            // The divisor is the absolute mass, so dividing never flips the force's direction,
            // even for a negative mass. It cannot be zero, because massless planets are not in
            // this list.
            out[i] += force * (1.0 / std::fabs(planets[i].Mass));
            out[j] -= force * (1.0 / std::fabs(planets[j].Mass));
            scale[i] += Size(force) / std::fabs(planets[i].Mass);
            scale[j] += Size(force) / std::fabs(planets[j].Mass);
        }
    }
    // Massless planets feel the massive ones but exert nothing, on them or on each other. Their
    // acceleration is the field itself, as there is no mass to divide a force by.
    for (std::size_t m : massless) {
        for (std::size_t j : massive) {
            // Under collision type 2, a massive planet that overlaps the massless one adds nothing
            // to its field. Under the other types it still counts.
            if (f.Document.SimulationSettings.CollisionType == 2 && f.Engine.Overlap(planets[m], planets[j], false))
                continue;
            const CVector3D field = f.Engine.FieldAt(planets[m].CurrentPosition(), planets[j]);
            out[m] += field;
            scale[m] += Size(field);
        }
    }
    return out;
}

void FillRandom(SEngineFixture& f, int count, double spread, unsigned seed)
{
    // A generator seeded anew on each call makes the same arguments give the same planets, which
    // the tests rely on when they build a system again for another variant.
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < count; ++i) {
        double mass = 1.0 + unit(random);
        if (i % 7 == 3) mass = -mass;  // some negative masses
        // This comes after the sign change and wins over it: planet 38 meets both conditions and
        // ends up massless. With 9 planets, number 3 is negative and number 5 massless; with 1 or
        // 2 planets there is neither.
        if (i % 11 == 5) mass = 0.0;   // some massless planets
        CVector3D p(unit(random), unit(random), unit(random));
        if (i % 13 == 6) p = f.Planet(0).CurrentPosition();  // coincident with planet 0
        f.AddPlanet(mass, p * spread, {}, 0.05 * (1.0 + unit(random)));
    }
}

struct SKernelCase {
    double exponent;
    int collisionType;
    bool trueRadii;
    // Factor on the drawn coordinates. Planet sizes stay below 0.1 whatever it is, so a larger
    // spread makes overlaps rarer.
    double spread;
};

class PairLoopTest : public ::testing::TestWithParam<SKernelCase> {};

// Expects a fresh fixture, since the planets are added to those it already holds.
void SetUpCase(SEngineFixture& f, const SKernelCase& c, int count, unsigned seed)
{
    f.Document.SimulationSettings.DistanceExponent = c.exponent;
    f.Document.SimulationSettings.CollisionType = c.collisionType;
    f.Document.SimulationSettings.CollisionsUseTrueRadii = c.trueRadii;
    f.Document.DrawingSettings.SetSolarSystemScale(1.5);
    FillRandom(f, count, c.spread, seed);
}

TEST_P(PairLoopTest, AgreesWithTheForceLawInEveryVariant)
{
    const SKernelCase& c = GetParam();
    // Must live as long as the engine is being run: Next switches the pair loop for the whole
    // process, and the destructor puts the earlier choice back.
    CPairLoopVariants variants;
    while (variants.Next()) {
        const std::string variant = variants.Current();
        // One planet has no pair and two have a single one. 9 and 37 are not multiples of 2, 4 or
        // 8, so they do not divide evenly into vectors of any width.
        for (int count : {1, 2, 9, 37}) {
            SEngineFixture f;
            SetUpCase(f, c, count, 7u + static_cast<unsigned>(count));
            std::vector<double> scale;
            const std::vector<CVector3D> expected = ReferenceAccelerations(f, scale);
            CVector3DArray out;
            f.Engine.ComputeAccelerations(out);
            ASSERT_EQ(out.GetSize(), expected.size());
            // The tolerance follows the size of the terms and not that of their sum, because
            // rounding errors do. If terms of 1000000 and -999999 nearly cancel to 1, it is still
            // about 2e-8.
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const std::string what = variant + " n=" + std::to_string(count) + " planet " +
                                         std::to_string(i);
                // Below about 1e-290 the terms lose digits as subnormal numbers.
                ExpectNear(out[i], expected[i], 1e-14 * scale[i] + 1e-290, what);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PairLoopTest,
                         ::testing::Values(SKernelCase{2.0, 2, false, 3.0}, SKernelCase{2.0, 3, false, 3.0},
                                           SKernelCase{2.0, 2, true, 1.0}, SKernelCase{1.5, 2, false, 3.0},
                                           SKernelCase{1.5, 3, false, 3.0}, SKernelCase{3.0, 2, true, 2.0},
                                           SKernelCase{-1.0, 3, false, 3.0}, SKernelCase{0.25, 2, false, 50.0},
                                           // beyond the vector power's range: the std::pow fallback
                                           SKernelCase{101.0, 3, false, 1000.0}));

// The variants differ in vector width (8, 4 or 2 lanes of doubles) and in the
// use of fused multiply-adds, and still give the same bits: the sums run in a
// fixed order, and nothing is fused that would round differently. A system
// thus gives the same numbers on every processor and on WebAssembly.
TEST_P(PairLoopTest, EveryVariantGivesTheSameBits)
{
    const SKernelCase& c = GetParam();
    for (int count : {9, 37, 130}) {
        std::vector<double> first;
        std::string firstVariant;
        CPairLoopVariants variants;
        while (variants.Next()) {
            // Every variant gets a newly built system from the same seed, so nothing an earlier
            // run left behind can cause a difference.
            SEngineFixture f;
            SetUpCase(f, c, count, 11u + static_cast<unsigned>(count));
            CVector3DArray out;
            f.Engine.ComputeAccelerations(out);
            std::vector<double> bits;
            for (std::size_t i = 0; i < out.GetSize(); ++i)
                bits.insert(bits.end(), {out[i].x, out[i].y, out[i].z});
            // The first variant run for this count becomes the standard for the later ones. An
            // empty name marks that none has run yet.
            if (firstVariant.empty()) {
                first = bits;
                firstVariant = variants.Current();
                continue;
            }
            // Checked with ASSERT because the loop below indexes both vectors by the size of one.
            ASSERT_EQ(bits.size(), first.size());
            // The bytes are compared because == would take 0.0 and -0.0 as equal.
            for (std::size_t k = 0; k < bits.size(); ++k)
                ASSERT_EQ(std::memcmp(&bits[k], &first[k], sizeof(double)), 0)
                    << variants.Current() << " against " << firstVariant << ", n=" << count << ", value " << k
                    << ": " << bits[k] << " and " << first[k];
        }
    }
}

TEST(VectorPow, WithinAFewUnitsInTheLastPlace)
{
    std::mt19937_64 random(99);
    // Drawing the logarithm spreads the bases evenly over magnitudes, from about 1e-26 to 1e26.
    // Drawing the base itself would leave hardly any small ones.
    std::uniform_real_distribution<double> logBase(-60.0, 60.0);
    std::uniform_real_distribution<double> exponent(-6.0, 6.0);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const double x = std::exp(logBase(random));
        const double e = exponent(random);
        // Within this limit the power stays a normal double: exp(700) is about 1e304 and exp(-700)
        // about 1e-304. So expected is finite and not zero when the error is divided by it.
        if (std::fabs(e * std::log(x)) > 700.0) continue;
        const double expected = std::pow(x, e);
        const double error = std::fabs(VectorPow(x, e) - expected) / expected;
        worst = std::max(worst, error);
    }
    // The bound is four times the double epsilon, 2^-52, on the largest relative error of all
    // draws.
    EXPECT_LT(worst, 4 * 2.220446049250313e-16);
    // The exponent 1 must give the base back almost exactly, for very small and very large bases
    // too. For 1.0 the tolerance admits the next double above, 1 + 2.22e-16, but not the one after
    // it.
    for (double x : {1.0, 2.0, 0.5, 1.4142135623730951, 1e-13, 1e300})
        EXPECT_NEAR(VectorPow(x, 1.0), x, 2.3e-16 * x) << x;
    // No tolerance here: a power of one has to be exactly one.
    EXPECT_EQ(VectorPow(1.0, 123.0), 1.0);
}

}  // namespace
