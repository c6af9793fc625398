// Everything between including this file and engine/core/Avx2CodeEnd.inl is
// compiled for AVX2 (and not FMA: no product and sum can be contracted into
// a fused multiply-add, so the results keep the baseline code's bits). Such
// code runs only behind Avx2Dispatch::enabled(), and exists only where the
// target has AVX2 paths (ZEN_AVX2_PATHS, engine/core/Avx2Dispatch.h).
#if ! ZEN_AVX2_PATHS
 #error "AVX2 code for a target without AVX2 paths: put it under #if ZEN_AVX2_PATHS"
#endif
#if defined (__clang__)
#pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target ("avx2")
#endif
