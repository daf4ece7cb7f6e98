// The pair loop for x86-64: AVX-512, AVX2 + FMA and the baseline (SSE2),
// chosen by what the processor has. All three give the same bits.
#include <string_view>

#include "engine/pair_loop.h"

namespace pair_loop {
namespace {

// Run and FindCandidate are always_inline, so their loops are built inside this function with its
// target's instructions; the attribute must stay on the function that calls them.
__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma,prefer-vector-width=512")))
void RunAvx512(SGravityBodies& bodies, const SPairParameters& p)
{
    // Fma true takes the rounding error of e log x from one fused multiply-add, which gives the
    // same exact error term as the Dekker split.
    Run<true>(bodies, p);
}

__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma,prefer-vector-width=512")))
std::size_t FindAvx512(const SGravityBodies& b, std::size_t i, std::size_t from, std::size_t to, double rs, double s)
{
    return FindCandidate(b, i, from, to, rs, s);
}

__attribute__((target("avx2,fma")))
void RunAvx2(SGravityBodies& bodies, const SPairParameters& p)
{
    Run<true>(bodies, p);
}

__attribute__((target("avx2,fma")))
std::size_t FindAvx2(const SGravityBodies& b, std::size_t i, std::size_t from, std::size_t to, double rs, double s)
{
    return FindCandidate(b, i, from, to, rs, s);
}

void RunBaseline(SGravityBodies& bodies, const SPairParameters& p)
{
    // Without FMA the product error comes from the Dekker split, using plain multiplications and
    // additions.
    Run<false>(bodies, p);
}

std::size_t FindBaseline(const SGravityBodies& b, std::size_t i, std::size_t from, std::size_t to, double rs,
                         double s)
{
    return FindCandidate(b, i, from, to, rs, s);
}

bool Has(std::string_view name)
{
    __builtin_cpu_init();
    if (name == "baseline") return true;
    // The avx2 functions are compiled with both features enabled, so AVX2 alone is not enough to
    // pick them.
    if (name == "avx2") return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (name == "avx512")
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl");
    return false;
}

}  // namespace

SVariant BestVariant()
{
    // Widest first: a processor with AVX-512 normally passes the avx2 test too, so the reverse
    // order would hide this variant.
    if (Has("avx512")) return {RunAvx512, FindAvx512, "avx512"};
    if (Has("avx2")) return {RunAvx2, FindAvx2, "avx2"};
    return {RunBaseline, FindBaseline, "baseline"};
}

bool VariantNamed(const char* name, SVariant& variant)
{
    const std::string_view n = name;
    // An unknown name and an unsupported instruction set both end here, before variant is written,
    // so the caller's current choice survives.
    if (!Has(n)) return false;
    if (n == "avx512")
        variant = {RunAvx512, FindAvx512, "avx512"};
    else if (n == "avx2")
        variant = {RunAvx2, FindAvx2, "avx2"};
    else
        variant = {RunBaseline, FindBaseline, "baseline"};
    return true;
}

}  // namespace pair_loop
