#include "reading/cpu_width.h"

#if QX_HAS_AVX2_PATH
#include <cpuid.h>
#endif

namespace logvalues {
namespace {

#if QX_HAS_AVX2_PATH
// AVX2, POPCNT and BMI1 on the CPU, and the system saving the wide registers
// (XCR0 bits 1 and 2) so that they survive a thread switch.
bool CanUseAvx2() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX) || !(c & bit_POPCNT))
        return false;
    unsigned low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6) != 6)
        return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return (b & bit_AVX2) && (b & bit_BMI);
}
#else
bool CanUseAvx2() {
    return false;
}
#endif

}  // namespace

Width WidthUpTo(Width limit) {
    return limit == Width::kAvx2 && CanUseAvx2() ? Width::kAvx2 : Width::kSse2;
}

}  // namespace logvalues
