// Ends the code engine/core/Avx2CodeBegin.inl began.
#if defined (__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
