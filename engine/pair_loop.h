// The pair loop's code, shared by the instruction-set variants
// (pair_loop_x86.cpp compiles it for AVX-512, AVX2 + FMA and baseline x86-64,
// pair_loop_portable.cpp once for any other processor, WebAssembly among
// them); gravity_kernel.cpp picks one at run time. The loops are written so
// that the compiler vectorises them (`omp simd` with -fopenmp-simd, no calls,
// selects instead of branches). Every variant gives the same bits: the sums
// run in eight fixed lanes whatever the vector width, and nothing is
// contracted into fused multiply-adds except where the result is exact.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/gravity_kernel.h"
#include "model/portable_math.h"

namespace pair_loop {

// The bits of one value as another type (std::bit_cast, which not every
// standard library of ours has).
template <class To, class From>
[[gnu::always_inline]] inline To BitCast(const From& from)
{
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}


// ---------------------------------------------------------------------------
// x^e as exp(e log x), with log x carried in two parts and the product with e
// formed exactly, so that the result is good to a few units in the last
// place. Valid for normal positive finite x when |e log x| <= 700; the caller
// checks that and falls back to std::pow otherwise.

constexpr double Ln2Hi = 6.93147180369123816490e-01;  // low 21 bits zero: n Ln2Hi is exact
constexpr double Ln2Lo = 1.90821492927058770002e-10;
constexpr double InvLn2 = 1.44269504088896338700e+00;
constexpr double Sqrt2 = 1.41421356237309514547e+00;
constexpr double Two52 = 4503599627370496.0;
constexpr double RoundMagic = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
constexpr double PowYLimit = 700.0;                 // |e log x| beyond this takes std::pow
constexpr double MaxFinite = std::numeric_limits<double>::max();

struct SSplitExponent {
    double e = 2.0;
    double high = 2.0;  // Dekker split of e: high + low == e, high with 26 bits
    double low = 0.0;
};

inline SSplitExponent SplitExponent(double e)
{
    const double c = 134217729.0 * e;  // 2^27 + 1
    SSplitExponent s;
    s.e = e;
    s.high = c - (c - e);
    s.low = e - s.high;
    return s;
}

template <bool Fma>
[[gnu::always_inline]] inline double PowCore(double x, const SSplitExponent& ex, double& yHigh)
{
    const std::uint64_t bits = BitCast<std::uint64_t>(x);
    // Binary exponent as a double, and the mantissa m in [sqrt(1/2), sqrt(2)).
    const double rawK = BitCast<double>((bits >> 52) | 0x4330000000000000ULL) - Two52 - 1023.0;
    double m = BitCast<double>((bits & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL);
    const bool high = m > Sqrt2;
    m = high ? m * 0.5 : m;
    const double k = high ? rawK + 1.0 : rawK;

    // log m = log(1 + f) = 2 atanh(s), s = f / (2 + f), |s| < 0.1716.
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double series =
        z * (2.0 / 3 + z * (2.0 / 5 + z * (2.0 / 7 + z * (2.0 / 9 + z * (2.0 / 11 + z * (2.0 / 13 +
        z * (2.0 / 15 + z * (2.0 / 17 + z * (2.0 / 19 + z * (2.0 / 21 + z * (2.0 / 23)))))))))));
    const double halfSquare = 0.5 * f * f;
    const double logM = f - (halfSquare - s * (halfSquare + series));

    // log x = high + low.
    const double a = k * Ln2Hi;
    const double b = logM + k * Ln2Lo;
    const double logHigh = a + b;
    const double logLow = (a - logHigh) + b;

    // y = e log x, the product made exact with a fused multiply-add or a
    // Dekker split.
    const double yh = ex.e * logHigh;
    double productError;
    if constexpr (Fma) {
        productError = __builtin_fma(ex.e, logHigh, -yh);
    } else {
        const double c = 134217729.0 * logHigh;
        const double lh = c - (c - logHigh);
        const double ll = logHigh - lh;
        productError = ((ex.high * lh - yh) + ex.high * ll + ex.low * lh) + ex.low * ll;
    }
    const double yl = productError + ex.e * logLow;
    yHigh = yh;

    // exp(yh + yl) = 2^n exp(t), |t| <= 0.35.
    const double shifted = yh * InvLn2 + RoundMagic;
    const double n = shifted - RoundMagic;
    const double t = ((yh - n * Ln2Hi) - n * Ln2Lo) + yl;
    const double p =
        1.0 + t * (1.0 + t * (1.0 / 2 + t * (1.0 / 6 + t * (1.0 / 24 + t * (1.0 / 120 + t * (1.0 / 720 +
        t * (1.0 / 5040 + t * (1.0 / 40320 + t * (1.0 / 362880 + t * (1.0 / 3628800 +
        t * (1.0 / 39916800 + t * (1.0 / 479001600 + t * (1.0 / 6227020800.0)))))))))))));
    const std::uint64_t nBits = BitCast<std::uint64_t>(shifted) - BitCast<std::uint64_t>(RoundMagic);
    const double scale = BitCast<double>((nBits + 1023) << 52);
    return p * scale;
}

// ---------------------------------------------------------------------------
// The pair loop. Mode 0: exponent 2. Mode 1: any exponent with PowCore.
// Mode 2: any exponent with PortablePow (not vectorised; the fallback for
// values outside PowCore's range). Returns false when mode 1 met a pair it
// cannot handle; the sums are then incomplete and the caller starts over.
//
// The vector modes run each row from a multiple of LaneBlock to the padded
// end of the arrays, with the lanes outside i < j < n masked off: every
// vector is full, which matters for small systems.

// The smallest r2 whose square root is not near zero: sqrt(r2) < NEAR_ZERO
// exactly when r2 < this (the square root is monotonic and correctly rounded).
inline double NearZeroSquare()
{
    static const double threshold = [] {
        double v = NEAR_ZERO * NEAR_ZERO;
        while (std::sqrt(v) >= NEAR_ZERO) v = std::nextafter(v, 0.0);
        while (std::sqrt(v) < NEAR_ZERO) v = std::nextafter(v, 1.0);
        return v;
    }();
    return threshold;
}

struct SLoopConstants {
    double G;
    double Exponent;
    double ReachScale;
    double Scale;
    double NearZeroSquare;
};

// The weight w of one pair, G / r^(e + 1), so that the force on either body
// is w d times the other's mass; 0 for a masked or skipped pair.
template <int Mode, bool SkipOverlapping, bool Fma>
[[gnu::always_inline]] inline double PairWeight(double dx, double dy, double dz, double reachSum, bool masked,
                                                const SLoopConstants& k, const SSplitExponent& ex, double& unsafe)
{
    const double r2 = dx * dx + dy * dy + dz * dz;
    bool skip = masked;
    double w;
    if constexpr (Mode == 1 && !SkipOverlapping) {
        // r^e r as r2^((e + 1) / 2): no square root needed.
        skip = skip | (r2 < k.NearZeroSquare);  // coincident bodies exert no force
        double yHigh;
        w = k.G * PowCore<Fma>(r2, ex, yHigh);
        const bool inRange = (r2 <= MaxFinite) & (yHigh <= PowYLimit) & (yHigh >= -PowYLimit);
        unsafe += (!skip & !inRange) ? 1.0 : 0.0;
    } else {
        const double r = std::sqrt(r2);
        skip = skip | (r < NEAR_ZERO);  // coincident bodies exert no force; NaN is not near zero
        if constexpr (SkipOverlapping) skip = skip | (k.ReachScale * reachSum > r * k.Scale);
        if constexpr (Mode == 0) {
            w = k.G / (r2 * r);
        } else if constexpr (Mode == 1) {
            double yHigh;
            w = k.G * PowCore<Fma>(r2, ex, yHigh);
            const bool inRange = (r2 <= MaxFinite) & (yHigh <= PowYLimit) & (yHigh >= -PowYLimit);
            unsafe += (!skip & !inRange) ? 1.0 : 0.0;
        } else {
            w = k.G / (PortablePow(r, k.Exponent) * r);
        }
    }
    return skip ? 0.0 : w;
}

// Rows are taken two at a time, so that every body j read and every
// acceleration of j updated serves two pairs. The accelerations are summed
// without the sign of their own body's mass (the sign is the same in every
// term of a body) and multiplied by it at the end.
//
// A row's sums are kept in Lanes partial sums, lane l taking the columns j
// with j % Lanes == l in increasing j, and the lanes are added in one fixed
// order at the end of the row: the order of every addition is set by the
// code, not by the vector width, so AVX-512, AVX2, SSE2 and WebAssembly
// give the same bits.
constexpr std::size_t Lanes = SGravityBodies::LaneBlock;

struct SLaneSums {
    double v[Lanes] = {};
    double Total() const { return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7])); }
};
static_assert(Lanes == 8, "SLaneSums::Total adds eight lanes");

