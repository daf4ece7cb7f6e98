// The sums over all planets behind the field pictures, over positions held
// as separate x, y and z arrays so that the loops vectorise. Pure C++.
#pragma once

#include <cstddef>

struct SFieldSum {
    double x = 0.0;          // sum of weight (point - P) / d^3
    double y = 0.0;
    double z = 0.0;
    double potential = 0.0;  // sum of 1 / d (SumFieldAndPotential only)
    std::size_t within = 0;  // planets closer than the reach (SumSignedField only)
};

// Sum of (point - P) / d^3 over the planets, leaving out those within
// NEAR_ZERO of the point.
SFieldSum SumField(const double* px, const double* py, const double* pz, std::size_t count, double x, double y,
                   double z);

// The same, and the sum of 1 / d over the planets not exactly at the point.
SFieldSum SumFieldAndPotential(const double* px, const double* py, const double* pz, std::size_t count, double x,
                               double y, double z);

// Sum of s (point - P) / d^3 with s = +1 for planet `own` and -1 for all
// others, and the number of planets closer than `reach`.
SFieldSum SumSignedField(const double* px, const double* py, const double* pz, std::size_t count, double x, double y,
                         double z, std::size_t own, double reach);
