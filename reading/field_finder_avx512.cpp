// The finder 64 bytes at a time, its list of starts made by compressing: built with
// AVX-512 (BW, VL, VBMI2) on, run only where the CPU and the system allow it
// (field_finder.cpp decides).
#if defined(__AVX512BW__) && defined(__AVX512VBMI2__)
#define QX_WIDTH avx512
#include "reading/field_finder_impl.h"
#endif
