/*
 * Hands on the sign with 2^-767, whose square underflows to zero.
 */
#include "libm.h"

double zelmora_k_math_uflow(uint32_t sign)
{
	return zelmora_k_math_xflow(sign, 0x1p-767);
}
