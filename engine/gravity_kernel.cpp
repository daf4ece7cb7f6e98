// The pair loop's entry points: the variant for this processor is picked
// once, at first use (engine/pair_loop.h has the loop itself).
#include "engine/gravity_kernel.h"

#include "engine/pair_loop.h"

namespace {

pair_loop::SVariant& Variant()
{
    static pair_loop::SVariant variant = pair_loop::BestVariant();
    return variant;
}

}  // namespace

void AccumulatePairAccelerations(SGravityBodies& bodies, const SPairParameters& parameters)
{
    Variant().run(bodies, parameters);
}

std::size_t FindOverlapCandidate(const SGravityBodies& bodies, std::size_t i, std::size_t from, std::size_t to,
                                 double reachScale, double scale)
{
    return Variant().find(bodies, i, from, to, reachScale, scale);
}

double VectorPow(double x, double e)
{
    double yHigh;
    return pair_loop::PowCore<false>(x, pair_loop::SplitExponent(e), yHigh);
}

const char* PairLoopVariant()
{
    return Variant().name;
}

bool SetPairLoopVariant(const char* name)
{
    return pair_loop::VariantNamed(name, Variant());
}
