// Clamped cubic knot vectors for the NURBS of curve trails and spline planes.
#pragma once

// Fills count floats for count - 4 control points: four 0s, interior knots
// j / (h + 1) written in pairs with h = (count - 8) / 2, and four 1s written
// last (so with an odd number of points the last pair ends in a 1).
// Example, 7 points: 0 0 0 0 0.4 0.4 0.8 1 1 1 1. Writes nothing below count 4.
void MakeKnotVector(int count, float* out);
