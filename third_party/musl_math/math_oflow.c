/*
 * Hands on the sign with 2^769, whose square overflows a double.
 */
#include "libm.h"

double zelmora_k_math_oflow(uint32_t sign)
{
	return zelmora_k_math_xflow(sign, 0x1p769);
}