template <int Mode, bool SkipOverlapping, bool Fma>
[[gnu::always_inline]] inline bool PairLoop(SGravityBodies& bodies, const SPairParameters& p,
                                            const SSplitExponent& ex)
{
    const std::size_t n = bodies.count;
    const std::size_t padded = bodies.x.size();
    const double* __restrict x = bodies.x.data();
    const double* __restrict y = bodies.y.data();
    const double* __restrict z = bodies.z.data();
    const double* __restrict mass = bodies.mass.data();
    const double* __restrict sign = bodies.sign.data();
    const double* __restrict reach = bodies.reach.data();
    double* __restrict ax = bodies.ax.data();
    double* __restrict ay = bodies.ay.data();
    double* __restrict az = bodies.az.data();
    const SLoopConstants k{p.G, p.Exponent, p.ReachScale, p.Scale, NearZeroSquare()};

    for (std::size_t j = 0; j < padded; ++j) ax[j] = ay[j] = az[j] = 0.0;

    for (std::size_t a = 0; a < n; a += 2) {
        const bool hasB = a + 1 < n;
        const std::size_t b = hasB ? a + 1 : a;
        const std::size_t lastMaskedB = hasB ? b : padded;  // row b takes j > lastMaskedB
        const double xa = x[a], ya = y[a], za = z[a], ma = mass[a], reachA = reach[a];
        const double xb = x[b], yb = y[b], zb = z[b], mb = hasB ? mass[b] : 0.0, reachB = reach[b];
        SLaneSums sax, say, saz, sbx, sby, sbz, unsafe;
        const std::size_t first = (a + 1) & ~(Lanes - 1);
        for (std::size_t block = first; block < padded; block += Lanes) {
#pragma omp simd
            for (std::size_t l = 0; l < Lanes; ++l) {
                const std::size_t j = block + l;
                const bool outside = j >= n;
                const double dxa = x[j] - xa, dya = y[j] - ya, dza = z[j] - za;
                const double dxb = x[j] - xb, dyb = y[j] - yb, dzb = z[j] - zb;
                const double wa = PairWeight<Mode, SkipOverlapping, Fma>(dxa, dya, dza, reach[j] + reachA,
                                                                         (j <= a) | outside, k, ex, unsafe.v[l]);
                const double wb = PairWeight<Mode, SkipOverlapping, Fma>(
                    dxb, dyb, dzb, reach[j] + reachB, (j <= lastMaskedB) | outside, k, ex, unsafe.v[l]);
                const double fxa = wa * dxa, fya = wa * dya, fza = wa * dza;
                const double fxb = wb * dxb, fyb = wb * dyb, fzb = wb * dzb;
                const double mj = mass[j];
                sax.v[l] += mj * fxa;
                say.v[l] += mj * fya;
                saz.v[l] += mj * fza;
                sbx.v[l] += mj * fxb;
                sby.v[l] += mj * fyb;
                sbz.v[l] += mj * fzb;
                ax[j] -= ma * fxa + mb * fxb;
                ay[j] -= ma * fya + mb * fyb;
                az[j] -= ma * fza + mb * fzb;
            }
        }
        if (unsafe.Total() != 0.0) return false;
        ax[a] += sax.Total();
        ay[a] += say.Total();
        az[a] += saz.Total();
        if (hasB) {
            ax[b] += sbx.Total();
            ay[b] += sby.Total();
            az[b] += sbz.Total();
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        ax[j] *= sign[j];
        ay[j] *= sign[j];
        az[j] *= sign[j];
    }
    return true;
}

// Small systems with exponent 2: pair after pair without vectors, which
// costs less than filling vectors and summing their lanes.
template <bool SkipOverlapping>
[[gnu::always_inline]] inline void SmallPairLoop(SGravityBodies& bodies, const SPairParameters& p)
{
    const std::size_t n = bodies.count;
    const double* x = bodies.x.data();
    const double* y = bodies.y.data();
    const double* z = bodies.z.data();
    const double* mass = bodies.mass.data();
    const double* reach = bodies.reach.data();
    double* ax = bodies.ax.data();
    double* ay = bodies.ay.data();
    double* az = bodies.az.data();
    for (std::size_t j = 0; j < n; ++j) ax[j] = ay[j] = az[j] = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double sx = 0.0, sy = 0.0, sz = 0.0;
        for (std::size_t j = i + 1; j < n; ++j) {
            const double dx = x[j] - x[i], dy = y[j] - y[i], dz = z[j] - z[i];
            const double r2 = dx * dx + dy * dy + dz * dz;
            const double r = std::sqrt(r2);
            bool skip = r < NEAR_ZERO;
            if constexpr (SkipOverlapping) skip = skip | (p.ReachScale * (reach[j] + reach[i]) > r * p.Scale);
            const double w = skip ? 0.0 : p.G / (r2 * r);
            const double fx = w * dx, fy = w * dy, fz = w * dz;
            sx += mass[j] * fx;
            sy += mass[j] * fy;
            sz += mass[j] * fz;
            ax[j] -= mass[i] * fx;
            ay[j] -= mass[i] * fy;
            az[j] -= mass[i] * fz;
        }
        ax[i] += sx;
        ay[i] += sy;
        az[i] += sz;
    }
    for (std::size_t j = 0; j < n; ++j) {
        ax[j] *= bodies.sign[j];
        ay[j] *= bodies.sign[j];
        az[j] *= bodies.sign[j];
    }
}

