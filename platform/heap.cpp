#include "platform/heap.h"

#include <malloc.h>

namespace platform {

void KeepLargeBlocksForReuse()
{
    // Setting either value also stops the C library from moving the mapping threshold on
    // its own, so both are set.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

} // namespace platform
