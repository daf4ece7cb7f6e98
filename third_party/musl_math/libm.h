/* The parts of musl's internal libm.h that these functions use, for building
 * them outside musl under names of their own (zelmora_pow and so on), so that
 * every platform computes them with the same operations. Doubles only; the
 * build (CMakeLists.txt) turns floating-point contraction off. */
#ifndef ZELMORA_MUSL_LIBM_H
#define ZELMORA_MUSL_LIBM_H

#include <float.h>
#include <math.h>
#include <stdint.h>

#if FLT_EVAL_METHOD != 0
#error "these functions are built only where double arithmetic is double (FLT_EVAL_METHOD 0)"
#endif

#define hidden

#define WANT_ROUNDING 1
#define WANT_SNAN 0
#define issignaling_inline(x) 0
#define TOINT_INTRINSICS 0

#ifdef __GNUC__
#define predict_true(x) __builtin_expect(!!(x), 1)
#define predict_false(x) __builtin_expect(x, 0)
#else
#define predict_true(x) (x)
#define predict_false(x) (x)
#endif

static inline double eval_as_double(double x)
{
	double y = x;
	return y;
}

static inline double fp_barrier(double x)
{
	volatile double y = x;
	return y;
}

static inline void fp_force_eval(double x)
{
	volatile double y;
	y = x;
}

static inline void fp_force_evalf(float x)
{
	volatile float y;
	y = x;
}

/* Raises the inexact or underflow flag as musl does; nothing reads the flags. */
#define FORCE_EVAL(x) do { \
	if (sizeof(x) == sizeof(float)) fp_force_evalf(x); else fp_force_eval(x); \
} while (0)

#define asuint64(f) ((union{double _f; uint64_t _i;}){f})._i
#define asdouble(i) ((union{uint64_t _i; double _f;}){i})._f

#define EXTRACT_WORDS(hi,lo,d)                    \
do {                                              \
  uint64_t __u = asuint64(d);                     \
  (hi) = __u >> 32;                               \
  (lo) = (uint32_t)__u;                           \
} while (0)

#define GET_HIGH_WORD(hi,d)                       \
do {                                              \
  (hi) = asuint64(d) >> 32;                       \
} while (0)

#define GET_LOW_WORD(lo,d)                        \
do {                                              \
  (lo) = (uint32_t)asuint64(d);                   \
} while (0)

#define INSERT_WORDS(d,hi,lo)                     \
do {                                              \
  (d) = asdouble(((uint64_t)(hi)<<32) | (uint32_t)(lo)); \
} while (0)

#define SET_HIGH_WORD(d,hi)                       \
  INSERT_WORDS(d, hi, (uint32_t)asuint64(d))

#define SET_LOW_WORD(d,lo)                        \
  INSERT_WORDS(d, asuint64(d)>>32, lo)

int    zelmora_k_rem_pio2_large(double*,double*,int,int,int);
int    zelmora_k_rem_pio2(double,double*);
double zelmora_k_sin(double,double,int);
double zelmora_k_cos(double,double);

double zelmora_k_math_xflow(uint32_t, double);
double zelmora_k_math_uflow(uint32_t);
double zelmora_k_math_oflow(uint32_t);
double zelmora_k_math_invalid(double);

double zelmora_pow(double, double);
double zelmora_sin(double);
double zelmora_cos(double);
double zelmora_acos(double);
double zelmora_exp(double);

#endif
