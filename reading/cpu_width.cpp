#include "reading/cpu_width.h"

#if QX_HAS_AVX2_PATH
#include <cpuid.h>
#endif

namespace logvalues {
namespace {

#if QX_HAS_AVX2_PATH
// The register state the system saves (XCR0), where the CPU lets it be asked.
uint32_t SavedState() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE))
        return 0;
    unsigned low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}

// AVX2, POPCNT and BMI1 on the CPU, and the system saving the wide registers
// (XCR0 bits 1 and 2) so that they survive a thread switch.
bool CanUseAvx2() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_AVX) || !(c & bit_POPCNT))
        return false;
    if ((SavedState() & 6) != 6)
        return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return (b & bit_AVX2) && (b & bit_BMI);
}

// AVX2 and AVX-512 F, BW, VL and VBMI2, and the system saving the mask registers
// and all of the 512-bit ones as well (XCR0 bits 5 to 7).
bool CanUseAvx512() {
    unsigned a, b, c, d;
    if (!CanUseAvx2() || (SavedState() & 0xE6) != 0xE6 || !__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return (b & bit_AVX512F) && (b & bit_AVX512BW) && (b & bit_AVX512VL) && (c & bit_AVX512VBMI2);
}
#else
bool CanUseAvx2() {
    return false;
}
bool CanUseAvx512() {
    return false;
}
#endif

}  // namespace

Width WidthUpTo(Width limit) {
    if (limit >= Width::kAvx512 && CanUseAvx512())
        return Width::kAvx512;
    if (limit >= Width::kAvx2 && CanUseAvx2())
        return Width::kAvx2;
    return Width::kSse2;
}

}  // namespace logvalues
