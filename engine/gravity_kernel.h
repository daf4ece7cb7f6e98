// The pair loop of the gravity step over structure-of-arrays storage, with
// the vector width chosen at run time (AVX-512, AVX2 + FMA or baseline
// x86-64), and a power function that vectorises.
#pragma once

#include "engine/simulation_engine.h"

struct SPairParameters {
    double G = 1.0;
    double Exponent = 2.0;      // DistanceExponent
    bool SkipOverlapping = false;  // CollisionType 2: overlapping pairs feel no force
    double ReachScale = 1.0;    // the overlap test's T = ReachScale (reach_i + reach_j)
    double Scale = 1.0;         // EffectiveScale: the test's D = r Scale
};

// Sets bodies.ax/ay/az to the acceleration of every body from all others:
// each unordered pair once, the force applied to both with opposite signs.
// The result equals the one-pair-at-a-time rule to double precision, up to
// the order in which the pair terms are summed; that order is fixed, so every
// variant below (and every platform) gives the same bits.
void AccumulatePairAccelerations(SGravityBodies& bodies, const SPairParameters& parameters);

// The first j in [from, to) whose body may touch body i: a prefilter for the
// collision passes, generous by a relative 1e-12 so that it passes every pair
// that the exact overlap test (reach > distance) accepts; `to` when there is
// none. Reads x, y, z and reach (a true or drawn radius); the test's reach is
// reachScale (reach_i + reach_j), its distance |p_j - p_i| scale.
std::size_t FindOverlapCandidate(const SGravityBodies& bodies, std::size_t i, std::size_t from, std::size_t to,
                                 double reachScale, double scale);

// x^e for normal positive finite x and |e| <= 1024, within a few units in the
// last place; used by the vector loop, exposed for tests.
double VectorPow(double x, double e);

// Name of the instruction set the pair loop runs with ("avx512", "avx2", "baseline").
const char* PairLoopVariant();
// Chooses the variant by name (for tests and benchmarks); false, and no
// change, when the name is unknown or the processor lacks its instructions.
bool SetPairLoopVariant(const char* name);
