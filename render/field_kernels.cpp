// Built with -fno-math-errno, -fno-trapping-math and -fopenmp-simd (see
// render/CMakeLists.txt): the loops are branch-free, so the square roots and
// divisions run several planets at a time; each function has an AVX2 clone
// chosen at load time. Summing in vector lanes changes only the order in
// which terms are added.
#include "render/field_kernels.h"

#include <cmath>

#include "model/vector3d.h"

// Load-time clones need ELF indirect functions.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define ZELMORA_FIELD_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZELMORA_FIELD_CLONES
#endif

// Adds one inverse-square term per planet: a planet 2 away along x adds 2/8 = 0.25 to that
// component. With a count of 0 the sums stay 0, and potential and within keep their defaults.
ZELMORA_FIELD_CLONES
SFieldSum SumField(const double* px, const double* py, const double* pz, std::size_t count, double x, double y,
                   double z)
{
    double sx = 0.0, sy = 0.0, sz = 0.0;
#pragma omp simd reduction(+ : sx, sy, sz)
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = x - px[i];
        const double dy = y - py[i];
        const double dz = z - pz[i];
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double inverse = 1.0 / d;
        // At d = 0 the inverse is infinite, but this selection replaces it with 0 before it meets
        // dx, where infinity times 0 would give NaN. Computing first and choosing afterwards keeps
        // the loop free of branches.
        const double inverseCube = d < NEAR_ZERO ? 0.0 : inverse * inverse * inverse;
        sx += dx * inverseCube;
        sy += dy * inverseCube;
        sz += dz * inverseCube;
    }
    SFieldSum sum;
    sum.x = sx;
    sum.y = sy;
    sum.z = sz;
    return sum;
}

// Shares the distance and its inverse between both sums, so a caller that needs field and
// potential walks the planets once.
ZELMORA_FIELD_CLONES
SFieldSum SumFieldAndPotential(const double* px, const double* py, const double* pz, std::size_t count, double x,
                               double y, double z)
{
    double sx = 0.0, sy = 0.0, sz = 0.0, sp = 0.0;
#pragma omp simd reduction(+ : sx, sy, sz, sp)
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = x - px[i];
        const double dy = y - py[i];
        const double dz = z - pz[i];
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double inverse = 1.0 / d;
        const double inverseCube = d < NEAR_ZERO ? 0.0 : inverse * inverse * inverse;
        sx += dx * inverseCube;
        sy += dy * inverseCube;
        sz += dz * inverseCube;
        // Leaves out only an exact 0, unlike the field. A planet nearer than NEAR_ZERO but not at
        // the point thus adds a very large potential and no field.
        sp += d == 0.0 ? 0.0 : inverse;
    }
    SFieldSum sum;
    sum.x = sx;
    sum.y = sy;
    sum.z = sz;
    sum.potential = sp;
    return sum;
}

// Turns the own planet into a source and the others into sinks, which makes a line leave one
// planet and run to another. An `own` beyond the last index makes every planet a sink.
ZELMORA_FIELD_CLONES
SFieldSum SumSignedField(const double* px, const double* py, const double* pz, std::size_t count, double x, double y,
                         double z, std::size_t own, double reach)
{
    double sx = 0.0, sy = 0.0, sz = 0.0;
    std::size_t within = 0;
#pragma omp simd reduction(+ : sx, sy, sz, within)
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = x - px[i];
        const double dy = y - py[i];
        const double dz = z - pz[i];
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double inverse = 1.0 / d;
        const double sign = i == own ? 1.0 : -1.0;
        const double weight = d < NEAR_ZERO ? 0.0 : sign * inverse * inverse * inverse;
        sx += dx * weight;
        sy += dy * weight;
        sz += dz * weight;
        // Counted whatever the weight, so a planet exactly at the point adds no field but still
        // registers as a hit. A count can be summed across vector lanes, whereas finding the first
        // index would need an early exit; FieldLineDirection does that search itself.
        within += d < reach ? 1 : 0;
    }
    SFieldSum sum;
    sum.x = sx;
    sum.y = sy;
    sum.z = sz;
    sum.within = within;
    return sum;
}
