// Running a test once per instruction-set variant of the pair loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gravity_kernel.h"

// Chooses each variant in turn while the object lives and puts back the one
// chosen before when it goes (also when an assertion ends the test early).
// Which variants ran and which this processor lacks is recorded in the test
// report and printed, so that a machine without AVX-512 or AVX2 does not pass
// for one that checked them.
class CPairLoopVariants {
public:
    CPairLoopVariants() : m_original(PairLoopVariant()) {}
    ~CPairLoopVariants()
    {
        SetPairLoopVariant(m_original.c_str());
        std::string ran, lacked;
        for (const std::string& v : m_ran) ran += (ran.empty() ? "" : " ") + v;
        for (const std::string& v : m_lacked) lacked += (lacked.empty() ? "" : " ") + v;
        testing::Test::RecordProperty("pair_loop_variants_ran", ran);
        testing::Test::RecordProperty("pair_loop_variants_lacking", lacked);
        std::printf("pair loop variants run: %s; not on this processor: %s\n", ran.c_str(),
                    lacked.empty() ? "none" : lacked.c_str());
    }
    CPairLoopVariants(const CPairLoopVariants&) = delete;
    CPairLoopVariants& operator=(const CPairLoopVariants&) = delete;

    // Chooses the next variant the processor has; false after the last.
    // The baseline always runs: a test that ran no variant fails.
    bool Next()
    {
        while (m_next < std::size(Names)) {
            const char* name = Names[m_next++];
            if (SetPairLoopVariant(name)) {
                m_ran.push_back(name);
                return true;
            }
            EXPECT_STRNE(name, "baseline") << "the baseline pair loop could not be chosen";
            m_lacked.push_back(name);
        }
        return false;
    }
    const char* Current() const { return m_ran.empty() ? "" : m_ran.back().c_str(); }

private:
    static constexpr const char* Names[] = {"baseline", "avx2", "avx512"};
    std::string m_original;
    std::size_t m_next = 0;
    std::vector<std::string> m_ran, m_lacked;
};
