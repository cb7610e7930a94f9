/*
 * Declares each width's IndexPiece, defined by that width's build of the shared finder source, and
 * returns the one asked for together with the width it runs at.
 */
#include "reading/field_finder.h"

namespace logvalues::finder {

// One entry point for each width (field_finder_impl.h).
#define QX_ENTRY_POINT \
    void IndexPiece(const unsigned char* p, uint32_t size, bool whiteBefore, PieceIndex& index, Offset* starts);
namespace sse2 {
QX_ENTRY_POINT
}
#if QX_HAS_AVX2_PATH
namespace avx2 {
QX_ENTRY_POINT
}
#endif
#if QX_HAS_AVX512_PATH
namespace avx512 {
QX_ENTRY_POINT
}
#endif
#undef QX_ENTRY_POINT

Finder FinderOf(Width width) {
#if QX_HAS_AVX512_PATH
    if (width == Width::kAvx512)
        return {Width::kAvx512, avx512::IndexPiece};
#endif
#if QX_HAS_AVX2_PATH
    if (width == Width::kAvx2)
        return {Width::kAvx2, avx2::IndexPiece};
#endif
    // Also reached for AVX2 or AVX-512 on a target without those paths, so the returned width may
    // be lower than asked.
    return {Width::kSse2, sse2::IndexPiece};
}

}  // namespace logvalues::finder
