// The vector width the reading and Max's judging run at. SSE2 is the floor; AVX2
// where the CPU has it, with POPCNT and BMI1, and the system saves its wide
// registers; AVX-512 (with BW, VL and VBMI2) where it has that too and the system
// saves the 512-bit registers and the mask registers. The finder and the quick test
// each come in one build per width; the owner of a pass's memory asks here once
// which one may run, and hands it down.
#pragma once

#include <cstdint>

// Where the target is x86, the AVX2 and AVX-512 builds of the finder and of Max's
// quick test are there to be chosen.
#if defined(__i386__) || defined(__x86_64__)
#define QX_HAS_AVX2_PATH 1
#define QX_HAS_AVX512_PATH 1
#endif

namespace logvalues {

// In order of width: a limit lets through every width up to it.
enum class Width : uint8_t { kSse2, kAvx2, kAvx512 };

constexpr Width kWidest = Width::kAvx512;

// The widest width up to limit that this CPU and system run. Asks the CPU each time:
// the caller keeps the answer.
Width WidthUpTo(Width limit);

inline const char* NameOf(Width width) {
    return width == Width::kAvx512 ? "AVX-512" : width == Width::kAvx2 ? "AVX2" : "SSE2";
}

}  // namespace logvalues
