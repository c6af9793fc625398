// Everything between including this file and engine/core/Avx2CodeEnd.inl is
// compiled for AVX2 (and not FMA: no product and sum can be contracted into
// a fused multiply-add, so the results keep the baseline code's bits). Such
// code runs only behind Avx2Dispatch::enabled().
#if defined (__clang__)
#pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target ("avx2")
#endif