constexpr std::size_t SmallSystem = 16;  // bodies; below this the scalar loop wins

template <bool SkipOverlapping, bool Fma>
[[gnu::always_inline]] inline void RunPairs(SGravityBodies& bodies, const SPairParameters& p)
{
    if (p.Exponent == 2.0 && bodies.count <= SmallSystem) {
        SmallPairLoop<SkipOverlapping>(bodies, p);
        return;
    }
    if (p.Exponent == 2.0) {
        PairLoop<0, SkipOverlapping, Fma>(bodies, p, SSplitExponent());
        return;
    }
    if (std::isfinite(p.Exponent) && std::fabs(p.Exponent) <= 1024.0) {
        // r^e r = (r^2)^((e + 1) / 2); the force divides by it.
        if (PairLoop<1, SkipOverlapping, Fma>(bodies, p, SplitExponent(-0.5 * (p.Exponent + 1.0)))) return;
    }
    PairLoop<2, SkipOverlapping, Fma>(bodies, p, SSplitExponent());
}

template <bool Fma>
[[gnu::always_inline]] inline void Run(SGravityBodies& bodies, const SPairParameters& p)
{
    if (p.SkipOverlapping)
        RunPairs<true, Fma>(bodies, p);
    else
        RunPairs<false, Fma>(bodies, p);
}

