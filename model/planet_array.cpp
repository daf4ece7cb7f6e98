/*
 * Finds the largest absolute mass in one pass; masses -5 and 3 give 5.
 */
#include "model/planet_array.h"

#include <cmath>

void CPlanetArray::UpdateLargestAbsMass()
{
    LargestAbsMass = 0.0;
    for (const CPlanet& planet : *this) {
        const double m = std::fabs(planet.Mass);
        if (m > LargestAbsMass) LargestAbsMass = m;
    }
}
