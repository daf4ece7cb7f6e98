// The pair loop for processors without x86's variants (WebAssembly among
// them): one variant, "baseline", with whatever vectors the compiler targets.
// It gives the same bits as the x86 variants.
#include <string_view>

#include "engine/pair_loop.h"

namespace pair_loop {
namespace {

void RunBaseline(SGravityBodies& bodies, const SPairParameters& p)
{
    Run<false>(bodies, p);
}

std::size_t FindBaseline(const SGravityBodies& b, std::size_t i, std::size_t from, std::size_t to, double rs,
                         double s)
{
    return FindCandidate(b, i, from, to, rs, s);
}

}  // namespace

SVariant BestVariant()
{
    return {RunBaseline, FindBaseline, "baseline"};
}

bool VariantNamed(const char* name, SVariant& variant)
{
    if (std::string_view(name) != "baseline") return false;
    variant = BestVariant();
    return true;
}

}  // namespace pair_loop
