/*
 * Returns NaN for every x, by way of 0/0 when x is finite.
 */
#include "libm.h"

double zelmora_k_math_invalid(double x)
{
	return (x - x) / (x - x);
}
