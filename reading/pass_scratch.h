// The memory a pass works in: large, and needed only while a pass runs. The module
// runs one pass at a time (the host calls it from one thread at a time, and a pass
// ends within its call), so Actual's and Max's passes share this one, zero at load
// like all module state, rather than each keeping its own or taking it from the
// stack of the host's thread. Each part is used by one of the pass, the reader and
// Max's judge, and nothing in it is read before the pass at hand wrote it.
#pragma once

#include "maxima/max_judge.h"
#include "reading/field_finder.h"
#include "reading/log_pass.h"

namespace logvalues {

struct PassScratch {
    unsigned char blocks[kCheckedBytes + kBlockSize];  // the pass's: a block, and the bytes read before it
    finder::PieceIndex index;                          // the reader's: the index of the piece it reads
    JudgeLists judgeLists;                             // Max's judge's
};

inline PassScratch g_passScratch;

}  // namespace logvalues
