#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif

// The buffers Qt's PDF writer takes for every stream it compresses: 10 MB each.
constexpr size_t kPdfChunk = 10'000'000;

// A block of the PDF writer's size comes from the heap, and the heap keeps it when it is
// freed, so the next page or job takes the same memory again.
TEST(Heap, ThePdfWritersBuffersStayInTheHeapForReuse)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator ignores the C library's settings";
    platform::KeepLargeBlocksForReuse();
    const struct mallinfo2 before = mallinfo2();
    for (int round = 0; round < 3; ++round) {
        void* in = std::malloc(kPdfChunk);
        void* out = std::malloc(kPdfChunk);
        ASSERT_TRUE(in && out);
        std::memset(in, round, 4096);
        std::memset(out, round, 4096);
        EXPECT_EQ(mallinfo2().hblkhd, before.hblkhd) << "mapped apart from the heap";
        const size_t arena = mallinfo2().arena;
        std::free(out);
        std::free(in);
        EXPECT_EQ(mallinfo2().arena, arena) << "handed back to the system at once";
    }
}

} // namespace