// Blocks of 64 candidates are tested in vector form; a block with a hit is
// searched again one by one.
[[gnu::always_inline]] inline std::size_t FindCandidate(const SGravityBodies& bodies, std::size_t i,
                                                        std::size_t from, std::size_t to, double reachScale,
                                                        double scale)
{
    const double* __restrict x = bodies.x.data();
    const double* __restrict y = bodies.y.data();
    const double* __restrict z = bodies.z.data();
    const double* __restrict reach = bodies.reach.data();
    const double xi = x[i], yi = y[i], zi = z[i], reachI = reach[i];
    auto mayTouch = [&](std::size_t j) {
        const double dx = x[j] - xi, dy = y[j] - yi, dz = z[j] - zi;
        const double distance = std::sqrt(dx * dx + dy * dy + dz * dz) * scale;
        return reachScale * (reach[j] + reachI) > distance - std::fabs(distance) * 1e-12;
    };
    for (std::size_t start = from; start < to; start += 64) {
        const std::size_t end = std::min(start + 64, to);
        double hits = 0.0;
#pragma omp simd reduction(+ : hits)
        for (std::size_t j = start; j < end; ++j) hits += mayTouch(j) ? 1.0 : 0.0;
        if (hits == 0.0) continue;
        for (std::size_t j = start; j < end; ++j)
            if (mayTouch(j)) return j;
    }
    return to;
}

// One variant: the pair loop and the overlap prefilter compiled for one
// instruction set.
struct SVariant {
    void (*run)(SGravityBodies&, const SPairParameters&);
    std::size_t (*find)(const SGravityBodies&, std::size_t, std::size_t, std::size_t, double, double);
    const char* name;
};

// The best variant this processor runs.
SVariant BestVariant();
// The variant of that name, when this build has it and the processor runs it.
bool VariantNamed(const char* name, SVariant& variant);

}  // namespace pair_loop
